// The real program under Xvfb, with fresh settings roots and the scripted
// J2534 library registered as its interface. The program's test hook
// reports what happened on stderr and runs the actions it is given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/session/command_ids.h"
#include "core/session/settings_keys.h"
#include "core/ui/test_events.h"
#include "platform/settings_store.h"
#include "tests/support/test_folder.h"

using testaction::Await;
using testaction::AwaitNew;

namespace fs = std::filesystem;

namespace {

// What one run of the program left behind. An exitCode of -1 means that the shell did not end
// normally; a run cut off by timeout gives 124 instead, so a check for 0 catches a hang as well.
struct RunResult {
    int exitCode = -1;
    std::string output;
    double seconds = 0;
    // Plain substring search over the whole stderr text. A line that ends in a number therefore
    // also matches longer numbers, unless the caller adds the newline.
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A shell command, for inside sh -c "...", that returns once the program writing `err` has shown
// its frame (at most 30 s).
std::string WaitForFrameShown(const fs::path& err) {
    // The quoting serves two shells. The caller puts this text inside double quotes, so the
    // backslashed quotes survive as plain ones for the inner sh, where they enclose the grep
    // pattern and the path. grep -s keeps quiet while the file does not exist yet, and the loop
    // looks again every 0.05 s.
    std::string cmd = "timeout 30 sh -c 'until grep -qs \\\"quenta: ";
    cmd += testevent::kFrameShown;
    cmd += "\\\" \\\"" + err.string() + "\\\"; do sleep 0.05; done'";
    return cmd;
}

// Gives each test its own folder with separate home, config, data and machine roots, so runs share
// neither settings nor the user's real ones. A test usually registers the fake interface, prepares
// settings through User(), calls Run() with a semicolon-separated action list, and then checks the
// stderr text and the settings the program left.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"home", "config", "data", "machine"}) fs::create_directories(root_ / d);
    }

    // Writes one maker with one device into the machine root, the place Env() names in
    // QUENTA_MACHINE_ROOT. It must come before the run, because a program that finds no
    // registration ends before it shows its frame.
    void RegisterFakeInterface() {
        platform::CSettingsStore machine((root_ / "machine").string());
        const std::string v = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Fake";
        const std::string d = v + "\\Devices\\Box";
        ASSERT_TRUE(machine.SetU32(v, "Id", 1));
        ASSERT_TRUE(machine.SetString(v, "Name", "Fake maker"));
        ASSERT_TRUE(machine.SetU32(d, "DeviceId", 1));
        ASSERT_TRUE(machine.SetString(d, "Name", "Fake box"));
        ASSERT_TRUE(machine.SetString(d, "ProtocolsSupported", "ISO14230"));
        ASSERT_TRUE(machine.SetString(d, "ConfigApplication", ""));
        // The path of the scripted library, which the program uses in place of a real device's
        // driver.
        ASSERT_TRUE(machine.SetString(d, "FunctionLibrary", QUENTA_FAKE_J2534));
    }

    // Builds the variable assignments that go in front of a command, hence the space at the end.
    // Paths are put in single quotes, so they must not contain one. LC_ALL and LC_MESSAGES are set
    // empty because they would otherwise take precedence over LANG.
    std::string Env() const {
        return "HOME='" + (root_ / "home").string() + "' XDG_CONFIG_HOME='" + (root_ / "config").string() +
               "' XDG_DATA_HOME='" + (root_ / "data").string() + "' QUENTA_MACHINE_ROOT='" +
               (root_ / "machine").string() + "' QUENTA_TEST_HOOK=1 LANG=C.UTF-8 LC_ALL= LC_MESSAGES= ";
    }

    // Runs the program to its end (at most 60 s) with the given actions.
    RunResult Run(const std::string& actions, const std::string& program = QUENTA_PROGRAM,
                  const std::string& tag = "run") {
        // The tag names the stderr file. A test that runs the program twice passes different tags,
        // so that the second run does not overwrite the first one's output.
        const fs::path err = root_ / (tag + ".err");
        // The actions stand in single quotes, so spaces and semicolons reach the program
        // unchanged, but an action must not contain a single quote. Only stderr is kept, as the
        // events are reported there.
        const std::string cmd = Env() + "QUENTA_TEST_ACTIONS='" + actions + "' timeout 60 '" + program +
                                "' 2>'" + err.string() + "' >/dev/null";
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(cmd.c_str());
        RunResult r;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // std::system returns a wait status, not an exit code, so the code has to be extracted. A
        // failed call, which returns -1, also ends up as -1 here.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.output = ReadFile(err);
        return r;
    }

