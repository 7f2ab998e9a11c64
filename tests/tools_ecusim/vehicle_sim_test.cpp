#include "tools/ecusim/vehicle_sim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hex.h"
#include "tests/support/kline.h"

namespace ecusim {
namespace {

using Bytes = std::vector<uint8_t>;

// A K-line message: the bytes given and their 8-bit sum.
Bytes K(Bytes bytes) {
    return testkline::WithSum(std::move(bytes));
}

std::vector<Bytes> Messages(const std::vector<SimAnswer>& answers) {
    std::vector<Bytes> out;
    for (const SimAnswer& a : answers) out.push_back(a.message);
    return out;
}

std::string Hex(const std::vector<Bytes>& msgs) {
    std::string s;
    for (const Bytes& m : msgs) s += testhex::Format(m) + " | ";
    return s;
}

EcuModel Engine() {
    EcuModel e;
    e.name = "engine";
    e.address = 0x12;
    e.identifications = {{0x9A, {'1', '2', '3', '4', '5', '-', '6', '7', 'A', 'B'}},
                         {0x91, {'M', 'D', '1', '2'}}};
    RecordModel r;
    r.localId = 0x01;
    r.size = 5;
    r.fill = 0xEE;
    r.values.push_back({0, 1, 0, 0, Behaviour::kConstant, 0x5A, 0, 1000, 1, {}});
    r.values.push_back({1, 2, 0, 0, Behaviour::kRamp, 0, 1000, 1000, 1, {}});
    r.values.push_back({3, 1, 0xF0, 4, Behaviour::kSquare, 2, 7, 1000, 1, {}});
    r.values.push_back({3, 1, 0x03, 0, Behaviour::kSteps, 1, 3, 100, 1, {}});
    e.records.push_back(r);
    // Ten powertrain codes and two chassis codes, statuses 0x20 or 0x60.
    for (uint16_t i = 0; i < 10; ++i)
        e.dtcs.push_back({static_cast<uint16_t>(0x0100 + i), static_cast<uint8_t>(i % 2 ? 0x60 : 0x20)});
    e.dtcs.push_back({0x4123, 0x20});
    e.dtcs.push_back({0x4124, 0x60});
    ControlModel c;
    c.number = 0x01;
    e.controls.push_back(c);
    ControlModel c2;
    c2.number = 0x03;
    c2.release[2] = 0x80;
    c2.release[3] = 0x01;
    e.controls.push_back(c2);
    return e;
}

EcuModel Abs() {
    EcuModel e;
    e.name = "abs";
    e.address = 0x29;
    e.keyByte1 = 0xEE;  // no length in the format byte
    e.p2Ms = 30;
    e.identifications = {{0x9A, {'5', '5', '5', '5', '5', '-', '0', '1', 'Z', 'Z'}}};
    e.dtcs.push_back({0x4200, 0x20});
    return e;
}

class VehicleSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        VehicleModel m;
        m.name = "test";
        m.ecus = {Engine(), Abs()};
        sim_ = VehicleSim::FromModel(m);
    }
    void Wake(uint8_t address) { ASSERT_FALSE(sim_->FastInit(K({0x81, address, 0xF1, 0x81})).empty()); }
    std::vector<Bytes> Ask(const Bytes& request) { return Messages(sim_->Request(K(request))); }
    std::unique_ptr<VehicleSim> sim_;
};

TEST(FrameTest, ChecksumAndBothHeaderForms) {
    EXPECT_EQ(VehicleSim::Frame(0x12, 0xF1, {0x21, 0x08}), (Bytes{0x82, 0x12, 0xF1, 0x21, 0x08, 0xAE}));
    EXPECT_EQ(VehicleSim::Frame(0x12, 0xF1, {0x21, 0x08}, true),
              (Bytes{0x80, 0x12, 0xF1, 0x02, 0x21, 0x08, 0xAE}));
    // 64 data bytes no longer fit in the format byte.
    const Bytes long64 = VehicleSim::Frame(0xF1, 0x12, Bytes(64, 0x01));
    ASSERT_EQ(long64.size(), 64u + 5);
    EXPECT_EQ(long64[0], 0x80);
    EXPECT_EQ(long64[3], 64);
}

