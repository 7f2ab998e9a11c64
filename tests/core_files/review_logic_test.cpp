// Hold, review and comparison of the data-list screen.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/archive.h"
#include "review_test_support.h"

namespace {

// Runs the logic and the review on a recording host, with recordings built in memory. TestLookup
// returns a text key in angle brackets, so the expected strings name the resource and not a
// translation.
class ReviewTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared: the logic needs the host, and the review
    // needs both. Keep the declarations in that order.
    ReviewTest() : logic(host, 0x20001), review(logic, host, TestLookup) {}

    // The state bits are cleared before the new state is set, so the view bits survive; Graph does
    // the reverse. Live is the state with none of these bits set.
    void Hold() { logic.SetModeWord((logic.Mode() & ~DL_MODE_STATE) | DL_STATE_HOLD); }
    void Live() { logic.SetModeWord(logic.Mode() & ~DL_MODE_STATE); }
    void Graph() { logic.SetModeWord((logic.Mode() & ~DL_MODE_VIEW) | DL_VIEW_GRAPH); }
    // Samples start at time 0, so the newest lies at (count - 1) * interval: 10 samples at 100 ms
    // end at 900. The buffer is filled directly, not through the review, so a test that depends on
    // the time shift range calls UpdateTimeShiftRange itself.
    void Load(int set, int count, std::uint32_t interval, const std::string& name = "/data/a.pds") {
        LoadRecording(logic.Buffer(set), RecordingArchive({0x100001}, EvenSamples(count, interval)), name);
    }
    std::vector<std::uint32_t> ChannelIds(const CSampleBuffer& b) {
        std::vector<std::uint32_t> ids;
        for (const SAMPLE_CHANNEL& ch : b.GetChannels()) ids.push_back(ch.nItemId);
        return ids;
    }

    RecordingHost host;
    CDataListLogic logic;
    CDataListReview review;
};

TEST(PartNumberFixUp, MovesTheOldItemIdsUpByEight) {
    // The ident is a fixed field of 16 bytes. Ten characters are copied without a terminator and
    // the rest stays zero.
    std::uint8_t ka[16] = {};
    std::uint8_t kb[16] = {};
    std::uint8_t other[16] = {};
    std::memcpy(ka, "40571-22KA", 10);
    std::memcpy(kb, "40571-22KB", 10);
    std::memcpy(other, "40571-22KC", 10);
    const std::vector<std::uint32_t> old = {0x100001, 0x100640, 0x1006A0, 0x1006E7, 0x1006E8};
    // The first id and the last stay put, while the three between gain 8: 0x100640 becomes
    // 0x100648 and 0x1006E7 becomes 0x1006EF. 0x1006E8 is already past the range that moves.
    const std::vector<std::uint32_t> moved = {0x100001, 0x100648, 0x1006A8, 0x1006EF, 0x1006E8};
    // With 0x1006EF present the file counts as already renumbered, so even 0x100640 must stay;
    // moving it again would give the channel a wrong id.
    const std::vector<std::uint32_t> hasMarker = {0x100640, 0x1006EF};
    const struct {
        const char* what;
        const std::uint8_t* ident;
        std::vector<std::uint32_t> before;
        std::vector<std::uint32_t> after;
    } cases[] = {
        {"first part number", ka, old, moved},
        {"second part number", kb, old, moved},
        {"another part number", other, old, old},
        {"file already has 0x1006EF", ka, hasMarker, hasMarker},
        {"no session ident", nullptr, old, old},
        // A moved id that another channel already has would make two channels one.
        {"target id already taken", ka, {0x1006E0, 0x1006E8}, {0x1006E0, 0x1006E8}},
    };
    // In the last row 0x1006E0 + 8 is 0x1006E8, which the second channel owns, so the list stays
    // unchanged.
    for (const auto& c : cases) {
        CSampleBuffer b;
        LoadRecording(b, RecordingArchive(c.before, EvenSamples(4, 100), 3, 2, 5), "/x/f.pds");
        FixUpPartNumberChannels(b, c.ident);
        std::vector<std::uint32_t> ids;
        for (const SAMPLE_CHANNEL& ch : b.GetChannels()) ids.push_back(ch.nItemId);
        EXPECT_EQ(ids, c.after) << c.what;
        // Values, marks and the buffer's words survive the renumbering.
        std::uint32_t v = 0;
        // The value is looked up by the new id, which shows that the data moved with its channel.
        // A test value is the sample number plus the channel's position: sample 3 of the fifth
        // channel gives 3 + 4 = 7.
        ASSERT_EQ(b.GetValue(3, c.after.back(), &v), 0) << c.what;
        EXPECT_EQ(v, 3 + c.after.size() - 1) << c.what;
        EXPECT_EQ(b.m_nTriggerType, 3u);
        EXPECT_EQ(b.m_nRecorderSetting, 5u);
        EXPECT_EQ(b.GetName(), "/x/f.pds");
    }
}

