#include "screens/dtc/dtc_forms.h"

#include "core/session/form_id.h"

namespace {

const bool kDtcRange = RegisterFormRange({0x30000, 0x3FFFF, FormSource::kAny, kDtcScreen, kTypeDtc, false});
const bool kClearDtcRange =
    RegisterFormRange({0x40000, 0x4FFFF, FormSource::kAny, kClearDtcScreen, kTypeClearDtc, false});

}  // namespace
