// Screen classes register a factory here by the class name their family gave
// with its form ids (core/session/form_id.h); the manager creates screens through
// it by the class a form id selects. A factory constructs the screen object
// only; the manager creates its window.
#ifndef QUENTA_CORE_UI_FORM_FACTORY_H
#define QUENTA_CORE_UI_FORM_FACTORY_H

#include <cstdint>
#include <functional>

#include "core/session/form_id.h"

class CFuncWnd;
class CCtrlManager;
namespace platform {
class CArchiveReader;
}

using FormFactory =
    std::function<CFuncWnd*(CCtrlManager* manager, std::uint32_t formId, platform::CArchiveReader* archive)>;

// Replaces any factory of the class; true, so that it can initialise a static;
// false for an empty name or factory.
bool RegisterFormFactory(FormClass cls, FormFactory factory);
const FormFactory* FindFormFactory(FormClass cls);

#endif
