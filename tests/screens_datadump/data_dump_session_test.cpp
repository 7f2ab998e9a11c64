// The data-dump session against the real communication thread, the session
// bridge and the scripted J2534 library; replies are dispatched one by one so
// that each test sees what is outstanding between them.
#include "screens/datadump/data_dump_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/comm/result_code.h"
#include "core/session/form_base.h"
#include "core/session/session_bridge.h"
#include "tests/support/bridge_form_services.h"
#include "tests/support/comm_harness.h"

namespace {

// Builds a reply from the ECU, using the same two addresses that RequestSession gives the session.
std::vector<std::uint8_t> Ecu(const std::vector<std::uint8_t>& data) {
    return CJ2534FakeDriver::Kwp(0xF1, 0x12, data);
}

// Plays the screen for the session. A transaction goes from the session through PostTransaction
// and the bridge to the communication thread; its reply stays queued until Step dispatches it, and
// then reaches the session through the form. What the user would see is recorded as strings in
// events.
class DumpRig : public CBridgeFormServices<DumpRig>, public IDataDumpHost {
public:
    class Form : public CFormBase {
    public:
        explicit Form(DumpRig& rig) : CFormBase(10, 0xA0001), R(rig) {}
        void ShowForm(bool) override {}
        void EnableForm(bool) override {}
        void FocusForm() override {}
        bool IsTransparent() const override { return false; }
        // Handing the result to the session is what drives it on: the next read, a resend or a
        // release is posted from within this call.
        void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) override {
            R.session.OnTransactionDone(request, result);
        }
        // As the screen: what a command drove is handed back before the close.
        bool RequestClose() override {
            // A close already under way is not asked for again, so the session gets one exit
            // request for each close.
            if (m_bClosePending || m_bClosePosted) return true;
            // False means that replies or a release are still outstanding. The close is only
            // marked as pending, and the session completes it later through CheckPendingClose.
            if (!R.session.RequestExit()) {
                m_bClosePending = true;
                return true;
            }
            return CFormBase::RequestClose();
        }

        DumpRig& R;
    };

    DumpRig() {
        form.AttachServices(this);
        bridge.SetSessionActive(true);
        EXPECT_TRUE(comm.opened);
    }

    // Dispatches the next reply.
    void Step() {
        Reply r{};
        // The assertion leaves Step when no reply came, so the empty Reply is not dispatched.
        ASSERT_TRUE(comm.replies.Pop(r)) << "no reply";
        bridge.Dispatch(r.Message, r.Request, r.Result);
    }
    // A dispatched reply may make the session post again, so the number of waiters is read afresh
    // on each round.
    void Drain() {
        while (bridge.WaiterCount() > 0) Step();
    }
    // Written requests with this service id.
    std::vector<std::string> Writes(const std::string& service) const {
        std::vector<std::string> out;
        // The service must directly follow the address bytes 12 F1. A data byte that happens to
        // have the same value is therefore not counted.
        for (const std::string& line : comm.Writes())
            if (line.find(" 12 F1 " + service + " ") != std::string::npos) out.push_back(line);
        return out;
    }
    std::size_t Count(const std::string& event) const {
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }

    // IDataDumpHost
    REQUEST_SESSION RequestSession() override { return {0xF1, 0x12, HEADER_LENGTH_IN_FORMAT, ISO14230}; }
    // Posted in the form's name, so that the reply comes back to Form::OnTransactionDone.
    void PostTransaction(PT_TRANSACTION* t) override { bridge.PostTransaction(t, &form); }
    bool CheckPendingClose() override { return form.CheckPendingClose(); }
    void ShowError(std::uint32_t code) override { form.ShowError(code, 0); }
    // Each call moves the clock on by 25 ms, starting at 5025, so recorded times depend on the
    // number of calls and not on the speed of the machine.
    std::uint64_t NowMs() override { return now += 25; }
    void OnNewAnswer() override { events.push_back("answer"); }
    void OnErrorHold() override { events.push_back("error hold"); }
    void OnExitReady() override { events.push_back("exit ready"); }

    // Members are built in this order and destroyed in reverse. The bridge posts into comm's
    // thread, so comm has to exist before it and outlive it.
    ThreadHarness comm{std::chrono::milliseconds(200)};
    // The second function returns the key itself as its text, so no dictionary has to be loaded.
    CSessionBridge bridge{[this](std::uint32_t m, void* r) { return comm.thread->Post(m, r); },
                          [](const std::string& k) { return k; }};
    Form form{*this};
    CDataDumpSession session{*this};
    std::vector<std::string> events;
    std::uint64_t now = 5000;
};

