/*
 * Answers a bad type before it looks at ppControl, then turns the maker's zero-count object into
 * one reference that the caller owns.
 */
#include "controls/control_factory.h"

std::uint32_t CreateControlFrom(const ControlMakerTable& makers, int type, IControl** ppControl) {
    if (type < 1 || type > 6 || type == 4 || type == 5) return win::REGDB_E_IIDNOTREG;
    if (!ppControl) return CTRL_REFUSED;
    const ControlMaker maker = makers[static_cast<std::size_t>(type)];
    if (!maker) return win::E_NOTIMPL;
    IControl* control = maker();
    if (!control) return win::E_OUTOFMEMORY;
    control->AddRef();
    *ppControl = control;
    return CTRL_OK;
}
