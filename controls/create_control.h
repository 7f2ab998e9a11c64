// The control factory of the screens.
#ifndef QUENTA_CONTROLS_CREATE_CONTROL_H
#define QUENTA_CONTROLS_CREATE_CONTROL_H

#include "controls/control.h"

// Makes a control of `type` (1 button menu, 2 data list and graph, 3 text
// list, 6 actuator panel) with a count of 1 and writes its interface to
// *ppControl. 0 on success; REGDB_E_IIDNOTREG for another type,
// E_OUTOFMEMORY when it cannot be made, E_NOTIMPL for a type this build
// does not contain yet. *ppControl is left alone on failure.
std::uint32_t CreateControl(int type, IControl** ppControl);

// The same with the control's own interface (its head is IControl).
template <class I>
std::uint32_t CreateControlAs(int type, I** ppControl) {
    IControl* control = nullptr;
    const std::uint32_t result = CreateControl(type, &control);
    if (result == 0 && ppControl) *ppControl = static_cast<I*>(control);
    return result;
}

#endif