    // Stored paths of an interface that is no longer registered.
    void StoreGoneInterface() {
        // Both paths name a maker that RegisterFakeInterface() does not write, so the stored
        // choice finds no counterpart in the machine root.
        ASSERT_TRUE(
            User().SetString(kSettingsKey, "VendorPath", "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Gone"));
        ASSERT_TRUE(User().SetString(kSettingsKey, "DevicePath",
                                     "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Gone\\Devices\\X"));
    }

    // Opens the settings the program itself uses: the "quenta" folder below the XDG_CONFIG_HOME
    // given by Env(). Each call makes a new store object, so a call after Run() starts from what
    // the program left.
    platform::CSettingsStore User() const {
        return platform::CSettingsStore((root_ / "config" / "quenta").string());
    }

    // root_ is taken from folder_, and members are initialised in the order of declaration, so
    // folder_ must stay first.
    TestRunFolder folder_{"quenta_ui_"};
    const fs::path& root_ = folder_.Path();
};

TEST_F(UiTest, StartsWithDefaultsShowsKeysAndStatusBarAndEndsOnF12) {
    RegisterFakeInterface();
    const std::string shot = std::string(QUENTA_UI_ARTIFACTS) + "/ui_frame.png";
    // The picture lies outside the test's own folder and could remain from an earlier run.
    // Removing it first makes the check for its existence at the end prove that this run wrote it.
    fs::remove(shot);
    // F12 comes last because it ends the program; the key report and the picture need the open
    // main menu.
    const RunResult r =
        Run(Await(testevent::kMainMenuOpened) + ";settle;report-keys;shot:" + shot + ";key:F12");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameShown))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::InterfaceOpenResult(0)))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kMainMenuOpened))) << r.output;
    // Twelve keys, F12 enabled by the main menu.
    const std::size_t keys = r.output.find("quenta: keys ");
    ASSERT_NE(keys, std::string::npos) << r.output;
    // Takes the report from its first character up to the end of its line, so that later output
    // cannot be counted as key states.
    const std::string states = r.output.substr(keys, r.output.find('\n', keys) - keys);
    EXPECT_EQ(states.find("missing"), std::string::npos) << states;
    // The states are listed in key order, so the last word belongs to F12.
    EXPECT_TRUE(states.ends_with(" on")) << states;
    // The prefix "quenta: keys " is 13 characters long; what follows is one word for each key.
    std::istringstream words(states.substr(13));
    int count = 0;
    for (std::string w; words >> w;) ++count;
    EXPECT_EQ(count, 12) << states;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::StatusBar(true)))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::PressedF(12)))) << r.output;
    // The newline ends the number: without it, a close code such as 12 would also match 1.
    EXPECT_TRUE(r.Has(testevent::Line(testevent::ScreenClosed(1)) + "\n")) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameClosed))) << r.output;
    EXPECT_FALSE(r.Has("message box")) << r.output;
    EXPECT_FALSE(r.Has(testevent::kAssert)) << r.output;
    EXPECT_FALSE(r.Has("ERROR: AddressSanitizer")) << r.output;
    EXPECT_TRUE(fs::exists(shot));

    // The program has ended, so the values below are those it saved, either as defaults or on
    // closing.
    platform::CSettingsStore user = User();
    std::string text;
    std::uint32_t v = 0;
    ASSERT_TRUE(user.GetString(kSettingsKey, "VendorPath", text));
    EXPECT_EQ(text, "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Fake");
    ASSERT_TRUE(user.GetString(kSettingsKey, "DevicePath", text));
    EXPECT_EQ(text, "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Fake\\Devices\\Box");
    ASSERT_TRUE(user.GetU32(kSettingsKey, "ViewBarFlags", v));
    EXPECT_EQ(v, 0xFFFFFFFFu);
    // Only the presence is checked, because the font depends on the machine. The same goes for
    // WindowRight below.
    EXPECT_TRUE(user.GetString(kSettingsKey, "ViewFont FaceName", text));
    ASSERT_TRUE(user.GetU32(kSettingsKey, "LanguageId", v));
    EXPECT_EQ(v, 0x409u);
    ASSERT_TRUE(user.GetU32(kSettingsKey, "WindowShowCmd", v));
    EXPECT_EQ(v, 1u);
    EXPECT_TRUE(user.GetU32(kSettingsKey, "WindowRight", v));
    EXPECT_TRUE(fs::is_directory(root_ / "data" / "quenta" / "Param"));
}

