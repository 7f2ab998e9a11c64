// The two toolkit helpers of the control library that the window needs,
// kept in their own unit: the screen manager's font header and the item
// headers cannot share one translation unit.
#ifndef QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_BRIDGE_H
#define QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_BRIDGE_H

#include <wx/event.h>
#include <wx/font.h>

struct VIEW_FONT;

// The control font; not IsOk() when it cannot be made.
wxFont MakeDataGraphFont(const VIEW_FONT& font);
// The control layer's key code of a key event (0 when it has none).
unsigned DataGraphKeyOf(const wxKeyEvent& event);

#endif
