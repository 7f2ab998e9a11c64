// The J2534 calls of libelmlink.so against an elmsim child: connect, wake the demo engine, send
// requests and read their answers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "passthru/zeph32_vendor.h"
#include "tests/support/e2e_harness.h"
#include "tests/support/elm_harness.h"
#include "tools/ecusim/vehicle_sim.h"

namespace elmtest {

constexpr uint8_t kTester = 0xF1;
constexpr int kWatchdogSeconds = 90;

struct EcuUnderTest {
    uint8_t address = 0;
    uint8_t key1 = 0;
    uint8_t key2 = 0;
    uint8_t identOption = 0;
    std::vector<uint8_t> identBytes;
    uint8_t localId = 0;
    uint32_t recordSize = 0;
};

// Header and data length of a K-line message with address bytes.
inline bool SplitMessage(const std::vector<uint8_t>& m, size_t* header, size_t* length) {
    if (m.size() < 4) return false;
    const size_t l = m[0] & 0x3F;
    *header = l ? 3 : 4;
    *length = l ? l : m[3];
    return m.size() == *header + *length + 1;
}

class ElmLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e2e::LoadJ2534("libelmlink.so", api, error)) << error;
        auto sim = ecusim::VehicleSim::Load(e2e::SourceDir() + "/data/vehicles/demo.vehicle",
                                            e2e::SourceDir() + "/data/vehicles", error);
        ASSERT_TRUE(sim) << error;
        for (const ecusim::EcuModel& e : sim->Model().ecus) {
            if (e.address != 0x12) continue;
            ecu.address = e.address;
            ecu.key1 = e.keyByte1;
            ecu.key2 = e.keyByte2;
            ecu.identOption = e.identifications.at(0).option;
            ecu.identBytes = e.identifications.at(0).bytes;
            ecu.localId = e.records.at(0).localId;
            ecu.recordSize = e.records.at(0).size;
        }
        ASSERT_EQ(ecu.address, 0x12) << "the demo vehicle has no engine at 12";
    }

    void TearDown() override {
        if (connected) api.Disconnect(channel);
    }

    void StartAdapter(const std::vector<std::string>& args = {}, bool tcp = false) {
        std::string error;
        ASSERT_TRUE(adapter.Start(args, error, tcp)) << error;
    }

    std::unique_ptr<e2e::CWatchdog> Watchdog() {
        return std::make_unique<e2e::CWatchdog>([this] { adapter.Kill(); }, kWatchdogSeconds);
    }

    long Ioctl(unsigned long id, void* in, void* out) { return api.Ioctl(channel, id, in, out); }

    void ExtendedCodes(bool on = true) {
        unsigned char value = on ? 1 : 0;
        SBYTE_ARRAY in{1, &value};
        ASSERT_EQ(api.Ioctl(0, IOCTL_EXTENDED_ERRORS, &in, nullptr), STATUS_NOERROR);
    }

    void Connect(unsigned long protocol = ISO14230) {
        ExtendedCodes();
        ASSERT_EQ(api.Connect(protocol, 0, &channel), STATUS_NOERROR);
        connected = true;
    }

    long Wake(std::vector<uint8_t>* answer) {
        PASSTHRU_MSG in = e2e::KMessage({0x81, ecu.address, kTester, 0x81});
        PASSTHRU_MSG out;
        std::memset(&out, 0, sizeof out);
        const long rc = Ioctl(FAST_INIT, &in, &out);
        *answer = e2e::Bytes(out);
        return rc;
    }

    void ConnectAndWake() {
        Connect();
        std::vector<uint8_t> answer;
        ASSERT_EQ(Wake(&answer), STATUS_NOERROR);
        ASSERT_GE(answer.size(), 7u);
        EXPECT_EQ(answer[1], kTester);
        EXPECT_EQ(answer[2], ecu.address);
        EXPECT_EQ(answer[3], 0xC1) << e2e::Hex(answer);
        EXPECT_EQ(answer[4], ecu.key1);
        EXPECT_EQ(answer[5], ecu.key2);
    }

    PASSTHRU_MSG Request(std::vector<uint8_t> data, uint8_t address = 0) {
        std::vector<uint8_t> m = {static_cast<uint8_t>(0x80 | data.size()), address ? address : ecu.address,
                                  kTester};
        m.insert(m.end(), data.begin(), data.end());
        return e2e::KMessage(m);
    }

    long Write(PASSTHRU_MSG msg, unsigned long timeout = 1000) {
        unsigned long n = 1;
        return api.WriteMsgs(channel, &msg, &n, timeout);
    }

    long Read(std::vector<uint8_t>* answer, unsigned long timeout = 1000) {
        PASSTHRU_MSG msg;
        std::memset(&msg, 0, sizeof msg);
        unsigned long n = 1;
        const long rc = api.ReadMsgs(channel, &msg, &n, timeout);
        if (rc != STATUS_NOERROR) return rc;
        *answer = e2e::Bytes(msg);
        return n == 1 ? STATUS_NOERROR : ERR_BUFFER_EMPTY;
    }

    std::vector<uint8_t> Transact(const std::vector<uint8_t>& data) {
        EXPECT_EQ(Write(Request(data)), STATUS_NOERROR);
        std::vector<uint8_t> answer;
        EXPECT_EQ(Read(&answer), STATUS_NOERROR);
        size_t h = 0, l = 0;
        EXPECT_TRUE(SplitMessage(answer, &h, &l)) << e2e::Hex(answer);
        if (answer.size() > h) {
            EXPECT_EQ(answer[h], data[0] | 0x40) << e2e::Hex(answer);
        }
        return answer;
    }

    void ExpectRecordAnswer(const std::vector<uint8_t>& answer) {
        size_t h = 0, l = 0;
        ASSERT_TRUE(SplitMessage(answer, &h, &l)) << e2e::Hex(answer);
        EXPECT_EQ(answer[1], kTester);
        EXPECT_EQ(answer[2], ecu.address);
        EXPECT_EQ(answer[h], 0x61);
        EXPECT_EQ(answer[h + 1], ecu.localId);
        EXPECT_EQ(l, 2 + ecu.recordSize);
    }

    std::string LastError() {
        char text[80] = {};
        api.GetLastError(text);
        return text;
    }

    e2e::J2534Api api;
    e2e::CElmProcess adapter;
    EcuUnderTest ecu;
    unsigned long channel = 0;
    bool connected = false;
};

}  // namespace elmtest
