// A screen control's printout on an A4 page at 600 dpi for a 96-dpi screen,
// laid out as the diagnosis screens lay it out: header lines above the body,
// the page number below, the layout fitted to the control, every page
// measured and drawn on a recording canvas (8 pixels a character).
#ifndef QUENTA_TESTS_SCREENS_DTC_PRINT_ON_PAGE_H
#define QUENTA_TESTS_SCREENS_DTC_PRINT_ON_PAGE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/datagraph/data_graph.h"
#include "core/session/print_layout.h"

class IGraphCanvas;
class IPrintPageStarts;

struct PRINTED_TEXT {
    std::string text;
    double right = 0;         // the rectangle's right edge in printer pixels from the body's left
    std::int32_t width = 0;   // the rectangle's width
    std::int32_t needed = 0;  // the text's width on the canvas
};

struct PRINTED_PAGES {
    PrintLayout layout;
    int pages = 0;
    std::vector<PRINTED_TEXT> texts;
    // Every text drawn, one space between them.
    std::string Joined() const;
};

using ControlPrintRun = std::function<std::uint32_t(IGraphCanvas*, PRINT_STATE*, const CTRL_RECT*)>;

PRINTED_PAGES PrintOnA4(IPrintPageStarts& control, const ControlPrintRun& measure,
                        const ControlPrintRun& draw);

// The same for a control's model, which measures and draws the pages.
template <class TModel>
PRINTED_PAGES PrintOnA4(IPrintPageStarts& control, TModel& model) {
    return PrintOnA4(
        control,
        [&model](IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) {
            return model.Measure(dc, state, pages);
        },
        [&model](IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) {
            return model.DrawToDC(dc, state, pages);
        });
}

// Checks that every text lies within the page's width and is drawn whole.
void ExpectWithinThePage(const PRINTED_PAGES& printed);

#endif
