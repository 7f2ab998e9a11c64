// The ECU session as a real ECU keeps it: boxsim ends a session after P3max (5 s) without a
// request, as it does by default. The real program under Xvfb with libzeph32.so must keep the
// engine's session through long stays in the diagnosis menu and the frame-number question, stop
// its keep-alive before it ends the session, and report a session the ECU ended anyway as lost
// communication.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;
using testaction::AwaitNew;

namespace {

// The engine's testerPresent and stopCommunication as the box log shows them on the K-line.
const char kTesterPresent[] = "KLINE> 81 12 F1 3E";
const char kStopCommunication[] = "KLINE> 81 12 F1 82";
const char kTimedOut[] = "session timed out";

std::string ToFrameNumberQuestion() {
    return Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:Engine;" +
           Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) + ";awaitdialog";
}

// Index of the first log line at or after `from` that holds the text, or -1.
int Find(const std::vector<std::string>& log, const std::string& text, int from = 0) {
    for (std::size_t i = static_cast<std::size_t>(from); i < log.size(); ++i)
        if (log[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

std::string Joined(const std::vector<std::string>& log) {
    std::string s;
    for (const std::string& l : log) s += l + "\n";
    return s;
}

struct IdleCase {
    const char* name;
    std::string actions;  // ends on the diagnosis menu after 30 s of silence from the technician
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionWindowE2E : public e2e::ProgramTest, public ::testing::WithParamInterface<IdleCase> {};

// 30 s in one place, then the data list: its first request is answered, no session timed out,
// and after leaving the engine no testerPresent follows the stopCommunication.
TEST_P(SessionWindowE2E, TheSessionOutlastsThirtySecondsAndTheKeepAliveStopsFirst) {
    StartBox({"--kline-timing", "on"});
    if (HasFatalFailure()) return;
    e2e::CWatchdog watchdog(&box_, 200);
    const std::string actions = GetParam().actions + ";click:Data list;" +
                                Await(testevent::DataListSample(2)) + ";key:F12;" +
                                Await(testevent::ScreenClosed(131072)) + ";click:Back;" +
                                Await(testevent::ScreenClosed(65554)) + ";wait:6000;close";
    const e2e::QuentaRun r = e2e::RunQuenta("answer:no;" + actions, {}, 150);
    e2e::ExpectCleanEnd(r);
    EXPECT_TRUE(r.Starting(testevent::kMessageBox).empty()) << r.Output;
    EXPECT_FALSE(r.Starting(testevent::DataListSample(2)).empty()) << r.Output;

    const std::vector<std::string> log = box_.LogLines();
    EXPECT_EQ(Find(log, kTimedOut), -1) << Joined(log);
    // Kept alive while the technician read: 30 s at most 5 s apart needs at least six.
    const int first = Find(log, kTesterPresent);
    ASSERT_GE(first, 0) << Joined(log);
    int count = 0;
    for (int i = first; i >= 0; i = Find(log, kTesterPresent, i + 1)) ++count;
    EXPECT_GE(count, 6) << Joined(log);
    // The keep-alive ends before the engine's session does (the last stopCommunication; start
    // diagnosis ended one before) and stays ended.
    int stop = -1;
    for (int i = Find(log, kStopCommunication); i >= 0; i = Find(log, kStopCommunication, i + 1)) stop = i;
    ASSERT_GT(stop, first) << Joined(log);
    EXPECT_EQ(Find(log, kTesterPresent, stop), -1) << Joined(log);
    EXPECT_GE(Find(log, "disconnected", stop), 0) << Joined(log);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SessionWindowE2E,
    ::testing::Values(IdleCase{"DiagnosisMenu", ToFrameNumberQuestion() + ";dialog:cancel;" +
                                                    Await(testevent::kFrameNumberKept) + ";wait:30000"},
                      IdleCase{"FrameNumberQuestion", ToFrameNumberQuestion() + ";wait:30000;dialog:cancel;" +
                                                          Await(testevent::kFrameNumberKept)}),
    [](const ::testing::TestParamInfo<IdleCase>& param) { return std::string(param.param.name); });

class SessionLostE2E : public e2e::ProgramTest {};

// No request reaches the engine any more (its keep-alive is lost on the line): it ends the
// session, and the next screen's first request reports lost communication, not a wrong answer.
TEST_F(SessionLostE2E, AnEcuThatEndedTheSessionIsReportedAsLostCommunication) {
    StartBox({"--ecu-rule", "3E,silence,count=0,ecu=12"});
    if (HasFatalFailure()) return;
    e2e::CWatchdog watchdog(&box_, 200);
    const std::string actions = ToFrameNumberQuestion() + ";dialog:cancel;" +
                                Await(testevent::kFrameNumberKept) +
                                ";wait:8000;click:Data list;await:message box: [;" +
                                Await(testevent::ScreenClosed(65554)) + ";settle;report-lamp;close";
    const e2e::QuentaRun r = e2e::RunQuenta("answer:no;" + actions, {}, 150);
    e2e::ExpectCleanEnd(r);
    const std::vector<std::string> log = box_.LogLines();
    ASSERT_GE(Find(log, kTimedOut), 0) << Joined(log);

    const std::vector<std::string> messages = r.Starting(testevent::kMessageBox);
    ASSERT_EQ(messages.size(), 1u) << r.Output;
    EXPECT_EQ(messages[0], "message box: [4015]") << r.Output;
    const std::size_t at = r.Output.find(messages[0]);
    const std::size_t textStart = r.Output.find('\n', at) + 1;
    const std::string text = r.Output.substr(textStart, r.Output.find('\n', textStart) - textStart);
    EXPECT_NE(text.find("ommunication with the ECU was lost"), std::string::npos) << r.Output;
    // The session is over: the lamp is idle.
    const std::vector<std::string> lamps = r.Starting(testevent::kLampImage);
    ASSERT_FALSE(lamps.empty()) << r.Output;
    EXPECT_EQ(lamps.back(), "lamp image 2") << r.Output;
}

}  // namespace
