// The OBD-II services of the simulated ECUs on both buses, and their K-line fronts.
#include "tools/ecusim/obd_sim.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/hex.h"
#include "tests/support/kline.h"
#include "tools/ecusim/vehicle_sim.h"

namespace ecusim {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kP0301 = 0x0301;
constexpr uint16_t kP0420 = 0x0420;
constexpr uint16_t kP0171 = 0x0171;
constexpr uint16_t kP0700 = 0x0700;

ValueModel Value(uint32_t offset, uint32_t length, Behaviour behaviour, int64_t low, int64_t high,
                 uint32_t periodMs = 1000) {
    ValueModel v;
    v.offset = offset;
    v.length = length;
    v.behaviour = behaviour;
    v.low = low;
    v.high = high;
    v.periodMs = periodMs;
    return v;
}

ObdPidModel Pid(uint8_t pid, uint32_t size, std::vector<ValueModel> values) {
    ObdPidModel p;
    p.pid = pid;
    p.size = size;
    p.values = std::move(values);
    return p;
}

EcuModel ObdEngine() {
    EcuModel e;
    e.name = "engine";
    e.address = 0x12;
    ObdModel& o = e.obd;
    o.enabled = true;
    o.canId = 0x7E8;
    o.mil = true;
    o.monitors[0] = 0x07;
    o.monitors[1] = 0x65;
    o.monitors[2] = 0x21;
    o.pids.push_back(Pid(0x05, 1, {Value(0, 1, Behaviour::kConstant, 0x7B, 0x7B)}));
    // rpm * 4: 800 rpm rising to 3000 rpm at half the period.
    o.pids.push_back(Pid(0x0C, 2, {Value(0, 2, Behaviour::kTriangle, 3200, 12000, 4000)}));
    o.pids.push_back(Pid(0x0D, 1, {Value(0, 1, Behaviour::kRamp, 0, 100, 10000)}));
    // Two values: O2 sensor voltage and short-term trim.
    o.pids.push_back(Pid(
        0x14, 2,
        {Value(0, 1, Behaviour::kConstant, 0x5A, 0x5A), Value(1, 1, Behaviour::kSquare, 0x70, 0x90, 2000)}));
    o.pids.push_back(Pid(0x2F, 1, {Value(0, 1, Behaviour::kConstant, 0x80, 0x80)}));
    o.pids.push_back(Pid(0x42, 2, {Value(0, 2, Behaviour::kConstant, 0x3742, 0x3742)}));
    o.pids.push_back(Pid(0x46, 1, {Value(0, 1, Behaviour::kConstant, 0x3C, 0x3C)}));
    o.pids.push_back(Pid(0x5C, 1, {Value(0, 1, Behaviour::kConstant, 0x82, 0x82)}));
    o.stored = {kP0301, kP0420};
    o.pending = {kP0171};
    o.permanent = {kP0420};
    o.freezeDtc = kP0301;
    o.freezeAtMs = 2000;  // the rpm triangle's top
    o.freezePids = {0x05, 0x0C};
    o.vin = "WKT0DEM05N1234567";
    o.calIds = {"ENG-CAL-0042", "ENGINE-BASE-0001"};
    o.cvns = {0x1A2B3C4D, 0x00C0FFEE};
    return e;
}

EcuModel ObdTransmission() {
    EcuModel e;
    e.name = "transmission";
    e.address = 0x19;
    ObdModel& o = e.obd;
    o.enabled = true;
    o.canId = 0x7E9;
    o.pids.push_back(Pid(0x0D, 1, {Value(0, 1, Behaviour::kConstant, 0x32, 0x32)}));
    o.stored = {kP0700};
    o.permanent = {kP0700};
    o.calIds = {"TCM-0007"};
    return e;
}

// An ECU without OBD-II (the maker's services only).
EcuModel Abs() {
    EcuModel e;
    e.name = "abs";
    e.address = 0x29;
    return e;
}

VehicleModel Vehicle() {
    VehicleModel v;
    v.name = "OBD";
    v.ecus = {ObdEngine(), ObdTransmission(), Abs()};
    return v;
}

// "12: 41 00 ... | 19: ..." for the answers of every ECU.
std::string Text(const std::vector<ObdAnswer>& answers) {
    std::string s;
    for (const ObdAnswer& a : answers) {
        if (!s.empty()) s += " | ";
        char head[8];
        std::snprintf(head, sizeof head, "%02X: ", a.ecuAddress);
        s += head + testhex::Format(a.data);
    }
    return s;
}

struct Case {
    const char* name;
    ObdBus bus;
    const char* request;
    uint64_t atMs;
    const char* answers;
};

// Expected answers worked out from the vehicle above by the J1979 rules: bitmaps with PID
// base+1 in the first byte's top bit, data as the value models give them at atMs.
const Case kCases[] = {
    {"bitmap 00 on both ECUs", ObdBus::kKLine, "01 00", 0, "12: 41 00 88 18 10 01 | 19: 41 00 80 08 00 00"},
    {"bitmap 20 only where a higher PID exists", ObdBus::kKLine, "01 20", 0, "12: 41 20 00 02 00 01"},
    {"bitmap 40", ObdBus::kCan, "01 40", 0, "12: 41 40 44 00 00 10"},
    {"bitmap 60 supported by nobody", ObdBus::kCan, "01 60", 0, ""},
    {"monitor status: MIL and stored count", ObdBus::kKLine, "01 01", 0,
     "12: 41 01 82 07 65 21 | 19: 41 01 01 07 65 00"},
    {"coolant", ObdBus::kKLine, "01 05", 0, "12: 41 05 7B"},
    {"rpm at the triangle's top", ObdBus::kKLine, "01 0C", 2000, "12: 41 0C 2E E0"},
    {"rpm at the triangle's start", ObdBus::kCan, "01 0C", 4000, "12: 41 0C 0C 80"},
    {"speed from both ECUs", ObdBus::kKLine, "01 0D", 5000, "12: 41 0D 32 | 19: 41 0D 32"},
    {"two-value O2 PID, first half", ObdBus::kKLine, "01 14", 500, "12: 41 14 5A 70"},
    {"two-value O2 PID, second half", ObdBus::kCan, "01 14", 1500, "12: 41 14 5A 90"},
    {"control module voltage", ObdBus::kKLine, "01 42", 0, "12: 41 42 37 42"},
    {"unsupported PID: silence", ObdBus::kKLine, "01 10", 0, ""},
    {"one ECU supports it", ObdBus::kCan, "01 2F", 0, "12: 41 2F 80"},
    {"six PIDs in one CAN request", ObdBus::kCan, "01 05 0C 10 46 5C 0D", 0,
     "12: 41 05 7B 0C 0C 80 46 3C 5C 82 0D 00 | 19: 41 0D 32"},
    {"seven PIDs are too many", ObdBus::kCan, "01 05 0C 10 46 5C 0D 2F", 0, ""},
    {"several PIDs are CAN only", ObdBus::kKLine, "01 05 0C", 0, ""},
    {"no PID", ObdBus::kCan, "01", 0, ""},
    {"unsupported service: silence", ObdBus::kCan, "05 00", 0, ""},
    {"maker's service is not OBD", ObdBus::kCan, "21 01", 0, ""},
    {"freeze frame DTC", ObdBus::kKLine, "02 02 00", 0, "12: 42 02 00 03 01 | 19: 42 02 00 00 00"},
    {"freeze frame value at its time, not now", ObdBus::kCan, "02 0C 00", 0, "12: 42 0C 00 2E E0"},
    {"freeze frame bitmap", ObdBus::kKLine, "02 00 00", 0,
     "12: 42 00 00 48 10 00 00 | 19: 42 00 00 40 00 00 00"},
    {"freeze frame 1 does not exist", ObdBus::kKLine, "02 02 01", 0, ""},
    {"freeze frame pairs on CAN", ObdBus::kCan, "02 02 00 05 00", 0,
     "12: 42 02 00 03 01 05 00 7B | 19: 42 02 00 00 00"},
    {"stored codes on the K-line", ObdBus::kKLine, "03", 0,
     "12: 43 03 01 04 20 00 00 | 19: 43 07 00 00 00 00 00"},
    {"stored codes on CAN", ObdBus::kCan, "03", 0, "12: 43 02 03 01 04 20 | 19: 43 01 07 00"},
    {"pending codes", ObdBus::kCan, "07", 0, "12: 47 01 01 71 | 19: 47 00"},
    {"pending codes, none on the K-line", ObdBus::kKLine, "07", 0,
     "12: 47 01 71 00 00 00 00 | 19: 47 00 00 00 00 00 00"},
    {"permanent codes", ObdBus::kKLine, "0A", 0, "12: 4A 04 20 00 00 00 00 | 19: 4A 07 00 00 00 00 00"},
    {"DTC request with a parameter", ObdBus::kKLine, "03 00", 0, ""},
    {"VIN on the K-line", ObdBus::kKLine, "09 02", 0,
     "12: 49 02 01 00 00 00 57 | 12: 49 02 02 4B 54 30 44 | 12: 49 02 03 45 4D 30 35 | "
     "12: 49 02 04 4E 31 32 33 | 12: 49 02 05 34 35 36 37"},
    {"VIN on CAN", ObdBus::kCan, "09 02", 0,
     "12: 49 02 01 57 4B 54 30 44 45 4D 30 35 4E 31 32 33 34 35 36 37"},
    {"VIN message count, K-line only", ObdBus::kKLine, "09 01", 0, "12: 49 01 05"},
    {"no message counts on CAN", ObdBus::kCan, "09 01", 0, ""},
    {"infotype bitmap on the K-line", ObdBus::kKLine, "09 00", 0,
     "12: 49 00 01 FC 00 00 00 | 19: 49 00 01 30 00 00 00"},
    {"infotype bitmap on CAN", ObdBus::kCan, "09 00", 0, "12: 49 00 54 00 00 00 | 19: 49 00 10 00 00 00"},
    {"calibration ids on CAN", ObdBus::kCan, "09 04", 0,
     "12: 49 04 02 45 4E 47 2D 43 41 4C 2D 30 30 34 32 00 00 00 00 "
     "45 4E 47 49 4E 45 2D 42 41 53 45 2D 30 30 30 31 | "
     "19: 49 04 01 54 43 4D 2D 30 30 30 37 00 00 00 00 00 00 00 00"},
    {"calibration id on the K-line: four messages", ObdBus::kKLine, "09 04", 0,
     "12: 49 04 01 45 4E 47 2D | 12: 49 04 02 43 41 4C 2D | 12: 49 04 03 30 30 34 32 | "
     "12: 49 04 04 00 00 00 00 | 12: 49 04 05 45 4E 47 49 | 12: 49 04 06 4E 45 2D 42 | "
     "12: 49 04 07 41 53 45 2D | 12: 49 04 08 30 30 30 31 | "
     "19: 49 04 01 54 43 4D 2D | 19: 49 04 02 30 30 30 37 | 19: 49 04 03 00 00 00 00 | "
     "19: 49 04 04 00 00 00 00"},
    {"calibration id message count", ObdBus::kKLine, "09 03", 0, "12: 49 03 08 | 19: 49 03 04"},
    {"CVNs", ObdBus::kCan, "09 06", 0, "12: 49 06 02 1A 2B 3C 4D 00 C0 FF EE"},
    {"CVNs on the K-line", ObdBus::kKLine, "09 06", 0, "12: 49 06 01 1A 2B 3C 4D | 12: 49 06 02 00 C0 FF EE"},
};

class ObdTable : public ::testing::TestWithParam<Case> {};

TEST_P(ObdTable, AnswersAsJ1979Says) {
    const Case& c = GetParam();
    auto sim = VehicleSim::FromModel(Vehicle());
    sim->Advance(static_cast<uint32_t>(c.atMs));
    EXPECT_EQ(Text(sim->ObdRequest(c.bus, testhex::Parse(c.request))), c.answers) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Obd, ObdTable, ::testing::ValuesIn(kCases), [](const auto& param) {
    std::string name = std::to_string(param.index) + "_";
    for (const char* p = param.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// Trouble-code packing for every count that lands differently on a K-line message.
TEST(ObdDtcPacking, KLineThreePerMessageCanOneMessage) {
    struct Packing {
        size_t count;
        const char* kline;
        const char* can;
    };
    const Packing kPackings[] = {
        {0, "12: 43 00 00 00 00 00 00", "12: 43 00"},
        {1, "12: 43 01 01 00 00 00 00", "12: 43 01 01 01"},
        {3, "12: 43 01 01 01 02 01 03", "12: 43 03 01 01 01 02 01 03"},
        {4, "12: 43 01 01 01 02 01 03 | 12: 43 01 04 00 00 00 00", "12: 43 04 01 01 01 02 01 03 01 04"},
        {7, "12: 43 01 01 01 02 01 03 | 12: 43 01 04 01 05 01 06 | 12: 43 01 07 00 00 00 00",
         "12: 43 07 01 01 01 02 01 03 01 04 01 05 01 06 01 07"},
    };
    for (const Packing& p : kPackings) {
        EcuModel e = ObdEngine();
        e.obd.stored.clear();
        for (size_t i = 0; i < p.count; ++i) e.obd.stored.push_back(static_cast<uint16_t>(0x0101 + i));
        VehicleModel v;
        v.ecus = {e};
        auto sim = VehicleSim::FromModel(v);
        EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kKLine, {0x03})), p.kline) << p.count << " codes";
        EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kCan, {0x03})), p.can) << p.count << " codes";
    }
}

