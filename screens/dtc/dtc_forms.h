// The DTC list and clearing screens.
#ifndef QUENTA_SCREENS_DTC_DTC_FORMS_H
#define QUENTA_SCREENS_DTC_DTC_FORMS_H

#include <cstdint>

constexpr std::uint32_t kTypeDtc = 4;
constexpr std::uint32_t kTypeClearDtc = 5;
constexpr char kDtcScreen[] = "CCtrlDtc";
constexpr char kClearDtcScreen[] = "CCtrlClearDtc";

#endif
