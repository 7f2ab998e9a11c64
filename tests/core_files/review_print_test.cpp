// The data-list screen's printed header lines.
#include "screens/datalist/review/review_print.h"

#include <gtest/gtest.h>

#include <cstring>

#include "review_test_support.h"
#include "tests/support/fixed_time.h"

namespace {

// The status is ignored. Code 300 gives "P300", "-L" and "misfire", which the header joins to
// "P300-L misfire".
DTC_TEXT Dtc(std::uint16_t code, std::uint8_t) {
    return {"P" + std::to_string(code), "-L", "misfire"};
}

class PrintHeaderTest : public ::testing::Test {
protected:
    PrintHeaderTest() : logic(host, 0x20001), review(logic, host, TestLookup) {
        // The whole mode word is replaced, so no view bit is set and the tests start in the table
        // view.
        logic.SetModeWord(DL_STATE_HOLD);
        std::vector<TestSample> samples = EvenSamples(3, 100);
        // One past code on sample 0 of set 0, and none in set 1, so the two sets show both forms
        // of the count line.
        samples[0].dtcCount = 1;
        samples[0].dtc[0] = 300;
        samples[0].status[0] = 0x20;
        LoadRecording(logic.Buffer(0), RecordingArchive({0x100001}, samples), "/data/live.pds");
        LoadRecording(logic.Buffer(1), RecordingArchive({0x100001}, EvenSamples(3, 100)), "/data/cmp.pds");
        std::memcpy(logic.Header(0).m_Ident2, "PNO-ZERO-SIXTEEN", 16);  // exactly 16, no terminator
        logic.Header(0).m_strFrameNumber = "JF1";
        std::memcpy(logic.Header(1).m_Ident2, "PNO-ONE", 7);
        // The code lines come from the sample under each set's cursor, so both cursors go to
        // sample 0, where the code is.
        logic.Cursor(0).SetIndex(0);
        logic.Cursor(1).SetIndex(0);
    }
    std::vector<PRINT_HEADER_LINE> Lines(bool first = true) {
        return BuildPrintHeaderLines(review, logic, first, "Data list", FixedTime(), "Engine", TestLookup,
                                     Dtc);
    }

    RecordingHost host;
    CDataListLogic logic;
    CDataListReview review;
};

// Marks a line that has no colour of its own, such as the title and the date.
const std::uint32_t kDefault = 0xFFFFFFFF;

TEST_F(PrintHeaderTest, TableViewListsOnlyTheCurrentSet) {
    // A count position of -1 leaves the trouble code lines out. Set 1 is loaded too, but the table
    // view shows the current set alone, in the default colour and closed by an empty line.
    logic.SetDtcCountPos(-1);
    const std::vector<PRINT_HEADER_LINE> expected = {
        {"Data list", "", kDefault},
        {"<IDL_RES_PRINT_DATE>", FormatPrintDate(FixedTime()), kDefault},
        {"<IDL_RES_PRINT_TIME>", "09:05:07", kDefault},
        {"<IDL_RES_PRINT_SYSTEM>", "Engine", kDefault},
        {"<IDL_FILENAME>", "live.pds", kDefault},
        {"<IDL_RES_PRINT_PNO>", "PNO-ZERO-SIXTEEN", kDefault},
        {"<IDL_RES_PRINT_FRAMENO>", "JF1", kDefault},
        {"", "", kDefault},
    };
    EXPECT_EQ(Lines(), expected);
    // The header belongs to the first page; later pages get no lines.
    EXPECT_TRUE(Lines(false).empty());
}

TEST_F(PrintHeaderTest, GraphViewWithTwoSetsListsBothInTheirColours) {
    logic.SetModeWord(logic.Mode() | DL_VIEW_GRAPH);
    logic.SetDtcCountPos(0);
    const std::uint32_t c0 = logic.Cursor(0).m_crColour;
    const std::uint32_t c1 = logic.Cursor(1).m_crColour;
    const std::vector<PRINT_HEADER_LINE> lines = Lines();
    // The first four lines, title, date, time and system, do not depend on the sets, so they are
    // skipped. Each set then opens with an empty line in its own colour. A set without a frame
    // number prints a single space there, and one without codes ends after its count line.
    const std::vector<PRINT_HEADER_LINE> sets(lines.begin() + 4, lines.end());
    const std::vector<PRINT_HEADER_LINE> expected = {
        {"", "", c0},
        {"<IDL_FILENAME>", "live.pds", c0},
        {"<IDL_RES_PRINT_PNO>", "PNO-ZERO-SIXTEEN", c0},
        {"<IDL_RES_PRINT_FRAMENO>", "JF1", c0},
        {"<IDL_RES_PRINT_NUMOFDTC>(1)", "", c0},
        {"<IDL_RES_PRINT_PAST_DTC>", "P300-L misfire", c0},
        {"", "", c1},
        {"<IDL_FILENAME>", "cmp.pds", c1},
        {"<IDL_RES_PRINT_PNO>", "PNO-ONE", c1},
        {"<IDL_RES_PRINT_FRAMENO>", " ", c1},
        {"<IDL_RES_PRINT_NUMOFDTC><IDL_RES_DTC_NUM_ZERO>", "", c1},
    };
    EXPECT_EQ(sets, expected);
}

// A generic OBD-II recording: its identification follows the frame number of its set, in the
// set's colour; a compared set without one has no such lines.
TEST_F(PrintHeaderTest, EachSetsVehicleIdentificationFollowsItsFrameNumber) {
    logic.SetModeWord(logic.Mode() | DL_VIEW_GRAPH);
    logic.SetDtcCountPos(-1);
    // Each line of the text becomes a header line, split at the first colon: "CVN: 12: 5EC0A1F3"
    // gives the label "CVN" and the value "12: 5EC0A1F3". The line break at the end must not add
    // an empty line.
    logic.Header(0).m_strVehicleInfo = "VIN: WKTDEM0ENG1N00042\nCVN: 12: 5EC0A1F3\n";
    const std::uint32_t c0 = logic.Cursor(0).m_crColour;
    const std::uint32_t c1 = logic.Cursor(1).m_crColour;
    const std::vector<PRINT_HEADER_LINE> lines = Lines();
    const std::vector<PRINT_HEADER_LINE> sets(lines.begin() + 4, lines.end());
    const std::vector<PRINT_HEADER_LINE> expected = {
        {"", "", c0},
        {"<IDL_FILENAME>", "live.pds", c0},
        {"<IDL_RES_PRINT_PNO>", "PNO-ZERO-SIXTEEN", c0},
        {"<IDL_RES_PRINT_FRAMENO>", "JF1", c0},
        {"VIN", "WKTDEM0ENG1N00042", c0},
        {"CVN", "12: 5EC0A1F3", c0},
        {"", "", c1},
        {"<IDL_FILENAME>", "cmp.pds", c1},
        {"<IDL_RES_PRINT_PNO>", "PNO-ONE", c1},
        {"<IDL_RES_PRINT_FRAMENO>", " ", c1},
    };
    EXPECT_EQ(sets, expected);
}

TEST(ReviewColours, ProfileNames) {
    // The array counts from 0 and the names from 1, so index 2 is the third name.
    EXPECT_STREQ(kGraphColourValues[0], "GraphColor1");
    EXPECT_STREQ(kGraphColourValues[2], "GraphColor3");
}

}  // namespace