TEST_F(UiTest, F1OpensTheHelpOfTheActiveScreen) {
    RegisterFakeInterface();
    // The close waits until the help is reported as shown; sent straight after F1, it could end
    // the program before the help window appears.
    const RunResult r =
        Run(Await(testevent::kMainMenuOpened) + ";key:F1;" + Await(testevent::kHelpShown) + ";close");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Help(10025)))) << r.output;  // the main menu's help
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kHelpShown))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameClosed))) << r.output;
}

TEST_F(UiTest, ClosingTheFrameEndsCleanlyAndKeepsThePlacement) {
    RegisterFakeInterface();
    RunResult r = Run(Await(testevent::kMainMenuOpened) + ";close");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Closing the frame also closes the main menu, with the same code 1 that F12 gives.
    EXPECT_TRUE(r.Has(testevent::Line(testevent::ScreenClosed(1)) + "\n")) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameClosed))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kExit))) << r.output;

    // A placement on the display is used at the next start and saved again.
    platform::CSettingsStore user = User();
    // The four values are edges, not a position and a size: 640 - 40 gives a width of 600 and 530
    // - 30 a height of 500.
    ASSERT_TRUE(user.SetU32(kSettingsKey, "WindowLeft", 40));
    ASSERT_TRUE(user.SetU32(kSettingsKey, "WindowTop", 30));
    ASSERT_TRUE(user.SetU32(kSettingsKey, "WindowRight", 640));
    ASSERT_TRUE(user.SetU32(kSettingsKey, "WindowBottom", 530));
    r = Run("settle;close", QUENTA_PROGRAM, "second");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::uint32_t right = 0, bottom = 0;
    ASSERT_TRUE(user.GetU32(kSettingsKey, "WindowRight", right));
    ASSERT_TRUE(user.GetU32(kSettingsKey, "WindowBottom", bottom));
    std::uint32_t left = 0, top = 0;
    ASSERT_TRUE(user.GetU32(kSettingsKey, "WindowLeft", left));
    ASSERT_TRUE(user.GetU32(kSettingsKey, "WindowTop", top));
    // Widths and heights are compared instead of the edges, so the check concerns the size that
    // was kept and not where the window stood.
    EXPECT_EQ(right - left, 600u);
    EXPECT_EQ(bottom - top, 500u);
}

TEST_F(UiTest, SecondStartEndsAtOnce) {
    RegisterFakeInterface();
    const fs::path first = root_ / "first.err";
    const fs::path second = root_ / "second.err";
    // Env() stands before the outer sh, so both programs inherit the same roots, which is what
    // makes the second one find the first. The first runs in the background and stays open for 5
    // s; the second starts only once the first has shown its frame. The final wait lets the first
    // write its closing lines before the files are read.
    const std::string cmd =
        Env() + "sh -c \"QUENTA_TEST_ACTIONS='wait:5000;close' timeout 60 '" QUENTA_PROGRAM "' 2>'" +
        first.string() + "' & " + WaitForFrameShown(first) +
        "; QUENTA_TEST_ACTIONS='settle;close' timeout 60 '" + QUENTA_PROGRAM + "' 2>'" + second.string() +
        "'; echo second=$? >>'" + second.string() + "'; wait\"";
    // A plain wait returns 0 whatever the programs returned, so this only shows that the shell
    // command itself worked. How each run went is read from its stderr file.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string a = ReadFile(first);
    const std::string b = ReadFile(second);
    EXPECT_NE(a.find(testevent::Line(testevent::kFrameShown)), std::string::npos) << a;
    EXPECT_NE(a.find(testevent::Line(testevent::kFrameClosed)), std::string::npos) << a;
    EXPECT_NE(b.find(testevent::Line(testevent::kAnotherInstanceRuns)), std::string::npos) << b;
    // The second start must leave without a trace on the screen: neither a frame nor a message
    // box.
    EXPECT_EQ(b.find("frame shown"), std::string::npos) << b;
    EXPECT_EQ(b.find("message box"), std::string::npos) << b;
}