TEST_F(VehicleSimTest, FastInitAnswersKeyBytesAndWakesOnlyTheAddressedEcu) {
    const std::vector<SimAnswer> a = sim_->FastInit({0x81, 0x12, 0xF1, 0x81, 0x05});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].message, (Bytes{0x83, 0xF1, 0x12, 0xC1, 0xEF, 0x8F, 0xC5}));
    EXPECT_EQ(a[0].delayMs, 25u);
    EXPECT_TRUE(sim_->IsAwake(0x12));
    EXPECT_FALSE(sim_->IsAwake(0x29));
    // The key bytes of the other ECU; the length-byte form of the request is answered in kind.
    const std::vector<SimAnswer> b = sim_->FastInit(K({0x80, 0x29, 0xF1, 0x01, 0x81}));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].message, K({0x80, 0xF1, 0x29, 0x03, 0xC1, 0xEE, 0x8F}));
    EXPECT_EQ(b[0].delayMs, 30u);
}

TEST_F(VehicleSimTest, FastInitNobodyAnswers) {
    const std::vector<Bytes> cases = {
        K({0x81, 0x13, 0xF1, 0x81}),     // no ECU at 0x13
        {0x81, 0x12, 0xF1, 0x81, 0x06},  // bad checksum
        K({0x81, 0x12, 0xF0, 0x81}),     // another tester
        K({0x81, 0x12, 0xF1, 0x3E}),     // not startCommunication
        K({0xC1, 0x12, 0xF1, 0x81}),     // functional
        {0x81, 0x12},                    // short
        {},
    };
    for (const Bytes& c : cases) {
        EXPECT_TRUE(sim_->FastInit(c).empty()) << Hex({c});
    }
    EXPECT_FALSE(sim_->IsAwake(0x12));
}

TEST_F(VehicleSimTest, FunctionalFastInitWakesEveryEcu) {
    const std::vector<SimAnswer> a = sim_->FastInit(K({0xC1, 0x33, 0xF1, 0x81}));
    EXPECT_EQ(Messages(a), (std::vector<Bytes>{K({0x83, 0xF1, 0x12, 0xC1, 0xEF, 0x8F}),
                                               K({0x83, 0xF1, 0x29, 0xC1, 0xEE, 0x8F})}));
    EXPECT_TRUE(sim_->IsAwake(0x12));
    EXPECT_TRUE(sim_->IsAwake(0x29));
}

TEST_F(VehicleSimTest, FiveBaudInit) {
    EXPECT_EQ(sim_->FiveBaudInit(0x29), (Bytes{0x55, 0xEE, 0x8F}));
    EXPECT_TRUE(sim_->IsAwake(0x29));
    EXPECT_TRUE(sim_->FiveBaudInit(0x33).empty());
    EXPECT_EQ(Ask({0x82, 0x29, 0xF1, 0x1A, 0x9A}).size(), 1u);
}

TEST_F(VehicleSimTest, EcuNotWokenStaysSilent) {
    EXPECT_TRUE(Ask({0x82, 0x12, 0xF1, 0x1A, 0x9A}).empty());
    EXPECT_TRUE(Ask({0x81, 0x12, 0xF1, 0x3E}).empty());
}

struct ServiceCase {
    const char* name;
    Bytes request;               // without checksum
    std::vector<Bytes> answers;  // without checksum
};

