// The pages a diagnosis screen's control prints on, for the printout and the
// preview alike: a table wider than the page is drawn smaller to fit it.
#ifndef QUENTA_SCREENS_DTC_CONTROL_PRINT_H
#define QUENTA_SCREENS_DTC_CONTROL_PRINT_H

#include <array>

#include "controls/control.h"
#include "core/session/print_layout.h"

class IGraphCanvas;
class IPrintPageStarts;

// The first page's body and the other pages'.
using ControlPages = std::array<CTRL_RECT, 2>;

ControlPages PagesOf(const PrintLayout& layout);

// Fits `layout` to the width `control` prints at on `canvas`; the pages of the fitted layout.
ControlPages FitControlPages(PrintLayout& layout, IPrintPageStarts& control, IGraphCanvas& canvas);

#endif
