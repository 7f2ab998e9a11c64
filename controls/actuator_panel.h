// The actuator panel control's interface (CreateControl type 6).
#ifndef QUENTA_CONTROLS_ACTUATOR_PANEL_H
#define QUENTA_CONTROLS_ACTUATOR_PANEL_H

#include <cstdint>

#include "controls/actuator_panel_sink.h"
#include "controls/control.h"
#include "core/items/panel_item.h"

struct VIEW_FONT;

class IActuatorPanel : public IControl {
public:
    // 0; 1 when the font cannot be made.
    virtual std::uint32_t SetFont(const VIEW_FONT& font) = 0;
    // 0; REGDB_E_IIDNOTREG when reserved is not 0.
    virtual std::uint32_t SetSink(std::uint32_t reserved, IActuatorPanelSink* sink) = 0;
    // Stores the item and builds the value controls; the options are added first.
    virtual std::uint32_t SetItem(const PANEL_ITEM& item) = 0;
    virtual std::uint32_t AddOption(const char* text) = 0;
    virtual std::uint32_t Enable(bool enable) = 0;
    // Ends the pending request: commit shows the requested value, else the previous one.
    virtual std::uint32_t EndEdit(bool commit) = 0;
};

#endif
