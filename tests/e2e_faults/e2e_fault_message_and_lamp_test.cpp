// Faults on the box line while the technician works: the real program under Xvfb with
// libzeph32.so against boxsim, one fault injected per case. The message shown must name the
// failure as the library and the thread report it, and the status lamp must follow the
// session: idle once the failure has ended it, lit again when communication resumes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;
using testaction::AwaitNew;

namespace fs = std::filesystem;

namespace {

enum class Then {
    kNothing,  // the case ends with the failure
    kResume,   // the box answers again: the engine is opened anew and polled
    kRetry,    // the engine is chosen again and fails with `retryMessage`
};

struct GuiFault {
    const char* name;
    std::vector<std::string> boxArgs;
    bool boxGone;         // the box is gone before the program connects
    bool samplesFirst;    // the data list shows samples before the fault
    const char* message;  // the message number shown, e.g. "4007"
    Then then;
    const char* retryMessage;
};

void PrintTo(const GuiFault& c, std::ostream* os) {
    *os << c.name;
}

std::string ScreenName() {
    const char* v = std::getenv("QUENTA_SCREEN_NAME");
    return v && *v ? v : "screen";
}

class FaultsE2E : public e2e::ProgramTest, public ::testing::WithParamInterface<GuiFault> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        folder_ = fs::path(QUENTA_ARTIFACTS) / "e2e_faults";
        fs::create_directories(folder_);
    }
    std::string Shot(const std::string& what) const {
        const fs::path path =
            folder_ / (std::string(GetParam().name) + "-" + what + "-" + ScreenName() + ".png");
        fs::remove(path);
        return path.string();
    }
    fs::path folder_;
};

TEST_P(FaultsE2E, TheMessageNamesTheFailureAndTheLampFollowsTheSession) {
    const GuiFault& c = GetParam();
    StartBox(c.boxArgs);
    if (HasFatalFailure()) return;
    e2e::CWatchdog watchdog(&box_, 280);
    if (c.boxGone) box_.Kill();

    const std::string failed = Shot("failed");
    const std::string resumed = Shot("resumed");
    const std::string message = std::string("message box: [") + c.message + "]";
    std::string actions;
    if (c.boxGone) {
        actions = Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;await:" + message + ";" +
                  Await(testevent::ScreenClosed(983043)) + ";settle;report-lamp;shot:" + failed;
    } else {
        actions = e2e::ToEngineDataList() +
                  (c.samplesFirst ? ";" + Await(testevent::DataListSample(3)) : "") + ";await:" + message +
                  ";" + Await(testevent::ScreenClosed(65554)) + ";settle;report-lamp;shot:" + failed;
    }
    if (c.then == Then::kResume) {
        actions += ";click:Engine;" + AwaitNew(testevent::kEcuOpened) + ";" +
                   AwaitNew(testevent::kFrameNumberAsked) + ";awaitdialog;dialog:cancel;" +
                   AwaitNew(testevent::kFrameNumberKept) + ";click:Data list;" +
                   AwaitNew(testevent::kDataListSample) + ";settle;report-lamp;shot:" + resumed;
    } else if (c.then == Then::kRetry) {
        actions += std::string(";click:Engine;awaitnew:message box: [") + c.retryMessage + "];" +
                   AwaitNew(testevent::ScreenClosed(65554)) + ";settle;report-lamp";
    }
    actions += ";close";
    const e2e::QuentaRun r = e2e::RunQuenta("answer:no;" + actions, {}, 240);
    e2e::ExpectCleanEnd(r);

    // The first message is the one of the fault, with its dictionary text.
    const std::vector<std::string> messages = r.Starting("message box: [");
    ASSERT_FALSE(messages.empty()) << r.Output;
    EXPECT_EQ(messages[0], message) << r.Output;
    const std::size_t at = r.Output.find(message);
    ASSERT_NE(at, std::string::npos);
    const std::size_t textStart = r.Output.find('\n', at) + 1;
    const std::string text = r.Output.substr(textStart, r.Output.find('\n', textStart) - textStart);
    EXPECT_GT(text.size(), 10u) << r.Output;
    EXPECT_FALSE(text.starts_with("quenta: ")) << r.Output;

    // Once the failure has ended the session the lamp is idle (image 2).
    const std::vector<std::string> lamps = r.Starting(testevent::kLampImage);
    ASSERT_GE(lamps.size(), 1u) << r.Output;
    EXPECT_EQ(lamps[0], "lamp image 2") << r.Output;
    EXPECT_TRUE(fs::exists(failed));
    if (c.then == Then::kResume) {
        ASSERT_EQ(lamps.size(), 2u) << r.Output;
        EXPECT_TRUE(lamps[1] == "lamp image 0" || lamps[1] == "lamp image 1") << r.Output;
        EXPECT_TRUE(fs::exists(resumed));
        EXPECT_EQ(r.Starting(testevent::kEcuOpened).size(), 2u) << r.Output;
    } else if (c.then == Then::kRetry) {
        ASSERT_EQ(messages.size(), 2u) << r.Output;
        EXPECT_EQ(messages[1], std::string("message box: [") + c.retryMessage + "]") << r.Output;
        ASSERT_EQ(lamps.size(), 2u) << r.Output;
        EXPECT_EQ(lamps[1], "lamp image 2") << r.Output;
    }
}

// Fault rules count the frames of the whole run: the start of diagnosis and the engine's
// initialisation send 17 transmits (03) and fewer than 60 vehicle messages (40), so frame 150
// of either falls into the data list's polling.
INSTANTIATE_TEST_SUITE_P(
    Causes, FaultsE2E,
    ::testing::Values(
        // Lost frames for four attempts of three sendings each, then the box answers again.
        GuiFault{"Boxsilentforawhile",
                 {"--fault", "drop,pc,150,cmd=03,count=12"},
                 false,
                 true,
                 "4007",
                 Then::kResume,
                 nullptr},
        // The line closes; choosing the engine again finds no port to open.
        GuiFault{
            "Boxunplugged", {"--fault", "close,pc,150,cmd=03"}, false, true, "4007", Then::kRetry, "4108"},
        // Every reply of four attempts arrives with a spoiled checksum.
        GuiFault{"Corruptedreplies",
                 {"--fault", "corrupt,box,150,cmd=83,count=12"},
                 false,
                 true,
                 "4007",
                 Then::kResume,
                 nullptr},
        // The box answers, the ECU does not: the data list's reads stay empty.
        GuiFault{"Ecusilent",
                 {"--ecu-rule", "21,silence,count=4,ecu=12"},
                 false,
                 false,
                 "4015",
                 Then::kResume,
                 nullptr},
        // Nothing at the port when the diagnosis starts.
        GuiFault{"Boxgone", {}, true, false, "4108", Then::kNothing, nullptr}),
    [](const ::testing::TestParamInfo<GuiFault>& param) { return std::string(param.param.name); });

}  // namespace
