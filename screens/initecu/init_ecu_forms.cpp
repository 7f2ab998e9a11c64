/*
 * Registers, during static initialisation, ids 0x10000 to 0x1FFFF for the ECU initialisation
 * screen and the single id kStartDiagFormId for start-diagnosis.
 */
#include "screens/initecu/init_ecu_forms.h"

#include "core/session/form_id.h"
#include "core/session/session_bridge.h"

namespace {

const bool kInitEcuRange =
    RegisterFormRange({0x10000, 0x1FFFF, FormSource::kAny, kInitEcuScreen, kTypeInitEcu, false});
const bool kStartDiagRange = RegisterFormRange(
    {kStartDiagFormId, kStartDiagFormId, FormSource::kAny, kStartDiagScreen, kTypeInitEcu, false});

}  // namespace
