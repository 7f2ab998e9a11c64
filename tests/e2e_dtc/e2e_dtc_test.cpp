// Trouble codes and freeze frames of the demonstration vehicle in the real
// program: the DTC list by category, clearing with the requests on the wire,
// the freeze frame of a stored DTC against the answers the ECU sent, and the
// screens of the engine, ABS and EV menus; screenshots kept as artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

const std::string kFrameNumber = Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
                                 ";awaitdialog;dialog:cancel;" + Await(testevent::kFrameNumberKept);

std::string ToSystem(const std::string& system) {
    return std::string(Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:") + system + ";" +
           kFrameNumber;
}

class DtcE2E : public e2e::ProgramTest {
protected:
    static void ExpectCleanEnd(const e2e::QuentaRun& r) { e2e::ExpectCleanEnd(r); }
    static std::vector<std::string> Lists(const e2e::QuentaRun& r) { return r.Starting(testevent::kDtcList); }
};

// The demonstration engine stores P0105 and P0325 (current), P0120 (past) and
// P0170 (pending, offered by its option byte 0xE4).
constexpr const char* kEngineList = "dtc list [Current (2)] P0105 P0325 [Past (1)] P0120 [Pending (1)] P0170";
constexpr const char* kEmptyList = "dtc list [Current (none)] [Past (none)] [Pending (none)]";

TEST_F(DtcE2E, EngineDtcsByCategoryThenClearedWithOneRequestAndReadAgain) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string before = Artifact("dtc_list.png");
    const std::string after = Artifact("dtc_cleared.png");
    const e2e::QuentaRun r =
        e2e::RunQuenta(ToSystem("Engine") + ";click:DTC;" + Await(testevent::kDtcList) +
                       ";settle;shot:" + before + ";key:F2;" + Await(testevent::kClearDtcReply) +
                       ";await:" + kEmptyList + ";settle;shot:" + after + ";key:F12;settle;close");
    ExpectCleanEnd(r);
    const std::vector<std::string> lists = Lists(r);
    ASSERT_EQ(lists.size(), 2u) << "an unchanged answer is not drawn again\n" << r.Output;
    EXPECT_EQ(lists[0], kEngineList);
    EXPECT_EQ(lists[1], kEmptyList);
    EXPECT_TRUE(r.Has("message box: Clear all diagnostic trouble codes of this ECU?")) << r.Output;
    EXPECT_TRUE(r.Has("message box: The diagnostic trouble codes were cleared.")) << r.Output;
    EXPECT_EQ(r.Starting(testevent::kClearDtcReply), (std::vector<std::string>{"cleardtc reply 0"}));
    // The ECU answered at once: exactly one clear request on the wire.
    EXPECT_EQ(e2e::LoggedRequests(box_, {0x14}), 1u);
    // The demonstration engine answers three DTCs a frame: the first answer
    // came as a frame with the count and three records and a follow-up frame
    // with the fourth, and the list holds all four.
    const auto answers = e2e::LoggedAnswers(box_, {0x58});
    ASSERT_GE(answers.size(), 3u);
    EXPECT_EQ(answers[0].size(), 2u + 3 * 3);
    EXPECT_EQ(answers[0][1], 4) << "the first answer counts four DTCs";
    EXPECT_EQ(answers[1].size(), 1u + 3) << "its follow-up frame carries the fourth";
    EXPECT_EQ(answers.back(), (std::vector<std::uint8_t>{0x58, 0x00}))
        << "the re-read after the clear holds none";
    EXPECT_TRUE(fs::exists(before));
    EXPECT_TRUE(fs::exists(after));
}

