#include "screens/menu/menu_forms.h"

#include "core/session/form_id.h"

namespace {

const bool kRegistered = RegisterFormRange({1, 0xFFFF, FormSource::kAny, kMenuScreen, kTypeMenu, false});

}  // namespace