// Needs the renumbering to come before the items are matched with channels. The file holds
// 0x1006E7 and the list asks for 0x1006EF, so in the other order the third item would be dropped
// as not recorded.
TEST_F(ReviewTest, LoadDataTakesTheRecordingAndDropsItemsWithoutChannels) {
    std::vector<CCtrlDataListItem> items(3);
    items[0].m_nItemId = 0x100001;
    items[1].m_nItemId = 0x100777;  // not recorded
    items[2].m_nItemId = 0x1006EF;  // recorded under its old id
    // The logic works on the caller's vector through this pointer, so LoadData shortens `items`
    // itself, from three entries to two.
    logic.SetItems(&items);
    std::vector<TestSample> samples = EvenSamples(5, 200);
    // The cursor is expected to land on this marked sample after loading.
    samples[3].flags = SAMPLE_FLAG_TRIGGER;
    // The last three arguments are the trigger type, the post-trigger counter and the trigger
    // position, which the logic must hand back as 3, 2 and 7.
    const std::vector<std::uint8_t> archive = RecordingArchive({0x100001, 0x1006E7}, samples, 3, 2, 7);
    CSampleHeader session;
    std::memcpy(session.m_Ident1, "40571-22KA", 10);
    session.m_strFrameNumber = "JF1";
    platform::CArchiveReader ar(archive);
    ASSERT_TRUE(review.LoadData(ar, "/data/run.pds", session));
    EXPECT_EQ(ChannelIds(logic.Buffer(0)), (std::vector<std::uint32_t>{0x100001, 0x1006EF}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].m_nItemId, 0x100001u);
    EXPECT_EQ(items[1].m_nItemId, 0x1006EFu);
    EXPECT_EQ(logic.Cursor(0).GetIndex(), 3);
    EXPECT_EQ(logic.TriggerType(), 3u);
    EXPECT_EQ(logic.PostTriggerCounter(), 2u);
    EXPECT_EQ(logic.LoadedTriggerPos(), 7u);
    // Five samples at 200 ms: the newest lies at 4 * 200 = 800 ms, which becomes the upper limit
    // of the time shift.
    EXPECT_EQ(logic.TimeShiftHigh(), 800u);
    EXPECT_EQ(logic.Header(0).m_strFrameNumber, "JF1");
    EXPECT_EQ(review.SetName(0), "run.pds");
}

TEST_F(ReviewTest, LoadDataRefusesADamagedPayload) {
    std::vector<std::uint8_t> archive = RecordingArchive({0x100001}, EvenSamples(5, 200));
    // One byte short is enough to refuse the file, and set 0 must then stay empty rather than keep
    // the part that was read.
    archive.resize(archive.size() - 1);
    platform::CArchiveReader ar(archive);
    EXPECT_FALSE(review.LoadData(ar, "/d/x.pds", CSampleHeader{}));
    EXPECT_FALSE(review.IsSetPresent(0));
}