TEST(ObdClear, ClearsStoredPendingFreezeFrameAndMilButKeepsPermanent) {
    auto sim = VehicleSim::FromModel(Vehicle());
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kCan, {0x04})), "12: 44 | 19: 44");
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kCan, {0x03})), "12: 43 00 | 19: 43 00");
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kCan, {0x07})), "12: 47 00 | 19: 47 00");
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kCan, {0x0A})), "12: 4A 01 04 20 | 19: 4A 01 07 00");
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kKLine, {0x01, 0x01})),
              "12: 41 01 00 07 65 21 | 19: 41 01 00 07 65 00");
    // No frame stored: its DTC reads 0000, its values are gone.
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kKLine, {0x02, 0x02, 0x00})),
              "12: 42 02 00 00 00 | 19: 42 02 00 00 00");
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kKLine, {0x02, 0x0C, 0x00})), "");
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kKLine, {0x02, 0x00, 0x00})),
              "12: 42 00 00 40 00 00 00 | 19: 42 00 00 40 00 00 00");
    // Live data goes on.
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kKLine, {0x01, 0x05})), "12: 41 05 7B");
}

TEST(ObdCan, PhysicalRequestReachesOneEcu) {
    auto sim = VehicleSim::FromModel(Vehicle());
    std::vector<ObdAnswer> answers = sim->ObdRequest(ObdBus::kCan, {0x01, 0x0D}, 0x7E1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].canId, 0x7E9);
    EXPECT_EQ(answers[0].ecuAddress, 0x19);
    answers = sim->ObdRequest(ObdBus::kCan, {0x01, 0x0D});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].canId, 0x7E8);
    EXPECT_EQ(answers[1].canId, 0x7E9);
    EXPECT_TRUE(sim->ObdRequest(ObdBus::kCan, {0x01, 0x0D}, 0x7E2).empty());
}

