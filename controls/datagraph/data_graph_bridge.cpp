/*
 * Forwards both calls unchanged to the toolkit helpers MakeControlFont and VirtualKeyOf.
 */
#include "controls/datagraph/data_graph_bridge.h"

#include "controls/dc_canvas.h"

wxFont MakeDataGraphFont(const VIEW_FONT& font) {
    return MakeControlFont(font);
}

unsigned DataGraphKeyOf(const wxKeyEvent& event) {
    return VirtualKeyOf(event);
}