TEST_F(VehicleSimTest, ServicesByteExact) {
    const std::vector<ServiceCase> cases = {
        {"ident 1",
         {0x82, 0x12, 0xF1, 0x1A, 0x9A},
         {{0x8C, 0xF1, 0x12, 0x5A, 0x9A, '1', '2', '3', '4', '5', '-', '6', '7', 'A', 'B'}}},
        {"ident 2", {0x82, 0x12, 0xF1, 0x1A, 0x91}, {{0x86, 0xF1, 0x12, 0x5A, 0x91, 'M', 'D', '1', '2'}}},
        {"ident unknown option", {0x82, 0x12, 0xF1, 0x1A, 0x80}, {{0x83, 0xF1, 0x12, 0x7F, 0x1A, 0x31}}},
        {"ident no option", {0x81, 0x12, 0xF1, 0x1A}, {{0x83, 0xF1, 0x12, 0x7F, 0x1A, 0x12}}},
        {"record at time 0",
         {0x82, 0x12, 0xF1, 0x21, 0x01},
         {{0x87, 0xF1, 0x12, 0x61, 0x01, 0x5A, 0x00, 0x00, 0x2D, 0xEE}}},
        {"record, length byte form",
         {0x80, 0x12, 0xF1, 0x02, 0x21, 0x01},
         {{0x80, 0xF1, 0x12, 0x07, 0x61, 0x01, 0x5A, 0x00, 0x00, 0x2D, 0xEE}}},
        {"unknown local id", {0x82, 0x12, 0xF1, 0x21, 0x77}, {{0x83, 0xF1, 0x12, 0x7F, 0x21, 0x31}}},
        {"local id request too long",
         {0x83, 0x12, 0xF1, 0x21, 0x01, 0x00},
         {{0x83, 0xF1, 0x12, 0x7F, 0x21, 0x12}}},
        {"tester present", {0x81, 0x12, 0xF1, 0x3E}, {{0x81, 0xF1, 0x12, 0x7E}}},
        {"start communication again", {0x81, 0x12, 0xF1, 0x81}, {{0x83, 0xF1, 0x12, 0xC1, 0xEF, 0x8F}}},
        {"service not supported", {0x82, 0x12, 0xF1, 0x10, 0x81}, {{0x83, 0xF1, 0x12, 0x7F, 0x10, 0x11}}},
        {"DTC chassis group",
         {0x84, 0x12, 0xF1, 0x18, 0x00, 0x40, 0x00},
         {{0x88, 0xF1, 0x12, 0x58, 0x02, 0x41, 0x23, 0x20, 0x41, 0x24, 0x60}}},
        {"DTC status filter, chassis",
         {0x84, 0x12, 0xF1, 0x18, 0x40, 0x40, 0x00},
         {{0x85, 0xF1, 0x12, 0x58, 0x01, 0x41, 0x24, 0x60}}},
        {"DTC none in group", {0x84, 0x12, 0xF1, 0x18, 0x00, 0x80, 0x00}, {{0x82, 0xF1, 0x12, 0x58, 0x00}}},
        {"DTC request short", {0x83, 0x12, 0xF1, 0x18, 0x00, 0x00}, {{0x83, 0xF1, 0x12, 0x7F, 0x18, 0x12}}},
        {"control", {0x86, 0x12, 0xF1, 0xA5, 0x01, 0x00, 0x00, 0x00, 0x01}, {{0x82, 0xF1, 0x12, 0xE5, 0x01}}},
        {"control unknown number",
         {0x86, 0x12, 0xF1, 0xA5, 0x09, 0x00, 0x00, 0x00, 0x01},
         {{0x83, 0xF1, 0x12, 0x7F, 0xA5, 0x31}}},
        {"control short", {0x83, 0x12, 0xF1, 0xA5, 0x01, 0x00}, {{0x83, 0xF1, 0x12, 0x7F, 0xA5, 0x12}}},
        {"clear chassis group", {0x83, 0x12, 0xF1, 0x14, 0x40, 0x00}, {{0x83, 0xF1, 0x12, 0x54, 0x40, 0x00}}},
        {"physical to the other ECU, asleep", {0x82, 0x29, 0xF1, 0x1A, 0x9A}, {}},
        {"another tester", {0x82, 0x12, 0xF0, 0x1A, 0x9A}, {}},
        {"no address bytes", {0x02, 0x1A, 0x9A}, {}},
        {"exception mode", {0x42, 0x12, 0xF1, 0x1A, 0x9A}, {}},
        {"length disagrees", {0x83, 0x12, 0xF1, 0x1A, 0x9A}, {}},
        {"functional to another target", {0xC1, 0x6A, 0xF1, 0x3E}, {}},
        {"functional", {0xC1, 0x33, 0xF1, 0x3E}, {{0x81, 0xF1, 0x12, 0x7E}}},
    };
    Wake(0x12);
    for (const ServiceCase& c : cases) {
        std::vector<Bytes> expected;
        for (const Bytes& a : c.answers) expected.push_back(K(a));
        const std::vector<Bytes> got = Ask(c.request);
        EXPECT_EQ(got, expected) << c.name << ": " << Hex(got);
    }
}