// CPID 10 with four data bytes that are not zero, which keeps it distinct from the release 10 00
// 00 00 00.
const std::uint8_t kCommand[5] = {0x10, 0x01, 0x02, 0x03, 0x04};

}  // namespace

TEST(DumpSession, ReadsOneIdentifierWithOneReadOutstanding) {
    DumpRig rig;
    // The answer repeats the identifier after 61; only the four bytes behind it are stored.
    rig.comm.fake.SetIdleAnswer(Ecu({0x61, 0x05, 0xDE, 0xAD, 0xBE, 0xEF}));
    rig.session.SetLid(0x05);
    rig.session.Start();
    // Every answer is followed by one new read, so the number of waiters stays at one.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rig.bridge.WaiterCount(), 1u);
        rig.Step();
    }
    // Hold cannot call back the sixth read, which is already out. Its answer is drained but not
    // stored, hence six writes and five records.
    rig.session.Hold();
    rig.Drain();
    EXPECT_EQ(rig.session.Ring().Counter(), 5u);
    EXPECT_EQ(rig.Writes("21").size(), 6u);
    // 82 is the format byte with the length 2 in it, for the two bytes 21 05.
    EXPECT_NE(rig.Writes("21")[0].find("[82 12 F1 21 05 "), std::string::npos);
    EXPECT_EQ(rig.session.CurrentBytes(), (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    // Times count from the first answer of the run: the fifth comes four clock calls later, 4 * 25
    // = 100.
    EXPECT_EQ(rig.session.Ring().At(0).nMs, 0u);
    EXPECT_EQ(rig.session.Ring().At(4).nMs, 100u);
    EXPECT_EQ(rig.Count("answer"), 5u);
}

TEST(DumpSession, RestartWaitsForTheOutstandingReadAndDropsItsAnswer) {
    DumpRig rig;
    rig.comm.fake.SetAutoAnswer(true);
    rig.session.SetLid(0x05);
    rig.session.Start();
    rig.session.Hold();
    rig.session.SetLid(0x07);
    // The read for 05 is still out, so this start posts nothing yet; otherwise there would be two
    // waiters.
    rig.session.Start();
    EXPECT_EQ(rig.bridge.WaiterCount(), 1u);
    rig.Step();  // the first run's answer
    // The late answer belongs to identifier 05 and must not appear as data of 07. Its arrival only
    // lets the first read of the new run go out.
    EXPECT_EQ(rig.session.Ring().Counter(), 0u);
    ASSERT_EQ(rig.bridge.WaiterCount(), 1u);
    rig.Step();
    EXPECT_EQ(rig.session.Ring().Counter(), 1u);
    rig.session.Hold();
    rig.Drain();
    const auto writes = rig.Writes("21");
    // At least two, because the answer to 07 triggers a further read before the hold.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_NE(writes[0].find(" 21 05 "), std::string::npos);
    EXPECT_NE(writes[1].find(" 21 07 "), std::string::npos);
}

TEST(DumpSession, ExitWaitsForEveryOutstandingReply) {
    DumpRig rig;
    rig.comm.fake.SetAutoAnswer(true);
    rig.session.SetLid(0x05);
    rig.session.Start();
    ASSERT_TRUE(rig.session.Execute(kCommand));
    // A read and a command are outstanding, so the exit has to wait. From here on new commands are
    // refused and no further read is posted.
    EXPECT_FALSE(rig.session.RequestExit());
    EXPECT_FALSE(rig.session.Execute(kCommand));
    rig.Step();
    EXPECT_EQ(rig.Count("exit ready"), 0u);
    rig.Step();
    // The command was taken: its release goes out before the exit completes.
    EXPECT_EQ(rig.Count("exit ready"), 0u);
    // The three steps are the read's answer, the command's answer, which posts the release, and
    // the release's answer.
    rig.Step();
    EXPECT_EQ(rig.Count("exit ready"), 1u);
    EXPECT_EQ(rig.bridge.WaiterCount(), 0u);
    EXPECT_EQ(rig.Writes("21").size(), 1u);
    ASSERT_EQ(rig.Writes("A5").size(), 2u);
    EXPECT_NE(rig.Writes("A5")[1].find("A5 10 00 00 00 00"), std::string::npos);

    DumpRig idle;
    // With nothing outstanding the exit is granted at once through the return value.
    EXPECT_TRUE(idle.session.RequestExit());
}

TEST(DumpSession, ExchangeErrorHoldsAndIsShownOncePerRun) {
    DumpRig rig;
    rig.session.SetLid(0x05);
    rig.session.Start();  // silent ECU
    rig.Step();
    EXPECT_FALSE(rig.session.IsRunning());
    EXPECT_TRUE(rig.session.IsErrorStop());
    EXPECT_EQ(rig.Count("error hold"), 1u);
    EXPECT_EQ(rig.bridge.WaiterCount(), 0u);
    // Once the error stop is cleared and a new run started, its failure is reported again, so the
    // count goes from one to two.
    rig.session.ClearErrorStop();
    rig.session.Start();
    EXPECT_TRUE(rig.session.IsRunning());
    rig.Step();
    EXPECT_EQ(rig.Count("error hold"), 2u);
}

TEST(DumpSession, ReadErrorsWaitWhileAnInputErrorIsShown) {
    DumpRig rig;
    rig.session.SetLid(0x05);
    rig.session.Start();
    // Until EndDeferErrors the failed read still ends, but its message is kept back.
    rig.session.BeginDeferErrors();
    rig.Step();
    std::size_t shown = 0;
    // Both the hold event and the shown messages start with "error ", so the hold is taken out to
    // count messages only.
    for (const std::string& e : rig.events) shown += e.rfind("error ", 0) == 0 && e != "error hold";
    EXPECT_EQ(shown, 0u);
    // The message kept back is shown here, exactly once.
    rig.session.EndDeferErrors();
    shown = 0;
    for (const std::string& e : rig.events) shown += e.rfind("error ", 0) == 0 && e != "error hold";
    EXPECT_EQ(shown, 1u);
    EXPECT_EQ(rig.bridge.WaiterCount(), 0u);
}

TEST(DumpSession, BusyCommandGoesOutAgainUntilAnswered) {
    DumpRig rig;
    // Answers are used up in the order of the requests: the read takes the first, the command the
    // two busy replies and then the acceptance.
    rig.comm.fake.PushAnswer(Ecu({0x61, 0x05, 0x01}));
    rig.comm.fake.PushAnswer(Ecu({0x7F, 0xA5, 0x23}));
    rig.comm.fake.PushAnswer(Ecu({0x7F, 0xA5, 0x23}));
    rig.comm.fake.PushAnswer(Ecu({0xE5, 0x10}));
    rig.session.SetLid(0x05);
    rig.session.Start();
    ASSERT_TRUE(rig.session.Execute(kCommand));
    // Holding before any reply is dispatched keeps further reads from taking the answers scripted
    // for the command.
    rig.session.Hold();
    rig.Drain();
    const auto commands = rig.Writes("A5");
    ASSERT_EQ(commands.size(), 3u);
    // 86 carries the length 6: the service A5 and the five command bytes. Every resend must repeat
    // them unchanged.
    for (const auto& w : commands) EXPECT_NE(w.find("[86 12 F1 A5 10 01 02 03 04 "), std::string::npos) << w;
    EXPECT_EQ(rig.Count("error hold"), 0u);
}

TEST(DumpSession, BusyCommandTheThreadGaveUpOnIsPostedAgain) {
    DumpRig rig;
    rig.comm.fake.PushAnswer(Ecu({0x61, 0x05, 0x01}));
    // Four busy answers use up all tries of one transaction, so it ends as busy. The session posts
    // it again, and the fifth write is accepted.
    for (int i = 0; i < 4; ++i) rig.comm.fake.PushAnswer(Ecu({0x7F, 0xA5, 0x23}));
    rig.comm.fake.PushAnswer(Ecu({0xE5, 0x10}));
    rig.session.SetLid(0x05);
    rig.session.Start();
    ASSERT_TRUE(rig.session.Execute(kCommand));
    rig.session.Hold();
    rig.Drain();
    EXPECT_EQ(rig.Writes("A5").size(), 5u);
    EXPECT_EQ(rig.Count("error hold"), 0u);
    EXPECT_FALSE(rig.session.IsCommandOutstanding());
}

TEST(DumpSession, BusyResendIsBounded) {
    DumpRig rig;
    rig.comm.fake.PushAnswer(Ecu({0x61, 0x05, 0x01}));
    // Every request after the first read is answered as busy, so only the session's own limit ends
    // the resending.
    rig.comm.fake.SetIdleAnswer(Ecu({0x7F, 0xA5, 0x23}));
    rig.session.SetLid(0x05);
    rig.session.Start();
    ASSERT_TRUE(rig.session.Execute(kCommand));
    rig.session.Hold();
    rig.Drain();
    // Each transaction is tried RetryLimit + 1 times by the communication thread.
    EXPECT_EQ(rig.Writes("A5").size(), (CDataDumpSession::kMaxBusyResends + 1) * 4);
    EXPECT_EQ(rig.Count("error C0030000"), 1u);
}

TEST(DumpSession, CommandFailuresHoldAndAreReported) {
    // The code shown for silence is left open by the null pointer; the test then asks only that
    // exactly one message appears.
    struct Case {
        std::vector<std::uint8_t> answer;  // empty: silence
        const char* shown;
    } cases[] = {
        {{0x7F, 0xA5, 0x31}, "error C0030000"},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        DumpRig rig;
        rig.comm.fake.PushAnswer(Ecu({0x61, 0x05, 0x01}));
        // One copy for each try the thread can make, so that a repeated command does not run into
        // silence.
        for (int i = 0; i < 4 && !c.answer.empty(); ++i) rig.comm.fake.PushAnswer(Ecu(c.answer));
        rig.session.SetLid(0x05);
        rig.session.Start();
        ASSERT_TRUE(rig.session.Execute(kCommand));
        rig.Step();  // read answer: the next read goes out after the command
        rig.Step();  // command reply
        EXPECT_FALSE(rig.session.IsRunning());
        EXPECT_EQ(rig.Count("error hold"), 1u);
        if (c.shown) {
            EXPECT_EQ(rig.Count(c.shown), 1u);
        }
        std::size_t shown = 0;
        for (const std::string& e : rig.events) shown += e.rfind("error ", 0) == 0 && e != "error hold";
        EXPECT_EQ(shown, 1u);
        rig.Drain();
        // A refused command drove nothing; one without an answer may have, so it is handed back.
        const auto commands = rig.Writes("A5");
        ASSERT_FALSE(commands.empty());
        const bool released = commands.back().find("A5 10 00 00 00 00") != std::string::npos;
        // Only the unanswered command is followed by a release.
        EXPECT_EQ(released, c.answer.empty()) << commands.back();
        // In the silent case the release gets no answer either, yet its end clears the list, so
        // nothing remains to be handed back.
        EXPECT_TRUE(rig.session.Driven().empty());
    }
}

TEST(DumpSession, CommandOnlyWhileReadingAndOneAtATime) {
    DumpRig rig;
    rig.comm.fake.SetAutoAnswer(true);
    EXPECT_FALSE(rig.session.Execute(kCommand));
    EXPECT_FALSE(rig.session.CommandEverSent());
    rig.session.SetLid(0x05);
    rig.session.Start();
    const std::uint8_t second[5] = {0x20, 0xAA, 0xBB, 0xCC, 0xDD};
    ASSERT_TRUE(rig.session.Execute(kCommand));
    // Accepted but not posted: the two waiters are the read and the first command. The second
    // command goes out after the first has been answered.
    ASSERT_TRUE(rig.session.Execute(second));
    EXPECT_EQ(rig.bridge.WaiterCount(), 2u);
    EXPECT_TRUE(rig.session.IsCommandOutstanding());
    // Replies alternate between reads and commands, so four steps answer two of each.
    for (int i = 0; i < 4; ++i) rig.Step();
    rig.session.Hold();
    rig.Drain();
    const auto commands = rig.Writes("A5");
    // Holding alone hands nothing back; the two commands are the only A5 requests.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_NE(commands[1].find("A5 20 AA BB CC DD"), std::string::npos);
    EXPECT_EQ(rig.session.CommandBytes()[0], 0x20);
}

TEST(DumpSession, LeavingWithAReadOutstandingClosesOnTheReply) {
    DumpRig rig;
    rig.comm.fake.SetAutoAnswer(true);
    rig.session.SetLid(0x05);
    rig.session.Start();
    // True although the form is still open: the close is pending until the read's reply arrives.
    // No command was sent, so no release comes in between.
    EXPECT_TRUE(rig.form.RequestClose());
    EXPECT_EQ(rig.Count("closed"), 0u);
    rig.Step();
    EXPECT_EQ(rig.Count("closed"), 1u);
    EXPECT_EQ(rig.bridge.WaiterCount(), 0u);
}

// Starts reading LID 05 and sends kCommand, which the ECU takes.
void DriveCpid10(DumpRig& rig) {
    // The read is posted before the command, so its answer has to be queued first. After both
    // steps a further read is outstanding.
    rig.comm.fake.PushAnswer(Ecu({0x61, 0x05, 0x01}));
    rig.comm.fake.PushAnswer(Ecu({0xE5, 0x10}));
    rig.session.SetLid(0x05);
    rig.session.Start();
    ASSERT_TRUE(rig.session.Execute(kCommand));
    rig.Step();  // read
    rig.Step();  // command taken
}

// Every way out after a command drove CPID 10 hands it back (10 00 00 00 00)
// before the exit or the close completes; a refused command drove nothing.
TEST(DumpSession, WhatACommandDroveIsHandedBackOnEveryWayOut) {
    enum class Way { kExit, kClose, kReadError };
    struct Case {
        const char* name;
        Way way;
    } cases[] = {{"exit", Way::kExit}, {"close", Way::kClose}, {"read error", Way::kReadError}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DumpRig rig;
        DriveCpid10(rig);
        EXPECT_EQ(rig.session.Driven(), std::vector<std::uint8_t>{0x10});
        switch (c.way) {
            case Way::kExit:
                rig.comm.fake.SetAutoAnswer(true);
                EXPECT_FALSE(rig.session.RequestExit());
                break;
            case Way::kClose:
                rig.comm.fake.SetAutoAnswer(true);
                rig.form.RequestClose();
                break;
            case Way::kReadError:
                break;  // the next read gets no answer
        }
        // The limit of 20 steps makes a session that keeps posting fail the test instead of
        // running forever.
        for (int i = 0; i < 20 && rig.bridge.WaiterCount() > 0; ++i) {
            rig.Step();
            // The ECU stays silent until the read has failed; only then is it switched on, so that
            // the release can be answered.
            if (c.way == Way::kReadError) rig.comm.fake.SetAutoAnswer(true);
        }
        const auto commands = rig.Writes("A5");
        ASSERT_FALSE(commands.empty());
        EXPECT_NE(commands.back().find("A5 10 00 00 00 00"), std::string::npos) << commands.back();
        // One release transaction (the thread tries an unanswered one up to four times).
        const auto releases = std::count_if(commands.begin(), commands.end(), [](const std::string& w) {
            return w.find("A5 10 00 00 00 00") != std::string::npos;
        });
        EXPECT_GE(releases, 1);
        EXPECT_LE(releases, 4);
        EXPECT_TRUE(rig.session.Driven().empty());
        if (c.way == Way::kExit) {
            EXPECT_EQ(rig.Count("exit ready"), 1u);
        }
        if (c.way == Way::kClose) {
            EXPECT_EQ(rig.Count("closed"), 1u);
        }
        EXPECT_EQ(rig.bridge.WaiterCount(), 0u);
    }
}

TEST(DumpSession, AReleaseTypedAsACommandLeavesNothingToHandBack) {
    DumpRig rig;
    rig.comm.fake.SetAutoAnswer(true);
    rig.session.SetLid(0x05);
    rig.session.Start();
    ASSERT_TRUE(rig.session.Execute(kCommand));
    const std::uint8_t release[5] = {0x10, 0x00, 0x00, 0x00, 0x00};
    ASSERT_TRUE(rig.session.Execute(release));
    // Both commands and two reads are answered here, in turn.
    for (int i = 0; i < 4; ++i) rig.Step();
    EXPECT_TRUE(rig.session.Driven().empty());
    // Nothing has to be released, but a read is still out, so the exit waits for it.
    EXPECT_FALSE(rig.session.RequestExit());
    rig.Drain();
    // A third A5 request would be a needless release of a CPID that the typed command had already
    // handed back.
    EXPECT_EQ(rig.Writes("A5").size(), 2u);
    EXPECT_EQ(rig.Count("exit ready"), 1u);
}

TEST(DumpSession, ABusyReleaseIsBoundedAndTheExitStillCompletes) {
    DumpRig rig;
    DriveCpid10(rig);
    rig.comm.fake.SetIdleAnswer(Ecu({0x7F, 0xA5, 0x23}));
    EXPECT_FALSE(rig.session.RequestExit());
    rig.Drain();
    const auto commands = rig.Writes("A5");
    // One write for the accepted command, then the release: four tries for each of its
    // kMaxBusyResends + 1 transactions.
    EXPECT_EQ(commands.size(), 1 + (CDataDumpSession::kMaxBusyResends + 1) * 4);
    // The release was refused to the end, and the exit completes all the same.
    EXPECT_EQ(rig.Count("exit ready"), 1u);
}