TEST_F(ReviewTest, CompareDataLoadsIntoSetsOneAndTwoOnly) {
    Hold();
    Load(0, 10, 100);
    LoadRecording(logic.Buffer(0), RecordingArchive({0x100001}, EvenSamples(10, 100)), "live");
    logic.Cursor(0).SetIndex(4);
    const std::vector<std::uint8_t> archive = RecordingArchive({0x100001}, EvenSamples(30, 100));
    CSampleHeader header;
    header.m_strComment = "cmp";
    // Set 0 is the recording under review and cannot be a comparison target; 3 and -1 lie outside
    // the sets. Each attempt gets its own reader, so it starts at the beginning of the archive.
    for (int bad : {0, 3, -1}) {
        platform::CArchiveReader ar(archive);
        EXPECT_FALSE(review.LoadCompareData(ar, bad, header, "/c/b.pds", nullptr)) << bad;
    }
    platform::CArchiveReader ar(archive);
    ASSERT_TRUE(review.LoadCompareData(ar, 2, header, "/c/b.pds", nullptr));
    EXPECT_TRUE(review.IsSetPresent(2));
    EXPECT_EQ(logic.Header(2).m_strComment, "cmp");
    // The longest set decides: set 2 ends at 29 * 100 = 2900 ms, set 0 at 900. The cursor and data
    // of set 0 are left alone by the load.
    EXPECT_EQ(logic.TimeShiftHigh(), 2900u);
    EXPECT_EQ(logic.Cursor(0).GetIndex(), 4);
    EXPECT_EQ(logic.Buffer(0).GetOldestTime(), 0u);
    EXPECT_EQ(host.moves.back(), (MoveCall{1, 0, 0}));
    // Set 2 was filled first, so the next free comparison set is 1.
    EXPECT_EQ(review.NextComparisonSet(), 1);
}

// The new file has to be read successfully before the old data is given up. After the failure set
// 1 still has its 12 samples and its old name.
TEST_F(ReviewTest, DamagedComparisonFileKeepsTheSetsData) {
    Hold();
    Load(1, 12, 100, "/c/old.pds");
    std::vector<std::uint8_t> archive = RecordingArchive({0x100001}, EvenSamples(30, 100));
    archive[24] = 0xFF;  // sample count far beyond the data
    platform::CArchiveReader ar(archive);
    EXPECT_FALSE(review.LoadCompareData(ar, 1, CSampleHeader{}, "/c/bad.pds", nullptr));
    EXPECT_EQ(logic.Buffer(1).GetRetained(), 12u);
    EXPECT_EQ(review.SetName(1), "old.pds");
}

TEST_F(ReviewTest, DeletingTheCurrentComparisonSetMakesSetZeroCurrent) {
    Hold();
    Load(0, 10, 100);
    Load(1, 20, 100);
    Load(2, 15, 100);
    EXPECT_FALSE(review.IsCompareEnabled(3));
    // 0 means that no comparison set is free. With sets 1 and 2 both loaded, comparing is disabled
    // as well.
    EXPECT_EQ(review.NextComparisonSet(), 0);
    review.UpdateTimeShiftRange();
    // Set 1 is the longest, with 19 * 100 = 1900 ms.
    EXPECT_EQ(logic.TimeShiftHigh(), 1900u);
    ASSERT_TRUE(review.SelectDataSet(1));
    logic.Cursor(1).SetTimeOffset(500);
    // Deleting the current set must also move the selection to set 0 and clear the deleted set's
    // offset of 500; a later file in set 1 would otherwise start shifted.
    review.DeleteComparisonSet(1);
    EXPECT_EQ(logic.CurrentSet(), 0);
    EXPECT_FALSE(review.IsSetPresent(1));
    EXPECT_EQ(logic.Cursor(1).GetTimeOffset(), 0);
    // Set 2 is now the longest: 14 * 100 = 1400 ms. Once it goes too, set 0 leaves 9 * 100 = 900.
    EXPECT_EQ(logic.TimeShiftHigh(), 1400u);
    EXPECT_TRUE(review.IsCompareEnabled(3));
    EXPECT_FALSE(review.IsCompareEnabled(7));  // not on the active-control screen
    EXPECT_EQ(review.NextComparisonSet(), 1);
    // An empty set cannot be selected.
    EXPECT_FALSE(review.SelectDataSet(1));
    review.DeleteAllComparisonSets();
    EXPECT_EQ(logic.TimeShiftHigh(), 900u);
    EXPECT_GE(host.refreshes, 2);
}

