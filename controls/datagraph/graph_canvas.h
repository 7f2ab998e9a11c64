// The drawing surface of the data list and graph control: the controls'
// canvas plus lines, pattern lines, clipping, icons and text measuring.
#ifndef QUENTA_CONTROLS_DATAGRAPH_GRAPH_CANVAS_H
#define QUENTA_CONTROLS_DATAGRAPH_GRAPH_CANVAS_H

#include <cstdint>
#include <vector>

#include "controls/canvas.h"

// System colours the shared canvas header does not name.
constexpr SysColor DG_COLOR_MENU = static_cast<SysColor>(4);
constexpr SysColor DG_COLOR_MENUTEXT = static_cast<SysColor>(7);

enum class PenStyle { kSolid, kDash };

// A plot's background: filled, its dashed grid lines across it and its frame.
struct PLOT_GRID {
    CTRL_RECT rect;
    std::vector<std::int32_t> rows;     // y of each horizontal line
    std::vector<std::int32_t> columns;  // x of each vertical line
    std::uint16_t pattern = 0;
    CTRL_COLOR line;
    CTRL_COLOR back;
    bool operator==(const PLOT_GRID&) const = default;
};

class IGraphCanvas : public virtual ICanvas {
public:
    virtual void SetPen(CTRL_COLOR color, int width, PenStyle style) = 0;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // A line from the current position, not including (x, y); (x, y) becomes current.
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    // A line from `from` to `to` (either order) at `fixed`: first all in bg,
    // then the pattern's set bits in fg (see PatternRuns). The pen and the
    // current position are left as they were.
    virtual void DrawPatternLine(bool vertical, std::int32_t from, std::int32_t to, std::int32_t fixed,
                                 std::uint16_t pattern, CTRL_COLOR fg, CTRL_COLOR bg) = 0;
    // Intersects the clip region with the rectangle until the matching PopClip.
    virtual void PushClip(const CTRL_RECT& rect) = 0;
    virtual void PopClip() = 0;
    virtual CTRL_RECT GetClipBox() = 0;
    // One 16 x 16 icon of the control's image list, drawn transparent.
    virtual void DrawIcon(int index, std::int32_t x, std::int32_t y, bool blended) = 0;
    // The rectangle the text needs when drawn into `rect` with `format` (DT_CALCRECT).
    virtual CTRL_RECT CalcText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) = 0;
    // Fills the grid's rectangle, draws its lines, horizontal first, and frames it.
    virtual void DrawPlotGrid(const PLOT_GRID& grid);
};

// A printing control that tells where its pages break: the first row of each
// page for these page rectangles, as its Measure and DrawToDC lay them out;
// and how wide its printed table is in the context's font.
class IPrintPageStarts {
public:
    virtual std::vector<int> PageStarts(IGraphCanvas& dc, const CTRL_RECT* pages) = 0;
    virtual std::int32_t PrintedWidth(IGraphCanvas& dc) = 0;

protected:
    ~IPrintPageStarts() = default;
};

// Pixel runs [begin, end) that a pattern line draws in its foreground
// colour: the segment ending at pixel p (start + 1 .. end - 1) is set when bit
// 15 - ((p - start - 1) mod 16) of the pattern is set. Adjacent set segments
// are joined into one run.
struct PATTERN_RUN {
    std::int32_t begin;
    std::int32_t end;
};
std::vector<PATTERN_RUN> PatternRuns(std::int32_t from, std::int32_t to, std::uint16_t pattern);

#endif
