#include "controls/datagraph/graph_canvas.h"

#include <algorithm>

std::vector<PATTERN_RUN> PatternRuns(std::int32_t from, std::int32_t to, std::uint16_t pattern) {
    std::vector<PATTERN_RUN> runs;
    const std::int32_t start = std::min(from, to);
    const std::int32_t end = std::max(from, to);
    for (std::int64_t p = std::int64_t{start} + 1; p <= std::int64_t{end} - 1; ++p) {
        const int bit = 15 - static_cast<int>((p - start - 1) % 16);
        if ((pattern >> bit & 1) == 0) continue;
        // The segment ending at p runs from p - 1 to p.
        const auto b = static_cast<std::int32_t>(p - 1);
        const auto e = static_cast<std::int32_t>(p);
        if (!runs.empty() && runs.back().end >= b)
            runs.back().end = e;
        else
            runs.push_back({b, e});
    }
    return runs;
}

void IGraphCanvas::DrawPlotGrid(const PLOT_GRID& grid) {
    const CTRL_RECT& r = grid.rect;
    FillRect(r, grid.back);
    for (std::int32_t y : grid.rows)
        DrawPatternLine(false, r.left, r.right, y, grid.pattern, grid.line, grid.back);
    for (std::int32_t x : grid.columns)
        DrawPatternLine(true, r.top, r.bottom, x, grid.pattern, grid.line, grid.back);
    FrameRect(r, grid.line);
}
