#include "screens/abs/abs_hu_forms.h"

#include "core/session/form_id.h"

namespace {

const bool kRegistered =
    RegisterFormRange({0x80000, 0x8FFFF, FormSource::kAny, kAbsHuScreen, kTypeAbsHu, false});

}  // namespace