TEST_F(VehicleSimTest, BadChecksumIsSilence) {
    Wake(0x12);
    EXPECT_TRUE(sim_->Request({0x82, 0x12, 0xF1, 0x1A, 0x9A, 0x00}).empty());
    EXPECT_EQ(sim_->Request({0x82, 0x12, 0xF1, 0x21, 0x08, 0xAE}).size(), 1u);
}

TEST_F(VehicleSimTest, FunctionalRequestReachesEveryWokenEcu) {
    Wake(0x12);
    Wake(0x29);
    EXPECT_EQ(Ask({0xC1, 0x33, 0xF1, 0x3E}),
              (std::vector<Bytes>{K({0x81, 0xF1, 0x12, 0x7E}), K({0x81, 0xF1, 0x29, 0x7E})}));
    // Physical addressing reaches one ECU only.
    EXPECT_EQ(Ask({0x81, 0x29, 0xF1, 0x3E}), (std::vector<Bytes>{K({0x81, 0xF1, 0x29, 0x7E})}));
}

TEST_F(VehicleSimTest, DtcAnswerSplitOverFrames) {
    Wake(0x12);
    const std::vector<SimAnswer> a = sim_->Request(K({0x84, 0x12, 0xF1, 0x18, 0x00, 0x00, 0x00}));
    // Ten codes, four per frame: the count leads the first frame; follow-ups repeat 0x58.
    const std::vector<Bytes> expected = {
        K({0x8E, 0xF1, 0x12, 0x58, 0x0A, 0x01, 0x00, 0x20, 0x01, 0x01, 0x60, 0x01, 0x02, 0x20, 0x01, 0x03,
           0x60}),
        K({0x8D, 0xF1, 0x12, 0x58, 0x01, 0x04, 0x20, 0x01, 0x05, 0x60, 0x01, 0x06, 0x20, 0x01, 0x07, 0x60}),
        K({0x87, 0xF1, 0x12, 0x58, 0x01, 0x08, 0x20, 0x01, 0x09, 0x60}),
    };
    EXPECT_EQ(Messages(a), expected) << Hex(Messages(a));
    for (const SimAnswer& s : a) EXPECT_EQ(s.delayMs, 25u);
    // Completed as the tester does: 0x58, the count and 3 bytes per code.
    Bytes joined;
    for (size_t i = 0; i < a.size(); ++i) {
        const Bytes& m = a[i].message;
        joined.insert(joined.end(), m.begin() + (i == 0 ? 3 : 4), m.end() - 1);
    }
    EXPECT_EQ(joined.size(), 32u);
    EXPECT_EQ(joined[1], 10);
}

TEST_F(VehicleSimTest, DtcStatusFilterSpansFrames) {
    Wake(0x12);
    const std::vector<Bytes> got = Ask({0x84, 0x12, 0xF1, 0x18, 0x40, 0x00, 0x00});
    const std::vector<Bytes> expected = {
        K({0x8E, 0xF1, 0x12, 0x58, 0x05, 0x01, 0x01, 0x60, 0x01, 0x03, 0x60, 0x01, 0x05, 0x60, 0x01, 0x07,
           0x60}),
        K({0x84, 0xF1, 0x12, 0x58, 0x01, 0x09, 0x60}),
    };
    EXPECT_EQ(got, expected) << Hex(got);
}

