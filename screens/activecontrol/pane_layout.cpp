/*
 * Works out pane sizes from minimum and ideal sizes, and turns a bar's drop position into a new
 * ideal size. TrackPaneSize changes only an ideal, so DistributePaneSizes has to run afterwards to
 * bring the current sizes into line. An empty list is left alone.
 */
#include "screens/activecontrol/pane_layout.h"

#include <algorithm>

void DistributePaneSizes(std::vector<PANE_SIZE>& panes, std::int32_t available, std::int32_t gap,
                         bool keepLast) {
    const std::int32_t n = static_cast<std::int32_t>(panes.size());
    if (n == 0) return;
    available = std::max(available, 0);
    std::int64_t minimum = static_cast<std::int64_t>(n - 1) * gap;
    std::int64_t ideal = minimum;
    for (const PANE_SIZE& p : panes) {
        minimum += std::max(p.nMin, 0);
        ideal += std::max({p.nIdeal, p.nMin, 0});
    }
    // Index of the i-th pane counted from the free end (i = 0) or the kept end.
    auto fromFree = [&](std::int32_t i) -> PANE_SIZE& {
        return panes[static_cast<std::size_t>(keepLast ? i : n - 1 - i)];
    };
    auto fromKept = [&](std::int32_t i) -> PANE_SIZE& {
        return panes[static_cast<std::size_t>(keepLast ? n - 1 - i : i)];
    };
    // With ideals 0 and 320, no minimums, gap 4 and the last pane kept, 1000 pixels give 676 and
    // 320. At 300 pixels the deficit is 24; the first pane has nothing to give, so the last
    // shrinks to 296.
    if (available >= minimum) {
        for (PANE_SIZE& p : panes) p.nCurrent = std::max({p.nIdeal, p.nMin, 0});
        if (available >= ideal) {
            fromFree(0).nCurrent += static_cast<std::int32_t>(available - ideal);
            return;
        }
        std::int64_t deficit = ideal - available;
        for (std::int32_t i = 0; i < n && deficit > 0; ++i) {
            PANE_SIZE& p = fromFree(i);
            const std::int64_t give = std::min<std::int64_t>(deficit, p.nCurrent - std::max(p.nMin, 0));
            p.nCurrent -= static_cast<std::int32_t>(give);
            deficit -= give;
        }
        return;
    }
    // Not even the minimums fit, so the kept end is served first. Minimums 50 and 100 with gap 4
    // in 120 pixels give the last pane 100 and the first 16.
    std::int64_t used = std::min<std::int64_t>(available, static_cast<std::int64_t>(n - 1) * gap);
    for (std::int32_t i = 0; i < n; ++i) {
        PANE_SIZE& p = fromKept(i);
        const std::int64_t rest = available - used;
        const std::int32_t want = std::max(p.nMin, 0);
        if (want > rest) {
            p.nCurrent = static_cast<std::int32_t>(std::max<std::int64_t>(rest, 0));
            used = available;
        } else {
            p.nCurrent = want;
            used += want;
        }
    }
}

void TrackPaneSize(std::vector<PANE_SIZE>& panes, std::size_t index, std::int32_t position, bool keepLast) {
    if (index >= panes.size()) return;
    if (!keepLast || index + 1 >= panes.size()) {
        panes[index].nIdeal = std::max(position, 0);
        return;
    }
    PANE_SIZE& next = panes[index + 1];
    // A bar dragged past the far side would leave the kept pane a negative size.
    next.nIdeal = std::max(next.nCurrent + panes[index].nCurrent - position, 0);
}