// A Quenta on the default user root (the user's own, here under a test HOME) does not stop a run
// with a private root in the same HOME; a second start on the default root still ends at once.
TEST_F(UiTest, PrivateRootRunsBesideAQuentaOfTheDefaultRoot) {
    RegisterFakeInterface();
    const fs::path first = root_ / "default.err";
    const fs::path second = root_ / "private.err";
    const fs::path third = root_ / "default2.err";
    const std::string home = (root_ / "home").string();
    const std::string program = QUENTA_PROGRAM;
    // XDG_CONFIG_HOME is removed, not set, so the program falls back to .config below HOME. HOME
    // is the same folder that Env() gives, which leaves the settings root as the difference
    // between the two kinds of run.
    const std::string defaults = "env -u XDG_CONFIG_HOME HOME='" + home + "' XDG_DATA_HOME='" + home +
                                 "/data' QUENTA_MACHINE_ROOT='" + (root_ / "machine").string() +
                                 "' QUENTA_TEST_HOOK=1 LANG=C.UTF-8 LC_ALL= LC_MESSAGES= ";
    // Three programs take part. The first, on the default root, stays open for 15 s and has to
    // outlast both others. The second uses the private root and runs through to its main menu; the
    // third uses the default root again and should meet the first. Here each program gets its own
    // variables, so none stand before the outer sh.
    const std::string cmd = "sh -c \"" + defaults + "QUENTA_TEST_ACTIONS='wait:15000;close' timeout 60 '" +
                            program + "' 2>'" + first.string() + "' & " + WaitForFrameShown(first) + "; " +
                            Env() + "QUENTA_TEST_ACTIONS='await:main menu opened;close' timeout 60 '" +
                            program + "' 2>'" + second.string() + "'; " + defaults +
                            "QUENTA_TEST_ACTIONS='settle;close' timeout 60 '" + program + "' 2>'" +
                            third.string() + "'; wait\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string a = ReadFile(first);
    const std::string b = ReadFile(second);
    const std::string c = ReadFile(third);
    EXPECT_NE(a.find(testevent::Line(testevent::kFrameShown)), std::string::npos) << a;
    EXPECT_NE(a.find(testevent::Line(testevent::kFrameClosed)), std::string::npos) << a;
    // Guards the premise of the test: had the first run used another root, the second would have
    // run beside it for the wrong reason.
    EXPECT_TRUE(fs::exists(root_ / "home" / ".config" / "quenta"))
        << "the first run did not use the default root";
    EXPECT_EQ(b.find("another instance runs"), std::string::npos) << b;
    EXPECT_NE(b.find(testevent::Line(testevent::kMainMenuOpened)), std::string::npos) << b;
    EXPECT_NE(b.find(testevent::Line(testevent::kFrameClosed)), std::string::npos) << b;
    EXPECT_NE(c.find(testevent::Line(testevent::kAnotherInstanceRuns)), std::string::npos) << c;
    EXPECT_EQ(c.find("frame shown"), std::string::npos) << c;
}

TEST_F(UiTest, WithoutRegistrationEndsSilently) {
    // The machine root exists but is empty, as RegisterFakeInterface() is not called. The action
    // list is there only to end the program should it start after all.
    const RunResult r = Run("settle;close");
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kSettingsNotLoaded))) << r.output;
    EXPECT_FALSE(r.Has(testevent::kFrameShown)) << r.output;
    EXPECT_FALSE(r.Has("message box")) << r.output;
    EXPECT_FALSE(r.Has("ERROR: AddressSanitizer")) << r.output;
}

