/*
 * At static initialisation, registers ids 0x60000 to 0x6FFFF for the live active-control screen.
 */
#include "screens/activecontrol/active_control_forms.h"

#include "core/session/form_id.h"

namespace {

const bool kRegistered =
    RegisterFormRange({0x60000, 0x6FFFF, FormSource::kLive, kActiveControlScreen, kTypeActiveControl, false});

}  // namespace