TEST_F(DtcE2E, ClearRepeatsWhileTheEcuIsBusy) {
    // Five busy answers: the thread's own retries take four, the screen
    // repeats the request once on "routine not complete", then it clears.
    StartBox({"--ecu-rule", "14,neg=23,count=5"});
    e2e::CWatchdog watchdog(&box_, 300);
    const e2e::QuentaRun r = e2e::RunQuenta(ToSystem("Engine") + ";click:DTC;" + Await(testevent::kDtcList) +
                                            ";key:F2;await:" + kEmptyList + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_EQ(r.Starting(testevent::kClearDtcReply),
              (std::vector<std::string>{"cleardtc reply 3221422080", "cleardtc reply 0"}))
        << r.Output;
    EXPECT_EQ(e2e::LoggedRequests(box_, {0x14}), 6u);
    EXPECT_TRUE(r.Has("message box: The diagnostic trouble codes were cleared.")) << r.Output;
}

TEST_F(DtcE2E, ClearRefusedByTheEcuIsReportedAndNotRepeated) {
    StartBox({"--ecu-rule", "14,neg=22,count=0"});
    e2e::CWatchdog watchdog(&box_, 300);
    const e2e::QuentaRun r =
        e2e::RunQuenta(ToSystem("Engine") + ";click:DTC;" + Await(testevent::kDtcList) + ";key:F2;" +
                       Await(testevent::kClearDtcReply) + ";" + Await(testevent::ScreenClosed(262144)) +
                       ";await:" + std::string(kEngineList) + ";close");
    ExpectCleanEnd(r);
    EXPECT_EQ(r.Starting(testevent::kClearDtcReply), (std::vector<std::string>{"cleardtc reply 3221422080"}));
    // The thread's own retries only: the screen does not repeat a refusal.
    EXPECT_EQ(e2e::LoggedRequests(box_, {0x14}), 4u);
    EXPECT_FALSE(r.Has("were cleared")) << r.Output;
}

// Engine freeze-frame items: id, offset in the frame record, length, scale.
struct FfPlace {
    std::size_t at;
    std::size_t length;
    double scale;
};

TEST_F(DtcE2E, FreezeFrameOfTheStoredDtcWithItsMoments) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string shot = Artifact("freeze_frame.png");
    const e2e::QuentaRun r = e2e::RunQuenta(ToSystem("Engine") +
                                            ";click:Freeze frame;await:freezeframe frame 0 "
                                            "dtc;settle;shot:" +
                                            shot + ";key:F12;settle;close");
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    ASSERT_TRUE(r.Has("freezeframe opened 10 items 8 columns")) << r.Output;
    const std::vector<std::string> frames = r.Starting("freezeframe frame 0 dtc P0105 |");
    ASSERT_FALSE(frames.empty()) << r.Output;
    // One request per moment: local identifiers 0x40 + the moment codes 0, 1, 2, 3, 5, 4.
    const std::uint8_t lids[] = {0x40, 0x41, 0x42, 0x43, 0x45, 0x44};
    std::ostringstream expected;
    expected << "freezeframe frame 0 dtc P0105 |";
    for (std::uint8_t lid : lids) {
        ASSERT_GE(e2e::LoggedRequests(box_, {0x21, lid}), 1u) << std::hex << int(lid);
    }
    // Engine speed (bytes 3-4 of each record, a quarter rpm) in the six moment columns.
    for (std::uint8_t lid : lids) {
        const auto answers = e2e::LoggedAnswers(box_, {0x61, lid});
        ASSERT_FALSE(answers.empty());
        const std::vector<std::uint8_t>& a = answers.front();
        ASSERT_GE(a.size(), 7u);
        EXPECT_EQ((a[2] << 8 | a[3]), 0x0105) << "every moment carries the frame's DTC";
        expected << " " << ((a[5] << 8 | a[6]) / 4);
    }
    EXPECT_EQ(frames.front().substr(0, expected.str().size()), expected.str()) << r.Output;
    EXPECT_TRUE(fs::exists(shot));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rightmost point a PostScript printout moves or draws to, in points.
double RightmostX(const std::string& ps) {
    double right = 0;
    std::istringstream lines(ps);
    for (std::string line; std::getline(lines, line);) {
        double x = 0, y = 0;
        char op[8] = {};
        if (std::sscanf(line.c_str(), "%lf %lf %7s", &x, &y, op) == 3 &&
            (std::strcmp(op, "moveto") == 0 || std::strcmp(op, "lineto") == 0))
            right = std::max(right, x);
    }
    return right;
}

TEST_F(DtcE2E, ListAndFreezeFramePrintedToAFile) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 400);
    const std::string listPs = Artifact("dtc_list.ps");
    const std::string framePs = Artifact("freeze_frame.ps");
    // The frame number is typed on the list, as from the Tools menu.
    const e2e::QuentaRun list = e2e::RunQuenta(
        testaction::AnswerPrint(listPs) + ToSystem("Engine") + ";click:DTC;" + Await(testevent::kDtcList) +
        ";menu:32792;awaitdialog;type:VIN42;dialog:ok;" + Await(testevent::FrameNumber("VIN42")) +
        ";settle;key:F8;" + Await(testevent::kPrinted) + ";settle;close");
    ExpectCleanEnd(list);
    EXPECT_FALSE(list.Has(testevent::kNotPrinted)) << list.Output;
    const std::string listText = ReadFile(listPs);
    for (const char* text : {"(Code)", "(P0105)", "(P0325)", "(Knock sensor circuit)", "(P0170)"})
        EXPECT_NE(listText.find(text), std::string::npos) << text;
    // The header names the vehicle: the system, the ECU's part number and the frame number.
    std::size_t at = 0;
    for (const char* text :
         {"(System:)", "(Engine)", "(Part number:)", "(23710-00P00)", "(Frame number:)", "(VIN42)"}) {
        const std::size_t found = listText.find(text, at);
        EXPECT_NE(found, std::string::npos) << text;
        if (found != std::string::npos) at = found;
    }

    const e2e::QuentaRun frame = e2e::RunQuenta(testaction::AnswerPrint(framePs) + ToSystem("Engine") +
                                                ";click:Freeze frame;await:freezeframe frame 0 dtc;key:F8;" +
                                                Await(testevent::kPrinted) + ";settle;close");
    ExpectCleanEnd(frame);
    const std::string frameText = ReadFile(framePs);
    // The first page names the frame and its DTC under the header lines.
    EXPECT_NE(frameText.find("(Frame 1)"), std::string::npos);
    EXPECT_NE(frameText.find("(P0105 Manifold pressure circuit)"), std::string::npos);
    EXPECT_NE(frameText.find("(Engine speed)"), std::string::npos);
    // The frame's table is wider than an A4 page at the screen's scale: it is
    // drawn smaller to end at the right margin (595.28 points less 0.787 inch).
    EXPECT_LE(RightmostX(frameText), 595.28 - 0.787 * 72 + 0.5);
    EXPECT_NE(frameText.find("(Unit)"), std::string::npos);
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(DtcE2E, FrameWithoutDtcIsToldOnceAndPollingGoesOn) {
    // The fixture's second frame (local identifiers 0x50-0x55) holds no DTC.
    StartBox(e2e::FixtureVehicleArgs("freeze-no-dtc"));
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string shot = Artifact("freeze_frame_no_dtc.png");
    // The frame is then left polling for 1.5 s, in which a repeated message would show.
    const e2e::QuentaRun r =
        e2e::RunQuenta(ToSystem("Engine") + ";click:Freeze frame;" +
                       Await(testevent::FreezeFrameFrame(0, "P0105")) + ";press:Tab;settle;press:Down;" +
                       Await(testevent::FreezeFrameFrame(1, "none")) + ";wait:1500;shot:" + shot + ";close");
    ExpectCleanEnd(r);
    EXPECT_EQ(Count(r.Output, "[4207]"), 1u) << r.Output;
    // Polling went on after the message: every moment of the second frame was asked more than once.
    EXPECT_GE(e2e::LoggedRequests(box_, {0x21, 0x50}), 2u);
    EXPECT_GE(e2e::LoggedRequests(box_, {0x21, 0x54}), 2u);
    const std::vector<std::string> none = r.Starting(testevent::FreezeFrameFrame(1, "none"));
    ASSERT_FALSE(none.empty());
    EXPECT_NE(none.front().find("| - - - - - - - - - - - - - - - - - -"), std::string::npos) << none.front();
    EXPECT_TRUE(fs::exists(shot));
}