TEST(ObdCan, ScriptedSilenceAndRefusalApply) {
    auto sim = VehicleSim::FromModel(Vehicle());
    ScriptRule silence;
    silence.ecuAddress = 0x12;
    silence.serviceId = 0x03;
    silence.kind = FaultKind::kSilence;
    sim->Script(silence);
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kCan, {0x03})), "19: 43 01 07 00");
    EXPECT_EQ(Text(sim->ObdRequest(ObdBus::kCan, {0x03})), "12: 43 02 03 01 04 20 | 19: 43 01 07 00");
}

using testkline::WithSum;

std::string Frames(const std::vector<SimAnswer>& answers) {
    std::string s;
    for (const SimAnswer& a : answers) {
        if (!s.empty()) s += " | ";
        s += testhex::Format(a.message);
    }
    return s;
}

TEST(ObdKLine, Iso14230FastInitThenFunctionalRequest) {
    auto sim = VehicleSim::FromModel(Vehicle());
    // Every ECU wakes on the functional startCommunication; only OBD-II ones take OBD requests.
    EXPECT_EQ(sim->FastInit(WithSum({0xC1, 0x33, 0xF1, 0x81})).size(), 3u);
    EXPECT_EQ(Frames(sim->Request(WithSum({0xC2, 0x33, 0xF1, 0x01, 0x0D}))),
              testhex::Format(WithSum({0x83, 0xF1, 0x12, 0x41, 0x0D, 0x00})) + " | " +
                  testhex::Format(WithSum({0x83, 0xF1, 0x19, 0x41, 0x0D, 0x32})));
    EXPECT_EQ(Frames(sim->Request(WithSum({0xC1, 0x33, 0xF1, 0x07}))),
              testhex::Format(WithSum({0x87, 0xF1, 0x12, 0x47, 0x01, 0x71, 0x00, 0x00, 0x00, 0x00})) + " | " +
                  testhex::Format(WithSum({0x87, 0xF1, 0x19, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})));
    // Another functional address is not the OBD-II one.
    EXPECT_TRUE(sim->Request(WithSum({0xC2, 0x34, 0xF1, 0x01, 0x0D})).empty());
    // Physically addressed, the ECU without OBD-II refuses as before.
    EXPECT_EQ(Frames(sim->Request(WithSum({0x82, 0x29, 0xF1, 0x01, 0x00}))),
              testhex::Format(WithSum({0x83, 0xF1, 0x29, 0x7F, 0x01, 0x11})));
}

