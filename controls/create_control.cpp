/*
 * Binds the served control types to their constructors and leaves the checks to CreateControlFrom.
 */
#include "controls/create_control.h"

#include "controls/actuator_panel_wnd.h"
#include "controls/button_menu_wnd.h"
#include "controls/control_factory.h"
#include "controls/datagraph/data_graph_factory.h"
#include "controls/textlist/text_list_factory.h"

std::uint32_t CreateControl(int type, IControl** ppControl) {
    // Built once, on the first call; slots 0, 4 and 5 stay null from the empty initialiser.
    static const ControlMakerTable makers = [] {
        ControlMakerTable table{};
        table[kControlButtonMenu] = &NewControl<CButtonMenuWnd>;
        table[kControlDataGraph] = &NewDataGraphControl;
        table[kControlTextList] = &NewTextListControl;
        table[kControlActuatorPanel] = &NewControl<CActuatorPanelWnd>;
        return table;
    }();
    return CreateControlFrom(makers, type, ppControl);
}
