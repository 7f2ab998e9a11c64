// The freeze-frame screen.
#ifndef QUENTA_SCREENS_FREEZEFRAME_FREEZE_FRAME_FORMS_H
#define QUENTA_SCREENS_FREEZEFRAME_FREEZE_FRAME_FORMS_H

#include <cstdint>

// Form ids 0x50000 to 0x5FFFF are registered with this type.
constexpr std::uint32_t kTypeFreezeFrame = 6;
constexpr char kFreezeFrameScreen[] = "CCtrlFreezeFrame";

#endif
