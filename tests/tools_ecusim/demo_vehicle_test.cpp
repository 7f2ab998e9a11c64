// The shipped demonstration vehicle: its ECUs answer what the database modules describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbmodule/db_records.h"
#include "platform/dynamic_library.h"
#include "tests/support/kline.h"
#include "tools/ecusim/vehicle_sim.h"
#include "tools/vehdesc/vehicle_description.h"

namespace ecusim {
namespace {

using Bytes = std::vector<uint8_t>;

// A K-line message: the bytes given and their 8-bit sum.
Bytes K(Bytes bytes) {
    return testkline::WithSum(std::move(bytes));
}

// The data bytes of the one answer a request gets (header and checksum removed).
Bytes AskData(VehicleSim& sim, uint8_t address, const Bytes& data) {
    Bytes req = {static_cast<uint8_t>(0x80 | data.size()), address, 0xF1};
    req.insert(req.end(), data.begin(), data.end());
    const std::vector<SimAnswer> answers = sim.Request(K(req));
    if (answers.empty()) return {};
    Bytes out;
    for (size_t i = 0; i < answers.size(); ++i) {
        const Bytes& m = answers[i].message;
        const size_t header = (m[0] & 0x3F) != 0 ? 3 : 4;
        if (m[1] != 0xF1 || m[2] != address) return {};
        // Follow-up frames of a DTC answer repeat 0x58.
        out.insert(out.end(), m.begin() + static_cast<std::ptrdiff_t>(header + (i == 0 ? 0 : 1)),
                   m.end() - 1);
    }
    return out;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

bool Applies(const vehdesc::OptionBit& opt, const uint8_t* options) {
    return opt.mask == 0 || options == nullptr || (options[opt.index] & opt.mask) != 0;
}

class DemoVehicleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string source = Env("QUENTA_SOURCE_DIR");
        ASSERT_FALSE(source.empty()) << "QUENTA_SOURCE_DIR is not set";
        folder_ = source + "/data/vehicles";
        std::string error;
        ASSERT_TRUE(vehdesc::ParseVehicleFile(folder_ + "/demo.vehicle", &vehicle_, &error)) << error;
        sim_ = VehicleSim::Load(folder_ + "/demo.vehicle", folder_, error);
        ASSERT_NE(sim_, nullptr) << error;
        for (const vehdesc::VehicleEcu& e : vehicle_.ecus) {
            vehdesc::VehicleDescription d;
            ASSERT_TRUE(vehdesc::ParseDescriptionFile(folder_ + "/" + e.module + ".veh", &d, &error))
                << error;
            descriptions_[e.module] = d;
        }
    }
    const uint8_t* OptionBytes(const vehdesc::VehicleDescription& d, uint32_t variant) {
        const vehdesc::Ecu* ecu = d.FindEcu(variant);
        if (ecu == nullptr) return nullptr;
        for (const vehdesc::EcuLink& link : d.links) {
            if (link.id != ecu->linkId) continue;
            for (const vehdesc::OptionBytes& o : d.optionBytes)
                if (o.id == link.optionBytesId) return o.bytes.data();
        }
        return nullptr;
    }
    std::string folder_;
    vehdesc::Vehicle vehicle_;
    std::map<std::string, vehdesc::VehicleDescription> descriptions_;
    std::unique_ptr<VehicleSim> sim_;
};

TEST_F(DemoVehicleTest, EcusAnswerAtTheSystemAddresses) {
    const std::set<uint8_t> known = {0x12, 0x19, 0x01, 0x29, 0x31, 0x13};
    std::set<uint8_t> expected;
    for (const vehdesc::VehicleEcu& e : vehicle_.ecus) expected.insert(vehdesc::SystemAddress(e.system));
    const Bytes got = sim_->Addresses();
    EXPECT_EQ(std::set<uint8_t>(got.begin(), got.end()), expected);
    EXPECT_FALSE(expected.empty());
    for (uint8_t a : expected) EXPECT_TRUE(known.count(a)) << int(a);
    for (uint8_t a : expected) {
        const std::vector<SimAnswer> init = sim_->FastInit(K({0x81, a, 0xF1, 0x81}));
        ASSERT_EQ(init.size(), 1u) << int(a);
        EXPECT_EQ(init[0].message[3], 0xC1);
        EXPECT_TRUE(sim_->IsAwake(a));
    }
}

// The identification the tester reads (options 0x9A and 0x91) is the module's DB_ECU key
// of the variant, as the built module hands it out.
TEST_F(DemoVehicleTest, IdentificationIsTheModulesEcuKey) {
    const std::string bin = Env("QUENTA_BIN_DIR");
    ASSERT_FALSE(bin.empty()) << "QUENTA_BIN_DIR is not set";
    for (const vehdesc::VehicleEcu& e : vehicle_.ecus) {
        SCOPED_TRACE(e.module);
        const uint8_t a = vehdesc::SystemAddress(e.system);
        ASSERT_EQ(sim_->FastInit(K({0x81, a, 0xF1, 0x81})).size(), 1u);
        const Bytes id1 = AskData(*sim_, a, {0x1A, 0x9A});
        ASSERT_EQ(id1.size(), 2u + 16u);
        EXPECT_EQ(id1[0], 0x5A);

        platform::CDynamicLibrary module;
        ASSERT_TRUE(module.Load(bin + "/Database/" + e.module + ".so")) << module.LastError();
        auto getTable = module.Function<PFN_GetDbTable>(DB_GET_TABLE_EXPORT);
        ASSERT_NE(getTable, nullptr);
        const void* table = nullptr;
        uint32_t count = 0;
        getTable(0, &table, &count);
        const DB_ECU* found = nullptr;
        for (uint32_t i = 0; i < count; ++i) {
            const DB_ECU* rec = static_cast<const DB_ECU*>(table) + i;
            if ((rec->id & 0x0FFFFFFF) == e.variant) found = rec;
        }
        ASSERT_NE(found, nullptr) << "variant not in the module";
        EXPECT_EQ(std::memcmp(found->identKey, id1.data() + 2, 16), 0);

        const Bytes id2 = AskData(*sim_, a, {0x1A, 0x91});
        ASSERT_GE(id2.size(), 2u);
        EXPECT_EQ(id2[1], 0x91);
        const vehdesc::Ecu* ecu = descriptions_[e.module].FindEcu(e.variant);
        ASSERT_NE(ecu, nullptr);
        EXPECT_EQ(std::string(id2.begin() + 2, id2.end()), ecu->partNumber);
    }
}

// Every request the variant's screens make is answered positively, with room for the values.
TEST_F(DemoVehicleTest, EveryRequestOfTheModuleIsAnswered) {
    for (const vehdesc::VehicleEcu& e : vehicle_.ecus) {
        SCOPED_TRACE(e.module);
        const vehdesc::VehicleDescription& d = descriptions_[e.module];
        const uint8_t* options = OptionBytes(d, e.variant);
        const uint8_t a = vehdesc::SystemAddress(e.system);
        ASSERT_EQ(sim_->FastInit(K({0x81, a, 0xF1, 0x81})).size(), 1u);

        auto checkValue = [&](uint8_t lid, uint32_t offset, uint32_t length, int line) {
            const Bytes answer = AskData(*sim_, a, {0x21, lid});
            ASSERT_GE(answer.size(), 2u) << "line " << line;
            EXPECT_EQ(answer[0], 0x61) << "line " << line << " lid " << int(lid);
            EXPECT_LE(2 + offset + length, answer.size()) << "line " << line << " lid " << int(lid);
        };
        for (const vehdesc::DataItem& item : d.dataItems) {
            if (item.request.code != DB_REQ_READ_DATA_BY_LOCAL_ID || !Applies(item.opt, options)) continue;
            checkValue(item.request.params[0], item.byteOffset, item.length, item.line);
        }
        for (const vehdesc::FreezeFrameFunc& ff : d.freezeFrameFuncs) {
            for (const vehdesc::FfFrame& frame : ff.frames) {
                if (frame.request.code != DB_REQ_READ_DATA_BY_LOCAL_ID) continue;
                for (const vehdesc::FfItem& item : d.ffItems) {
                    if (!Applies(item.opt, options)) continue;
                    checkValue(frame.request.params[0], item.byteOffset, item.length, item.line);
                }
            }
        }
        for (const vehdesc::Control& c : d.controls) {
            if (c.request.code != DB_REQ_CONTROL || !Applies(c.opt, options)) continue;
            const vehdesc::SimBlock* sim = d.FindSim(e.variant);
            ASSERT_NE(sim, nullptr);
            bool accepted = false;
            for (const vehdesc::SimControl& sc : sim->controls) accepted |= sc.number == c.request.params[0];
            EXPECT_TRUE(accepted) << "control line " << c.line;
        }
        // The DTC screen's request sees every stored DTC.
        const vehdesc::SimBlock* sim = d.FindSim(e.variant);
        ASSERT_NE(sim, nullptr);
        for (const vehdesc::DtcFunc& f : d.dtcFuncs) {
            if (f.request.code != DB_REQ_READ_DTC_BY_STATUS) continue;
            const Bytes answer =
                AskData(*sim_, a, {0x18, f.request.params[0], f.request.params[1], f.request.params[2]});
            ASSERT_GE(answer.size(), 2u);
            EXPECT_EQ(answer[0], 0x58);
            if (f.request.params[0] == 0) {
                EXPECT_EQ(answer[1], sim->dtcs.size()) << "line " << f.line;
            }
            EXPECT_EQ(answer.size(), 2u + 3u * answer[1]);
        }
    }
}

}  // namespace
}  // namespace ecusim

