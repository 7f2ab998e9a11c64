// The clear-DTC screen's machine: confirmation, the clear request, its
// bounded repetition on "routine not complete", outcomes and leaving.
#include "screens/dtc/clear_dtc_logic.h"

#include <gtest/gtest.h>

#include "controls/win_names.h"
#include "core/comm/result_code.h"
#include "core/session/form.h"
#include "tests/screens_dtc/dtc_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

DB_FUNC_CLEARDTC Record() {
    DB_FUNC_CLEARDTC r{};
    r.id = 0x40000;
    r.request.code = DB_REQ_CLEAR_DTC;
    r.request.params[0] = 0xFF;
    r.request.params[1] = 0x00;
    return r;
}

// One step of the ECU's side: the thread's result and the answer it read.
struct Step {
    std::uint32_t status;
    Bytes answer;  // empty: the response is left as it was (nothing arrived)
};

struct MachineCase {
    const char* name;
    int boxAnswer;
    std::vector<Step> steps;
    std::size_t posts;
    const char* lastLog;
    CClearDtcLogic::State state;
};

class ClearDtc : public ::testing::Test {
protected:
    void Open(int boxAnswer = win::IDYES) {
        host_.BoxAnswer = boxAnswer;
        ASSERT_TRUE(logic_.Attach(&record_));
        logic_.OnActivate(kActivateNew);
    }
    void Run(const Step& step) {
        if (!step.answer.empty()) *logic_.Transaction().Responses = Answer(step.answer);
        host_.Reply(logic_, step.status);
    }

    FakeScreenHost host_;
    DB_FUNC_CLEARDTC record_ = Record();
    CClearDtcLogic logic_{host_};
};

const Step kBusy{ERR_APP_NEGATIVE_RESPONSE, {0x7F, 0x14, 0x23}};
const Step kCleared{0, {0x54, 0xFF, 0x00}};

class ClearDtcMachine : public ClearDtc, public ::testing::WithParamInterface<MachineCase> {};

TEST_P(ClearDtcMachine, Outcome) {
    const MachineCase& c = GetParam();
    Open(c.boxAnswer);
    for (const Step& step : c.steps) Run(step);
    EXPECT_EQ(host_.Posted.size(), c.posts);
    ASSERT_FALSE(host_.Log.empty());
    EXPECT_EQ(host_.Log.back(), c.lastLog);
    EXPECT_EQ(logic_.GetState(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClearDtcMachine,
    ::testing::Values(MachineCase{"NoSendsNothing", 7, {}, 0, "change 0", CClearDtcLogic::State::kDone},
                      MachineCase{
                          "YesClearsOnce", win::IDYES, {}, 1, "post", CClearDtcLogic::State::kClearing},
                      MachineCase{"BusyTwiceThenCleared",
                                  win::IDYES,
                                  {kBusy, kBusy, kCleared},
                                  3,
                                  "change 0",
                                  CClearDtcLogic::State::kDone},
                      MachineCase{"ConditionsNotCorrectIsAFailure",
                                  win::IDYES,
                                  {{ERR_APP_NEGATIVE_RESPONSE, {0x7F, 0x14, 0x22}}},
                                  1,
                                  "change 0",
                                  CClearDtcLogic::State::kDone},
                      MachineCase{"SilenceAfterBusyDoesNotRepeatOnTheOldAnswer",
                                  win::IDYES,
                                  {kBusy, {ERR_TIMEOUT, {}}},
                                  2,
                                  "change 0",
                                  CClearDtcLogic::State::kDone},
                      MachineCase{"BusyOfAnotherServiceIsNotRepeated",
                                  win::IDYES,
                                  {{ERR_APP_NEGATIVE_RESPONSE, {0x7F, 0x18, 0x23}}},
                                  1,
                                  "change 0",
                                  CClearDtcLogic::State::kDone}),
    [](const ::testing::TestParamInfo<MachineCase>& p) { return std::string(p.param.name); });

TEST_F(ClearDtc, ConfirmedClearSendsTheRecordsRequestAndReportsSuccess) {
    Open();
    EXPECT_EQ(host_.Take(), (Strings{"box Clear? 36", "post"}));
    EXPECT_EQ(RequestData(*logic_.Transaction().Requests), (Bytes{0x14, 0xFF, 0x00}));
    Run(kCleared);
    EXPECT_EQ(host_.Take(), (Strings{"box Cleared. 64", "change 0"}));
    EXPECT_FALSE(host_.Keys[11].enabled) << "F12 cannot leave while it works";
    EXPECT_TRUE(host_.Keys[0].enabled);
}

TEST_F(ClearDtc, RepeatsStopAtTheLimit) {
    Open();
    for (std::uint32_t i = 0; i < kClearDtcRepeatLimit; ++i) Run(kBusy);
    EXPECT_EQ(host_.Posted.size(), 1 + kClearDtcRepeatLimit);
    host_.Take();
    Run(kBusy);
    EXPECT_EQ(host_.Posted.size(), 1 + kClearDtcRepeatLimit);
    EXPECT_EQ(host_.Take(), (Strings{"error C0030000", "change 0"}));
}

TEST_F(ClearDtc, CloseAskedWhileTheConfirmationIsOpenSendsNothing) {
    host_.DuringBox = [this] { host_.Closed = true; };
    Open();
    EXPECT_TRUE(host_.Posted.empty());
    EXPECT_EQ(host_.Take(), (Strings{"box Clear? 36"})) << "the screen is already gone: no second leave";
}

TEST_F(ClearDtc, CloseAskedWhileTheSuccessBoxIsOpenLeavesOnce) {
    Open();
    host_.DuringBox = [this] { host_.Closed = true; };
    host_.Take();
    Run(kCleared);
    EXPECT_EQ(host_.Take(), (Strings{"box Cleared. 64"}));
}

TEST_F(ClearDtc, FailureWhileAModalBoxIsOpenIsDeferredNotLost) {
    Open();
    host_.ModalDepth = 1;
    host_.Take();
    Run({ERR_TIMEOUT, {}});
    EXPECT_EQ(host_.Take(), (Strings{"defer"}));
    EXPECT_EQ(host_.LastError, ERR_TIMEOUT);
    // A late reply of a request the screen no longer waits for does nothing.
    Run(kBusy);
    EXPECT_TRUE(host_.Take().empty());
}

TEST_F(ClearDtc, ReplyAfterACloseRequestOnlyCloses) {
    Open();
    host_.ClosePending = true;
    host_.Take();
    Run(kBusy);
    EXPECT_EQ(host_.Take(), (Strings{"closed"}));
}

TEST_F(ClearDtc, LaterActivationsNeverAskAgain) {
    Open();
    host_.Take();
    logic_.OnActivate(kActivateReactivated);
    logic_.OnActivate(kActivateNew);
    EXPECT_TRUE(host_.Take().empty());
}

TEST_F(ClearDtc, ScreenWithoutRecordIsRefused) {
    EXPECT_FALSE(logic_.Attach(nullptr));
}

}  // namespace
