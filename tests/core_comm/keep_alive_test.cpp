// The communication thread's keep-alive against the scripted library: testerPresent goes out
// only while the line is quiet, never after the session's stopCommunication, and not for ever
// when the ECU has stopped answering. Short intervals stand in for the real 2 s and 5 s.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/comm/request_builder.h"
#include "tests/support/comm_harness.h"
#include "tests/support/hex.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const REQUEST_SESSION kSession{0xF1, 0x12, 1, ISO14230};

PASSTHRU_MSG Built(std::uint32_t code, const std::uint8_t* params = nullptr) {
    PASSTHRU_MSG msg{};
    BuildRequest(&msg, code, params, 0, 0, 0, kSession);
    return msg;
}

std::string Wire(const PASSTHRU_MSG& msg) {
    return "[" + testhex::Format(msg.Data, msg.DataSize) + "]";
}

// Writes of the message among the harness's writes, by position.
std::vector<std::size_t> Positions(const std::vector<std::string>& writes, const PASSTHRU_MSG& msg) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < writes.size(); ++i)
        if (writes[i].find(Wire(msg)) != std::string::npos) at.push_back(i);
    return at;
}

// Waits until the message was written `count` times; false after the time-out.
bool AwaitWrites(ThreadHarness& h, const PASSTHRU_MSG& msg, std::size_t count,
                 std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (Positions(h.Writes(), msg).size() < count) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::uint32_t RunOne(ThreadHarness& h, PASSTHRU_MSG& request, PASSTHRU_MSG& response) {
    PT_TRANSACTION t{3, 1, 1000, 1000, 1, &request, &response};
    return h.Run(WM_PT_TRANSACT, &t);
}

TEST(KeepAlive, SpeaksOnlyOnAQuietLineAndStopsBeforeStopCommunication) {
    ThreadHarness h;
    ASSERT_TRUE(h.opened);
    h.fake.SetAutoAnswer(true);
    const PASSTHRU_MSG testerPresent = Built(REQ_TESTER_PRESENT);
    const std::uint8_t lid[1] = {0x01};
    PASSTHRU_MSG read = Built(REQ_READ_DATA_BY_LOCAL_ID, lid);
    PASSTHRU_MSG stop = Built(REQ_STOP_COMMUNICATION);
    PASSTHRU_MSG response{};

    h.thread->StartKeepAlive(testerPresent, 100ms, 400ms);
    // Quiet: it speaks, more than once.
    ASSERT_TRUE(AwaitWrites(h, testerPresent, 3));
    // Polling without a pause for four intervals: not once between two reads.
    const std::size_t before = h.Writes().size();
    const auto pollEnd = Clock::now() + 400ms;
    while (Clock::now() < pollEnd) ASSERT_EQ(RunOne(h, read, response), 0u);
    const std::vector<std::string> all = h.Writes();
    const std::vector<std::string> polled(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_GT(polled.size(), 4u);
    EXPECT_TRUE(Positions(polled, testerPresent).empty());
    // Quiet again: it speaks again.
    const std::size_t spoken = Positions(h.Writes(), testerPresent).size();
    ASSERT_TRUE(AwaitWrites(h, testerPresent, spoken + 1));

    // stopCommunication ends it before it is written; nothing follows for many intervals.
    ASSERT_EQ(RunOne(h, stop, response), 0u);
    std::this_thread::sleep_for(500ms);
    const std::vector<std::string> writes = h.Writes();
    const std::vector<std::size_t> stops = Positions(writes, stop);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], writes.size() - 1) << testing::PrintToString(writes);
}

TEST(KeepAlive, EndsWhenTheEcuLeftItUnansweredForP3maxAndOnStop) {
    ThreadHarness h;
    ASSERT_TRUE(h.opened);
    const PASSTHRU_MSG testerPresent = Built(REQ_TESTER_PRESENT);
    // Nothing answers (the idle read is ERR_BUFFER_EMPTY at once).
    h.thread->StartKeepAlive(testerPresent, 40ms, 200ms);
    ASSERT_TRUE(AwaitWrites(h, testerPresent, 2));
    std::this_thread::sleep_for(600ms);
    const std::size_t tries = Positions(h.Writes(), testerPresent).size();
    // Unanswered tries come a quarter interval apart at the closest, and end with P3max.
    EXPECT_LE(tries, 25u);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Positions(h.Writes(), testerPresent).size(), tries);

    // Started again and stopped by the caller: silent from the stop on.
    h.fake.SetAutoAnswer(true);
    h.thread->StartKeepAlive(testerPresent, 40ms, 200ms);
    ASSERT_TRUE(AwaitWrites(h, testerPresent, tries + 1));
    h.thread->StopKeepAlive();
    ASSERT_EQ(h.Run(WM_PT_NOP, nullptr), 0u);  // the stop has been taken in posting order
    const std::size_t stopped = Positions(h.Writes(), testerPresent).size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Positions(h.Writes(), testerPresent).size(), stopped);
}

TEST(KeepAlive, ASessionChangeEndsIt) {
    const std::uint32_t kEnding[] = {WM_PT_DISCONNECT, WM_PT_FASTINIT, WM_PT_CONNECT, WM_PT_CLOSE};
    for (std::uint32_t message : kEnding) {
        SCOPED_TRACE(message);
        ThreadHarness h;
        ASSERT_TRUE(h.opened);
        h.fake.SetAutoAnswer(true);
        const PASSTHRU_MSG testerPresent = Built(REQ_TESTER_PRESENT);
        h.thread->StartKeepAlive(testerPresent, 40ms, 200ms);
        ASSERT_TRUE(AwaitWrites(h, testerPresent, 1));
        PT_CONNECT connect{ISO14230, 0};
        PASSTHRU_MSG in = Built(REQ_START_COMMUNICATION);
        PASSTHRU_MSG out{};
        PT_FASTINIT init{&in, &out};
        void* record = message == WM_PT_CONNECT    ? static_cast<void*>(&connect)
                       : message == WM_PT_FASTINIT ? static_cast<void*>(&init)
                                                   : nullptr;
        h.Run(message, record);
        const std::size_t spoken = Positions(h.Writes(), testerPresent).size();
        std::this_thread::sleep_for(250ms);
        EXPECT_EQ(Positions(h.Writes(), testerPresent).size(), spoken);
    }
}

}  // namespace
