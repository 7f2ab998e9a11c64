// Scripted faults: negative answers, pending answers, silence and answers from a wrong address.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/kline.h"
#include "tools/ecusim/vehicle_sim.h"

namespace ecusim {
namespace {

using Bytes = std::vector<uint8_t>;

// A K-line message: the bytes given and their 8-bit sum.
Bytes K(Bytes bytes) {
    return testkline::WithSum(std::move(bytes));
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        VehicleModel m;
        for (uint8_t address : {0x12, 0x29}) {
            EcuModel e;
            e.address = address;
            RecordModel r;
            r.localId = 0x01;
            r.size = 1;
            r.fill = 0x11;
            e.records.push_back(r);
            r.localId = 0x02;
            r.fill = 0x22;
            e.records.push_back(r);
            for (uint16_t i = 0; i < 5; ++i) e.dtcs.push_back({static_cast<uint16_t>(0x0300 + i), 0x20});
            e.dtcsPerFrame = 3;
            e.controls.push_back(ControlModel{0x02, {}, 0});
            m.ecus.push_back(e);
        }
        sim_ = VehicleSim::FromModel(m);
        sim_->FastInit(K({0x81, 0x12, 0xF1, 0x81}));
        sim_->FastInit(K({0x81, 0x29, 0xF1, 0x81}));
    }
    std::vector<SimAnswer> Ask(const Bytes& request) { return sim_->Request(K(request)); }
    std::vector<Bytes> AskBytes(const Bytes& request) {
        std::vector<Bytes> out;
        for (const SimAnswer& a : Ask(request)) out.push_back(a.message);
        return out;
    }
    std::unique_ptr<VehicleSim> sim_;
    const Bytes read1_ = {0x82, 0x12, 0xF1, 0x21, 0x01};
    const Bytes ok1_ = K({0x83, 0xF1, 0x12, 0x61, 0x01, 0x11});
};

TEST_F(ScriptTest, PendingAnswersThenTheAnswer) {
    ScriptRule r;
    r.kind = FaultKind::kPending;
    r.serviceId = 0x21;
    r.pendingCount = 3;
    r.pendingDelayMs = 200;
    sim_->Script(r);
    const std::vector<SimAnswer> a = Ask(read1_);
    const Bytes pending = K({0x83, 0xF1, 0x12, 0x7F, 0x21, 0x78});
    ASSERT_EQ(a.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i].message, pending);
    EXPECT_EQ(a[3].message, ok1_);
    EXPECT_EQ(a[0].delayMs, 25u);
    EXPECT_EQ(a[1].delayMs, 200u);
    EXPECT_EQ(a[3].delayMs, 200u);
    // Used up: the next request is answered at once.
    EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{ok1_});
}

TEST_F(ScriptTest, PendingBeforeAMultiFrameDtcAnswer) {
    ScriptRule r;
    r.kind = FaultKind::kPending;
    sim_->Script(r);
    const std::vector<Bytes> got = AskBytes({0x84, 0x12, 0xF1, 0x18, 0x00, 0x00, 0x00});
    const std::vector<Bytes> expected = {
        K({0x83, 0xF1, 0x12, 0x7F, 0x18, 0x78}),
        K({0x8B, 0xF1, 0x12, 0x58, 0x05, 0x03, 0x00, 0x20, 0x03, 0x01, 0x20, 0x03, 0x02, 0x20}),
        K({0x87, 0xF1, 0x12, 0x58, 0x03, 0x03, 0x20, 0x03, 0x04, 0x20}),
    };
    EXPECT_EQ(got, expected);
}

TEST_F(ScriptTest, RoutineNotCompleteTwiceThenTheControlRuns) {
    ScriptRule r;
    r.serviceId = 0xA5;
    r.code = 0x23;
    r.times = 2;
    sim_->Script(r);
    const Bytes control = {0x86, 0x12, 0xF1, 0xA5, 0x02, 0x00, 0x00, 0x00, 0x07};
    const Bytes notComplete = K({0x83, 0xF1, 0x12, 0x7F, 0xA5, 0x23});
    EXPECT_EQ(AskBytes(control), std::vector<Bytes>{notComplete});
    EXPECT_EQ(sim_->Actuator(0x12, 0x02).controls, 0u);
    EXPECT_EQ(AskBytes(control), std::vector<Bytes>{notComplete});
    EXPECT_EQ(AskBytes(control), std::vector<Bytes>{K({0x82, 0xF1, 0x12, 0xE5, 0x02})});
    EXPECT_EQ(sim_->Actuator(0x12, 0x02).controls, 1u);
    EXPECT_TRUE(sim_->Actuator(0x12, 0x02).active);
}

TEST_F(ScriptTest, LastingNegativeAnswers) {
    for (uint8_t code : {0x12, 0x31, 0x22}) {
        sim_->ClearScript();
        ScriptRule r;
        r.code = code;
        r.times = 0;
        sim_->Script(r);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{K({0x83, 0xF1, 0x12, 0x7F, 0x21, code})})
                << int(code);
    }
    sim_->ClearScript();
    EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{ok1_});
}

