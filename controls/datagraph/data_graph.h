// The data list and graph control's interface and the records its owner
// passes in. GUI-free: the window types are only named.
#ifndef QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_H
#define QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_H

#include <cstdint>

#include "controls/control.h"
#include "controls/control_column.h"
#include "controls/data_graph_sink.h"
#include "core/items/ctrl_data_list_item.h"

class IGraphCanvas;
// The screen font description of the screen manager.
struct VIEW_FONT;

// Graph flags of an item (GRAPH_FLAG_TRIGGER, VALUE_FORMAT and GRAPH_ITEM_DEF
// come with the data-list items): the trigger flag means always shown, the
// "T" icon and the trigger line.
constexpr std::uint32_t GRAPH_LEVEL_MASK = 0x000F;
constexpr std::uint32_t GRAPH_FLAG_CHECKED = 0x0200;  // always shown, red check icon
constexpr std::uint32_t GRAPH_FLAG_NOICON = 0x0400;   // always shown, no icon column
constexpr std::uint32_t GRAPH_FLAG_FIXED = GRAPH_FLAG_TRIGGER | GRAPH_FLAG_CHECKED;
constexpr std::uint32_t GRAPH_FLAG_SHOWN = GRAPH_FLAG_FIXED | GRAPH_FLAG_NOICON;
constexpr std::uint32_t GRAPH_MAX_LEVEL = 15;

// Value classes.
constexpr std::uint32_t GRAPH_VALUE_NUMERIC = 0;
constexpr std::uint32_t GRAPH_VALUE_STATE = 1;

// Mode word.
constexpr std::uint32_t DGM_PANE_MASK = 0x000F;
constexpr std::uint32_t DGM_VIEW_MASK = 0x00F0;
constexpr std::uint32_t DGM_GRAPH = 0x0010;
constexpr std::uint32_t DGM_STATE_MASK = 0xF000;
constexpr std::uint32_t DGM_LIVE = 0x0000;
constexpr std::uint32_t DGM_HOLD = 0x1000;
constexpr std::uint32_t DGM_RANGE = 0x2000;
constexpr std::uint32_t DGM_RESTART = 0x80000000u;

// Column content flags of the table view.
constexpr std::uint32_t COLUMN_CONTENT_NAME = 0x1;
constexpr std::uint32_t COLUMN_CONTENT_VALUE = 0x2;
constexpr std::uint32_t COLUMN_CONTENT_UNIT = 0x4;
constexpr std::uint32_t COLUMN_CONTENT_STATE = 0x80;  // state text number in bits 8-12
constexpr std::uint32_t COLUMN_CONTENT_NARROW = 0x8000;

// MoveCursor kinds and hows.
constexpr int CURSOR_KIND_STEP = 1;
constexpr int CURSOR_HOW_RELATIVE = 0;
constexpr int CURSOR_HOW_ABSOLUTE = 1;
constexpr int CURSOR_KIND_TRIGGER = 2;
constexpr int CURSOR_HOW_SHOW_TRIGGER = 4;

// SelectLevel directions.
constexpr int LEVEL_BACK = 1;
constexpr int LEVEL_DEEPER = 2;

struct TIME_RANGE_DEF {
    std::uint32_t samplesPerScreen;
    std::uint32_t divisor;
    const char* titleFormat;  // one double; may be null
    const char* divisionFormat;
};

struct GRAPH_TRIGGER_DEF {
    std::uint32_t itemId;
    std::uint32_t level;
    std::uint32_t slope;
    std::uint32_t combination;
};

struct PRINT_STATE {
    std::uint32_t reserved;
    std::uint32_t preview;
    std::uint32_t continuePrinting;  // written by DrawToDC
    std::uint32_t currentPage;       // 1-based
    std::uint32_t firstPage;
    std::uint32_t lastPage;  // written by Measure
};

class IDataGraph : public IControl {
public:
    // 0; 1 when the font cannot be made (nothing is stored then).
    virtual std::uint32_t Init(const VIEW_FONT& font, std::uint32_t reserved, int tableColumnCount,
                               const COLUMN_DEF* tableColumns, const COLUMN_DEF* graphColumns, int rangeCount,
                               const TIME_RANGE_DEF* ranges) = 0;
    virtual std::uint32_t SetSink(std::uint32_t reserved, IDataGraphSink* sink) = 0;
    virtual std::uint32_t SetItems(std::uint32_t level, int count, const GRAPH_ITEM_DEF* items) = 0;
    virtual std::uint32_t Refresh(int sample) = 0;
    virtual std::uint32_t SelectLevel(int direction, int* level) = 0;
    virtual std::uint32_t Reserved(std::uint32_t value) = 0;
    virtual std::uint32_t SetItemFlags(std::uint32_t itemId, std::uint32_t flags) = 0;
    virtual std::uint32_t SetItemTrigger(std::uint32_t itemId, const GRAPH_TRIGGER_DEF& trigger) = 0;
    // The first four words of `format`; the state texts are kept.
    virtual std::uint32_t SetItemFormat(std::uint32_t itemId, const VALUE_FORMAT& format) = 0;
    virtual std::uint32_t SetTimeRange(int rangeIndex, std::uint32_t firstTime) = 0;
    virtual std::uint32_t SetMode(std::uint32_t mode) = 0;
    virtual std::uint32_t MoveCursor(int kind, int how, int amount) = 0;
    virtual std::uint32_t GetWidth(int* width) = 0;
    // Printing: pages[0] is the first page's rectangle, pages[1] the others'.
    virtual std::uint32_t Measure(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) = 0;
    virtual std::uint32_t DrawToDC(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) = 0;
};

#endif
