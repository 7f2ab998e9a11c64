// The DTC screen on the generic OBD-II system: stored, pending and permanent
// codes asked in turn, several ECUs' codes told apart, silence where a
// service has nothing to say.
#include <gtest/gtest.h>

#include "core/comm/result_code.h"
#include "screens/dtc/dtc_logic.h"
#include "tests/screens_dtc/dtc_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

PASSTHRU_MSG FromEcu(std::uint8_t ecu, const Bytes& data) {
    return ObdKLineAnswer(ecu, data);
}

class ObdDtcScreen : public ::testing::Test {
protected:
    void SetUp() override {
        record_.id = 0x30000;
        record_.request.code = REQ_OBD_STORED_DTC;
        record_.clearDtcFuncId = 0x40000;
        host_.Texts = {{"IDL_OBD_DTCCATEGORY_STORED", "Stored"},
                       {"IDL_OBD_DTCCATEGORY_PENDING", "Pending"},
                       {"IDL_OBD_DTCCATEGORY_PERMANENT", "Permanent"},
                       {"IDL_RES_DTC_NUM_NONEZERO", " (%d)"},
                       {"IDL_RES_DTC_NUM_ZERO", " (none)"}};
        ASSERT_TRUE(logic_.Attach(&record_));
        logic_.OnActivate();
    }
    // The answers to the request out: the first as the response, the others collected.
    void Reply(const std::vector<PASSTHRU_MSG>& answers, std::uint32_t status = 0) {
        requests_.push_back(RequestData(*logic_.Transaction().Requests));
        ASSERT_NE(logic_.Transaction().MoreAnswers, nullptr);
        if (!answers.empty()) *logic_.Transaction().Responses = answers[0];
        logic_.Transaction().MoreAnswers->assign(answers.begin() + (answers.empty() ? 0 : 1), answers.end());
        host_.Reply(logic_, status);
    }
    void Cycle(const std::vector<PASSTHRU_MSG>& stored, const std::vector<PASSTHRU_MSG>& pending,
               const std::vector<PASSTHRU_MSG>& permanent) {
        Reply(stored);
        Reply(pending);
        Reply(permanent);
    }
    FakeScreenHost host_;
    RecordingList list_;
    DB_FUNC_DTC record_{};
    CDtcLogic logic_{host_, list_};
    std::vector<Bytes> requests_;
};

TEST_F(ObdDtcScreen, TheThreeKindsOfEveryEcuInOneList) {
    Cycle(
        {FromEcu(0x12, {0x43, 0x04, 0x20, 0x03, 0x01, 0x00, 0x00}),
         FromEcu(0x19, {0x43, 0x07, 0x00, 0, 0, 0, 0})},
        {FromEcu(0x12, {0x47, 0x01, 0x71, 0, 0, 0, 0}), FromEcu(0x19, {0x47, 0x07, 0x50, 0, 0, 0, 0})},
        {FromEcu(0x12, {0x4A, 0x04, 0x20, 0x03, 0x01, 0, 0}), FromEcu(0x19, {0x4A, 0x07, 0x00, 0, 0, 0, 0})});
    EXPECT_EQ(requests_, (std::vector<Bytes>{{0x03}, {0x07}, {0x0A}}));
    ASSERT_EQ(list_.Shown.size(), 1u);
    EXPECT_EQ(
        list_.Shown[0],
        "[Stored (3)] P0301 (12)=text of P0301 P0420 (12)=text of P0420 P0700 (19)=text of P0700 #1 "
        "[Pending (2)] P0171 (12)=text of P0171 P0750 (19)=text of P0750 #2 "
        "[Permanent (3)] P0301 (12)=text of P0301 P0420 (12)=text of P0420 P0700 (19)=text of P0700 #4");
    // Polling goes on with the stored codes.
    EXPECT_EQ(RequestData(*logic_.Transaction().Requests), Bytes{0x03});
}

TEST_F(ObdDtcScreen, SilenceOnPendingOrPermanentIsNoCodesButSilenceOnStoredFails) {
    Reply({FromEcu(0x12, {0x43, 0x01, 0x05, 0, 0, 0, 0})});
    Reply({}, ERR_TIMEOUT);
    Reply({}, ERR_TIMEOUT);
    ASSERT_EQ(list_.Shown.size(), 1u);
    EXPECT_EQ(list_.Shown[0],
              "[Stored (1)] P0105 (12)=text of P0105 #1 [Pending (none)] #2 [Permanent (none)] #4");
    host_.Take();
    Reply({}, ERR_TIMEOUT);
    char error[32];
    std::snprintf(error, sizeof error, "error %X", ERR_TIMEOUT);
    const auto log = host_.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), error), log.end());
}

TEST_F(ObdDtcScreen, AnUnchangedCycleIsNotRedrawnAndAClearedCodeIs) {
    const auto stored = std::vector<PASSTHRU_MSG>{FromEcu(0x12, {0x43, 0x03, 0x01, 0, 0, 0, 0})};
    const auto none = std::vector<PASSTHRU_MSG>{FromEcu(0x12, {0x47, 0, 0, 0, 0, 0, 0})};
    const auto permanent = std::vector<PASSTHRU_MSG>{FromEcu(0x12, {0x4A, 0, 0, 0, 0, 0, 0})};
    Cycle(stored, none, permanent);
    Cycle(stored, none, permanent);
    EXPECT_EQ(list_.Shown.size(), 1u);
    Cycle({FromEcu(0x12, {0x43, 0, 0, 0, 0, 0, 0})}, none, permanent);
    ASSERT_EQ(list_.Shown.size(), 2u);
    EXPECT_EQ(list_.Shown[1], "[Stored (none)] #1 [Pending (none)] #2 [Permanent (none)] #4");
}

TEST_F(ObdDtcScreen, F2InTheMiddleOfACycleStartsTheNextOneAfresh) {
    Reply({FromEcu(0x12, {0x43, 0x03, 0x01, 0, 0, 0, 0})});
    host_.Waiting = true;
    logic_.OnFuncKeyF2();
    Reply({FromEcu(0x12, {0x47, 0, 0, 0, 0, 0, 0})});
    EXPECT_EQ(host_.Take().back(), "change 40000");
    logic_.OnActivate();
    Cycle({FromEcu(0x12, {0x43, 0, 0, 0, 0, 0, 0})}, {FromEcu(0x12, {0x47, 0, 0, 0, 0, 0, 0})},
          {FromEcu(0x12, {0x4A, 0, 0, 0, 0, 0, 0})});
    ASSERT_EQ(list_.Shown.size(), 1u);
    EXPECT_EQ(list_.Shown[0], "[Stored (none)] #1 [Pending (none)] #2 [Permanent (none)] #4");
}

}  // namespace
