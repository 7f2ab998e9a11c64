/*
 * Checks how a width is shared among panes and how a dragged bar changes later sharing. One bar of
 * width 5 lies in each gap and is subtracted first. The keepLast flag picks the end that holds its
 * ideal size, while the other end takes the surplus or gives way. Distribution writes nCurrent,
 * and tracking writes the nIdeal that the next distribution starts from, so the tests reuse one
 * vector across calls.
 */
#include "screens/activecontrol/pane_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::int32_t> Currents(const std::vector<PANE_SIZE>& panes) {
    std::vector<std::int32_t> out;
    for (const PANE_SIZE& p : panes) out.push_back(p.nCurrent);
    return out;
}

TEST(PaneLayout, DistributionTable) {
    struct Case {
        const char* name;
        std::vector<PANE_SIZE> panes;  // {min, ideal}
        std::int32_t available;
        bool keepLast;
        std::vector<std::int32_t> expected;
    };
    // For three panes two bars leave 90 of 100. The ideals add up to 150, so 60 must go: the last
    // pane gives 40 down to its minimum of 10 and the middle one the other 20, ending at 50, 30,
    // 10. Below the sum of the minimums the kept end is served first: 50 leaves 45, of which the
    // last pane takes 40 and the first 5.
    const Case cases[] = {
        {"surplus goes to the free first pane", {{0, 100}, {0, 200}}, 505, true, {300, 200}},
        {"surplus goes to the free last pane", {{0, 100}, {0, 200}}, 505, false, {100, 400}},
        {"ideal below the minimum counts as the minimum", {{0, 10}, {50, 20}}, 205, true, {150, 50}},
        {"deficit taken from the free end first", {{20, 100}, {20, 200}}, 255, true, {50, 200}},
        {"deficit reaches into the kept pane", {{20, 100}, {20, 200}}, 105, true, {20, 80}},
        {"deficit of three panes, kept first", {{10, 50}, {10, 50}, {10, 50}}, 100, false, {50, 30, 10}},
        {"smaller than all minimums: kept end first", {{30, 100}, {40, 200}}, 50, true, {5, 40}},
        {"nothing left for the free end", {{30, 100}, {40, 200}}, 40, true, {0, 35}},
        {"negative size is taken as none", {{30, 100}, {40, 200}}, -10, false, {0, 0}},
        {"exactly the minimum", {{30, 100}, {40, 200}}, 75, true, {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PANE_SIZE> panes = c.panes;
        DistributePaneSizes(panes, c.available, 5, c.keepLast);
        EXPECT_EQ(Currents(panes), c.expected);
    }
}

TEST(PaneLayout, GrowingKeepsTheLastColumn) {
    std::vector<PANE_SIZE> panes{{0, 0}, {0, 320}};
    DistributePaneSizes(panes, 1000, 5, true);
    EXPECT_EQ(Currents(panes), (std::vector<std::int32_t>{675, 320}));
    DistributePaneSizes(panes, 1600, 5, true);
    EXPECT_EQ(Currents(panes), (std::vector<std::int32_t>{1275, 320}));
}

TEST(PaneLayout, DraggingTheBarChangesTheKeptColumnForLater) {
    std::vector<PANE_SIZE> panes{{0, 0}, {0, 320}};
    DistributePaneSizes(panes, 1000, 5, true);
    // The first pane shrinks from 675 to 575, so the last one grows from 320 to 420. At width 1200
    // it keeps 420, and 1200 - 5 - 420 leaves 775.
    TrackPaneSize(panes, 0, 575, true);  // bar moved 100 to the left
    EXPECT_EQ(panes[1].nIdeal, 420);
    DistributePaneSizes(panes, 1200, 5, true);
    EXPECT_EQ(Currents(panes), (std::vector<std::int32_t>{775, 420}));
}

TEST(PaneLayout, ABarDraggedPastTheEndClampsAtZero) {
    std::vector<PANE_SIZE> panes{{0, 0}, {0, 320}};
    DistributePaneSizes(panes, 1000, 5, true);
    TrackPaneSize(panes, 0, 5000, true);
    EXPECT_EQ(panes[1].nIdeal, 0);
    // With keepLast false the first pane is the kept one, so its ideal is the one checked.
    TrackPaneSize(panes, 0, -40, false);
    EXPECT_EQ(panes[0].nIdeal, 0);
}

}  // namespace
