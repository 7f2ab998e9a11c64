// The size rules of the pane splitter without a window: how the available
// size is shared among rows or columns, and what a dropped bar changes.
#ifndef QUENTA_SCREENS_ACTIVECONTROL_PANE_LAYOUT_H
#define QUENTA_SCREENS_ACTIVECONTROL_PANE_LAYOUT_H

#include <cstdint>
#include <vector>

// One row's or column's sizes in pixels.
struct PANE_SIZE {
    std::int32_t nMin = 0;
    std::int32_t nIdeal = 0;
    std::int32_t nCurrent = 0;
};

// Shares `available` pixels among the panes with `gap` between neighbours;
// the kept end (the last pane with keepLast, else the first) holds its size
// and the other end takes up the change. Sets every pane's current size;
// no size is ever negative.
void DistributePaneSizes(std::vector<PANE_SIZE>& panes, std::int32_t available, std::int32_t gap,
                         bool keepLast);

// The bar after pane `index` was dropped at `position` (in that pane's own
// coordinates): the ideal size that changes, clamped at 0.
void TrackPaneSize(std::vector<PANE_SIZE>& panes, std::size_t index, std::int32_t position, bool keepLast);

#endif
