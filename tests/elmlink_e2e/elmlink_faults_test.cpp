// A disturbed or lost adapter through libelmlink.so: every call returns in bounded time with a clear
// status, a pulled adapter reports ERR_DEVICE_NOT_CONNECTED and a reconnect works afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tests/elmlink_e2e/elmlink_fixture.h"

namespace elmtest {
namespace {

using ElmLinkFaults = ElmLinkTest;
using Clock = std::chrono::steady_clock;

TEST_F(ElmLinkFaults, SilentAdapterFailsTheConnectInBoundedTime) {
    StartAdapter({"--fault", "silent,1"});
    auto watchdog = Watchdog();
    ExtendedCodes();
    const auto start = Clock::now();
    EXPECT_EQ(api.Connect(ISO14230, 0, &channel), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
    EXPECT_NE(LastError().find("No ELM327 adapter answers"), std::string::npos) << LastError();
}

TEST_F(ElmLinkFaults, AdapterFallingSilentMidSessionIsNotConnected) {
    StartAdapter({"--fault", "silent,2,data"});
    auto watchdog = Watchdog();
    ConnectAndWake();
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
    const auto start = Clock::now();
    EXPECT_EQ(Write(Request({0x21, ecu.localId})), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
    std::vector<uint8_t> answer;
    EXPECT_EQ(Read(&answer, 10), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Write(Request({0x21, ecu.localId})), ERR_DEVICE_NOT_CONNECTED) << "no second wait";
    EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;
}

TEST_F(ElmLinkFaults, ALostOrGarbledAnswerFailsOneRequestOnly) {
    struct Case {
        const char* Fault;
        long WriteResult;
    };
    for (const Case& c : {Case{"dropped,2,data", STATUS_NOERROR}, Case{"garbled,2,data", ERR_FAILED}}) {
        SCOPED_TRACE(c.Fault);
        StartAdapter({"--fault", c.Fault});
        auto watchdog = Watchdog();
        ConnectAndWake();
        ExpectRecordAnswer(Transact({0x21, ecu.localId}));
        EXPECT_EQ(Write(Request({0x21, ecu.localId})), c.WriteResult);
        std::vector<uint8_t> answer;
        EXPECT_EQ(Read(&answer, 50), ERR_BUFFER_EMPTY);
        for (int i = 0; i < 2; ++i) ExpectRecordAnswer(Transact({0x21, ecu.localId}));
        EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
        connected = false;
        adapter.Stop();
    }
}

TEST_F(ElmLinkFaults, PulledAdapterThenReconnect) {
    for (bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "tcp" : "tty");
        StartAdapter({"--fault", "pulled,2,data"}, tcp);
        auto watchdog = Watchdog();
        ConnectAndWake();
        ExpectRecordAnswer(Transact({0x21, ecu.localId}));
        const auto start = Clock::now();
        EXPECT_EQ(Write(Request({0x21, ecu.localId})), ERR_DEVICE_NOT_CONNECTED);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
        std::vector<uint8_t> answer;
        EXPECT_EQ(Read(&answer, 10), ERR_DEVICE_NOT_CONNECTED);
        unsigned long vbatt = 0;
        EXPECT_EQ(Ioctl(READ_VBATT, nullptr, &vbatt), ERR_DEVICE_NOT_CONNECTED);
        EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
        connected = false;
        if (!tcp) {
            // A tty adapter comes back as a new device.
            EXPECT_EQ(adapter.WaitExit(3000), 0);
            adapter.Stop();
            StartAdapter();
        }
        ConnectAndWake();
        ExpectRecordAnswer(Transact({0x21, ecu.localId}));
        EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
        connected = false;
        adapter.Stop();
    }
}

TEST_F(ElmLinkFaults, PeerGoneDuringWritesDoesNotKillTheHost) {
    StartAdapter({}, true);
    auto watchdog = Watchdog();
    ConnectAndWake();
    adapter.Kill();
    for (int i = 0; i < 3; ++i) {
        const long rc = Write(Request({0x21, ecu.localId}));
        EXPECT_EQ(rc, ERR_DEVICE_NOT_CONNECTED);
    }
}

TEST_F(ElmLinkFaults, PortsThatCannotBeOpenedSayWhy) {
    e2e::UsePrivateSettingsRoots();
    ExtendedCodes();
    struct Case {
        std::string Port;
        long Result;
        const char* Text;
    };
    std::vector<Case> cases = {{"/dev/elm-adapter-that-is-not-there", ERR_DEVICE_NOT_CONNECTED, "No ELM327"},
                               {"127.0.0.1:1", ERR_DEVICE_NOT_CONNECTED, "No ELM327"}};
    const std::string locked = e2e::UsePrivateSettingsRoots() + "/locked-tty";
    std::ofstream(locked) << "";
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // root opens anything: the permission case needs an ordinary user.
    if (geteuid() != 0) cases.push_back({locked, static_cast<long>(ERR_ORG_PORT_OPEN_FAILED), "dialout"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Port);
        ASSERT_TRUE(e2e::SetElmPort(c.Port));
        const auto start = Clock::now();
        EXPECT_EQ(api.Connect(ISO14230, 0, &channel), c.Result);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_NE(LastError().find(c.Text), std::string::npos) << LastError();
    }
}

TEST_F(ElmLinkFaults, KLineTimingOnAnswersArriveInPieces) {
    StartAdapter({"--kline-timing", "on", "--profile", "v1.5-clone"});
    auto watchdog = Watchdog();
    ConnectAndWake();
    for (int i = 0; i < 3; ++i) ExpectRecordAnswer(Transact({0x21, ecu.localId}));
}

}  // namespace
}  // namespace elmtest