TEST_F(ReviewTest, TriggerTypePane) {
    Hold();
    Load(0, 3, 100);
    const struct {
        std::uint32_t bufferType;
        bool manual;
        const char* text;
    } cases[] = {
        {0, false, ""},
        {1, false, "<IDL_RES_TRG_TYPE_ANYDTC>"},
        {2, false, "<IDL_RES_TRG_TYPE_DTC>"},
        {3, false, "<IDL_RES_TRG_TYPE_DATA>"},
        {4, false, "<IDL_RES_TRG_TYPE_MANUAL>"},
        {3, true, "<IDL_RES_TRG_TYPE_MANUAL>"},
        {9, false, ""},
    };
    // The manual flag wins over the buffer's type: type 3 reads as data without it and as manual
    // with it. Types 0 and 9 have no text and give an empty pane.
    for (const auto& c : cases) {
        logic.Buffer(0).m_nTriggerType = c.bufferType;
        logic.SetManualTrigger(c.manual);
        EXPECT_EQ(review.TriggerTypeText(), c.text);
    }
    logic.SetModeWord(logic.Mode() | DL_STATE_RANGE);
    logic.SetModeWord(logic.Mode() & ~DL_STATE_HOLD);
    EXPECT_EQ(review.TriggerTypeText(), "");
}

TEST_F(ReviewTest, TriggerStatePane) {
    Live();
    Load(0, 100, 50);  // newest 4950 ms over 100 samples
    logic.SetPostTriggerCount(200);
    const struct {
        std::uint32_t type;
        std::uint32_t counter;
        const char* text;
    } cases[] = {
        {0, 0, ""},
        {3, 0, "<IDL_RES_TRG_STAT_WAITTRG>"},
        {4, 0, "<IDL_RES_TRG_STAT_WAITMANUAL>"},
        // (200 - 40) * 4950 / 100 / 1000 = 7
        {3, 40, "7 s left"},
        {3, 250, "0 s left"},
    };
    // A counter of 0 means still waiting, and type 4 waits for the user. With 40 of 200 samples
    // counted, 160 remain at 49.5 ms each, 7920 ms, and whole seconds are cut to 7. A counter of
    // 250 is past the target and must show 0, not a negative or wrapped time.
    for (const auto& c : cases) {
        logic.SetTriggerType(c.type);
        logic.SetPostTriggerCounter(c.counter);
        EXPECT_EQ(review.TriggerStateText(), c.text) << c.type << "/" << c.counter;
    }
    Hold();
    EXPECT_EQ(review.TriggerStateText(), "");
}

TEST_F(ReviewTest, SamplePositionPane) {
    Live();
    Load(0, 25, 100);
    EXPECT_EQ(review.SamplePositionText(), "25 samples");
    Hold();
    // In hold the pane counts from 1, so the oldest sample shows as 1 and index 24 as 25 of 25. A
    // live run shows just the number of samples.
    logic.Cursor(0).SetIndex(SAMPLE_OLDEST);
    EXPECT_EQ(review.SamplePositionText(), "1 / 25");
    logic.Cursor(0).SetIndex(24);
    EXPECT_EQ(review.SamplePositionText(), "25 / 25");
}

TEST_F(ReviewTest, TimeDistancePane) {
    std::vector<TestSample> samples = EvenSamples(10, 100);
    // The trigger lies at 400 ms. Times with T are relative to it: index 2 gives 200 - 400 =
    // -0.200 s, and index 9 gives 900 - 400 = +0.500 s.
    samples[4].flags = SAMPLE_FLAG_TRIGGER;
    LoadRecording(logic.Buffer(0), RecordingArchive({0x100001}, samples), "x");
    Hold();
    logic.Cursor(0).SetIndex(2);
    EXPECT_EQ(review.TimeDistanceText(), "T-0.200");
    logic.Cursor(0).SetIndex(9);
    EXPECT_EQ(review.TimeDistanceText(), "T+0.500");

    Live();
    logic.SetTriggerType(3);
    logic.SetPostTriggerCounter(5);
    EXPECT_EQ(review.TimeDistanceText(), "T+0.500");
    // A live run with the counter at 0 has not triggered, so the pane drops the marked sample and
    // shows the time since the start, with H.
    logic.SetPostTriggerCounter(0);
    EXPECT_EQ(review.TimeDistanceText(), "H0.900");

    // A held recording without a marked sample also falls back to time since the start: index 3
    // gives 0.300 s.
    LoadRecording(logic.Buffer(0), RecordingArchive({0x100001}, EvenSamples(10, 100)), "x");
    Hold();
    logic.Cursor(0).SetIndex(3);
    EXPECT_EQ(review.TimeDistanceText(), "H0.300");
}

