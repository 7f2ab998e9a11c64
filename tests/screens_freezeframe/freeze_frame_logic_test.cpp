// The freeze-frame screen's decisions: columns per moment, one request per
// moment, decoding with the group mask and the sign rule, message 4207,
// frame changes and what the table is told.
#include "screens/freezeframe/freeze_frame_logic.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/comm/result_code.h"
#include "tests/screens_dtc/dtc_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

class RecordingView : public IFreezeFrameView {
public:
    void RefreshTable(int sample) override { Log.push_back("refresh " + std::to_string(sample)); }
    void SetDtcTexts(const std::string& code, const std::string& description) override {
        Log.push_back("dtc '" + code + "' '" + description + "'");
    }
    Strings Log;
};

struct Moment {
    std::uint32_t group;
    const char* label;
    std::uint32_t code;
};

DB_FUNC_FREEZEFRAME Record(const std::vector<Moment>& moments, std::uint8_t firstLid = 0x40,
                           std::uint32_t flags = 0) {
    DB_FUNC_FREEZEFRAME r{};
    r.id = 0x50000;
    r.flags = flags;
    r.frames[0].label = "IDL_UNIT_FF_FARAME1";
    r.frames[0].request.code = DB_REQ_READ_DATA_BY_LOCAL_ID;
    r.frames[0].request.params[0] = firstLid;
    r.frames[1].label = "IDL_UNIT_FF_FARAME2";
    r.frames[1].request.code = DB_REQ_READ_DATA_BY_LOCAL_ID;
    r.frames[1].request.params[0] = static_cast<std::uint8_t>(firstLid + 0x10);
    for (std::size_t j = 0; j < moments.size(); ++j)
        r.moments[j] = {moments[j].group, moments[j].label, moments[j].code};
    return r;
}

const std::vector<Moment> kStandard = {{0, "IDL_UNIT_FF_BEFORE_DETECT", 0}, {0, "IDL_UNIT_FF_ON_DETECT", 1},
                                       {0, "IDL_UNIT_FF_AFTER_DETECT", 2},  {0, "IDL_UNIT_FF_ON_FIX", 3},
                                       {0, "IDL_UNIT_FF_CYCLE_MIN", 5},     {0, "IDL_UNIT_FF_CYCLE_MAX", 4}};
const std::vector<Moment> kEv = {{0, "IDL_UNIT_FF_ON_FIX", 0},         {1, "IDL_UNIT_FF_ON_FIX", 1},
                                 {1, "IDL_FF_COLUMN_100MS_BEFORE", 2}, {1, "IDL_FF_COLUMN_200MS_BEFORE", 3},
                                 {1, "IDL_FF_COLUMN_300MS_BEFORE", 4}, {1, "IDL_UNIT_FF_CYCLE_MIN", 6},
                                 {1, "IDL_UNIT_FF_CYCLE_MAX", 5}};

CCtrlFreezeFrameItem Item(std::uint32_t id, std::uint32_t flags, std::uint32_t offset, std::uint32_t length) {
    CCtrlFreezeFrameItem item;
    item.m_nItemId = id;
    item.m_nFlags = flags;
    item.m_nByteOffset = offset;
    item.m_nLength = length;
    item.m_dScale = 1;
    std::strcpy(item.m_szFormat, "%.0f");
    std::strcpy(item.m_szUnit, "rpm");
    return item;
}

class FreezeFrame : public ::testing::Test {
protected:
    bool Open(const DB_FUNC_FREEZEFRAME& record, std::uint32_t available = 0) {
        record_ = record;
        if (!logic_.Attach(&record_, &items_, available)) return false;
        logic_.OnActivate();
        return true;
    }
    PASSTHRU_MSG& Response(int i) { return logic_.Transaction().Responses[i]; }
    // Every moment answers its local identifier with a record whose bytes 0-2
    // are the DTC and status and byte 3 + k is `fill` + k.
    void AnswerAll(std::uint16_t code, std::uint8_t status, std::uint8_t fill = 0x10) {
        for (int j = 0; j < logic_.MomentCount(); ++j) {
            Bytes data = {0x61, logic_.RequestLocalId(j), static_cast<std::uint8_t>(code >> 8),
                          static_cast<std::uint8_t>(code), status};
            for (int k = 0; k < 8; ++k) data.push_back(static_cast<std::uint8_t>(fill + j + k));
            Response(j) = Answer(data);
        }
        host_.Reply(logic_, 0);
    }

    FakeScreenHost host_;
    RecordingView view_;
    DB_FUNC_FREEZEFRAME record_{};
    std::vector<CCtrlFreezeFrameItem> items_;
    CFreezeFrameLogic logic_{host_, view_};
};

std::vector<int> Columns(const CFreezeFrameLogic& logic) {
    std::vector<int> out;
    for (int j = 0; j < logic.MomentCount(); ++j) out.push_back(logic.MomentColumn(j));
    return out;
}

