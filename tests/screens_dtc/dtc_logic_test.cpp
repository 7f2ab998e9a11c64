// The DTC screen's decisions: what an answer lists, when the list is
// redrawn, polling, F2, printing and failures.
#include "screens/dtc/dtc_logic.h"

#include <gtest/gtest.h>

#include "core/comm/result_code.h"
#include "platform/archive.h"
#include "tests/screens_dtc/dtc_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

DB_FUNC_DTC Record() {
    DB_FUNC_DTC r{};
    r.id = 0x30000;
    r.request.code = DB_REQ_READ_DTC_BY_STATUS;
    r.clearDtcFuncId = 0x40000;
    return r;
}

class DtcScreen : public ::testing::Test {
protected:
    void Open(bool pending = true) {
        host_.Options[0xE4] = pending ? 0x80 : 0x00;
        ASSERT_TRUE(logic_.Attach(&record_));
        logic_.OnActivate();
    }
    void Answer(const Bytes& data, int announced = -1) {
        *logic_.Transaction().Responses = ::Answer(data, announced);
        host_.Reply(logic_, 0);
    }

    FakeScreenHost host_;
    RecordingList list_;
    DB_FUNC_DTC record_ = Record();
    CDtcLogic logic_{host_, list_};
};

struct ListCase {
    const char* name;
    bool pending;  // option byte 0xE4 bit 7
    Bytes answer;  // after the header
    int announced;
    const char* shown;
};

class DtcAnswers : public DtcScreen, public ::testing::WithParamInterface<ListCase> {};

