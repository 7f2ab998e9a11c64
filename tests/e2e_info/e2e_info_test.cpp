// The about box, the model list and the manual of the demonstration run, as a technician reaches
// them: the Help menu's about command and the main menu's two entries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/ui/test_events.h"
#include "tests/support/quenta_run.h"
#include "tests/support/test_folder.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

constexpr const char* kAboutCommand = "24896";  // the about command's window id

// "1280x1024" of this test's X server.
std::string Screen() {
    const char* s = std::getenv("QUENTA_E2E_SCREEN");
    return s && *s ? s : "1280x1024";
}

class E2eAboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "stub");
        // The desktop's viewer stands in: it writes down each argument it was given.
        const fs::path viewer = root / "stub" / "xdg-open";
        std::ofstream(viewer) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                              << (root / "viewer.args").string() << "'\n";
        ::chmod(viewer.c_str(), 0755);
    }

    // The demonstration run with the test actions; the run folder is kept between runs of one test.
    e2e::QuentaRun RunDemo(const std::string& actions) {
        const std::string path =
            (root / "stub").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        return e2e::RunDemoScript(
            actions, {{"HOME", root.string()}, {"QUENTA_RUN_DIR", (root / "run").string()}, {"PATH", path}},
            "", (root / "quenta.err").string());
    }

    std::string Shot(const std::string& name) const {
        const std::string shot = std::string(QUENTA_E2E_ARTIFACTS) + "/e2e_" + name + "_" + Screen() + ".png";
        fs::remove(shot);
        return shot;
    }

    fs::path UserSettings() const { return root / "run" / "config" / "quenta" / "settings.reg"; }

    TestRunFolder folder_{"quenta_e2e_about_"};
    const fs::path& root = folder_.Path();
};

TEST_F(E2eAboutTest, AboutBoxListsEveryShippedFileWithItsVersion) {
    const std::string shot = Shot("about");
    const e2e::QuentaRun r =
        RunDemo(std::string(Await(testevent::kMainMenuOpened) + ";settle;menu:") + kAboutCommand + ";" +
                Await(testevent::kAboutRows) + ";settle;rootshot:" + shot + ";click:OK;settle;close");
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    const std::string version = QUENTA_TEST_PROJECT_VERSION;
    EXPECT_TRUE(r.Has("about row quenta|Program|" + version)) << r.Output;
    EXPECT_TRUE(r.Has("about row libzeph32.so|Interface library|" + version)) << r.Output;
    EXPECT_TRUE(r.Has("about row KRMX0000.so|Vehicle database(Engine)|1, 0, 0, 1")) << r.Output;
    EXPECT_TRUE(r.Has("about row KRMX1000.so|Vehicle database(Transmission)|1, 0, 0, 1")) << r.Output;
    EXPECT_TRUE(r.Has("about row KRMX5000.so|Vehicle database(EV system)|1, 0, 0, 1")) << r.Output;
    EXPECT_TRUE(r.Has("about row ENU.csv|Language dictionary(English)|1.0.0")) << r.Output;
    EXPECT_TRUE(r.Has("about row KRMX9000.so|Vehicle database(Generic OBD-II)|1, 0, 0, 1")) << r.Output;
    EXPECT_EQ(r.Starting("about row KRMX").size(), 18u) << r.Output;
    EXPECT_TRUE(r.Has("about rows 21")) << r.Output;
    EXPECT_TRUE(r.Has("clicked OK")) << r.Output;
    EXPECT_TRUE(r.Has(testevent::kScreenshotSaved)) << r.Output;
    EXPECT_TRUE(fs::exists(shot));
}