// The status bar's time into the recording: held only, from the cursor
// sample's own time, whatever window the axis shows.
TEST_F(ReviewTest, CursorTimeIntoTheRecording) {
    Load(0, 400, 100);
    EXPECT_EQ(review.CursorTimeText(), "");
    Hold();
    logic.Cursor(0).SetIndex(350);
    // Sample 350 at 100 ms lies at 35.000 s. The first and last checks run on the same data, so it
    // is the live state that empties the text.
    EXPECT_EQ(review.CursorTimeText(), "C35.000");
    logic.Cursor(0).SetIndex(0);
    EXPECT_EQ(review.CursorTimeText(), "C0.000");
    Live();
    EXPECT_EQ(review.CursorTimeText(), "");
}

TEST_F(ReviewTest, DtcPanes) {
    std::vector<TestSample> samples = EvenSamples(3, 100);
    samples[1].dtcCount = 2;
    samples[1].dtc[0] = 0x0105;
    // 0x60 includes the bit 0x20, which alone reads as a past code, yet it must read as current.
    // The order in which the status bits are tested therefore matters.
    samples[1].status[0] = 0x60;
    samples[1].dtc[1] = 0x0200;
    samples[1].status[1] = 0x10;  // no category
    LoadRecording(logic.Buffer(0), RecordingArchive({0x100001}, samples), "x");
    logic.Cursor(0).SetIndex(1);
    const DtcTextLookup dtc = [](std::uint16_t code, std::uint8_t) {
        return DTC_TEXT{"P" + std::to_string(code), "-H", "description"};
    };
    DTC_PANES p = review.DtcPanes(dtc);
    EXPECT_EQ(p.count, "<IDL_RES_DL_NUMOFDTC>(2)");
    EXPECT_EQ(p.category[0], "<IDL_RES_DL_CURRENT_DTC>");
    // 0x0105 is 261 in decimal. The second code has no category, so its pane stays empty, although
    // the count above still says 2.
    EXPECT_EQ(p.code[0], "P261-H");
    EXPECT_EQ(p.description[0], "description");
    EXPECT_EQ(p.category[1], "");
    EXPECT_EQ(p.code[1], "");

    logic.Cursor(0).SetIndex(0);
    p = review.DtcPanes(dtc);
    EXPECT_EQ(p.count, "<IDL_RES_DL_NUMOFDTC><IDL_RES_DTC_NUM_ZERO>");
    // A count position of -1 turns the count line off, even the one for zero codes.
    logic.SetDtcCountPos(-1);
    EXPECT_EQ(review.DtcPanes(dtc).count, "");

    EXPECT_STREQ(DtcCategoryKey(0x20), "IDL_RES_DL_PAST_DTC");
    EXPECT_STREQ(DtcCategoryKey(0x4F), "IDL_RES_DL_PENDING");
    EXPECT_EQ(DtcCategoryKey(0x80), nullptr);

    Graph();
    // 0xFFFFFFFF means no colour of its own. With one set there is nothing to tell apart; once set
    // 2 is loaded, the bar takes the colour of set 0, the current set.
    EXPECT_EQ(review.DtcBarColour(), 0xFFFFFFFFu);
    Load(2, 3, 100);
    EXPECT_EQ(review.DtcBarColour(), logic.Cursor(0).m_crColour);
}