TEST_F(VehicleSimTest, ClearRemovesOnlyItsGroup) {
    Wake(0x12);
    EXPECT_EQ(Ask({0x83, 0x12, 0xF1, 0x14, 0x00, 0x00}),
              (std::vector<Bytes>{K({0x83, 0xF1, 0x12, 0x54, 0x00, 0x00})}));
    EXPECT_EQ(Ask({0x84, 0x12, 0xF1, 0x18, 0x00, 0x00, 0x00}),
              (std::vector<Bytes>{K({0x82, 0xF1, 0x12, 0x58, 0x00})}));
    EXPECT_EQ(Ask({0x84, 0x12, 0xF1, 0x18, 0x00, 0xFF, 0x00}),
              (std::vector<Bytes>{K({0x88, 0xF1, 0x12, 0x58, 0x02, 0x41, 0x23, 0x20, 0x41, 0x24, 0x60})}));
    EXPECT_EQ(Ask({0x83, 0x12, 0xF1, 0x14, 0xFF, 0x00}),
              (std::vector<Bytes>{K({0x83, 0xF1, 0x12, 0x54, 0xFF, 0x00})}));
    EXPECT_EQ(Ask({0x84, 0x12, 0xF1, 0x18, 0x00, 0xFF, 0x00}),
              (std::vector<Bytes>{K({0x82, 0xF1, 0x12, 0x58, 0x00})}));
}

TEST_F(VehicleSimTest, ControlDrivesAndReleasesTheActuator) {
    Wake(0x12);
    EXPECT_FALSE(sim_->Actuator(0x12, 0x03).active);
    ASSERT_EQ(Ask({0x86, 0x12, 0xF1, 0xA5, 0x03, 0x00, 0x00, 0x80, 0x05}).size(), 1u);
    ActuatorState s = sim_->Actuator(0x12, 0x03);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.valueBytes[2], 0x80);
    EXPECT_EQ(s.valueBytes[3], 0x05);
    EXPECT_EQ(s.controls, 1u);
    // Its release bytes hand it back.
    EXPECT_EQ(Ask({0x86, 0x12, 0xF1, 0xA5, 0x03, 0x00, 0x00, 0x80, 0x01}),
              (std::vector<Bytes>{K({0x82, 0xF1, 0x12, 0xE5, 0x03})}));
    s = sim_->Actuator(0x12, 0x03);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.controls, 2u);
    // A control whose release is all zeros; the other actuator is untouched.
    Ask({0x86, 0x12, 0xF1, 0xA5, 0x01, 0x40, 0x00, 0x00, 0x00});
    EXPECT_TRUE(sim_->Actuator(0x12, 0x01).active);
    Ask({0x86, 0x12, 0xF1, 0xA5, 0x01, 0x00, 0x00, 0x00, 0x00});
    EXPECT_FALSE(sim_->Actuator(0x12, 0x01).active);
    EXPECT_FALSE(sim_->Actuator(0x12, 0x03).active);
}

TEST_F(VehicleSimTest, StopCommunicationEndsTheSession) {
    Wake(0x12);
    EXPECT_EQ(Ask({0x81, 0x12, 0xF1, 0x82}), (std::vector<Bytes>{K({0x81, 0xF1, 0x12, 0xC2})}));
    EXPECT_FALSE(sim_->IsAwake(0x12));
    EXPECT_TRUE(Ask({0x81, 0x12, 0xF1, 0x3E}).empty());
    Wake(0x12);
    EXPECT_EQ(Ask({0x81, 0x12, 0xF1, 0x3E}).size(), 1u);
    sim_->SleepAll();
    EXPECT_TRUE(Ask({0x81, 0x12, 0xF1, 0x3E}).empty());
}