TEST_F(E2eAboutTest, ModelListShowsTheShippedListAndKeepsItsSizeOnTheScreen) {
    const std::string shot = Shot("model_list");
    const std::string open = Await(testevent::kMainMenuOpened) + ";settle;click:Model application list;" +
                             Await(testevent::kModelListWindow) + ";settle;";
    e2e::QuentaRun r = RunDemo(open + "rootshot:" + shot + ";click:OK;" + Await(testevent::kModelListClosed) +
                               ";settle;close");
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    // The shipped list: a quoted name with doubled quotes, quoted commas, a field over two lines,
    // and a last line without a line break.
    EXPECT_TRUE(r.Has("model list rows 4 columns 6")) << r.Output;
    // The first opening shows every column whole, the last one too.
    const std::vector<std::string> fit = r.Starting(testevent::kModelListColumns);
    ASSERT_EQ(fit.size(), 1u) << r.Output;
    int columns = 0, shown = 0;
    ASSERT_EQ(std::sscanf(fit[0].c_str(), "model list columns %d in %d", &columns, &shown), 2) << fit[0];
    EXPECT_GT(columns, 0) << fit[0];
    EXPECT_LE(columns, shown) << fit[0];
    EXPECT_TRUE(r.Has("model list file " QUENTA_BUILD_DIR "/bin/Model/VMQ MODEL APPLICATION LIST_ENU.CSV"))
        << r.Output;
    EXPECT_TRUE(fs::exists(shot));
    const std::vector<std::string> closed = r.Starting(testevent::kModelListClosed);
    ASSERT_EQ(closed.size(), 1u) << r.Output;
    const std::string size = closed[0].substr(std::string("model list closed ").size());

    // The size is remembered: the next opening has it.
    std::string settings = ReadText(UserSettings().string());
    ASSERT_NE(settings.find("\"ModelListWndWidth\""), std::string::npos) << settings;
    r = RunDemo(open + "click:OK;" + Await(testevent::kModelListClosed) + ";settle;close");
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    ASSERT_EQ(r.Starting(testevent::kModelListWindow).size(), 1u) << r.Output;
    EXPECT_TRUE(r.Starting(testevent::kModelListWindow)[0].starts_with("model list window " + size + "+"))
        << r.Output;

    // A stored size larger than the screen is cut to the desktop.
    settings = ReadText(UserSettings().string());
    settings = std::regex_replace(settings, std::regex("\"ModelListWndWidth\"=dword:[0-9a-fA-F]+"),
                                  "\"ModelListWndWidth\"=dword:00002710");
    settings = std::regex_replace(settings, std::regex("\"ModelListWndHeight\"=dword:[0-9a-fA-F]+"),
                                  "\"ModelListWndHeight\"=dword:00002710");
    std::ofstream(UserSettings(), std::ios::binary | std::ios::trunc) << settings;
    const std::string bigShot = Shot("model_list_cut");
    r = RunDemo(open + "rootshot:" + bigShot + ";click:OK;" + Await(testevent::kModelListClosed) +
                ";settle;close");
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    const std::vector<std::string> placed = r.Starting(testevent::kModelListWindow);
    ASSERT_EQ(placed.size(), 1u) << r.Output;
    int w = 0, h = 0, x = -1, y = -1, screenW = 0, screenH = 0;
    ASSERT_EQ(std::sscanf(placed[0].c_str(), "model list window %dx%d+%d+%d", &w, &h, &x, &y), 4)
        << placed[0];
    ASSERT_EQ(std::sscanf(Screen().c_str(), "%dx%d", &screenW, &screenH), 2);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, screenW) << placed[0];
    EXPECT_LE(y + h, screenH) << placed[0];
    EXPECT_GT(w, screenW / 2) << placed[0];
    EXPECT_GT(h, screenH / 2) << placed[0];
    EXPECT_TRUE(fs::exists(bigShot));
}

TEST_F(E2eAboutTest, ManualGoesToTheDesktopViewer) {
    const e2e::QuentaRun r = RunDemo(Await(testevent::kMainMenuOpened) + ";settle;click:Operation manual;" +
                                     Await(testevent::kManualOpened) + ";settle;close");
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    // The viewer runs on its own; give it a moment to write.
    for (int i = 0; i < 100 && !fs::exists(root / "viewer.args"); ++i) ::usleep(50000);
    EXPECT_EQ(ReadText((root / "viewer.args").string()), QUENTA_BUILD_DIR "/bin/Manual/VMQ_Manual_ENU.pdf\n")
        << r.Output;
}

// A desktop without xdg-utils: the technician is told what to install.
TEST_F(E2eAboutTest, ManualWithoutAViewerSaysWhatToInstall) {
    // A search path without the desktop's opener: each folder that holds one
    // is stood in for by a folder of links to everything else in it.
    std::string path;
    const std::string full = std::getenv("PATH") ? std::getenv("PATH") : "";
    int mirrors = 0;
    for (std::size_t at = 0; at <= full.size();) {
        const std::size_t end = std::min(full.find(':', at), full.size());
        fs::path dir = full.substr(at, end - at);
        at = end + 1;
        if (dir.empty()) continue;
        std::error_code ec;
        if (fs::exists(dir / "xdg-open", ec)) {
            const fs::path mirror = root / ("path" + std::to_string(mirrors++));
            fs::create_directories(mirror);
            for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
                if (e.path().filename() != "xdg-open")
                    fs::create_symlink(e.path(), mirror / e.path().filename(), ec);
            dir = mirror;
        }
        path += (path.empty() ? "" : ":") + dir.string();
    }
    const e2e::QuentaRun r = e2e::RunDemoScript(
        Await(testevent::kMainMenuOpened) + ";settle;click:Operation manual;" +
            Await(testevent::kManualNotOpened) + ";settle;close",
        {{"HOME", root.string()}, {"QUENTA_RUN_DIR", (root / "run").string()}, {"PATH", path}}, "",
        (root / "quenta.err").string());
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    const std::vector<std::string> boxes = r.Starting(testevent::kMessageBox);
    ASSERT_EQ(boxes.size(), 1u) << r.Output;
    EXPECT_NE(boxes[0].find("xdg-utils"), std::string::npos) << boxes[0];
    EXPECT_FALSE(r.Has(testevent::kManualOpened)) << r.Output;
}

}  // namespace