TEST_F(ReviewTest, CursorScrollInSampleMode) {
    Hold();
    Load(0, 50, 100);
    logic.Cursor(0).SetIndex(5);
    const struct {
        std::uint32_t code;
        std::int32_t extra;
        std::uint32_t position;
    } cases[] = {
        {NOTIFY_FIRST, 0, 0},     {NOTIFY_LAST, 0, 49},    {NOTIFY_STEP_BACK, 0, 4},  {NOTIFY_STEP_ON, 0, 6},
        {NOTIFY_PAGE_BACK, 0, 0}, {NOTIFY_PAGE_ON, 0, 15}, {NOTIFY_POSITION, 33, 33}, {999, 0, 5},
    };
    // The review asks the host to move and leaves the cursor where it is, so each row starts again
    // from 5. A page is 10 samples: back from 5 stops at 0, on goes to 15. An unknown code asks
    // for the current position.
    for (const auto& c : cases) {
        host.moves.clear();
        review.OnCursorScroll(c.code, c.extra);
        ASSERT_EQ(host.moves.size(), 1u);
        EXPECT_EQ(host.moves[0], (MoveCall{1, 1, c.position})) << c.code;
    }
    // In sample mode the bar runs over the sample indices, 0 to 49, one sample to a page.
    const CURSOR_SCROLL_INFO info = review.GetScrollInfo();
    EXPECT_TRUE(info.set);
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, 49);
    EXPECT_EQ(info.page, 1);
    EXPECT_EQ(info.position, 5);
}

TEST_F(ReviewTest, CursorBeforeTheDataIsPutOnItFirst) {
    Hold();
    Load(0, 50, 100);
    logic.Cursor(0).SetTimeOffset(100000);
    // The large offset puts the wanted time before the first sample, so the index becomes
    // SAMPLE_OLDEST. The next line checks this, as the rest depends on it.
    logic.Cursor(0).SetTime(10, 10);
    ASSERT_EQ(logic.Cursor(0).GetIndex(), SAMPLE_OLDEST);
    review.OnCursorScroll(NOTIFY_PAGE_ON, 0);
    ASSERT_EQ(host.moves.size(), 1u);
    // The first scroll just places the cursor on the oldest sample, and the page of 10 is not
    // added. The bar shows that place as 0.
    EXPECT_EQ(host.moves[0], (MoveCall{1, 1, static_cast<std::uint32_t>(SAMPLE_OLDEST)}));
    EXPECT_EQ(review.GetScrollInfo().position, 0);
}

TEST_F(ReviewTest, TimeShiftScrollStaysInsideTheRange) {
    Hold();
    Graph();
    Load(0, 50, 100);  // newest 4900 ms
    // Load does not touch the range, so this call is what sets the upper limit of 4900 that the
    // rows below run into.
    review.UpdateTimeShiftRange();
    logic.SetScrollMode(1);
    logic.SetTimeRange(1000);  // step 20 ms
    const struct {
        std::uint32_t code;
        std::int32_t extra;
        std::int32_t offset;
    } cases[] = {
        {NOTIFY_STEP_ON, 0, 20}, {NOTIFY_PAGE_ON, 0, 220},  {NOTIFY_STEP_BACK, 0, 200},
        {NOTIFY_LAST, 0, 4900},  {NOTIFY_PAGE_ON, 0, 4900}, {NOTIFY_POSITION, 99999, 4900},
        {NOTIFY_FIRST, 0, 0},    {NOTIFY_PAGE_BACK, 0, 0},  {NOTIFY_POSITION, -50, 0},
    };
    // The rows build on each other. A step is 1000 / 50 = 20 ms and a page is ten steps: 0, 20,
    // 220, then back to 200. From 4900 a page on stays there, and positions 99999 and -50 are held
    // to 4900 and 0.
    for (const auto& c : cases) {
        review.OnCursorScroll(c.code, c.extra);
        EXPECT_EQ(logic.Cursor(0).GetTimeOffset(), c.offset) << c.code;
    }
    // A time shift redraws the graph but moves no cursor, so the host sees refreshes and no moves.
    EXPECT_TRUE(host.moves.empty());
    EXPECT_GE(host.refreshes, 9);
    logic.Cursor(0).SetTimeOffset(300);
    const CURSOR_SCROLL_INFO info = review.GetScrollInfo();
    EXPECT_EQ(info.minimum, 0);
    // A scroll bar's highest reachable position is maximum - page + 1, so the maximum is 4900 +
    // 100 - 1 = 4999 to let the thumb reach 4900.
    EXPECT_EQ(info.maximum, 4999);
    EXPECT_EQ(info.page, 100);
    EXPECT_EQ(info.position, 300);
}

