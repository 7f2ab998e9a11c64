// The owner's side of the actuator panel control.
#ifndef QUENTA_CONTROLS_ACTUATOR_PANEL_SINK_H
#define QUENTA_CONTROLS_ACTUATOR_PANEL_SINK_H

#include <cstdint>

#include "controls/data_graph_sink.h"

class IActuatorPanelSink {
public:
    // The panel or one of its option buttons got the focus.
    virtual int OnChildFocus(unsigned controlId) = 0;
    // Never called by the panel; owners answer 0.
    virtual int OnPanelEvent(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) = 0;
    // Value texts (mask 2), the unit text (mask 4) and the value (mask 1) of a raw value; 0 ok.
    virtual int GetItemInfo(std::uint32_t itemId, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info) = 0;
    // A typed value as a raw value; 0 ok.
    virtual int ValueToRaw(std::uint32_t itemId, double value, std::uint32_t* raw) = 0;
    // A new value (raw, or the option index): 0 means the request is under way
    // and IActuatorPanel::EndEdit follows; anything else undoes it at once.
    virtual int Execute(std::uint32_t itemId, std::uint32_t value) = 0;
    virtual ~IActuatorPanelSink() = default;
};

#endif