// ISO 14230-2 P3max: an ECU that hears nothing from its tester for longer than P3max after
// its last answer ends the session and stays silent until it is initialised again.
TEST_F(VehicleSimTest, SessionEndsAfterP3maxWithoutRequest) {
    const uint32_t p3max = Engine().p3MaxMs;
    ASSERT_EQ(p3max, 5000u);
    const uint32_t p2 = Engine().p2Ms;
    Wake(0x12);
    Wake(0x29);
    // Requests spaced just inside P3max keep the engine's session; the ABS hears none of them.
    for (int i = 0; i < 4; ++i) {
        sim_->Advance(p2 + p3max);
        ASSERT_EQ(Ask({0x81, 0x12, 0xF1, 0x3E}), (std::vector<Bytes>{K({0x81, 0xF1, 0x12, 0x7E})})) << i;
    }
    EXPECT_TRUE(sim_->IsAwake(0x12));
    EXPECT_FALSE(sim_->IsAwake(0x29));
    std::vector<SessionTimeout> ended = sim_->TakeSessionTimeouts();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].address, 0x29);
    EXPECT_EQ(ended[0].atMs, 30u + p3max);  // counted from the end of its answer to the init

    // One millisecond too long: the next request goes unanswered, and so do later ones.
    sim_->Advance(p2 + p3max + 1);
    EXPECT_TRUE(Ask({0x82, 0x12, 0xF1, 0x21, 0x01}).empty());
    EXPECT_TRUE(Ask({0x81, 0x12, 0xF1, 0x3E}).empty());
    EXPECT_FALSE(sim_->IsAwake(0x12));
    ended = sim_->TakeSessionTimeouts();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].address, 0x12);
    EXPECT_EQ(ended[0].idleMs, p3max + 1u);
    EXPECT_TRUE(sim_->TakeSessionTimeouts().empty());

    // A new initialisation opens a new session.
    Wake(0x12);
    EXPECT_EQ(Ask({0x81, 0x12, 0xF1, 0x3E}).size(), 1u);
}

TEST_F(VehicleSimTest, ARequestTheEcuNeverHeardDoesNotKeepTheSession) {
    ScriptRule unheard;
    unheard.serviceId = 0x3E;
    unheard.kind = FaultKind::kSilence;
    unheard.times = 0;
    sim_->Script(unheard);
    Wake(0x12);
    for (int i = 0; i < 3; ++i) {
        sim_->Advance(2000);
        EXPECT_TRUE(Ask({0x81, 0x12, 0xF1, 0x3E}).empty());
    }
    EXPECT_FALSE(sim_->IsAwake(0x12));
    EXPECT_TRUE(Ask({0x82, 0x12, 0xF1, 0x21, 0x01}).empty());
}

TEST_F(VehicleSimTest, SessionTimeoutsCanBeSwitchedOff) {
    EXPECT_TRUE(sim_->SessionTimeoutsOn());
    sim_->SetSessionTimeouts(false);
    Wake(0x12);
    sim_->Advance(60000);
    EXPECT_EQ(Ask({0x81, 0x12, 0xF1, 0x3E}).size(), 1u);
    EXPECT_TRUE(sim_->TakeSessionTimeouts().empty());
    // Switched on again, the ECU counts from then on, not from its last answer.
    sim_->Advance(60000);
    sim_->SetSessionTimeouts(true);
    sim_->Advance(4000);
    EXPECT_EQ(Ask({0x81, 0x12, 0xF1, 0x3E}).size(), 1u);
    sim_->Advance(6000);
    EXPECT_TRUE(Ask({0x81, 0x12, 0xF1, 0x3E}).empty());
}

TEST_F(VehicleSimTest, ValuesFollowTheClock) {
    Wake(0x12);
    struct Point {
        uint32_t advance;
        Bytes record;  // data bytes after 61 01
    };
    // Ramp 0..1000 per second in bytes 1-2; square 2/7 in the high nibble of byte 3;
    // steps 1,2,3 every 100 ms in its low two bits; byte 4 keeps the fill.
    const std::vector<Point> points = {
        {0, {0x5A, 0x00, 0x00, 0x2D, 0xEE}},   {100, {0x5A, 0x00, 0x64, 0x2E, 0xEE}},
        {150, {0x5A, 0x00, 0xFA, 0x2F, 0xEE}}, {250, {0x5A, 0x01, 0xF4, 0x7F, 0xEE}},
        {499, {0x5A, 0x03, 0xE7, 0x7D, 0xEE}}, {1, {0x5A, 0x00, 0x00, 0x2E, 0xEE}},
    };
    uint64_t t = 0;
    for (const Point& p : points) {
        sim_->Advance(p.advance);
        t += p.advance;
        Bytes expected = {static_cast<uint8_t>(0x80 + 2 + p.record.size()), 0xF1, 0x12, 0x61, 0x01};
        expected.insert(expected.end(), p.record.begin(), p.record.end());
        EXPECT_EQ(Ask({0x82, 0x12, 0xF1, 0x21, 0x01}), (std::vector<Bytes>{K(expected)})) << "t=" << t;
    }
    EXPECT_EQ(sim_->NowMs(), 1000u);
}

