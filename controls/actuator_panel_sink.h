// The owner's side of the actuator panel control.
#ifndef QUENTA_CONTROLS_ACTUATOR_PANEL_SINK_H
#define QUENTA_CONTROLS_ACTUATOR_PANEL_SINK_H

class IActuatorPanelSink {
public:
    // The control got the focus.
    virtual int OnChildFocus(unsigned controlId) = 0;
    virtual ~IActuatorPanelSink() = default;
};

#endif
