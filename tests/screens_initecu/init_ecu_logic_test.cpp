// ECU initialisation of one system against the scripted library.
#include <gtest/gtest.h>

#include "core/comm/result_code.h"
#include "init_harness.h"

namespace {

using Harness = CInitHarness<CInitEcuLogic>;
// Prefixes for Calls, which keeps a log line when it begins with one of them. The blank that ends
// the ioctl prefixes makes the number match whole: 0x2 is the set-config call and 0x5 the fast
// initialisation, and an id such as 0x25 or 0x50 would not slip in.
const std::set<std::string> kTraffic{"PassThruConnect", "PassThruDisconnect", "PassThruIoctl 1 0x2 ",
                                     "PassThruIoctl 1 0x5 ", "PassThruWriteMsgs"};

// Answers are used up in the order they are pushed, so this order has to follow the requests:
// start communication with key bytes EF 8F, then the identification options 9A and 91.
void ScriptEngine(Harness& h) {
    h.comm.fake.PushAnswer(EngineAnswer({0xC1, 0xEF, 0x8F}));
    h.comm.fake.PushAnswer(IdentAnswer(0x9A, "23710-00A0"));
    h.comm.fake.PushAnswer(IdentAnswer(0x91, "23710-00P00"));
}

TEST(InitEcuLogicTest, ConnectsConfiguresInitialisesAndIdentifiesWithTheExactBytes) {
    Harness h;
    h.comm.fake.SetChannelId(1);
    ScriptEngine(h);
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_ENGINE));
    h.Pump();
    // The last byte of each frame is the sum of the others modulo 256: 81+12+F1+81 = 205, so 05.
    // The whole list is compared, so an extra, missing or reordered call of these kinds fails too.
    EXPECT_EQ(h.Calls(kTraffic), (std::vector<std::string>{
                                     "PassThruConnect 4 0x0",
                                     "PassThruIoctl 1 0x2 {0xA=60,0xC=6}",
                                     "PassThruIoctl 1 0x5 [81 12 F1 81 05]",
                                     "PassThruWriteMsgs 1 [82 12 F1 1A 9A 39] 1000",
                                     "PassThruWriteMsgs 1 [82 12 F1 1A 91 30] 1000",
                                 }));
    EXPECT_EQ(h.bridge.TesterAddress(), 0xF1);
    EXPECT_EQ(h.bridge.EcuAddress(), 0x12);
    // The key bytes arrive low byte first: EF then 8F gives 0x8FEF.
    EXPECT_EQ(h.bridge.HeaderFlags(), 0x8FEF);
    EXPECT_EQ(h.bridge.SystemId(), SYSTEM_ID_ENGINE);
    EXPECT_TRUE(h.bridge.IsSessionActive());
    // Ten and eleven characters; the initialisers leave the other bytes zero, and the comparison
    // covers all 16, so the padding is checked as well.
    const std::uint8_t ident1[16] = {'2', '3', '7', '1', '0', '-', '0', '0', 'A', '0'};
    const std::uint8_t ident2[16] = {'2', '3', '7', '1', '0', '-', '0', '0', 'P', '0', '0'};
    EXPECT_EQ(0, std::memcmp(h.opened1, ident1, 16));
    EXPECT_EQ(0, std::memcmp(h.opened2, ident2, 16));
    EXPECT_EQ(h.events,
              (std::vector<std::string>{"session on", "dialog closed", "open ecu", "frame number"}));
}

TEST(InitEcuLogicTest, OnAConnectedChannelInitialisesAtOnce) {
    Harness h;
    PT_CONNECT c{ISO14230, 0};
    h.bridge.PostConnect(&c, nullptr);
    h.Pump();
    // Takes the first connect out of the log, or Calls would find it below and the check for no
    // second connect could not hold. The answers are scripted only afterwards.
    h.comm.fake.Reset();
    ScriptEngine(h);
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_ENGINE));
    h.Pump();
    const auto calls = h.Calls({"PassThruConnect", "PassThruIoctl 1 0x2 "});
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(h.Saw("open ecu"));
}

TEST(InitEcuLogicTest, UnusableAnswersFailTheAttemptWhichIsRetriedOnceAfterTheTimer) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> initAnswer;
        std::vector<std::uint8_t> identAnswer;  // empty: the initialisation already fails
    } cases[] = {
        {"negative init", EngineAnswer({0x7F, 0x81, 0x10}), {}},
        {"short init", EngineAnswer({0xC1, 0xEF}), {}},
        {"negative ident", EngineAnswer({0xC1, 0xEF, 0x8F}), EngineAnswer({0x7F, 0x1A, 0x12})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // One set of answers for each of the two attempts. A case with an empty identAnswer queues
        // nothing for the identification, because the attempt ends before it.
        for (int pass = 0; pass < 2; ++pass) {
            h.comm.fake.PushAnswer(c.initAnswer);
            if (!c.identAnswer.empty()) {
                h.comm.fake.PushAnswer(c.identAnswer);
                h.comm.fake.PushAnswer(IdentAnswer(0x91, "23710-00P00"));
            }
        }
        ASSERT_TRUE(h.logic.Open(SYSTEM_ID_ENGINE));
        h.Pump();
        EXPECT_FALSE(h.Saw("open ecu"));
        ASSERT_TRUE(h.timerRunning);
        EXPECT_EQ(h.timerMs, 1000u);
        // Seven ticks are not enough; the eighth starts the second attempt.
        h.FireTimer(7);
        // No waiter means no request is out: at 7 x 1000 ms the logic still holds back, at 8000 ms
        // it posts the next fast initialisation.
        EXPECT_EQ(h.bridge.WaiterCount(), 0u);
        h.FireTimer(1);
        EXPECT_EQ(h.bridge.WaiterCount(), 1u);
        h.Pump();
        EXPECT_EQ(h.Calls({"PassThruIoctl 1 0x5 "}).size(), 2u);
        EXPECT_FALSE(h.timerRunning);
        ASSERT_GE(h.events.size(), 2u);
        // The second failure is final: no timer is left running and the last thing asked of the
        // screen stack is form 0 with flags 0.
        EXPECT_EQ(h.events[h.events.size() - 1], "change 0/0");
        EXPECT_FALSE(h.Saw("open ecu"));
    }
}