TEST(ValueBehaviourTest, Shapes) {
    struct Case {
        Behaviour behaviour;
        int64_t low, high;
        uint32_t period, step;
        std::vector<std::pair<uint32_t, uint32_t>> timeValue;
        std::vector<ProfilePoint> points = {};
    };
    const std::vector<Case> cases = {
        {Behaviour::kTriangle, 10, 30, 400, 1, {{0, 10}, {100, 20}, {200, 30}, {300, 20}, {400, 10}}},
        {Behaviour::kRamp, 200, 100, 100, 1, {{0, 200}, {50, 150}, {99, 101}}},
        {Behaviour::kSteps, 0, 10, 50, 5, {{0, 0}, {50, 5}, {100, 10}, {150, 0}}},
        {Behaviour::kConstant, 42, 99, 10, 1, {{0, 42}, {12345, 42}}},
        {Behaviour::kSquare, 1, 2, 0, 1, {{0, 1}, {600, 1}}},  // no period: constant low
        {Behaviour::kSine, 0, 200, 400, 1, {{0, 100}, {100, 200}, {200, 100}, {300, 0}, {400, 100}}},
        {Behaviour::kRamp, -10, 10, 20, 1, {{0, 0xF6}, {5, 0xFB}, {10, 0}, {19, 9}}},
        // Lines between the points, a jump where two share a time, the last value held to the
        // end of the period, then again.
        {Behaviour::kProfile,
         0,
         0,
         1000,
         1,
         {{0, 10}, {200, 30}, {299, 49}, {300, 80}, {400, 50}, {600, 20}, {999, 20}, {1000, 10}, {1200, 30}},
         {{100, 10}, {300, 50}, {300, 80}, {500, 20}}},
    };
    for (const Case& c : cases) {
        EcuModel e;
        e.address = 0x01;
        RecordModel r;
        r.localId = 0x10;
        r.size = 1;
        r.values.push_back({0, 1, 0, 0, c.behaviour, c.low, c.high, c.period, c.step, c.points});
        e.records.push_back(r);
        VehicleModel m;
        m.ecus.push_back(e);
        auto sim = VehicleSim::FromModel(m);
        sim->SetSessionTimeouts(false);  // the shapes are sampled seconds apart
        sim->FastInit(K({0x81, 0x01, 0xF1, 0x81}));
        for (const auto& [time, value] : c.timeValue) {
            sim->Advance(static_cast<uint32_t>(time - sim->NowMs()));
            const std::vector<SimAnswer> a = sim->Request(K({0x82, 0x01, 0xF1, 0x21, 0x10}));
            ASSERT_EQ(a.size(), 1u);
            EXPECT_EQ(a[0].message[5], value) << static_cast<int>(c.behaviour) << " at " << time;
        }
    }
}

// A record's DTC summary follows the DTCs stored now, also after a clear.
TEST_F(VehicleSimTest, DtcSummaryFollowsTheStoredDtcs) {
    VehicleModel m;
    EcuModel e = Engine();
    RecordModel r;
    r.localId = 0x20;
    r.size = 7;
    r.values.push_back({0, 1, 0, 0, Behaviour::kDtcCount, 0, 0, 1000, 1, {}});
    r.values.push_back({1, 3, 0, 0, Behaviour::kDtc, 1, 0, 1000, 1, {}});
    r.values.push_back({4, 3, 0, 0, Behaviour::kDtc, 40, 0, 1000, 1, {}});  // no such DTC
    e.records.push_back(r);
    m.ecus = {e};
    sim_ = VehicleSim::FromModel(m);
    Wake(0x12);
    EXPECT_EQ(Ask({0x82, 0x12, 0xF1, 0x21, 0x20}),
              (std::vector<Bytes>{K({0x89, 0xF1, 0x12, 0x61, 0x20, 12, 0x01, 0x01, 0x60, 0, 0, 0})}));
    Ask({0x83, 0x12, 0xF1, 0x14, 0xFF, 0x00});
    EXPECT_EQ(Ask({0x82, 0x12, 0xF1, 0x21, 0x20}),
              (std::vector<Bytes>{K({0x89, 0xF1, 0x12, 0x61, 0x20, 0, 0, 0, 0, 0, 0, 0})}));
}

