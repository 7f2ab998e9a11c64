// The demonstration engine through a packed database module: the program,
// linked into a folder whose Database holds only the packed module that
// krmxgen wrote from the engine's description, identifies the simulated ECU
// over libzeph32.so and boxsim and polls its data list.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

// A program folder beside the build's: the program as a hard link (so that it
// finds its folders beside the link), the build's other folders as links, and
// the packed Database folder.
std::string PackedInstallation() {
    const fs::path dir = fs::path(QUENTA_ARTIFACTS) / "packed_install";
    const std::string program = e2e::LinkedInstallation(dir.string(), {"Database"});
    fs::create_directory_symlink(QUENTA_PACKED_DATABASE, dir / "Database");
    return program;
}

using PackedDatabaseE2E = e2e::ProgramTest;

TEST_F(PackedDatabaseE2E, TheEngineIsIdentifiedAndPolledThroughThePackedModule) {
    ASSERT_TRUE(fs::exists(fs::path(QUENTA_PACKED_DATABASE) / "KRMX0000.so"));
    StartBox();
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string program = PackedInstallation();
    const std::string shot = Artifact("packed_datalist.png");
    const std::string systems = Artifact("packed_system_menu.png");
    // The system menu is shot once the engine answered and the probing ended.
    std::string actions = e2e::ToEngineDataList();
    const std::string engine = "click:Engine;";
    ASSERT_NE(actions.find(engine), std::string::npos);
    actions.insert(actions.find(engine),
                   Await(testevent::kInitDialogClosed) + ";settle;shot:" + systems + ";");
    const e2e::QuentaRun r = e2e::RunQuentaAt(
        program, actions + ";" + Await(testevent::DataListSample(12)) + ";shot:" + shot + ";close");
    e2e::ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    EXPECT_TRUE(r.Has("ecu identified 23710-00A0")) << r.Output;
    EXPECT_TRUE(r.Has(testevent::kEcuOpened)) << r.Output;
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_TRUE(fs::exists(systems));
    // Only the engine has a module here: the other systems are greyed and say why.
    EXPECT_TRUE(r.Has("menu item 0 Engine")) << r.Output;
    for (const char* system : {"Transmission", "ABS", "EV system", "Electric power steering"}) {
        EXPECT_TRUE(r.Has(std::string("menu item 2 ") + system +
                          " (not available: its vehicle database module is not installed)"))
            << system << "\n"
            << r.Output;
    }

    // Engine speed (lid 01, bytes 7-8) and coolant temperature (byte 10): the
    // recorded raw values are those the simulated ECU sent.
    const auto samples = e2e::DataListSamples(r);
    ASSERT_GE(samples.size(), 12u) << r.Output;
    const auto answers = e2e::LoggedAnswers(box_, {0x61, 0x01});
    ASSERT_GE(answers.size(), samples.size());
    bool moved = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_TRUE(samples[i].count(0x100004)) << r.Output;
        ASSERT_TRUE(samples[i].count(0x100006)) << r.Output;
        EXPECT_EQ(samples[i].at(0x100004), std::uint32_t{answers[i].at(9)} << 8 | answers[i].at(10)) << i;
        EXPECT_EQ(samples[i].at(0x100006), answers[i].at(12)) << i;
        if (i > 0 && samples[i].at(0x100004) != samples[i - 1].at(0x100004)) moved = true;
    }
    EXPECT_TRUE(moved) << "the engine speed never moved";
}

}  // namespace
