// The constructor the control factory uses for the text list, and the one
// operation screens need beyond the interface: scrolling a list window as
// its scroll bars would (the screens' mouse-wheel rule).
#ifndef QUENTA_CONTROLS_TEXTLIST_TEXT_LIST_FACTORY_H
#define QUENTA_CONTROLS_TEXTLIST_TEXT_LIST_FACTORY_H

#include "controls/control.h"

// A new control with a count of 0 (an ITextList); nullptr when memory is short.
IControl* NewTextListControl();

// Sends a scroll request (SB_*) to a text list window: its horizontal bar
// when `horizontal`, else its vertical one. False when `list` is not one.
bool ScrollTextList(wxWindow* list, bool horizontal, int code);
// Whether `w` is the horizontal scroll bar of the text list window `list`.
bool IsTextListHScrollBar(const wxWindow* list, const wxWindow* w);

#endif