TEST_F(UiTest, UnreadableSettingsLinesAreToldOnceKeptAsideAndTheSettingsWrittenAgain) {
    RegisterFakeInterface();
    const fs::path file = root_ / "config" / "quenta" / "settings.reg";
    fs::create_directories(file.parent_path());
    // One value is well formed and one is not, so the test can tell keeping the readable part from
    // starting over with defaults.
    const std::string text =
        "[SOFTWARE\\KTW\\Quenta\\Settings]\n\"ViewBarFlags\"=dword:0001001b\n"
        "\"Broken\"=dword:not-hex\n";
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the program starts.
    std::ofstream(file) << text;
    const RunResult r = Run(Await(testevent::kMainMenuOpened) + ";settle;close");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string told = "quenta: message box: The settings file '" + file.string() + "'";
    ASSERT_TRUE(r.Has(told)) << r.output;
    // The first and the last place where the message is found are the same, so it appears exactly
    // once.
    EXPECT_EQ(r.output.find(told), r.output.rfind(told)) << r.output;  // once
    EXPECT_TRUE(r.Has(file.string() + ".unreadable")) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameShown))) << r.output;
    // The copy set aside holds the original text unchanged, including the line that could not be
    // read.
    EXPECT_EQ(ReadFile(file.string() + ".unreadable"), text);
    // Every later save reached the file, and the readable value was kept.
    std::uint32_t v = 0;
    ASSERT_TRUE(User().GetU32(kSettingsKey, "ViewBarFlags", v));
    EXPECT_EQ(v, 0x1001bu);
    EXPECT_TRUE(User().GetU32(kSettingsKey, "WindowShowCmd", v));
    EXPECT_TRUE(User().GetU32(kSettingsKey, "LanguageId", v));
    // The broken entry is absent from the rewritten file, so the next start has nothing to report.
    EXPECT_EQ(User().GetType(kSettingsKey, "Broken"), platform::CSettingsStore::ValueType::kNone);
    EXPECT_TRUE(User().LastError().empty()) << User().LastError();
}

TEST_F(UiTest, MissingLanguageFallsBackToEnglishAndStoresIt) {
    RegisterFakeInterface();
    // 0x407 is German in the language table, and the program's folder has no dictionary for it.
    // The message names DEU.csv, and the stored id changes to 0x409, so the next start asks for
    // English directly.
    ASSERT_TRUE(User().SetU32(kSettingsKey, "LanguageId", 0x407));
    const RunResult r = Run("settle;close");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has("quenta: message box: [")) << r.output;
    EXPECT_TRUE(r.Has("DEU.csv")) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameShown))) << r.output;
    std::uint32_t v = 0;
    ASSERT_TRUE(User().GetU32(kSettingsKey, "LanguageId", v));
    EXPECT_EQ(v, 0x409u);
}

TEST_F(UiTest, BrokenEnglishDictionaryShowsItsMessageAndEnds) {
    RegisterFakeInterface();
    // A program folder of its own, with a dictionary that is not one.
    const fs::path bin = root_ / "bin";
    // The copied program looks for its Locale folder beside itself, so the bad dictionary affects
    // this copy and not the built program that the other tests use.
    fs::create_directories(bin / "Locale");
    fs::copy_file(QUENTA_PROGRAM, bin / "quenta");
    fs::permissions(bin / "quenta", fs::perms::owner_all);
    std::ofstream(bin / "Locale" / "ENU.csv") << "KEY,TEXT\nIDL_RES_MAINFRAME,Quenta\n";
    const RunResult r = Run("settle;close", (bin / "quenta").string());
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kMessageBox))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kNoUsableDictionary))) << r.output;
    // With no dictionary to fall back on, the program must end before the frame appears.
    EXPECT_FALSE(r.Has(testevent::kFrameShown)) << r.output;
    EXPECT_FALSE(r.Has("ERROR: AddressSanitizer")) << r.output;
}