std::vector<std::string> Titles(const CFreezeFrameLogic& logic) {
    std::vector<std::string> out;
    for (const FF_TABLE_COLUMN& c : logic.TableColumns())
        out.push_back(std::to_string(c.entry) + ":" + c.titleKey);
    return out;
}

TEST_F(FreezeFrame, StandardMomentsEachHaveTheirColumn) {
    ASSERT_TRUE(Open(Record(kStandard)));
    EXPECT_EQ(Columns(logic_), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Titles(logic_),
              (Strings{"0:IDL_RES_DL_COMUMN_ITEM", "1:IDL_UNIT_FF_BEFORE_DETECT", "2:IDL_UNIT_FF_ON_DETECT",
                       "3:IDL_UNIT_FF_AFTER_DETECT", "4:IDL_UNIT_FF_ON_FIX", "5:IDL_UNIT_FF_CYCLE_MIN",
                       "6:IDL_UNIT_FF_CYCLE_MAX", "17:IDL_RES_DL_COMUMN_UNIT"}));
}

TEST_F(FreezeFrame, EvMomentsWithOneLabelShareAColumn) {
    ASSERT_TRUE(Open(Record(kEv)));
    EXPECT_EQ(Columns(logic_), (std::vector<int>{0, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(logic_.TableColumns().size(), 8u);
    EXPECT_EQ(logic_.Transaction().MsgCount, 7u) << "each moment keeps its own request";
}

TEST_F(FreezeFrame, LabelsAreComparedByKeyNotByText) {
    host_.Texts["IDL_A"] = "Same";
    host_.Texts["IDL_B"] = "Same";
    ASSERT_TRUE(Open(Record({{0, "IDL_A", 0}, {0, "IDL_B", 1}})));
    EXPECT_EQ(Columns(logic_), (std::vector<int>{0, 1}));
}

TEST_F(FreezeFrame, OneRequestPerMomentAtTheFramesIdentifierPlusItsCode) {
    ASSERT_TRUE(Open(Record(kStandard)));
    std::vector<Bytes> requests;
    for (int j = 0; j < 6; ++j) requests.push_back(RequestData(logic_.Transaction().Requests[j]));
    EXPECT_EQ(requests,
              (std::vector<Bytes>{
                  {0x21, 0x40}, {0x21, 0x41}, {0x21, 0x42}, {0x21, 0x43}, {0x21, 0x45}, {0x21, 0x44}}));
    EXPECT_EQ(host_.Posted.size(), 1u);
    EXPECT_EQ(logic_.Transaction().Reserved, 2u);
}

TEST_F(FreezeFrame, RecordsThatCannotBeAskedAreRefused) {
    EXPECT_FALSE(Open(Record({}))) << "no moment: no transaction of zero messages";
    EXPECT_FALSE(Open(Record({{0, "IDL_A", 0}, {0, "IDL_B", 0x10}}, 0xF0)))
        << "0xF0 + 0x10 + 0x10 passes 0xFF";
    EXPECT_TRUE(Open(Record({{0, "IDL_A", 0}, {0, "IDL_B", 0x0F}}, 0xE0)));
    EXPECT_FALSE(logic_.Attach(nullptr, &items_, 0));
    EXPECT_TRUE(host_.Posted.size() == 1u);
}

TEST_F(FreezeFrame, SignedValuesBecomeOffsetBinaryAndShortAnswersLeaveValues) {
    items_ = {Item(1, 0x80000, 3, 1), Item(2, 0, 3, 1), Item(3, 0x80000, 4, 2), Item(4, 0, 12, 2)};
    items_[3].m_Values[0] = 0xABCD;
    ASSERT_TRUE(Open(Record({{0, "IDL_A", 0}})));
    Response(0) =
        Answer({0x61, 0x40, 0x01, 0x05, 0x60, 0x80, 0x7F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    host_.Reply(logic_, 0);
    EXPECT_EQ(items_[0].m_Values[0], 0x00u);
    EXPECT_EQ(items_[1].m_Values[0], 0x80u);
    EXPECT_EQ(items_[2].m_Values[0], 0xFFFFu) << "two-byte 0x7FFF";
    EXPECT_EQ(items_[3].m_Values[0], 0xABCDu) << "bytes 14-15 are not in the answer";
    Response(0) = Answer({0x61, 0x40, 0x01, 0x05, 0x60, 0x7F});
    host_.Reply(logic_, 0);
    EXPECT_EQ(items_[0].m_Values[0], 0xFFu);
}

TEST_F(FreezeFrame, EvGroupsDecodeOnlyFromTheirMomentsAnswers) {
    items_ = {Item(1, 0, 3, 1), Item(2, 1, 3, 1)};
    ASSERT_TRUE(Open(Record(kEv), 0));
    AnswerAll(0x0105, 0x60);
    // Moment j answers byte 3 = 0x10 + j; column 0 is moment 0 for group 0, moment 1 for group 1.
    EXPECT_EQ(items_[0].m_Values[0], 0x10u);
    EXPECT_EQ(items_[0].m_Values[1], 0u);
    EXPECT_EQ(items_[1].m_Values[0], 0x11u);
    EXPECT_EQ(items_[1].m_Values[1], 0x12u);
    EXPECT_EQ(items_[1].m_Values[5], 0x16u) << "the last moment (cycle maximum) is the last column";

    ITEM_INFO info;
    ASSERT_EQ(logic_.GetItemInfo(1, ITEM_INFO_ALL, &info), 0);
    EXPECT_STREQ(info.stateTexts[0], "16");
    EXPECT_STREQ(info.stateTexts[1], kFfNoValue);
    ASSERT_EQ(logic_.GetItemInfo(2, ITEM_INFO_ALL, &info), 0);
    EXPECT_STREQ(info.stateTexts[0], "17");
    EXPECT_STREQ(info.stateTexts[5], "22");
    EXPECT_STREQ(info.unitText, "rpm");
    EXPECT_EQ(logic_.GetItemInfo(9, ITEM_INFO_ALL, &info), 1);
}

TEST_F(FreezeFrame, NoDtcMessageOncePerFrameAndAgainAfterADtc) {
    items_ = {Item(1, 0, 3, 1)};
    ASSERT_TRUE(Open(Record(kStandard)));
    host_.Take();
    AnswerAll(0x0000, 0x00);
    AnswerAll(0xFFFF, 0x60);
    AnswerAll(0x0105, 0x00);
    EXPECT_EQ(host_.Take(), (Strings{"error C0070000", "post", "post", "post"}));
    ITEM_INFO info;
    ASSERT_EQ(logic_.GetItemInfo(1, ITEM_INFO_ALL, &info), 0);
    EXPECT_STREQ(info.valueText, kFfNoValue);
    EXPECT_STREQ(info.stateTexts[0], kFfNoValue);

    AnswerAll(0x0105, 0x60);
    EXPECT_TRUE(logic_.FrameHasDtc());
    EXPECT_EQ(logic_.CodeText(), "P0105");
    AnswerAll(0x0000, 0x00);
    EXPECT_EQ(host_.Take(), (Strings{"post", "error C0070000", "post"}));
}

TEST_F(FreezeFrame, TheRecordsFlagTakesEveryFramesDtcAsPresent) {
    ASSERT_TRUE(Open(Record(kStandard, 0x40, DB_FF_FUNC_DTC_ALWAYS_PRESENT)));
    AnswerAll(0x0105, 0x00);
    EXPECT_TRUE(logic_.FrameHasDtc());
    EXPECT_EQ(logic_.DtcStatus(), 0x60);
    EXPECT_EQ(view_.Log.back(), "dtc 'P0105' 'text of P0105'");
}

TEST_F(FreezeFrame, FirstAnswerTooShortForADtcHoldsNone) {
    ASSERT_TRUE(Open(Record({{0, "IDL_A", 0}})));
    Response(0) = Answer({0x61, 0x40, 0x01, 0x05});
    host_.Take();
    host_.Reply(logic_, 0);
    EXPECT_FALSE(logic_.FrameHasDtc());
    EXPECT_EQ(host_.Take(), (Strings{"error C0070000", "post"}));
}

TEST_F(FreezeFrame, FrameChosenWhileARequestIsOutWaitsForItsReply) {
    items_ = {Item(1, 0, 3, 1)};
    ASSERT_TRUE(Open(Record(kStandard)));
    AnswerAll(0x0105, 0x60);
    ASSERT_TRUE(host_.Waiting);
    host_.Take();
    logic_.OnFrameChosen(1);
    EXPECT_TRUE(host_.Take().empty()) << "the records are still the thread's";
    EXPECT_FALSE(logic_.FrameHasDtc());
    const std::uint32_t before = items_[0].m_Values[0];
    AnswerAll(0x0120, 0x60, 0x70);
    EXPECT_EQ(items_[0].m_Values[0], before) << "the old frame's answer is not shown";
    EXPECT_EQ(host_.Take(), (Strings{"post"}));
    EXPECT_EQ(RequestData(logic_.Transaction().Requests[0]), (Bytes{0x21, 0x50}));
    EXPECT_EQ(RequestData(logic_.Transaction().Requests[4]), (Bytes{0x21, 0x55}));
}

TEST_F(FreezeFrame, FrameChoiceWithoutAReplyOutPostsAtOnceAndRearmsTheMessage) {
    items_ = {Item(1, 0, 3, 1)};
    ASSERT_TRUE(Open(Record(kStandard)));
    AnswerAll(0x0000, 0x00);
    host_.Reply(logic_, 0);
    ASSERT_TRUE(logic_.NoDtcMessageShown());
    host_.Waiting = false;
    host_.Take();
    logic_.OnFrameChosen(-1);
    logic_.OnFrameChosen(0);
    logic_.OnFrameChosen(5);
    EXPECT_TRUE(host_.Take().empty()) << "no selection, the same frame and a frame out of range do nothing";
    logic_.OnFrameChosen(1);
    EXPECT_EQ(host_.Take(), (Strings{"post"}));
    EXPECT_FALSE(logic_.NoDtcMessageShown());
}

TEST_F(FreezeFrame, ReactivationWhileARequestIsOutDoesNotPostItAgain) {
    ASSERT_TRUE(Open(Record(kStandard)));
    logic_.OnActivate();
    EXPECT_EQ(host_.Posted.size(), 1u);
}

TEST_F(FreezeFrame, PrintingDropsRepliesThenPollsAgain) {
    ASSERT_TRUE(Open(Record(kStandard)));
    logic_.BeginPrinting();
    AnswerAll(0x0105, 0x60);
    EXPECT_TRUE(view_.Log.empty());
    host_.Take();
    logic_.EndPrinting();
    EXPECT_EQ(host_.Take(), (Strings{"post"}));
}

TEST_F(FreezeFrame, NoDtcMessageDuringACloseDoesNotPostAgain) {
    ASSERT_TRUE(Open(Record(kStandard)));
    host_.Take();
    host_.Closed = true;
    AnswerAll(0x0000, 0x00);
    EXPECT_EQ(host_.Take(), (Strings{"error C0070000"}));
}

TEST_F(FreezeFrame, HiddenItemsNeedAvailableItemsBitZero) {
    items_ = {Item(1, 0, 3, 1), Item(2, kFfItemNeedsAvailable0, 4, 1)};
    ASSERT_TRUE(Open(Record(kStandard), 0));
    EXPECT_EQ(logic_.ShownItems(), (std::vector<int>{0}));
    EXPECT_EQ(items_[0].m_nValueCount, 6u);
    ASSERT_TRUE(Open(Record(kStandard), 1));
    EXPECT_EQ(logic_.ShownItems(), (std::vector<int>{0, 1}));
}

TEST_F(FreezeFrame, ColumnWidthsGoToTheirTableEntries) {
    ASSERT_TRUE(Open(Record(kEv)));  // 8 columns
    EXPECT_EQ(logic_.OnColumnWidth(0, 100), 0);
    EXPECT_EQ(logic_.OnColumnWidth(6, 60), 0);
    EXPECT_EQ(logic_.OnColumnWidth(7, 40), 0);
    EXPECT_EQ(logic_.OnColumnWidth(8, 40), 1);
    EXPECT_EQ(logic_.EntryWidth(0), 100);
    EXPECT_EQ(logic_.EntryWidth(6), 60);
    EXPECT_EQ(logic_.EntryWidth(kFfUnitEntry), 40);
    EXPECT_EQ(logic_.EntryWidth(7), -10);
}

TEST_F(FreezeFrame, SwapItemsExchangesTheManagersItems) {
    items_ = {Item(1, 0, 3, 1), Item(2, 0, 4, 1)};
    ASSERT_TRUE(Open(Record(kStandard)));
    EXPECT_EQ(logic_.SwapItems(1, 2), 0);
    EXPECT_EQ(items_[0].m_nItemId, 2u);
    EXPECT_EQ(items_[0].m_nByteOffset, 4u);
    EXPECT_EQ(logic_.SwapItems(1, 9), 1);
}

TEST_F(FreezeFrame, PrintLineNamesTheFrameAndItsDtc) {
    ASSERT_TRUE(Open(Record(kStandard)));
    EXPECT_TRUE(logic_.PrintDtcLine().first.empty());
    AnswerAll(0x0105, 0x61);
    EXPECT_EQ(logic_.PrintDtcLine(),
              (std::pair<std::string, std::string>{"IDL_UNIT_FF_FARAME1", "P0105-H text of P0105"}));
}

}  // namespace

// Column widths: a moment's title such as "Before detection" is never cut;
// a title that fits keeps the width in characters, and a width the user
// dragged (pixels) stays as it is.
TEST(FreezeFrameColumns, WidthsMakeRoomForTheirTitles) {
    struct Case {
        const char* name;
        std::int32_t width, charWidth, titleWidth, fitted;
    };
    const Case cases[] = {
        {"title fits in ten characters", -10, 7, 60, -10},
        {"title exactly as wide", -10, 7, 70, -10},
        {"title wider than the column", -10, 7, 112, 112},
        {"user's pixel width stays", 40, 7, 112, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitColumnToTitle(c.width, c.charWidth, c.titleWidth), c.fitted) << c.name;
}