TEST(InitEcuLogicTest, CancelDuringAnOutstandingFastInitClosesAfterItsReplyAndDisconnects) {
    Harness h;
    h.comm.fake.SetReadDelayMs(50);
    ScriptEngine(h);
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_ENGINE));
    // Connect and set-config answered, the fast initialisation outstanding.
    for (int i = 0; i < 2; ++i) {
        // Replies are taken by hand here, since Pump would go on until nothing is outstanding and
        // so deliver the fast initialisation's reply too.
        Reply r{};
        ASSERT_TRUE(h.comm.replies.Pop(r));
        h.bridge.Dispatch(r.Message, r.Request, r.Result);
    }
    ASSERT_TRUE(h.form.IsWaitingReply());
    h.form.RequestClose();
    // The close is only pending while a request is out; the Pump below delivers the reply that
    // lets it finish.
    EXPECT_FALSE(h.Saw("closed"));
    h.Pump();
    EXPECT_TRUE(h.Saw("closed"));
    EXPECT_FALSE(h.Saw("session on"));  // the answer was not used
    EXPECT_TRUE(h.Calls({"PassThruWriteMsgs"}).empty());
    EXPECT_EQ(h.Calls({"PassThruDisconnect"}).size(), 1u);
    EXPECT_FALSE(h.bridge.IsConnected());
}

TEST(InitEcuLogicTest, LeavingAnIdentifiedEcuStopsCommunicationThenDisconnects) {
    Harness h;
    ScriptEngine(h);
    // The fourth answer is for the stop request (82, answered by C2) that closing sends after the
    // two identifications.
    h.comm.fake.PushAnswer(EngineAnswer({0xC2}));
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_ENGINE));
    h.Pump();
    h.form.RequestClose();
    h.Pump();
    const auto writes = h.Calls({"PassThruWriteMsgs", "PassThruDisconnect"});
    // The two identification requests come first, so the stop request is at index 2 and the
    // disconnect at index 3. The size check ends the test before an index could run past the end.
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[2], "PassThruWriteMsgs 1 [81 12 F1 82 06] 1000");
    EXPECT_EQ(writes[3].rfind("PassThruDisconnect", 0), 0u);
    EXPECT_TRUE(h.Saw("session off"));
    EXPECT_TRUE(h.Saw("settings saved"));
    EXPECT_TRUE(h.Saw("closed"));
    EXPECT_FALSE(h.bridge.IsSessionActive());
}

TEST(InitEcuLogicTest, IdentificationBytes) {
    struct Case {
        std::vector<std::uint8_t> answer;
        bool ok;
        std::string ident;
    } cases[] = {
        {IdentAnswer(0x9A, "0123456789"), true, "0123456789"},
        {IdentAnswer(0x9A, "0123456789ABCDEFGHIJ"), true, "0123456789ABCDEF"},  // cut at 16
        {IdentAnswer(0x9A, ""), true, ""},
        {EngineAnswer({0x5A}), false, ""},              // too short
        {EngineAnswer({0x7F, 0x1A, 0x31}), false, ""},  // negative
        {{0x85, 0xF1, 0x12, 0x5A}, false, ""},          // shorter than its header says
    };
    for (const auto& c : cases) {
        PASSTHRU_MSG m{};
        std::memcpy(m.Data, c.answer.data(), c.answer.size());
        // DataSize is the number of bytes really there, while the header announces its own length:
        // 85 promises five data bytes, but that case carries only one.
        m.DataSize = c.answer.size();
        std::uint8_t ident[16];
        // Filled with EE beforehand, so the comparison below shows that the buffer is cleared on
        // failure too and that a short text is padded: ten characters leave six zeros.
        std::memset(ident, 0xEE, 16);
        EXPECT_EQ(CEcuInitCommon::IdentFromResponse(m, ident), c.ok);
        std::uint8_t expected[16] = {};
        std::memcpy(expected, c.ident.data(), c.ident.size());
        EXPECT_EQ(0, std::memcmp(ident, expected, 16)) << c.ident;
    }
}

TEST(InitEcuLogicTest, AFormIdWithoutSystemIsRefused) {
    Harness h;
    // Refusal comes from Open itself, before a request is posted, hence no waiter.
    EXPECT_FALSE(h.logic.Open(0x10077));
    EXPECT_EQ(h.bridge.WaiterCount(), 0u);
}

}  // namespace