TEST_F(ReviewTest, ScrollOutsideHoldOnlyUpdatesTheBar) {
    Live();
    Load(0, 50, 100);
    // Setting the mode or loading may already have updated the bar, so the test counts from here.
    const int before = host.compareBarUpdates;
    review.OnCursorScroll(NOTIFY_PAGE_ON, 0);
    EXPECT_TRUE(host.moves.empty());
    EXPECT_EQ(host.compareBarUpdates, before + 1);
    const CURSOR_SCROLL_INFO live = review.GetScrollInfo();
    EXPECT_EQ(live.maximum, 50);  // a loaded buffer's capacity is its count
    EXPECT_EQ(live.page, 50);
    EXPECT_EQ(live.position, 0);
    // The range state has no position to show, so the bar gets no values at all.
    logic.SetModeWord(logic.Mode() | DL_STATE_RANGE);
    EXPECT_FALSE(review.GetScrollInfo().set);
}

TEST(ReviewWheel, WholeStepsAndTheSignedRemainder) {
    const struct {
        int delta;
        bool horizontal;
        bool back;
        int count;
        int remainder;
    } cases[] = {
        {360, true, true, 3, 0},    {-130, false, false, 1, -10}, {119, false, true, 0, 119},
        {-240, false, false, 2, 0}, {0, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        // WheelToScroll writes the remainder back into its argument, hence the copy. A step is 120
        // units: -130 gives one step and leaves -10, with its sign, for the next message; 119
        // gives none and is kept whole.
        int delta = c.delta;
        const WHEEL_SCROLL w = WheelToScroll(delta, c.horizontal);
        EXPECT_EQ(w.horizontal, c.horizontal);
        // Without a whole step the direction has no meaning, so it is not checked.
        if (c.count > 0) {
            EXPECT_EQ(w.back, c.back) << c.delta;
        }
        EXPECT_EQ(w.count, c.count) << c.delta;
        EXPECT_EQ(delta, c.remainder) << c.delta;
    }
}

TEST_F(ReviewTest, SaveWhileWaitingForTheTriggerForcesIt) {
    Live();
    EXPECT_FALSE(review.PrepareSave());  // nothing recorded
    Load(0, 8, 100);
    logic.SetTriggerType(TRIGGER_TYPE_DATA);
    // A data trigger with the counter at 0 is still waiting. PrepareSave then holds the run, marks
    // the newest sample, index 7, as the trigger, sets the counter to 1 and records the trigger as
    // manual.
    logic.SetPostTriggerCounter(0);
    ASSERT_TRUE(review.PrepareSave());
    EXPECT_EQ(logic.GetState(), DL_STATE_HOLD);
    EXPECT_TRUE(logic.IsManualTrigger());
    EXPECT_EQ(logic.PostTriggerCounter(), 1u);
    EXPECT_EQ(logic.ForcedTriggerSample(), 7u);
    EXPECT_EQ(logic.Buffer(0).FindFirstMarked(), 7);
    EXPECT_EQ(review.TriggerTypeText(), "<IDL_RES_TRG_TYPE_MANUAL>");

    // Reading the saved bytes back shows that the forced trigger reaches the file: both the manual
    // type and the mark on sample 7.
    platform::CArchiveWriter w;
    review.SaveData(w);
    CSampleBuffer back;
    platform::CArchiveReader r(w.Data());
    back.Load(r, "x");
    EXPECT_EQ(back.m_nTriggerType, TRIGGER_TYPE_MANUAL);
    EXPECT_EQ(back.FindFirstMarked(), 7);
}

TEST_F(ReviewTest, SaveOfATriggeredRunKeepsItsTriggerType) {
    Hold();
    Load(0, 8, 100);
    logic.SetTriggerType(TRIGGER_TYPE_DATA);
    logic.Buffer(0).m_nTriggerType = TRIGGER_TYPE_DATA;
    // A counter above 0 means that the trigger has already come, so saving forces nothing and the
    // data type goes into the file.
    logic.SetPostTriggerCounter(3);
    ASSERT_TRUE(review.PrepareSave());
    EXPECT_FALSE(logic.IsManualTrigger());
    platform::CArchiveWriter w;
    review.SaveData(w);
    CSampleBuffer back;
    platform::CArchiveReader r(w.Data());
    back.Load(r, "x");
    EXPECT_EQ(back.m_nTriggerType, TRIGGER_TYPE_DATA);
}

TEST_F(ReviewTest, ChosenColourIsKeptAndWrittenToTheProfile) {
    std::vector<std::string> written;
    const auto profile = [&](const std::string& section, const std::string& name, std::uint32_t value) {
        written.push_back(section + "/" + name + "=" + std::to_string(value));
        return true;
    };
    const int refreshes = host.refreshes;
    review.SetSetColour(2, 0x123456, profile);
    // There is no set 3, so this call must neither write to the profile nor refresh; the counts
    // below allow for one change.
    review.SetSetColour(3, 0x1, profile);
    EXPECT_EQ(logic.Cursor(2).m_crColour, 0x123456u);
    // Sets count from 0 and the profile names from 1, so set 2 is stored under GraphColor3.
    // 0x123456 is 1193046 in decimal.
    EXPECT_EQ(written, (std::vector<std::string>{"Settings/GraphColor3=1193046"}));
    EXPECT_EQ(host.refreshes, refreshes + 1);
}

TEST_F(ReviewTest, DataSetComboAndColourCaptions) {
    Live();
    Load(0, 3, 100, "/d/live.pds");
    Load(2, 3, 100, "C:\\old\\cmp.pds");
    EXPECT_TRUE(review.DataSetEntries().empty());
    Hold();
    using Entry = CDataListReview::DATA_SET_ENTRY;
    // An entry's id is 32800 plus the set number, so the empty set 1 leaves a gap at 32801. The
    // name is cut after the last slash or backslash.
    EXPECT_EQ(review.DataSetEntries(), (std::vector<Entry>{{"live.pds", 32800}, {"cmp.pds", 32802}}));
    logic.Cursor(2).m_crColour = 0x00FF00;
    ASSERT_TRUE(review.SelectDataSet(2));
    // The caption is the colour in eight hex digits, 1 or 0 for the current set, and the file
    // name.
    EXPECT_EQ(review.ColourButtonCaption(2), "0000FF00|00000001|cmp.pds");
    // The first eight characters are skipped because this test does not set a colour for set 0.
    EXPECT_EQ(review.ColourButtonCaption(0).substr(8), "|00000000|live.pds");
}

TEST_F(ReviewTest, PrintHoldsALiveRunFirst) {
    Live();
    // Nothing is recorded yet, so there is nothing to print. With data, a live run is put in hold
    // first, while the range state rules printing out.
    EXPECT_FALSE(review.PreparePrint());
    Load(0, 3, 100);
    EXPECT_TRUE(review.CanPrint());
    EXPECT_TRUE(review.PreparePrint());
    EXPECT_EQ(logic.GetState(), DL_STATE_HOLD);
    logic.SetModeWord((logic.Mode() & ~DL_MODE_STATE) | DL_STATE_RANGE);
    EXPECT_FALSE(review.CanPrint());
}

TEST_F(ReviewTest, TriggerInfoButton) {
    Hold();
    for (std::uint32_t type : {0u, 1u, 4u}) {
        logic.SetTriggerType(type);
        EXPECT_FALSE(review.IsTriggerInfoEnabled()) << type;
    }
    for (std::uint32_t type : {2u, 3u}) {
        logic.SetTriggerType(type);
        EXPECT_TRUE(review.IsTriggerInfoEnabled()) << type;
    }
    // The trigger type is still 3 from the loop, so it is the selection of a comparison set that
    // disables the button.
    Load(1, 3, 100);
    review.SelectDataSet(1);
    EXPECT_FALSE(review.IsTriggerInfoEnabled());
}

}  // namespace
