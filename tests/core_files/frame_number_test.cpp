// The session's frame number and the remembered list.
#include <gtest/gtest.h>

#include "core/files/frame_number_list.h"

namespace {

using List = std::vector<std::string>;

TEST(FrameNumberList, SetFrameNumberRules) {
    // F0 is at the head and so the newest; F19 is the oldest.
    List twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("F" + std::to_string(i));
    List shifted = {"NEW"};
    // Takes F0 to F18 after NEW, so the expected list is again 20 long and F19 is the one that
    // falls out.
    shifted.insert(shifted.end(), twenty.begin(), twenty.begin() + 19);

    const struct {
        const char* what;
        List before;
        std::string text;
        bool remember;
        List after;
    } cases[] = {
        {"new number enters at the head", {"A", "B"}, "C", true, {"C", "A", "B"}},
        {"known number moves to the head without a duplicate", {"A", "B", "C"}, "C", true, {"C", "A", "B"}},
        {"duplicates already stored are all removed", {"A", "C", "B", "C"}, "C", true, {"C", "A", "B"}},
        {"comparison is exact", {"abc"}, "ABC", true, {"ABC", "abc"}},
        {"an empty number is not remembered", {"A"}, "", true, {"A"}},
        {"without remembering the list stays", {"A"}, "B", false, {"A"}},
        {"a 21st number drops the oldest", twenty, "NEW", true, shifted},
    };
    for (const auto& c : cases) {
        std::string current = "old";
        // A copy for each case, since the call changes the list in place.
        List list = c.before;
        SetFrameNumber(current, list, c.text, c.remember);
        // The current number takes the text in every case, even an empty or unremembered one;
        // those two conditions affect the list alone.
        EXPECT_EQ(current, c.text) << c.what;
        EXPECT_EQ(list, c.after) << c.what;
    }
}

TEST(FrameNumberList, ChoicesSkipEmptyEntriesAndSelectTheCurrentOne) {
    FRAME_NUMBER_CHOICES c = FrameNumberChoices({"A", "", "B", "C"}, "B");
    EXPECT_EQ(c.entries, (List{"A", "B", "C"}));
    // The index counts the filtered entries: B stands at 2 in the input and at 1 once the empty
    // entry is gone.
    EXPECT_EQ(c.selected, 1);
    EXPECT_EQ(FrameNumberChoices({"A"}, "Z").selected, -1);
    // An empty current number selects nothing even though the input holds an empty entry, because
    // that entry is not offered.
    EXPECT_EQ(FrameNumberChoices({"A", ""}, "").selected, -1);
}

// Stands in for the dialog and records what it was offered, the text it started with and the modal
// depth at that moment.
class ScriptedFrameHost : public IFrameNumberHost {
public:
    void BeginModal() override { ++depth; }
    bool EndModal() override {
        --depth;
        return true;
    }
    bool RunFrameNumberDialog(const FRAME_NUMBER_CHOICES& choices, std::string& text) override {
        shown = choices;
        preset = text;
        depthDuring = depth;
        // The caller's text is touched on OK only, as with a dialog that is cancelled.
        if (ok) text = typed;
        return ok;
    }
    bool ok = true;
    std::string typed;
    FRAME_NUMBER_CHOICES shown;
    std::string preset;
    int depth = 0;
    int depthDuring = 0;
};

TEST(FrameNumberList, AskFrameNumberTakesTheTypedNumberOnOkOnly) {
    ScriptedFrameHost host;
    std::string current = "B";
    List list = {"A", "B"};
    host.typed = "Z";
    EXPECT_TRUE(AskFrameNumber(host, current, list));
    EXPECT_EQ(host.preset, "B");
    EXPECT_EQ(host.shown.selected, 1);
    // The dialog ran inside one modal level, and the next check shows that level was given back.
    EXPECT_EQ(host.depthDuring, 1);
    EXPECT_EQ(host.depth, 0);
    EXPECT_EQ(current, "Z");
    EXPECT_EQ(list, (List{"Z", "A", "B"}));

    // The same host now cancels with Q typed: neither the current number nor the three remembered
    // ones may change.
    host.ok = false;
    host.typed = "Q";
    EXPECT_FALSE(AskFrameNumber(host, current, list));
    EXPECT_EQ(current, "Z");
    EXPECT_EQ(list.size(), 3u);
}

}  // namespace
