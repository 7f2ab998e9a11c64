// The ECU initialisation screen opens a system's id (0x10000 | its address);
// start-diagnosis, which finds the ECU, is the same type on an id of its own
// (kStartDiagFormId, which the main menu offers).
#ifndef QUENTA_SCREENS_INITECU_INIT_ECU_FORMS_H
#define QUENTA_SCREENS_INITECU_INIT_ECU_FORMS_H

#include <cstdint>

constexpr std::uint32_t kTypeInitEcu = 2;
constexpr char kInitEcuScreen[] = "CCtrlInitEcu";
constexpr char kStartDiagScreen[] = "CCtrlStartDiag";

#endif
