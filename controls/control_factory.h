// The type dispatch of CreateControl, kept free of window code so that its
// result codes can be checked without a display. The window library supplies
// the table of constructors (see create_control.h).
#ifndef QUENTA_CONTROLS_CONTROL_FACTORY_H
#define QUENTA_CONTROLS_CONTROL_FACTORY_H

#include <array>
#include <new>

#include "controls/control.h"

// Makes one control with a count of 0; nullptr when memory is short.
using ControlMaker = IControl* (*)();
// Indexed by control type; an empty slot of a served type answers E_NOTIMPL.
using ControlMakerTable = std::array<ControlMaker, 7>;

// Types outside 1-6, and 4 and 5, are refused with REGDB_E_IIDNOTREG; a failed
// construction gives E_OUTOFMEMORY. *ppControl is written only on success,
// with the count at 1.
std::uint32_t CreateControlFrom(const ControlMakerTable& makers, int type, IControl** ppControl);

template <class T>
IControl* NewControl() {
    try {
        return new (std::nothrow) T;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

#endif
