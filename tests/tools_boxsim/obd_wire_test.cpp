// OBD-II on the wire: the real libzeph32.so against a boxsim process serving the demo vehicle,
// functional requests of ISO 14230-4 (fast initialisation) and ISO 9141-2 (five-baud
// initialisation) answered by the engine and the transmission.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/e2e_harness.h"
#include "tests/support/kline.h"
#include "tools/ecusim/vehicle_sim.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kWatchdogSeconds = 60;
constexpr uint8_t kFunctional = 0x33;
constexpr uint8_t kTester = 0xF1;

// Run with the box keeping K-line timing (bytes at 10400 baud, P2, P3) and without.
class ObdWire : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e2e::LoadZeph32(api, error)) << error;
        const std::string folder = e2e::SourceDir() + "/data/vehicles";
        model = ecusim::VehicleSim::Load(folder + "/demo.vehicle", folder, error);
        ASSERT_TRUE(model) << error;
        ASSERT_TRUE(box.Start({"--kline-timing", GetParam() ? "on" : "off"}, error)) << error;
        watchdog = std::make_unique<e2e::CWatchdog>(&box, kWatchdogSeconds);
    }

    void TearDown() override {
        if (connected) api.Disconnect(channel);
    }

    void Connect(unsigned long protocol) {
        ASSERT_EQ(api.Connect(protocol, 0, &channel), STATUS_NOERROR);
        connected = true;
        protocolId = protocol;
    }

    long Write(const Bytes& headerAndData) {
        PASSTHRU_MSG msg = e2e::KMessage(headerAndData);
        msg.ProtocolID = protocolId;
        unsigned long n = 1;
        return api.WriteMsgs(channel, &msg, &n, 1000);
    }

    // The next `count` vehicle messages (echoes skipped); fewer when the line stays quiet.
    std::vector<Bytes> Read(size_t count) {
        std::vector<Bytes> out;
        while (out.size() < count) {
            PASSTHRU_MSG msg;
            std::memset(&msg, 0, sizeof msg);
            unsigned long n = 1;
            if (api.ReadMsgs(channel, &msg, &n, 1500) != STATUS_NOERROR || n != 1) break;
            if (msg.RxStatus & TX_MSG_TYPE) continue;
            out.push_back(e2e::Bytes(msg));
        }
        return out;
    }

    // What the simulated vehicle's ECUs answer to the request (service byte first), as
    // {address, data} pairs.
    std::vector<std::pair<uint8_t, Bytes>> Expected(const Bytes& request) {
        std::vector<std::pair<uint8_t, Bytes>> out;
        for (const ecusim::ObdAnswer& a : model->ObdRequest(ecusim::ObdBus::kKLine, request))
            out.emplace_back(a.ecuAddress, a.data);
        return out;
    }

    // Sends the request in the form `header` and checks every ECU's answer: source, form and data.
    void ExpectAnswers(const Bytes& header, const Bytes& request, bool iso9141) {
        Bytes message = header;
        if (!iso9141) message[0] = static_cast<uint8_t>(0xC0 | request.size());
        message.insert(message.end(), request.begin(), request.end());
        ASSERT_EQ(Write(message), STATUS_NOERROR);
        const std::vector<std::pair<uint8_t, Bytes>> expected = Expected(request);
        ASSERT_FALSE(expected.empty());
        const std::vector<Bytes> got = Read(expected.size());
        ASSERT_EQ(got.size(), expected.size()) << e2e::Hex(request);
        for (size_t i = 0; i < got.size(); ++i) {
            Bytes want = iso9141 ? Bytes{0x48, 0x6B, expected[i].first}
                                 : Bytes{static_cast<uint8_t>(0x80 | expected[i].second.size()), kTester,
                                         expected[i].first};
            want.insert(want.end(), expected[i].second.begin(), expected[i].second.end());
            EXPECT_EQ(e2e::Hex(got[i]), e2e::Hex(testkline::WithSum(want))) << e2e::Hex(request);
        }
        EXPECT_TRUE(Read(1).empty()) << "no further answer";
    }

    e2e::J2534Api api;
    e2e::CBoxProcess box;
    std::unique_ptr<e2e::CWatchdog> watchdog;
    std::unique_ptr<ecusim::VehicleSim> model;
    unsigned long channel = 0;
    unsigned long protocolId = 0;
    bool connected = false;
};

// Requests whose answers do not move with time, so the box's vehicle and the test's agree.
const Bytes kSupported = {0x01, 0x00};
const Bytes kVin = {0x09, 0x02};
const Bytes kStoredCodes = {0x03};
const Bytes kCalibrationIds = {0x09, 0x04};

TEST_P(ObdWire, Iso14230FastInitToTheFunctionalAddress) {
    Connect(ISO14230);
    PASSTHRU_MSG in = e2e::KMessage({0xC1, kFunctional, kTester, 0x81});
    PASSTHRU_MSG out;
    std::memset(&out, 0, sizeof out);
    ASSERT_EQ(api.Ioctl(channel, FAST_INIT, &in, &out), STATUS_NOERROR);
    const Bytes init = e2e::Bytes(out);
    ASSERT_GE(init.size(), 4u);
    EXPECT_EQ(init[3], 0xC1) << e2e::Hex(init);
    const Bytes header = {0xC0, kFunctional, kTester};
    for (const Bytes& request : {kSupported, kVin, kStoredCodes, kCalibrationIds}) {
        SCOPED_TRACE(e2e::Hex(request));
        ExpectAnswers(header, request, false);
    }
    EXPECT_EQ(Expected(kSupported).size(), 2u) << "the engine and the transmission";
}

TEST_P(ObdWire, Iso9141FiveBaudInitToTheFunctionalAddress) {
    Connect(ISO9141);
    unsigned char address = kFunctional;
    unsigned char keys[2] = {};
    SBYTE_ARRAY in{1, &address};
    SBYTE_ARRAY out{2, keys};
    ASSERT_EQ(api.Ioctl(channel, FIVE_BAUD_INIT, &in, &out), STATUS_NOERROR);
    EXPECT_EQ(keys[0], model->Model().obdKeyByte1);
    EXPECT_EQ(keys[1], model->Model().obdKeyByte2);
    EXPECT_EQ(box.CountLog({"KLINE> 5-baud address 33"}), 1u);
    const Bytes header = {0x68, 0x6A, kTester};
    for (const Bytes& request : {kSupported, kVin, kStoredCodes, kCalibrationIds}) {
        SCOPED_TRACE(e2e::Hex(request));
        ExpectAnswers(header, request, true);
    }
    // An unsupported PID: nobody answers.
    ASSERT_EQ(Write({0x68, 0x6A, kTester, 0x01, 0x60}), STATUS_NOERROR);
    EXPECT_TRUE(Read(1).empty());
}

INSTANTIATE_TEST_SUITE_P(Timing, ObdWire, ::testing::Bool(), [](const auto& param) {
    return param.param ? std::string("On") : std::string("Off");
});

}  // namespace
