// The library at process level, against boxsim: ending a process that is still connected, a box that
// closes its socket while the library writes, a second process on the same port, and calls that
// must not queue behind a connect waiting for a silent box.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "passthru/zeph32_vendor.h"
#include "platform/child_process.h"
#include "platform/pseudo_terminal.h"
#include "platform/stream_io.h"
#include "tests/support/e2e_harness.h"

namespace fs = std::filesystem;

namespace {

struct ClientRun {
    int status = -1;
    std::string output;
    std::string sanitizerReports;  // the names of the report files the sanitizers wrote
};

// Runs the client against the library with the sanitizers writing any report to a file of their
// own, so that a report is seen even when the exit status hides it.
ClientRun RunClient(const std::string& mode) {
    static int runs = 0;
    const std::string folder = e2e::UsePrivateSettingsRoots() + "/reports-" + std::to_string(++runs);
    fs::create_directories(folder);
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string before = given ? given : "";
    platform::SetEnvironmentVariable("ASAN_OPTIONS",
                                     (before.empty() ? "" : before + ":") + "log_path=" + folder + "/asan");
    platform::SetEnvironmentVariable("UBSAN_OPTIONS", "log_path=" + folder + "/ubsan");
    ClientRun run;
    platform::CChildProcess client;
    std::string error;
    const bool started = client.Start(
        {e2e::BinDir() + "/passthru_process_client", e2e::BinDir() + "/libzeph32.so", mode}, error);
    platform::SetEnvironmentVariable("ASAN_OPTIONS", before);
    if (!started) {
        run.output = error;
        return run;
    }
    std::string line;
    while (client.ReadLine(line, 30000)) run.output += line + "\n";
    run.status = client.Wait(10000);
    for (const auto& entry : fs::directory_iterator(folder))
        run.sanitizerReports += entry.path().string() + " ";
    return run;
}

TEST(ProcessLevel, EndingTheProcessWithAChannelStillConnectedIsClean) {
    for (const char* mode : {"exit", "exit-dlclose"}) {
        SCOPED_TRACE(mode);
        e2e::CBoxProcess box;
        std::string error;
        ASSERT_TRUE(box.Start({}, error)) << error;
        e2e::CWatchdog watchdog(&box, 60);
        const ClientRun run = RunClient(mode);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("connected, leaving without disconnect"), std::string::npos) << run.output;
        EXPECT_EQ(run.sanitizerReports, "");
    }
}

// The box closes its socket after 200 frames from the library while ten periodic messages and
// blocking writes keep the line busy: a write lands on the closed socket in about one run of ten.
// Each run must end with the write failing as not connected, never with a signal.
TEST(ProcessLevel, ASocketClosedByTheBoxDuringWritesFailsTheWriteAndNeverKillsTheProcess) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int runs = 0;
    for (; runs < 40 && std::chrono::steady_clock::now() < end; ++runs) {
        SCOPED_TRACE("run " + std::to_string(runs + 1));
        e2e::CBoxProcess box;
        std::string error;
        ASSERT_TRUE(box.Start({"--fault", "close,pc,200"}, error, true)) << error;
        e2e::CWatchdog watchdog(&box, 60);
        const ClientRun run = RunClient("broken-pipe");
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_NE(run.output.find("write failed: 8 "), std::string::npos) << run.output;
        ASSERT_EQ(run.sanitizerReports, "");
    }
    EXPECT_GE(runs, 10);
}

class ProcessLevelInProcess : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e2e::LoadZeph32(api, error)) << error;
        unsigned char on = 1;
        SBYTE_ARRAY extended{1, &on};
        ASSERT_EQ(api.Ioctl(0, IOCTL_EXTENDED_ERRORS, &extended, nullptr), 0);
    }
    e2e::J2534Api api;
};

// Whoever opens the port second, even with the rights to pass the terminal's exclusive mode, is
// refused, and the first session goes on undisturbed; the same over the box's socket, where a
// second peer would take the box over.
TEST_F(ProcessLevelInProcess, ASecondProcessOnTheSamePortIsRefusedAndTheFirstSessionGoesOn) {
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket" : "serial port");
        e2e::CBoxProcess box;
        std::string error;
        ASSERT_TRUE(box.Start({}, error, socket)) << error;
        e2e::CWatchdog watchdog(&box, 60);
        unsigned long channel = 0;
        ASSERT_EQ(api.Connect(ISO14230, 0, &channel), 0);
        const ClientRun second = RunClient("connect");
        EXPECT_EQ(second.status, 0) << second.output;
        EXPECT_NE(second.output.find("connect 0x80080007 Cannot open communication port."), std::string::npos)
            << second.output;
        // The box still answers the first session: a battery reading and an acknowledged transmit.
        unsigned long millivolts = 0;
        EXPECT_EQ(api.Ioctl(channel, READ_VBATT, nullptr, &millivolts), 0);
        EXPECT_GT(millivolts, 6000u);
        PASSTHRU_MSG present = e2e::KMessage({0x81, 0x12, 0xF1, 0x3E});
        unsigned long n = 1;
        EXPECT_EQ(api.WriteMsgs(channel, &present, &n, 2000), 0);
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(api.Disconnect(channel), 0);
    }
}

// A connect waits up to about 25 s for a box that never answers. Meanwhile a poll of the receive
// queue, calls for another channel and a second connect are answered at once.
TEST_F(ProcessLevelInProcess, CallsAreAnsweredWhileAConnectWaitsForASilentBox) {
    platform::CPseudoTerminal silent;
    ASSERT_TRUE(silent.Open());
    ASSERT_TRUE(e2e::SetBoxPort(silent.SlavePath()));
    std::atomic<bool> connectReturned{false};
    long connectResult = -1;
    std::thread connecting([&] {
        unsigned long channel = 0;
        connectResult = api.Connect(ISO14230, 0, &channel);
        connectReturned = true;
    });
    // The connect has begun once its first bytes reach the box's side of the line.
    ASSERT_EQ(platform::WaitReadable(silent.MasterFd(), 10000), platform::StreamWait::kReadable);
    std::atomic<bool> probesDone{false};
    bool probesBeforeConnect = false;
    long readResult = -1, otherChannel = -1, secondConnect = -1;
    std::thread probing([&] {
        PASSTHRU_MSG msg{};
        unsigned long n = 1;
        readResult = api.ReadMsgs(1, &msg, &n, 0);
        otherChannel = api.Ioctl(7, CLEAR_RX_BUFFER, nullptr, nullptr);
        unsigned long channel = 0;
        secondConnect = api.Connect(ISO14230, 0, &channel);
        probesBeforeConnect = !connectReturned;
        probesDone = true;
    });
    // Bounded only for the failing case: the connect is then ended by hanging up its line.
    for (int i = 0; i < 1000 && !probesDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    silent.Close();
    probing.join();
    connecting.join();
    EXPECT_TRUE(probesBeforeConnect);
    EXPECT_EQ(readResult, ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(otherChannel, ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(secondConnect, ERR_CHANNEL_IN_USE);
    EXPECT_NE(connectResult, 0);
}

}  // namespace