// An installation without readable vehicle database modules: Start diagnosis
// names the Database folder instead of blaming the vehicle, and the main
// menu is back and usable afterwards.
TEST_F(UiTest, EmptyDatabaseFolderIsReportedAndTheMainMenuComesBack) {
    RegisterFakeInterface();
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin / "Database");
    fs::copy_file(QUENTA_PROGRAM, bin / "quenta");
    fs::permissions(bin / "quenta", fs::perms::owner_all);
    const fs::path programDir = fs::path(QUENTA_PROGRAM).parent_path();
    // The real dictionaries are copied too; without them the program would stop at its dictionary
    // message and never reach the main menu.
    fs::copy(programDir / "Locale", bin / "Locale", fs::copy_options::recursive);
    // The file has the name of a module but is no library, so the folder is not empty and yet
    // nothing in it can be loaded.
    std::ofstream(bin / "Database" / "KRMX0000.so") << "not a module";
    const std::string shot = std::string(QUENTA_UI_ARTIFACTS) + "/ui_empty_database.png";
    // The first round can wait for any closed screen. The second uses AwaitNew, because both
    // events have already been reported once and the old lines must not count.
    const RunResult r = Run(Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;" +
                                Await(testevent::kScreenClosed) + ";settle;shot:" + shot +
                                ";click:Start diagnosis;" + AwaitNew(testevent::kStartDiagnosisOpened) + ";" +
                                AwaitNew(testevent::kScreenClosed) + ";settle;close",
                            (bin / "quenta").string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string folder = (bin / "Database").string();
    EXPECT_TRUE(r.Has("quenta: message box: No vehicle database module could be read in " + folder))
        << r.output;
    EXPECT_FALSE(r.Has("[4216]")) << r.output;
    // The main menu stays until the frame closes; the second click reached it.
    const std::size_t closing = r.output.find(testevent::Line(testevent::kClosingFrame));
    ASSERT_NE(closing, std::string::npos) << r.output;
    // The start diagnosis screen closes with its own code before the frame begins to close. If the
    // line were absent, find would return npos, the largest value, and the comparison would fail.
    EXPECT_LT(r.output.find(testevent::Line(testevent::ScreenClosed(983043))), closing) << r.output;
    // The first close with code 1 comes after the frame starts closing, so the main menu did not
    // end earlier.
    EXPECT_GT(r.output.find(testevent::Line(testevent::ScreenClosed(1)) + "\n"), closing) << r.output;
    // Two different positions mean that the screen opened at least twice, so the second click
    // worked.
    EXPECT_NE(r.output.rfind(testevent::Line(testevent::kStartDiagnosisOpened)),
              r.output.find(testevent::Line(testevent::kStartDiagnosisOpened)))
        << r.output;
    EXPECT_FALSE(r.Has("ERROR: AddressSanitizer")) << r.output;
}

// First start: three quarters of the work area (the whole 1280 x 1024 screen
// under Xvfb), centred; a stored placement is used as it is afterwards.
TEST_F(UiTest, FirstStartTakesThreeQuartersOfTheWorkAreaCentredThenTheStoredPlacement) {
    RegisterFakeInterface();
    const RunResult first = Run(Await(testevent::kMainMenuOpened) + ";close", QUENTA_PROGRAM, "first");
    EXPECT_EQ(first.exitCode, 0) << first.output;
    // Three quarters of 1280 x 1024 is 960 x 768. Centring leaves (1280 - 960) / 2 = 160 on the
    // left and (1024 - 768) / 2 = 128 at the top.
    EXPECT_TRUE(first.Has("quenta: frame window 960x768+160+128")) << first.output;
    ASSERT_TRUE(User().SetU32(kSettingsKey, "WindowShowCmd", 1));
    ASSERT_TRUE(User().SetU32(kSettingsKey, "WindowLeft", 100));
    ASSERT_TRUE(User().SetU32(kSettingsKey, "WindowTop", 50));
    ASSERT_TRUE(User().SetU32(kSettingsKey, "WindowRight", 700));
    ASSERT_TRUE(User().SetU32(kSettingsKey, "WindowBottom", 550));
    const RunResult second = Run(Await(testevent::kMainMenuOpened) + ";close", QUENTA_PROGRAM, "second");
    EXPECT_EQ(second.exitCode, 0) << second.output;
    // The stored edges give 700 - 100 = 600 by 550 - 50 = 500 at the position 100, 50, with no
    // centring.
    EXPECT_TRUE(second.Has("quenta: frame window 600x500+100+50")) << second.output;
}

TEST_F(UiTest, OptionsAcceptTheRegisteredInterface) {
    RegisterFakeInterface();
    // OK is pressed without changing anything, so the dialog has to accept the stored choice as it
    // is, without a message.
    const RunResult r = Run(Await(testevent::kMainMenuOpened) + ";" + testaction::Menu(ID_TOOL_OPTION) +
                            ";awaitdialog;dialog:ok;settle;close");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Dialog(false)))) << r.output;
    EXPECT_FALSE(r.Has("message box")) << r.output;
    std::string text;
    ASSERT_TRUE(User().GetString(kSettingsKey, "DevicePath", text));
    EXPECT_EQ(text, "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Fake\\Devices\\Box");
}