TEST_F(DtcE2E, ClearedDtcsLeaveNoFreezeFrame) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 300);
    // The freeze frame is left polling for 1.5 s, in which a repeated message would show.
    const e2e::QuentaRun r =
        e2e::RunQuenta(ToSystem("Engine") + ";click:DTC;" + Await(testevent::kDtcList) +
                       ";key:F2;await:" + kEmptyList + ";key:F12;settle;click:Freeze frame;" +
                       Await(testevent::FreezeFrameFrame(0, "none")) + ";wait:1500;close");
    ExpectCleanEnd(r);
    EXPECT_EQ(Count(r.Output, "[4207]"), 1u) << r.Output;
    EXPECT_GE(e2e::LoggedRequests(box_, {0x21, 0x40}), 2u);
}

TEST_F(DtcE2E, AbsAndEvMenusOpenTheirScreens) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 400);
    const std::string evDtc = Artifact("ev_dtc_list.png");
    const std::string evFf = Artifact("ev_freeze_frame.png");
    const e2e::QuentaRun abs = e2e::RunQuenta(ToSystem("ABS") + ";click:DTC;" + Await(testevent::kDtcList) +
                                              ";settle;key:F12;settle;close");
    ExpectCleanEnd(abs);
    EXPECT_EQ(Lists(abs).size(), 1u) << abs.Output;
    EXPECT_FALSE(abs.Has("message box")) << abs.Output;

    const e2e::QuentaRun ev = e2e::RunQuenta(
        ToSystem("EV system") + ";click:DTC;" + Await(testevent::kDtcList) + ";settle;shot:" + evDtc +
        ";key:F12;settle;click:Freeze frame;await:freezeframe frame 0 dtc;settle;shot:" + evFf +
        ";key:F12;settle;close");
    ExpectCleanEnd(ev);
    EXPECT_EQ(Lists(ev).size(), 1u) << ev.Output;
    // Its first two moments share the "on confirmation" column.
    EXPECT_TRUE(ev.Has("freezeframe opened 50 items 8 columns")) << ev.Output;
    EXPECT_FALSE(ev.Has("message box")) << ev.Output;
    EXPECT_TRUE(fs::exists(evDtc));
    EXPECT_TRUE(fs::exists(evFf));
}

}  // namespace