namespace ecusim {
namespace {

// The demonstration engine runs like an engine over its first minutes: every value within what a
// technician expects of it, and the related values moving together.
TEST_F(DemoVehicleTest, EngineRunsLikeARunningEngine) {
    struct Range {
        const char* what;
        size_t at, length;
        bool isSigned;
        int64_t low, high;  // raw
    };
    const Range ranges[] = {
        {"engine speed 600-7000 rpm", 7, 2, false, 2400, 28000},
        {"vehicle speed 0-200 km/h", 9, 1, false, 0, 200},
        {"coolant -40-115 C", 10, 1, false, 0, 155},
        {"intake air 0-60 C", 11, 1, false, 48, 143},
        {"MAF 0-300 g/s", 13, 2, false, 0, 30000},
        {"throttle 0-100 %", 15, 1, false, 0, 255},
        {"battery 13.5-14.6 V", 16, 1, false, 172, 186},
        {"injector pulse 0-20 ms", 18, 2, false, 0, 10000},
        {"ignition timing -10-50 degrees", 20, 1, false, 35, 205},
        {"short-term fuel trim +-25 %", 21, 1, true, -32, 32},
        {"knock retard 0-10 degrees", 26, 2, true, 0, 100},
        {"fuel rail pressure 250-600 kPa", 29, 2, false, 25, 60},
        {"oil -40-130 C", 36, 1, false, 0, 170},
    };
    auto value = [](const Bytes& a, const Range& r) {
        int64_t v = 0;
        for (size_t i = 0; i < r.length; ++i) v = v << 8 | a.at(2 + r.at + i);
        if (r.isSigned && (v >> (8 * r.length - 1)) != 0) v -= int64_t{1} << (8 * r.length);
        return v;
    };
    ASSERT_FALSE(sim_->FastInit(K({0x81, 0x12, 0xF1, 0x81})).empty());
    int64_t lastCoolant = -1, lastOil = -1, topSpeed = 0, topRpm = 0;
    constexpr uint32_t kStepMs = 125;
    for (uint32_t t = 0; t <= 400000; t += kStepMs) {
        const Bytes a = AskData(*sim_, 0x12, {0x21, 0x01});
        ASSERT_EQ(a.size(), 42u);
        for (const Range& r : ranges) {
            const int64_t v = value(a, r);
            ASSERT_GE(v, r.low) << r.what << " at " << t << " ms";
            ASSERT_LE(v, r.high) << r.what << " at " << t << " ms";
        }
        const int64_t rpm = value(a, ranges[0]), speed = value(a, ranges[1]);
        const int64_t coolant = value(a, ranges[2]), oil = value(a, ranges[12]);
        const int64_t throttle = value(a, ranges[5]), load = a.at(2 + 24);
        // Moving off needs revs; an open throttle revs the engine and loads it.
        if (speed > 30) {
            ASSERT_GE(rpm, 4000) << t;
        }
        if (throttle > 30) {
            ASSERT_GT(rpm, 3300) << t;
        }
        if (throttle > 100) {
            ASSERT_GT(load, 60) << t;
        }
        // Warming up only.
        ASSERT_GE(coolant, lastCoolant) << t;
        ASSERT_GE(oil, lastOil) << t;
        lastCoolant = coolant;
        lastOil = oil;
        topSpeed = std::max(topSpeed, speed);
        topRpm = std::max(topRpm, rpm);
        sim_->Advance(kStepMs);
    }
    EXPECT_GE(lastCoolant, 40 + 80) << "the coolant does not reach operating temperature";
    EXPECT_GE(topSpeed, 100);
    EXPECT_GE(topRpm, 4 * 3000);
}

// The OBD-II PIDs of the demonstration engine are the same engine its records show: where
// the maker's scaling equals J1979's, the raw values are equal at every moment.
TEST_F(DemoVehicleTest, ObdPidsShowTheEngineItsRecordsShow) {
    struct Same {
        const char* what;
        uint8_t pid;
        size_t at, length;  // in record 0x01
        int64_t pidOffset;  // PID raw = record raw + pidOffset
    };
    const Same same[] = {
        {"coolant (A - 40)", 0x05, 10, 1, 0},
        {"short-term trim ((A - 128) * 100 / 128)", 0x06, 21, 1, 128},
        {"engine speed (rpm * 4)", 0x0C, 7, 2, 0},
        {"vehicle speed", 0x0D, 9, 1, 0},
        {"MAF (g/s * 100)", 0x10, 13, 2, 0},
        {"oil (A - 40)", 0x5C, 36, 1, 0},
    };
    ASSERT_FALSE(sim_->FastInit(K({0x81, 0x12, 0xF1, 0x81})).empty());
    for (uint32_t t = 0; t <= 30000; t += 250) {
        const Bytes record = AskData(*sim_, 0x12, {0x21, 0x01});
        ASSERT_EQ(record.size(), 42u);
        for (const Same& s : same) {
            int64_t raw = 0;
            for (size_t i = 0; i < s.length; ++i) raw = raw << 8 | record.at(2 + s.at + i);
            if (s.pidOffset != 0 && s.length == 1 && raw > 127) raw -= 256;
            const std::vector<ObdAnswer> answers = sim_->ObdRequest(ObdBus::kCan, {0x01, s.pid}, 0x7E0);
            ASSERT_EQ(answers.size(), 1u) << s.what;
            const Bytes& a = answers[0].data;
            ASSERT_EQ(a.size(), 2 + s.length) << s.what;
            int64_t pidRaw = 0;
            for (size_t i = 0; i < s.length; ++i) pidRaw = pidRaw << 8 | a[2 + i];
            ASSERT_EQ(pidRaw, raw + s.pidOffset) << s.what << " at " << t << " ms";
        }
        // The transmission reports the vehicle speed the engine does.
        const std::vector<ObdAnswer> speed = sim_->ObdRequest(ObdBus::kKLine, {0x01, 0x0D});
        ASSERT_EQ(speed.size(), 2u);
        EXPECT_EQ(speed[0].data, speed[1].data) << t;
        sim_->Advance(250);
    }
}

// On the demonstration vehicle only the engine and the transmission speak OBD-II, with the
// CAN ids J1979 gives them, and neither has a code stored.
TEST_F(DemoVehicleTest, EngineAndTransmissionAnswerObd) {
    std::vector<std::pair<uint8_t, uint16_t>> who;
    for (const ObdAnswer& a : sim_->ObdRequest(ObdBus::kCan, {0x01, 0x01})) {
        who.emplace_back(a.ecuAddress, a.canId);
        EXPECT_EQ(a.data.at(2), 0x00) << "MIL off, no code";
    }
    EXPECT_EQ(who, (std::vector<std::pair<uint8_t, uint16_t>>{{0x12, 0x7E8}, {0x19, 0x7E9}}));
    const std::vector<ObdAnswer> vin = sim_->ObdRequest(ObdBus::kCan, {0x09, 0x02});
    ASSERT_EQ(vin.size(), 1u);
    EXPECT_EQ(vin[0].data.size(), 3u + 17u);
    EXPECT_EQ(sim_->FiveBaudInit(0x33), (Bytes{0x55, 0x08, 0x08}));
}

}  // namespace
}  // namespace ecusim
