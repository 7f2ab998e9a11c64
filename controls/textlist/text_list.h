// The text list control's interface and the records its owner passes in.
// GUI-free: the window types are only named.
#ifndef QUENTA_CONTROLS_TEXTLIST_TEXT_LIST_H
#define QUENTA_CONTROLS_TEXTLIST_TEXT_LIST_H

#include <cstdint>

#include "controls/control.h"
#include "controls/control_column.h"
#include "controls/datagraph/data_graph.h"
#include "controls/text_list_sink.h"

class IGraphCanvas;
struct VIEW_FONT;

constexpr int kListRowTexts = 35;

// One item row: text 0, 1, 2, then texts 3 .. 34; any may be null.
struct LIST_ROW_DEF {
    const char* texts[kListRowTexts];
};

struct LIST_GROUP {
    std::uint32_t id;   // stored in the group's header row and in each of its rows
    const char* title;  // text of the group header row
    int rowCount;       // 0 allowed
    const LIST_ROW_DEF* rows;
};

// Column content flags of the text list.
constexpr std::uint32_t LIST_CONTENT_TEXT0 = 0x1;
constexpr std::uint32_t LIST_CONTENT_TEXT1 = 0x2;
constexpr std::uint32_t LIST_CONTENT_TEXT2 = 0x4;
constexpr std::uint32_t LIST_CONTENT_EXTRA = 0x80;  // text 3 + bits 8-12

class ITextList : public IControl {
public:
    // 0; 1 when the font cannot be made (nothing is stored then).
    virtual std::uint32_t Init(const VIEW_FONT& font, std::uint32_t reserved, int columnCount,
                               const COLUMN_DEF* columns) = 0;
    // 0; REGDB_E_IIDNOTREG when reserved is not 0.
    virtual std::uint32_t SetSink(std::uint32_t reserved, ITextListSink* sink) = 0;
    // Replaces all rows; the caller's records may be freed afterwards.
    virtual std::uint32_t SetRows(int groupCount, const LIST_GROUP* groups) = 0;
    virtual std::uint32_t Reserved1(std::uint32_t) = 0;
    virtual std::uint32_t Reserved2(std::uint32_t, std::uint32_t, std::uint32_t) = 0;
    // The sum of the header items' widths.
    virtual std::uint32_t GetWidth(int* width) = 0;
    // Printing: pages[0] is the first page's rectangle, pages[1] the others'.
    virtual std::uint32_t Measure(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) = 0;
    virtual std::uint32_t DrawToDC(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) = 0;
};

#endif