TEST(ObdKLine, Iso9141FiveBaudInitThenRequest) {
    auto sim = VehicleSim::FromModel(Vehicle());
    const Bytes request = WithSum({0x68, 0x6A, 0xF1, 0x01, 0x00});
    EXPECT_TRUE(sim->Request(request).empty()) << "asleep before the initialisation";
    EXPECT_EQ(sim->FiveBaudInit(0x33), (Bytes{0x55, 0x08, 0x08}));
    EXPECT_TRUE(sim->IsAwake(0x12));
    EXPECT_TRUE(sim->IsAwake(0x19));
    EXPECT_FALSE(sim->IsAwake(0x29));
    EXPECT_EQ(Frames(sim->Request(request)),
              testhex::Format(WithSum({0x48, 0x6B, 0x12, 0x41, 0x00, 0x88, 0x18, 0x10, 0x01})) + " | " +
                  testhex::Format(WithSum({0x48, 0x6B, 0x19, 0x41, 0x00, 0x80, 0x08, 0x00, 0x00})));
    // A bad checksum or more than seven data bytes is line noise.
    Bytes bad = request;
    bad.back() ^= 1;
    EXPECT_TRUE(sim->Request(bad).empty());
    EXPECT_TRUE(
        sim->Request(WithSum({0x68, 0x6A, 0xF1, 0x01, 0x05, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11})).empty());
}

TEST(ObdKLine, FiveBaudInitWithoutObdEcusIsSilent) {
    VehicleModel v;
    v.ecus = {Abs()};
    auto sim = VehicleSim::FromModel(v);
    EXPECT_TRUE(sim->FiveBaudInit(0x33).empty());
    EXPECT_FALSE(sim->IsAwake(0x29));
}

}  // namespace
}  // namespace ecusim
