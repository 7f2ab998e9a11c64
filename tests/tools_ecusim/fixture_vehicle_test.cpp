// The test-only vehicles under tests/fixtures/vehicles: each is the demonstration vehicle with
// one thing changed, and that one thing is what its ECU answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/kline.h"
#include "tools/ecusim/vehicle_sim.h"

namespace ecusim {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kEngine = 0x12;

// A K-line message: the bytes given and their 8-bit sum.
Bytes K(Bytes bytes) {
    return testkline::WithSum(std::move(bytes));
}

// The data bytes of each answer frame to a request of the engine.
std::vector<Bytes> Ask(VehicleSim& sim, const Bytes& data) {
    Bytes req = {static_cast<uint8_t>(0x80 | data.size()), kEngine, 0xF1};
    req.insert(req.end(), data.begin(), data.end());
    std::vector<Bytes> out;
    for (const SimAnswer& a : sim.Request(K(req)))
        out.emplace_back(a.message.begin() + 3, a.message.end() - 1);
    return out;
}

uint32_t Value(const Bytes& answer, size_t at, size_t length) {
    uint32_t v = 0;
    for (size_t i = 0; i < length; ++i) v = v << 8 | answer.at(2 + at + i);
    return v;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

TEST(FixtureVehicleTest, EachTestVehicleChangesWhatItSays) {
    const std::string source = Env("QUENTA_SOURCE_DIR");
    ASSERT_FALSE(source.empty());
    std::string error;
    auto demo = VehicleSim::Load(source + "/data/vehicles/demo.vehicle", "", error);
    ASSERT_TRUE(demo) << error;
    const EcuModel* demoEngine = nullptr;
    for (const EcuModel& e : demo->Model().ecus)
        if (e.address == kEngine) demoEngine = &e;
    ASSERT_NE(demoEngine, nullptr);

    struct Case {
        const char* vehicle;
        std::function<void(VehicleSim&, const EcuModel&)> check;
    };
    const Case cases[] = {
        {"precondition",
         [](VehicleSim& sim, const EcuModel&) {
             // Engine speed (record 0x01, offset 7) above the active tests' limit of 28000.
             const std::vector<Bytes> a = Ask(sim, {0x21, 0x01});
             ASSERT_EQ(a.size(), 1u);
             EXPECT_GT(Value(a[0], 7, 2), 28000u);
             EXPECT_EQ(a[0].size(), 42u);
         }},
        {"busy",
         [](VehicleSim& sim, const EcuModel&) {
             const Bytes control = {0xA5, 0x01, 0x00, 0x00, 0x00, 0x01};
             for (int i = 0; i < 5; ++i)
                 EXPECT_EQ(Ask(sim, control), (std::vector<Bytes>{{0x7F, 0xA5, 0x23}})) << i;
             EXPECT_EQ(Ask(sim, control), (std::vector<Bytes>{{0xE5, 0x01}}));
         }},
        {"dtc-second-frame",
         [](VehicleSim& sim, const EcuModel&) {
             const std::vector<Bytes> a = Ask(sim, {0x18, 0x00, 0x00, 0x00});
             ASSERT_EQ(a.size(), 2u);
             EXPECT_EQ(a[0], (Bytes{0x58, 0x03, 0x01, 0x05, 0x60, 0x01, 0x20, 0x20}));
             EXPECT_EQ(a[1], (Bytes{0x58, 0x01, 0x00, 0x60}));
         }},
        {"freeze-no-dtc",
         [](VehicleSim& sim, const EcuModel&) {
             for (uint8_t lid = 0x50; lid <= 0x55; ++lid) {
                 const std::vector<Bytes> a = Ask(sim, {0x21, lid});
                 ASSERT_EQ(a.size(), 1u);
                 EXPECT_EQ(Value(a[0], 0, 3), 0u) << int(lid);
                 EXPECT_NE(Value(a[0], 3, 2), 0u) << int(lid);  // the values are still there
             }
             EXPECT_NE(Value(Ask(sim, {0x21, 0x40}).at(0), 0, 3), 0u);  // the first frame keeps its DTC
         }},
        {"fast-dump", [](VehicleSim&, const EcuModel& engine) { EXPECT_LE(engine.p2Ms, 2u); }},
        {"obd-mil",
         [&demoEngine](VehicleSim& sim, const EcuModel& engine) {
             // The demo's PIDs, with the distance travelled with the MIL on.
             EXPECT_EQ(engine.obd.pids.size(), demoEngine->obd.pids.size());
             const std::vector<ObdAnswer> distance = sim.ObdRequest(ObdBus::kCan, {0x01, 0x21});
             ASSERT_EQ(distance.size(), 1u);
             EXPECT_EQ(distance[0].data, (Bytes{0x41, 0x21, 0x00, 37}));
             std::vector<Bytes> a;
             for (const ObdAnswer& answer : sim.ObdRequest(ObdBus::kCan, {0x01, 0x01}))
                 a.push_back(answer.data);
             EXPECT_EQ(a, (std::vector<Bytes>{{0x41, 0x01, 0x82, 0x07, 0x65, 0x21},
                                              {0x41, 0x01, 0x81, 0x01, 0x00, 0x00}}));
             a.clear();
             for (uint8_t service : {0x03, 0x07, 0x0A})
                 for (const ObdAnswer& answer : sim.ObdRequest(ObdBus::kCan, {service}))
                     a.push_back(answer.data);
             EXPECT_EQ(a, (std::vector<Bytes>{{0x43, 0x02, 0x03, 0x01, 0x04, 0x20},
                                              {0x43, 0x01, 0x07, 0x00},
                                              {0x47, 0x01, 0x01, 0x71},
                                              {0x47, 0x01, 0x07, 0x50},
                                              {0x4A, 0x02, 0x04, 0x20, 0x03, 0x01},
                                              {0x4A, 0x01, 0x07, 0x00}}));
             const std::vector<ObdAnswer> frame = sim.ObdRequest(ObdBus::kCan, {0x02, 0x02, 0x00}, 0x7E0);
             ASSERT_EQ(frame.size(), 1u);
             EXPECT_EQ(frame[0].data, (Bytes{0x42, 0x02, 0x00, 0x03, 0x01}));
             const std::vector<ObdAnswer> vin = sim.ObdRequest(ObdBus::kCan, {0x09, 0x02});
             ASSERT_EQ(vin.size(), 1u);
             EXPECT_EQ(std::string(vin[0].data.begin() + 3, vin[0].data.end()), engine.obd.vin);
             EXPECT_EQ(engine.obd.vin.size(), 17u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        auto sim = VehicleSim::Load(source + "/tests/fixtures/vehicles/" + c.vehicle + ".vehicle",
                                    source + "/data/vehicles", error);
        ASSERT_TRUE(sim) << error;
        const EcuModel* engine = nullptr;
        for (const EcuModel& e : sim->Model().ecus)
            if (e.address == kEngine) engine = &e;
        ASSERT_NE(engine, nullptr);
        // Still the demonstration engine: the same identification and the same records.
        EXPECT_EQ(engine->identifications[0].bytes, demoEngine->identifications[0].bytes);
        EXPECT_EQ(engine->records.size(), demoEngine->records.size());
        ASSERT_FALSE(sim->FastInit(K({0x81, kEngine, 0xF1, 0x81})).empty());
        c.check(*sim, *engine);
    }
}

}  // namespace
}  // namespace ecusim
