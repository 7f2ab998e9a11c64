#include "screens/dtc/control_print.h"

#include "controls/datagraph/graph_canvas.h"

namespace {

CTRL_RECT ToCtrlRect(const PrintRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

ControlPages PagesOf(const PrintLayout& layout) {
    return {ToCtrlRect(layout.FirstPageBody), ToCtrlRect(layout.OtherPageBody)};
}

ControlPages FitControlPages(PrintLayout& layout, IPrintPageStarts& control, IGraphCanvas& canvas) {
    FitContentWidth(layout, control.PrintedWidth(canvas));
    return PagesOf(layout);
}
