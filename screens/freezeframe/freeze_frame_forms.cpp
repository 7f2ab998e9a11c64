/*
 * Registers form ids 0x50000 to 0x5FFFF for the freeze-frame screen during static initialisation.
 */
#include "screens/freezeframe/freeze_frame_forms.h"

#include "core/session/form_id.h"

namespace {

const bool kRegistered =
    RegisterFormRange({0x50000, 0x5FFFF, FormSource::kAny, kFreezeFrameScreen, kTypeFreezeFrame, false});

}  // namespace
