// A button menu sink that records what the control tells its owner.
#ifndef QUENTA_TESTS_CONTROLS_RECORDING_MENU_SINK_H
#define QUENTA_TESTS_CONTROLS_RECORDING_MENU_SINK_H

#include <string>
#include <vector>

#include "controls/button_menu.h"

class CRecordingMenuSink : public IButtonMenuSink {
public:
    int OnChildFocus(unsigned controlId) override {
        Events.push_back("focus " + std::to_string(controlId));
        return 0;
    }
    int OnItemChosen(int index) override {
        Events.push_back("chosen " + std::to_string(index));
        return 0;
    }
    std::vector<std::string> Events;
};

#endif