TEST_P(DtcAnswers, ListByCategory) {
    const ListCase& c = GetParam();
    Open(c.pending);
    Answer(c.answer, c.announced);
    ASSERT_EQ(list_.Shown.size(), 1u);
    EXPECT_EQ(list_.Shown[0], c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DtcAnswers,
    ::testing::Values(
        ListCase{"NoDtc", true, {0x58, 0x00}, -1, "[Current (none)] #1 [Past (none)] #2 [Pending (none)] #4"},
        ListCase{
            "UnsortedCodesListedAscendingPerCategory",
            true,
            {0x58, 0x04, 0x03, 0x25, 0x60, 0x01, 0x20, 0x20, 0x01, 0x05, 0x61, 0x01, 0x70, 0x40},
            -1,
            "[Current (2)] P0105-H=text of P0105 P0325=text of P0325 #1 [Past (1)] P0120=text of P0120 #2 "
            "[Pending (1)] P0170=text of P0170 #4"},
        ListCase{"PendingGroupOnlyWithTheOptionBit",
                 false,
                 {0x58, 0x02, 0x01, 0x70, 0x40, 0x01, 0x05, 0x60},
                 -1,
                 "[Current (1)] P0105=text of P0105 #1 [Past (none)] #2"},
        ListCase{"StatusWithoutCategoryAndCodeZeroDropped",
                 true,
                 {0x58, 0x03, 0x01, 0x05, 0x00, 0x00, 0x00, 0x60, 0x01, 0x20, 0x20},
                 -1,
                 "[Current (none)] #1 [Past (1)] P0120=text of P0120 #2 [Pending (none)] #4"},
        ListCase{"CountLargerThanTheAnswerReadsOnlyWholeRecords",
                 true,
                 {0x58, 0x05, 0x01, 0x05, 0x60, 0x01, 0x20},
                 -1,
                 "[Current (1)] P0105=text of P0105 #1 [Past (none)] #2 [Pending (none)] #4"},
        ListCase{"JoinedFramesReadPastTheFirstFramesLength",
                 true,
                 {0x58, 0x03, 0x01, 0x05, 0x60, 0x01, 0x20, 0x60, 0x03, 0x25, 0x20},
                 8,
                 "[Current (2)] P0105=text of P0105 P0120=text of P0120 #1 [Past (1)] P0325=text of P0325 #2 "
                 "[Pending (none)] #4"},
        ListCase{"AnswerWithoutCountHoldsNone",
                 true,
                 {0x58},
                 -1,
                 "[Current (none)] #1 [Past (none)] #2 [Pending (none)] #4"}),
    [](const ::testing::TestParamInfo<ListCase>& p) { return std::string(p.param.name); });

TEST_F(DtcScreen, IdenticalAnswerPollsOnWithoutRedrawAndAStatusBitRedraws) {
    Open();
    const Bytes first = {0x58, 0x01, 0x01, 0x05, 0x60};
    Answer(first);
    Answer(first);
    EXPECT_EQ(list_.Shown.size(), 1u);
    EXPECT_EQ(logic_.Redraws(), 1u);
    Answer({0x58, 0x01, 0x01, 0x05, 0x20});
    ASSERT_EQ(list_.Shown.size(), 2u);
    EXPECT_EQ(list_.Shown[1], "[Current (none)] #1 [Past (1)] P0105=text of P0105 #2 [Pending (none)] #4");
    // One request at activation and one after each answer.
    EXPECT_EQ(host_.Posted.size(), 4u);
    EXPECT_EQ(RequestData(*logic_.Transaction().Requests), (Bytes{0x18, 0x00, 0x00, 0x00}));
}

TEST_F(DtcScreen, ReactivationRedrawsTheSameAnswer) {
    Open();
    Answer({0x58, 0x00});
    logic_.OnActivate();
    EXPECT_EQ(host_.Posted.size(), 2u) << "the request still out is not posted again";
    Answer({0x58, 0x00});
    EXPECT_EQ(list_.Shown.size(), 2u);
}

TEST_F(DtcScreen, F2WhileWaitingOpensTheClearScreenOnceOnTheNextAnswer) {
    Open();
    logic_.OnFuncKeyF2();
    logic_.OnFuncKeyF2();
    EXPECT_TRUE(logic_.IsF2Pending());
    host_.Take();
    Answer({0x58, 0x00});
    EXPECT_EQ(host_.Take(), (Strings{"change 40000"}));
    EXPECT_TRUE(list_.Shown.empty()) << "the answer is not shown";
    EXPECT_FALSE(logic_.IsF2Pending());
}

TEST_F(DtcScreen, ClearScreenThatCannotOpenKeepsThePolling) {
    Open();
    logic_.OnFuncKeyF2();
    host_.ChangeResult = false;
    host_.Take();
    Answer({0x58, 0x00});
    EXPECT_EQ(host_.Take(), (Strings{"change 40000", "post"}));
}

TEST_F(DtcScreen, RepliesWhilePrintingAreDroppedAndPollingResumes) {
    Open();
    logic_.BeginPrinting();
    Answer({0x58, 0x00});
    EXPECT_TRUE(list_.Shown.empty());
    host_.Take();
    logic_.EndPrinting();
    EXPECT_EQ(host_.Take(), (Strings{"post"}));
}

TEST_F(DtcScreen, FailureIsShownAndLeavesOrWaitsForTheModalBox) {
    Open();
    host_.Take();
    host_.Reply(logic_, ERR_TIMEOUT);
    EXPECT_EQ(host_.Take(), (Strings{"error 9", "change 0"}));
    EXPECT_EQ(host_.LastError, ERR_TIMEOUT);

    FakeScreenHost modalHost;
    CDtcLogic modal(modalHost, list_);
    ASSERT_TRUE(modal.Attach(&record_));
    modal.OnActivate();
    modalHost.ModalDepth = 1;
    modalHost.LastError = ERR_APP_NEGATIVE_RESPONSE;
    modalHost.Take();
    modalHost.Reply(modal, ERR_TIMEOUT);
    // An earlier error stays the one shown; the screen still leaves when the box closes.
    EXPECT_EQ(modalHost.Take(), (Strings{"defer"}));
    EXPECT_EQ(modalHost.LastError, ERR_APP_NEGATIVE_RESPONSE);
}

TEST_F(DtcScreen, ActivationAfterAFailedSessionLeaves) {
    host_.LastError = ERR_TIMEOUT;
    ASSERT_TRUE(logic_.Attach(&record_));
    logic_.OnActivate();
    EXPECT_EQ(host_.Take(), (Strings{"change 0"}));
}

TEST_F(DtcScreen, ReplyAfterACloseRequestOnlyCloses) {
    Open();
    host_.ClosePending = true;
    host_.Take();
    Answer({0x58, 0x00});
    EXPECT_EQ(host_.Take(), (Strings{"closed"}));
    EXPECT_TRUE(list_.Shown.empty());
}

TEST_F(DtcScreen, GroupTitlesUseOnlyACountFormatOfOneInteger) {
    host_.Texts["IDL_RES_DTC_NUM_NONEZERO"] = " (%s%n)";
    Open();
    Answer({0x58, 0x01, 0x01, 0x05, 0x60});
    ASSERT_EQ(list_.Shown.size(), 1u);
    EXPECT_EQ(list_.Shown[0].substr(0, 12), "[Current1] P") << "the caller's own format stands in";
}

TEST_F(DtcScreen, ColumnWidthsComeBackFromTheSettingsRescaled) {
    EXPECT_EQ(logic_.ColumnWidth(0), -10);
    EXPECT_EQ(logic_.ColumnWidth(1), -48);
    EXPECT_EQ(logic_.OnColumnWidth(1, 300), 0);
    EXPECT_EQ(logic_.OnColumnWidth(2, 300), 1);
    platform::CArchiveWriter out;
    logic_.SaveSettings(out);
    CDtcLogic other(host_, list_);
    platform::CArchiveReader in(out.Data());
    other.LoadSettings(in, [](int& w) {
        if (w >= 0) w *= 2;
    });
    EXPECT_EQ(other.ColumnWidth(0), -10);
    EXPECT_EQ(other.ColumnWidth(1), 600);
}

TEST_F(DtcScreen, FunctionKeysOfTheScreen) {
    Open();
    EXPECT_TRUE(host_.Keys[1].enabled);
    EXPECT_STREQ(host_.Keys[1].key, "IDL_RES_FUNCKEY_CLEARDTC");
    EXPECT_TRUE(host_.Keys[7].enabled);
    EXPECT_TRUE(host_.Keys[11].enabled);
    EXPECT_FALSE(host_.Keys[2].enabled);
    EXPECT_STREQ(host_.Keys[9].key, "IDL_RES_FUNCKEY_F10");
}

}  // namespace