TEST(ValueBehaviourTest, NegativeValuesInTwosComplementOfTheField) {
    EcuModel e;
    e.address = 0x01;
    RecordModel r;
    r.localId = 0x10;
    r.size = 4;
    r.values.push_back({0, 2, 0, 0, Behaviour::kConstant, -2, 0, 1000, 1, {}});
    r.values.push_back({2, 1, 0, 0, Behaviour::kConstant, -128, 0, 1000, 1, {}});
    r.values.push_back({3, 1, 0x70, 4, Behaviour::kConstant, -1, 0, 1000, 1, {}});  // only the masked bits
    e.records.push_back(r);
    VehicleModel m;
    m.ecus.push_back(e);
    auto sim = VehicleSim::FromModel(m);
    sim->FastInit(K({0x81, 0x01, 0xF1, 0x81}));
    EXPECT_EQ(Messages(sim->Request(K({0x82, 0x01, 0xF1, 0x21, 0x10}))),
              std::vector<Bytes>{K({0x86, 0xF1, 0x01, 0x61, 0x10, 0xFF, 0xFE, 0x80, 0x70})});
}

TEST_F(VehicleSimTest, TesterAddressBelongsToEachEcu) {
    VehicleModel m;
    EcuModel a = Engine();
    a.tester = 0xF0;
    m.ecus = {a, Abs()};
    sim_ = VehicleSim::FromModel(m);
    EXPECT_TRUE(sim_->FastInit(K({0x81, 0x12, 0xF1, 0x81})).empty());
    EXPECT_EQ(sim_->FastInit(K({0x81, 0x12, 0xF0, 0x81})).size(), 1u);
    Wake(0x29);
    EXPECT_EQ(Messages(sim_->Request(K({0x81, 0x12, 0xF0, 0x3E}))),
              std::vector<Bytes>{K({0x81, 0xF0, 0x12, 0x7E})});
    EXPECT_TRUE(Ask({0x81, 0x12, 0xF1, 0x3E}).empty());
    EXPECT_EQ(Ask({0xC1, 0x33, 0xF1, 0x3E}), std::vector<Bytes>{K({0x81, 0xF1, 0x29, 0x7E})});
}

TEST_F(VehicleSimTest, BusyControlIsRefusedBeforeEachCommand) {
    VehicleModel m;
    EcuModel e = Engine();
    e.controls[0].busy = 2;
    m.ecus = {e};
    sim_ = VehicleSim::FromModel(m);
    Wake(0x12);
    const Bytes control = {0x86, 0x12, 0xF1, 0xA5, 0x01, 0x00, 0x00, 0x00, 0x09};
    const std::vector<Bytes> busy = {K({0x83, 0xF1, 0x12, 0x7F, 0xA5, 0x23})};
    const std::vector<Bytes> done = {K({0x82, 0xF1, 0x12, 0xE5, 0x01})};
    for (int command = 0; command < 2; ++command) {
        EXPECT_EQ(Ask(control), busy);
        EXPECT_EQ(Ask(control), busy);
        EXPECT_EQ(sim_->Actuator(0x12, 0x01).controls, static_cast<uint32_t>(command));
        EXPECT_EQ(Ask(control), done);
        EXPECT_TRUE(sim_->Actuator(0x12, 0x01).active);
    }
}

}  // namespace
}  // namespace ecusim