TEST_F(ScriptTest, RuleMatchesEcuServiceAndParameter) {
    ScriptRule r;
    r.ecuAddress = 0x12;
    r.serviceId = 0x21;
    r.parameter = 0x02;
    r.code = 0x31;
    r.times = 0;
    sim_->Script(r);
    EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{ok1_});
    EXPECT_EQ(AskBytes({0x82, 0x29, 0xF1, 0x21, 0x02}),
              std::vector<Bytes>{K({0x83, 0xF1, 0x29, 0x61, 0x02, 0x22})});
    EXPECT_EQ(AskBytes({0x81, 0x12, 0xF1, 0x3E}), std::vector<Bytes>{K({0x81, 0xF1, 0x12, 0x7E})});
    EXPECT_EQ(AskBytes({0x82, 0x12, 0xF1, 0x21, 0x02}),
              std::vector<Bytes>{K({0x83, 0xF1, 0x12, 0x7F, 0x21, 0x31})});
}

TEST_F(ScriptTest, FirstMatchingRuleWins) {
    ScriptRule silence;
    silence.kind = FaultKind::kSilence;
    silence.serviceId = 0x21;
    ScriptRule negative;
    negative.code = 0x22;
    sim_->Script(silence);
    sim_->Script(negative);
    EXPECT_TRUE(Ask(read1_).empty());
    EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{K({0x83, 0xF1, 0x12, 0x7F, 0x21, 0x22})});
    EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{ok1_});
}

TEST_F(ScriptTest, SilenceSkipsTheService) {
    ScriptRule r;
    r.kind = FaultKind::kSilence;
    r.serviceId = 0x82;
    sim_->Script(r);
    EXPECT_TRUE(Ask({0x81, 0x12, 0xF1, 0x82}).empty());
    EXPECT_TRUE(sim_->IsAwake(0x12));
    EXPECT_EQ(AskBytes({0x81, 0x12, 0xF1, 0x82}), std::vector<Bytes>{K({0x81, 0xF1, 0x12, 0xC2})});
    EXPECT_FALSE(sim_->IsAwake(0x12));
}

TEST_F(ScriptTest, AnswerFromAWrongAddress) {
    ScriptRule r;
    r.kind = FaultKind::kWrongSource;
    r.wrongSource = 0x29;
    r.times = 2;
    sim_->Script(r);
    EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{K({0x83, 0xF1, 0x29, 0x61, 0x01, 0x11})});
    // Every frame of a split answer carries it.
    const std::vector<Bytes> dtcs = AskBytes({0x84, 0x12, 0xF1, 0x18, 0x00, 0x00, 0x00});
    ASSERT_EQ(dtcs.size(), 2u);
    for (const Bytes& m : dtcs) EXPECT_EQ(m[2], 0x29);
    EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{ok1_});
}

TEST_F(ScriptTest, RulesDoNotTouchAnAsleepEcu) {
    ScriptRule r;
    r.code = 0x22;
    sim_->Script(r);
    sim_->SleepAll();
    EXPECT_TRUE(Ask(read1_).empty());
    sim_->FastInit(K({0x81, 0x12, 0xF1, 0x81}));
    // The rule was still there for the woken ECU's first request.
    EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{K({0x83, 0xF1, 0x12, 0x7F, 0x21, 0x22})});
}

TEST_F(ScriptTest, ScriptedInitialisation) {
    sim_->SleepAll();
    ScriptRule any;  // names no service: initialisations pass it by
    any.code = 0x22;
    sim_->Script(any);
    ScriptRule refuse;
    refuse.serviceId = 0x81;
    refuse.ecuAddress = 0x29;
    refuse.code = 0x10;
    sim_->Script(refuse);
    ScriptRule silent;
    silent.serviceId = 0x81;
    silent.kind = FaultKind::kSilence;
    silent.ecuAddress = 0x12;
    sim_->Script(silent);

    EXPECT_TRUE(sim_->FastInit(K({0x81, 0x12, 0xF1, 0x81})).empty());
    EXPECT_FALSE(sim_->IsAwake(0x12));
    const std::vector<SimAnswer> refused = sim_->FastInit(K({0x81, 0x29, 0xF1, 0x81}));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].message, K({0x83, 0xF1, 0x29, 0x7F, 0x81, 0x10}));
    EXPECT_FALSE(sim_->IsAwake(0x29));
    // Both used up: the next initialisations succeed.
    EXPECT_EQ(sim_->FastInit(K({0x81, 0x12, 0xF1, 0x81})).size(), 1u);
    EXPECT_TRUE(sim_->IsAwake(0x12));
    EXPECT_EQ(sim_->FastInit(K({0x80, 0x29, 0xF1, 0x01, 0x81})).size(), 1u);
    EXPECT_TRUE(sim_->IsAwake(0x29));
    EXPECT_EQ(AskBytes(read1_), std::vector<Bytes>{K({0x83, 0xF1, 0x12, 0x7F, 0x21, 0x22})});
}

}  // namespace
}  // namespace ecusim
