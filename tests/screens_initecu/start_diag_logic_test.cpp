// The start-diagnosis walk over the systems against the scripted library.
#include <gtest/gtest.h>

#include "core/comm/result_code.h"
#include "init_harness.h"

namespace {

using Harness = CInitHarness<CStartDiagLogic>;

// Runs the walk: replies dispatched, timers fired, until nothing is pending.
void Walk(Harness& h) {
    for (int guard = 0; guard < 100; ++guard) {
        h.Pump();
        if (!h.timerRunning) return;
        h.FireTimer();
    }
    FAIL() << "walk does not end";
}

// No module read: the installation is reported, nothing is asked of the
// vehicle, and the screen leaves (back to the main menu).
TEST(StartDiagLogicTest, WithoutAnyModuleReportsTheDatabaseAndAsksNothing) {
    Harness h;
    h.modules.clear();
    h.logic.Open();
    Walk(h);
    EXPECT_TRUE(h.Saw("no database"));
    EXPECT_FALSE(h.Saw("error C0100000"));
    EXPECT_TRUE(h.Calls({"PassThruConnect", "PassThruWriteMsgs", "PassThruIoctl"}).empty());
    EXPECT_EQ(h.events.back(), "change 0/0");
}

TEST(StartDiagLogicTest, OfTwoSystemsOnlyTheSecondAnswers) {
    Harness h;
    h.modules = {SYSTEM_ID_ENGINE, SYSTEM_ID_ABS};
    // Engine: no answer to the fast initialisation. ABS (0x29) answers.
    h.comm.fake.PushAnswer(EngineAnswer({0x7F, 0x81, 0x10}));
    h.comm.fake.PushAnswer(CJ2534FakeDriver::Kwp(0xF1, 0x29, {0xC1, 0xEF, 0x8F}));
    h.comm.fake.PushAnswer(CJ2534FakeDriver::Kwp(0xF1, 0x29, {0x5A, 0x9A, 'A', 'B', 'S', '-', '1'}));
    h.comm.fake.PushAnswer(CJ2534FakeDriver::Kwp(0xF1, 0x29, {0x5A, 0x91, 'P', 'N'}));
    h.comm.fake.PushAnswer(CJ2534FakeDriver::Kwp(0xF1, 0x29, {0xC2}));
    h.logic.Open();
    EXPECT_EQ(h.progressRange, 2);
    Walk(h);
    const auto calls =
        h.Calls({"PassThruConnect", "PassThruDisconnect", "PassThruIoctl 1 0x5 ", "PassThruWriteMsgs"});
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "PassThruConnect 4 0x0",
                         "PassThruIoctl 1 0x5 [81 12 F1 81 05]",
                         // A fresh channel before the next system's fast initialisation.
                         "PassThruDisconnect 1",
                         "PassThruConnect 4 0x0",
                         "PassThruIoctl 1 0x5 [81 29 F1 81 1C]",
                         "PassThruWriteMsgs 1 [82 29 F1 1A 9A 50] 1000",
                         "PassThruWriteMsgs 1 [82 29 F1 1A 91 47] 1000",
                         "PassThruWriteMsgs 1 [81 29 F1 82 1D] 1000",
                         "PassThruDisconnect 1",
                     }));
    // The pause before the second fast initialisation was kept.
    EXPECT_TRUE(h.Saw("timer 5000"));
    EXPECT_TRUE(h.Saw(std::string("load ABS-1") + std::string(5, '\0')));
    EXPECT_TRUE(h.logic.IsFound());
    const DB_MENU* menu = h.bridge.GetMenuRecord(2);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->items[0].action, SYSTEM_ID_ENGINE);
    EXPECT_EQ(menu->items[0].displayFlags, 2u);  // disabled
    EXPECT_EQ(menu->items[1].action, SYSTEM_ID_ABS);
    EXPECT_EQ(menu->items[1].displayFlags, 0u);  // enabled
    EXPECT_EQ(h.events.back(), "change 2/0");
    EXPECT_FALSE(h.bridge.IsSessionActive());
    EXPECT_EQ(h.progress, 2);
}

TEST(StartDiagLogicTest, NoEcuAnswers) {
    Harness h;
    h.comm.fake.PushAnswer(EngineAnswer({0x7F, 0x81, 0x10}));
    h.logic.Open();
    Walk(h);
    EXPECT_FALSE(h.logic.IsFound());
    ASSERT_GE(h.events.size(), 2u);
    EXPECT_EQ(h.events[h.events.size() - 2], "error C0100000");
    EXPECT_EQ(h.events.back(), "change 0/0");
    EXPECT_FALSE(h.bridge.IsConnected());
}

// Generic OBD-II alone, both K-line forms unanswered: CAN is tried where the library lists it and
// left out, without an error of its own, where it does not.
TEST(StartDiagLogicTest, GenericObdWalkEndsOnCanOrWithoutIt) {
    for (const bool listsCan : {true, false}) {
        SCOPED_TRACE(listsCan ? "ISO15765 listed" : "K-line only");
        Harness h;
        if (listsCan) {
            ASSERT_TRUE(h.comm.RegisterProtocols("ISO14230, ISO9141, ISO15765"));
        }
        h.modules = {SYSTEM_ID_OBD};
        // Every read gets the engine's CAN answer: no K-line answer at all, a supported-PID answer on CAN.
        if (listsCan) {
            h.comm.fake.SetIdleAnswer({0x00, 0x00, 0x07, 0xE8, 0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13});
        }
        h.logic.Open();
        EXPECT_EQ(h.progressRange, 3);
        Walk(h);
        EXPECT_EQ(h.Calls({"PassThruConnect 6"}).size(), listsCan ? 1u : 0u);
        EXPECT_EQ(h.logic.IsFound(), listsCan);
        EXPECT_EQ(h.events.back(), listsCan ? "change 2/0" : "change 0/0");
        EXPECT_EQ(h.Saw("error C0100000"), !listsCan);
        EXPECT_FALSE(h.Saw("error 3"));
    }
}

TEST(StartDiagLogicTest, CancelDuringTheIdentificationStopsAndDisconnectsBeforeClosing) {
    Harness h;
    h.comm.fake.PushAnswer(EngineAnswer({0xC1, 0xEF, 0x8F}));
    h.comm.fake.PushAnswer(IdentAnswer(0x9A, "23710-00A0"));
    h.comm.fake.PushAnswer(IdentAnswer(0x91, "23710-00P00"));
    h.comm.fake.PushAnswer(EngineAnswer({0xC2}));
    h.logic.Open();
    // Connect, set-config, fast init answered; the identification outstanding.
    for (int i = 0; i < 3; ++i) {
        Reply r{};
        ASSERT_TRUE(h.comm.replies.Pop(r));
        h.bridge.Dispatch(r.Message, r.Request, r.Result);
    }
    ASSERT_TRUE(h.form.IsWaitingReply());
    h.form.RequestClose();
    h.Pump();
    EXPECT_TRUE(h.Saw("closed"));
    EXPECT_FALSE(h.Saw("load 23710-00A0"));
    const auto calls = h.Calls({"PassThruWriteMsgs", "PassThruDisconnect"});
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2], "PassThruWriteMsgs 1 [81 12 F1 82 06] 1000");
    EXPECT_EQ(calls[3].rfind("PassThruDisconnect", 0), 0u);
    EXPECT_FALSE(h.bridge.IsSessionActive());
}

}  // namespace