TEST_F(UiTest, OptionsRefuseWhenNoInterfaceIsChosen) {
    RegisterFakeInterface();
    // Stored paths of an interface that is no longer registered: the program
    // starts, the open fails with its message, and the options refuse OK.
    StoreGoneInterface();
    // The wait is for the result of the open, not for the main menu, which does not appear when
    // the open fails. The first OK is refused and the dialog stays, so a cancel is needed before
    // the frame can be closed.
    const RunResult r = Run(Await(testevent::kInterfaceOpenResult) + ";" + testaction::Menu(ID_TOOL_OPTION) +
                            ";awaitdialog;dialog:ok;settle;dialog:cancel;settle;close");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameShown))) << r.output;
    EXPECT_FALSE(r.Has(testevent::kMainMenuOpened)) << r.output;
    EXPECT_TRUE(r.Has("quenta: message box: [4200]")) << r.output;
    EXPECT_TRUE(r.Has("quenta: message box: Select a registered pass-thru interface.")) << r.output;
    // The two reports belong to the two answers: true after the refused OK, while the dialog is
    // still there, and false after the cancel.
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Dialog(true)))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Dialog(false)))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameClosed))) << r.output;
    std::string text;
    ASSERT_TRUE(User().GetString(kSettingsKey, "VendorPath", text));
    // Neither the refused OK nor the cancel may change the stored paths.
    EXPECT_EQ(text, "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Gone");
}

TEST_F(UiTest, OptionsOfferTheRegisteredInterfacesWhenTheStoredOneIsGone) {
    RegisterFakeInterface();
    StoreGoneInterface();
    const std::string shot = std::string(QUENTA_UI_ARTIFACTS) + "/ui_options_device_gone.png";
    // Picks entry 0 of list 1007 before OK; without that choice the options would refuse, as in
    // the test above.
    const RunResult r = Run(Await(testevent::kInterfaceOpenResult) + ";" + testaction::Menu(ID_TOOL_OPTION) +
                            ";awaitdialog;shot:" + shot + ";select:1007:0;dialog:ok;settle;close");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // One interface is offered and none is selected (-1): the stored one is gone, and the program
    // does not choose another by itself.
    EXPECT_TRUE(r.Has(testevent::Line(testevent::InterfaceList(false, 1, -1)))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Selected(1007, 0)))) << r.output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Dialog(false)))) << r.output;
    std::string text;
    ASSERT_TRUE(User().GetString(kSettingsKey, "DevicePath", text));
    EXPECT_EQ(text, "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Fake\\Devices\\Box");
}

}  // namespace

// Every function key lies whole inside its bar: at the first-start size, at
// both workshop screen sizes and at the frame's minimum (a tiny size asked for).
TEST_F(UiTest, EveryFunctionKeyLiesWholeInsideTheBarAtEverySize) {
    RegisterFakeInterface();
    // The empty text keeps the size of the first start. The order matters, because the reports are
    // matched to these entries by their position.
    const char* kSizes[] = {"", "1280,1024", "1920,1080", "1,1"};
    std::string actions = Await(testevent::kMainMenuOpened) + ";settle";
    for (const char* size : kSizes) {
        // The settle after a resize lets the new layout take effect before the keys are measured.
        if (*size) actions += std::string(";frame-size:") + size + ";settle";
        actions += ";report-keys";
    }
    const RunResult r = Run(actions + ";close");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::istringstream lines(r.output);
    int reported = 0;
    for (std::string line; std::getline(lines, line);) {
        int key = 0, x = 0, y = 0, width = 0, height = 0, bar = 0, barHeight = 0;
        // A line counts only if all seven numbers were read. This also passes over the summary
        // line "quenta: keys ", where the first number fails on the "s".
        if (std::sscanf(line.c_str(), "quenta: key %d %d %d %d %d in %d %d", &key, &x, &y, &width, &height,
                        &bar, &barHeight) != 7)
            continue;
        ++reported;
        const int round = std::min<int>((reported - 1) / 12, static_cast<int>(std::size(kSizes)) - 1);
        SCOPED_TRACE(std::string("size ") + (*kSizes[round] ? kSizes[round] : "first start"));
        EXPECT_GE(x, 0) << line;
        EXPECT_GT(width, 8) << line;
        // Key and bar must use the same origin: the key's right edge may touch the bar's width but
        // not pass it. The height is checked the same way below.
        EXPECT_LE(x + width, bar) << line;
        EXPECT_GE(y, 0) << line;
        EXPECT_GT(height, 8) << line;
        EXPECT_LE(y + height, barHeight) << line;
    }
    // Four rounds of twelve keys make 48 lines. Without this count, a run that reported nothing
    // would pass, since the checks in the loop would never be reached.
    EXPECT_EQ(reported, 12 * static_cast<int>(std::size(kSizes))) << r.output;
}
