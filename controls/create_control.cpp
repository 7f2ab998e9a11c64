#include "controls/create_control.h"

#include "controls/button_menu_wnd.h"
#include "controls/control_factory.h"

std::uint32_t CreateControl(int type, IControl** ppControl) {
    static const ControlMakerTable makers = [] {
        ControlMakerTable table{};
        table[kControlButtonMenu] = &NewControl<CButtonMenuWnd>;
        return table;
    }();
    return CreateControlFrom(makers, type, ppControl);
}
