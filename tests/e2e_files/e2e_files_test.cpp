// Data files in the real program against boxsim: a recording of the demo
// engine opened for review from the main menu, loaded again as comparison
// data, the frame-number dialog, and the live session coming back when the
// review ends or cannot open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/ui/test_events.h"
#include "tests/support/hex.h"
#include "tests/support/pdf_pages.h"
#include "tests/support/program_test.h"

using testaction::AnswerFile;
using testaction::AnswerPrint;
using testaction::Await;

namespace fs = std::filesystem;

namespace {

// The bytes of a hex fixture.
std::vector<char> ReadHex(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testhex::ReadFile(path);
    return std::vector<char>(bytes.begin(), bytes.end());
}

// Form ids as the program reports them: the review screen and the placeholder carry bit 31.
const std::string kReviewClosed = "screen closed " + std::to_string(0x80020000u);
const std::string kPlaceholderClosed = "screen closed " + std::to_string(0x800F0000u);

class FilesE2E : public e2e::ProgramTest {
protected:
    virtual std::vector<std::string> BoxArgs() const { return {}; }
    void SetUp() override {
        ProgramTest::SetUp();
        if (!HasFatalFailure()) StartBox(BoxArgs());
        if (HasFatalFailure()) return;
        folder_ = fs::path(QUENTA_ARTIFACTS) / "e2e_files";
        fs::create_directories(folder_);
    }
    // Writes the fixture recording, optionally with another Ident1.
    std::string WriteRecording(const std::string& name, const std::string& ident1 = {}) {
        std::vector<char> bytes = ReadHex(std::string(QUENTA_FILES_FIXTURES) + "/engine_review.hex");
        EXPECT_GT(bytes.size(), 60u);
        if (!ident1.empty()) {
            for (std::size_t i = 0; i < 16; ++i) bytes[12 + i] = i < ident1.size() ? ident1[i] : '\0';
        }
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    static void ExpectCleanEnd(const e2e::QuentaRun& r) {
        EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
        EXPECT_FALSE(r.Has(testevent::kAssert)) << r.Output;
    }
    // Index of the first report starting with the text, or -1.
    static long IndexOf(const e2e::QuentaRun& r, const std::string& text) {
        for (std::size_t i = 0; i < r.Lines.size(); ++i)
            if (r.Lines[i].starts_with(text)) return static_cast<long>(i);
        return -1;
    }

    fs::path folder_;
};

TEST_F(FilesE2E, ReviewCompareAndFrameNumberThenTheLiveSessionComesBack) {
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string pds = WriteRecording("engine_review.pds");
    const e2e::QuentaRun r = e2e::RunQuenta(
        AnswerFile(pds) + AnswerFile(pds) + Await(testevent::kMainMenuOpened) + ";click:Load data;" +
        Await(testevent::kDataListOpened) + ";menu:32807;" + Await(testevent::kComparisonDataLoaded) +
        ";menu:32792;awaitdialog;dialog:ok;" + Await(testevent::kFrameNumber) +
        ";key:F12;await:" + kPlaceholderClosed + ";" + Await(testevent::kMainMenuOpened) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;

    // A first dialog starts in the documents folder or the home folder, not where the program started.
    const std::vector<std::string> folders = r.Starting(testevent::kFileDialogFolder);
    ASSERT_FALSE(folders.empty()) << r.Output;
    const std::string home = e2e::UsePrivateSettingsRoots();
    EXPECT_TRUE(folders[0] == "file dialog folder " + home ||
                folders[0].starts_with("file dialog folder " + home + "/"))
        << folders[0];
    EXPECT_NE(folders[0], "file dialog folder " + fs::current_path().string());

    // The review: placeholder first, the file's system, then the screen with the file's two items.
    EXPECT_TRUE(r.Has("file dialog open " + pds)) << r.Output;
    const long pushed = IndexOf(r, "review placeholder pushed");
    const long selected = IndexOf(r, "system selected " + std::to_string(0x320001));
    const long opened = IndexOf(r, "datalist opened");
    ASSERT_GE(pushed, 0) << r.Output;
    EXPECT_GT(selected, pushed) << r.Output;
    EXPECT_GT(opened, selected) << r.Output;
    EXPECT_TRUE(r.Has(testevent::DataListOpened(2))) << r.Output;
    EXPECT_TRUE(r.Has(testevent::kDataFileLoaded)) << r.Output;

    // The same recording as comparison data of the reviewed ECU.
    EXPECT_EQ(r.Starting("file dialog open ").size(), 2u) << r.Output;
    EXPECT_TRUE(r.Has("comparison data loaded 1")) << r.Output;
    // The frame-number dialog offers the session's number (the file's) and OK keeps it.
    EXPECT_TRUE(r.Has("frame number JF1GD")) << r.Output;

    // The screen's settings and, when the review ended, the reviewed system's item settings were stored.
    const fs::path param = fs::path(e2e::UsePrivateSettingsRoots()) / "data" / "quenta" / "Param";
    EXPECT_TRUE(fs::is_regular_file(param / "00020000.pdp")) << param;
    EXPECT_TRUE(fs::is_regular_file(param / "00320001.pdp")) << param;

    // Closing the review closes the placeholder after it; the main menu is back.
    const long review = IndexOf(r, kReviewClosed);
    const long placeholder = IndexOf(r, kPlaceholderClosed);
    ASSERT_GE(review, 0) << r.Output;
    EXPECT_GT(placeholder, review) << r.Output;
}

// The compare button of a reviewed recording loads the comparison sets one
// after the other; with both present it can no longer be used.
TEST_F(FilesE2E, CompareButtonOfAReviewLoadsSetOneThenSetTwo) {
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string pds = WriteRecording("engine_compare.pds");
    const std::string shot = (folder_ / "review_compared.png").string();
    const e2e::QuentaRun r = e2e::RunQuenta(
        AnswerFile(pds) + AnswerFile(pds) + AnswerFile(pds) + Await(testevent::kMainMenuOpened) +
        ";click:Load data;" + Await(testevent::kDataListOpened) + ";settle;click:Compare;" +
        Await(testevent::ComparisonData(true, 1)) + ";settle;click:Compare;" +
        Await(testevent::ComparisonData(true, 2)) + ";settle;shot:" + shot +
        ";key:F12;await:" + kPlaceholderClosed + ";" + Await(testevent::kMainMenuOpened) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_EQ(
        r.Starting(testevent::kComparisonDataLoaded),
        (std::vector<std::string>{testevent::ComparisonData(true, 1), testevent::ComparisonData(true, 2)}))
        << r.Output;
    EXPECT_EQ(r.Starting("file dialog open ").size(), 3u) << r.Output;
}

TEST_F(FilesE2E, ReviewPrintedToAFileWithItsHeaderOnEveryPageTheLayoutCounts) {
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string pds = WriteRecording("engine_print.pds");
    const std::string ps = (folder_ / "review.ps").string();
    fs::remove(ps);
    const e2e::QuentaRun r =
        e2e::RunQuenta(AnswerFile(pds) + AnswerPrint(ps) + Await(testevent::kMainMenuOpened) +
                       ";click:Load data;" + Await(testevent::kDataListOpened) + ";settle;key:F8;" +
                       Await(testevent::kPrinted) + ";settle;key:F12;await:" + kPlaceholderClosed + ";" +
                       Await(testevent::kMainMenuOpened) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has(testevent::kNotPrinted)) << r.Output;
    EXPECT_FALSE(r.Has("print failed")) << r.Output;
    const std::vector<std::string> counted = r.Starting(testevent::kDataListPrintPages);
    ASSERT_EQ(counted.size(), 1u) << r.Output;
    // The table of the recording's two items fits on the first page.
    EXPECT_EQ(counted.front(), "datalist print pages 1") << r.Output;

    ASSERT_TRUE(fs::is_regular_file(ps));
    const std::vector<std::string> pages = PostScriptPages(ps);
    ASSERT_EQ(pages.size(), 1u);
    // The header lines in order: title, date, time, system, then the set's
    // block with the file's part number; the table of items follows.
    std::size_t at = 0;
    for (const char* text : {"(Data list)", "(Date:)", "(Time:)", "(System:)", "(Engine)", "(File name)",
                             "(Part number:)", "(23710-00P00)", "(Frame number:)", "(km/h)"}) {
        const std::size_t found = pages[0].find(text, at);
        EXPECT_NE(found, std::string::npos) << text << "\n" << pages[0];
        if (found != std::string::npos) at = found;
    }
    // The reviewed recording is named by its file, not by the placeholder name.
    EXPECT_NE(pages[0].find("engine_print.pds"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].find("(***)"), std::string::npos) << pages[0];
}

// A live recording printed: its header names the vehicle as the session knows it.
TEST_F(FilesE2E, LiveRecordingPrintedWithTheVehiclesPartNumberAndFrameNumber) {
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string ps = (folder_ / "live.ps").string();
    fs::remove(ps);
    const e2e::QuentaRun r = e2e::RunQuenta(
        AnswerPrint(ps) + Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:Engine;" +
        Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
        ";awaitdialog;type:VIN42;dialog:ok;" + Await(testevent::FrameNumber("VIN42")) + ";click:Data list;" +
        Await(testevent::kDataListOpened) + ";" + Await(testevent::DataListSample(3)) + ";key:F8;" +
        Await(testevent::kPrinted) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has(testevent::kNotPrinted)) << r.Output;
    const std::vector<std::string> pages = PostScriptPages(ps);
    ASSERT_FALSE(pages.empty()) << r.Output;
    std::size_t at = 0;
    for (const char* text :
         {"(System:)", "(Engine)", "(Part number:)", "(23710-00P00)", "(Frame number:)", "(VIN42)"}) {
        const std::size_t found = pages[0].find(text, at);
        EXPECT_NE(found, std::string::npos) << text << "\n" << pages[0].substr(0, 4000);
        if (found != std::string::npos) at = found;
    }
}

// The desktop's own print dialog, limited to its file printer (no print
// server is needed), opened with a file as the target.
void UseFilePrinterOnly() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    fs::create_directories(fs::path(config) / "gtk-3.0");
    std::ofstream(fs::path(config) / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-print-backends=file\n";
}

TEST_F(FilesE2E, ReviewPrintedThroughTheDesktopsDialogIntoAPdfFile) {
    e2e::CWatchdog watchdog(&box_, 240);
    UseFilePrinterOnly();
    const std::string pds = WriteRecording("engine_native_print.pds");
    const std::string pdf = (folder_ / "review_native.pdf").string();
    const std::string shot = (folder_ / "native_print_dialog.png").string();
    fs::remove(pdf);
    fs::remove(shot);
    const e2e::QuentaRun r =
        e2e::RunQuenta(AnswerFile(pds) + AnswerPrint(pdf + "|native") + Await(testevent::kMainMenuOpened) +
                       ";click:Load data;" + Await(testevent::kDataListOpened) +
                       ";settle;key:F8;awaitprintdialog;settle;rootshot:" + shot + ";print-dialog:print;" +
                       Await(testevent::kPrinted) + ";settle;key:F12;await:" + kPlaceholderClosed + ";" +
                       Await(testevent::kMainMenuOpened) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has(testevent::kPrintDialogAnswered)) << r.Output;
    EXPECT_FALSE(r.Has(testevent::kNotPrinted)) << r.Output;
    EXPECT_FALSE(r.Has("print failed")) << r.Output;
    const std::vector<std::string> counted = r.Starting(testevent::kDataListPrintPages);
    ASSERT_EQ(counted.size(), 1u) << r.Output;
    EXPECT_EQ(counted.front(), "datalist print pages 1") << r.Output;
    ASSERT_TRUE(fs::is_regular_file(pdf)) << r.Output;
    EXPECT_EQ(PdfPages(pdf), 1u);
    // The page carries the header's and the table's text.
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("/Font"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(shot));
}

// The main window closed while the desktop's print (or printer set-up)
// dialog is open on the live data list. The window manager's close is held
// back by the toolkit while the dialog is open, so it takes effect once the
// dialog is answered; the program's own close cancels the dialog. Either way
// the program ends by itself, the ECU session ended with stopCommunication as
// on any close, and nothing is printed.
struct DialogClose {
    const char* name;
    std::string actions;  // on the data list
};

const std::string kOpenPrintDialog = "key:F8;awaitprintdialog;settle;";

class PrintDialogCloseE2E : public FilesE2E, public ::testing::WithParamInterface<DialogClose> {};

TEST_P(PrintDialogCloseE2E, ClosingWithThePrintDialogOpenEndsTheSessionAndTheProgram) {
    e2e::CWatchdog watchdog(&box_, 240);
    UseFilePrinterOnly();
    const std::string pdf = (folder_ / "closed_while_printing.pdf").string();
    fs::remove(pdf);
    const e2e::QuentaRun r = e2e::RunQuenta(
        AnswerPrint(pdf + "|native") + e2e::ToEngineDataList() + ";settle;" + GetParam().actions, {}, 60);
    ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has(testevent::kFrameClosed)) << r.Output;
    // The program's own close met the open dialog; the window manager's came after it.
    EXPECT_EQ(r.Has(testevent::kCloseWaitsForBox), std::string(GetParam().name).starts_with("Program"))
        << r.Output;
    EXPECT_EQ(r.Has(testevent::kNotPrinted), GetParam().actions.starts_with(kOpenPrintDialog)) << r.Output;
    EXPECT_FALSE(fs::exists(pdf));
    const std::vector<std::vector<std::uint8_t>> requests = e2e::LoggedRequestData(box_, {});
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), (std::vector<std::uint8_t>{0x82})) << r.Output;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PrintDialogCloseE2E,
    ::testing::Values(DialogClose{"Program", kOpenPrintDialog + "close"},
                      DialogClose{"WindowManager",
                                  kOpenPrintDialog + "wm-close;settle;awaitprintdialog;print-dialog:cancel;" +
                                      Await(testevent::kNotPrinted) + ";settle;wm-close"},
                      DialogClose{"ProgramInPrinterSetUp", "menu:57606;settle;settle;close"}),
    [](const ::testing::TestParamInfo<DialogClose>& way) { return std::string(way.param.name); });

// The box goes silent after a while: the data list reports the lost
// connection and offers to save what it recorded.
class LiveFilesE2E : public FilesE2E {
protected:
    std::vector<std::string> BoxArgs() const override { return {"--fault", "silent,pc,150"}; }
};

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | (std::uint32_t{b.at(at + 1)} << 8) | (std::uint32_t{b.at(at + 2)} << 16) |
           (std::uint32_t{b.at(at + 3)} << 24);
}

TEST_F(LiveFilesE2E, RecordingSavedOnTheLostConnectionIsReviewedAndComparedInTheNextRun) {
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string pds = (folder_ / "live.pds").string();
    fs::remove(pds);
    const e2e::QuentaRun live =
        e2e::RunQuenta(AnswerFile(pds + "|VIN42|on the road") + e2e::ToEngineDataList() + ";" +
                       Await(testevent::kDataFileSaved) + ";settle;close");
    EXPECT_EQ(live.ExitCode, 0) << live.Output;
    ASSERT_TRUE(live.Has(testevent::kDataFileSaved)) << live.Output;
    const std::vector<std::string> samples = live.Starting(testevent::kDataListSample);
    ASSERT_GE(samples.size(), 5u) << live.Output;
    const std::vector<std::string> opened = live.Starting(testevent::kDataListOpened);
    ASSERT_EQ(opened.size(), 1u) << live.Output;

    // The file: header of the session, then every recorded sample.
    std::ifstream in(pds, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(b.size(), 100u);
    EXPECT_EQ(Le32(b, 0), 2u);
    EXPECT_EQ(Le32(b, 4), 0x20000u);
    EXPECT_EQ(Le32(b, 8), 0x320001u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[12])), "23710-00A0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[28])), "23710-00P00");
    std::size_t at = 45;
    ASSERT_EQ(b[at], 5);
    EXPECT_EQ(std::string(b.begin() + 46, b.begin() + 51), "VIN42");
    at = 51;
    ASSERT_EQ(b[at], 11);
    EXPECT_EQ(std::string(b.begin() + 52, b.begin() + 63), "on the road");
    at = 63;  // the recording
    const std::uint32_t channels = Le32(b, at + 20);
    const std::uint32_t count = Le32(b, at + 24);
    EXPECT_EQ(count, samples.size());
    // The newest sample's engine speed as the program reported it.
    std::istringstream last(samples.back().substr(16));
    std::string word;
    std::uint32_t reported = 0;
    while (last >> word)
        if (word.starts_with("100004="))
            reported = static_cast<std::uint32_t>(std::stoul(word.substr(7), nullptr, 16));
    std::size_t channel = at + 32 + std::size_t{count} * 22;
    bool found = false;
    for (std::uint32_t k = 0; k < channels && channel + 8 <= b.size(); ++k) {
        const std::uint32_t id = Le32(b, channel);
        const std::uint32_t size = Le32(b, channel + 4);
        if (id == 0x100004) {
            ASSERT_EQ(size, 2u);
            const std::size_t v = channel + 8 + std::size_t{count - 1} * 2;
            EXPECT_EQ((std::uint32_t{b.at(v)} << 8) | b.at(v + 1), reported);
            found = true;
        }
        channel += 8 + std::size_t{count} * size;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(channel, b.size());

    // The next run, on a box that answers again: the recording as a review
    // and as comparison data, with its frame number.
    e2e::CBoxProcess box;
    std::string error;
    ASSERT_TRUE(box.Start({}, error)) << error;
    const e2e::QuentaRun review = e2e::RunQuenta(
        AnswerFile(pds) + AnswerFile(pds) + Await(testevent::kMainMenuOpened) + ";click:Load data;" +
        Await(testevent::kDataListOpened) + ";menu:32807;" + Await(testevent::kComparisonDataLoaded) +
        ";menu:32792;awaitdialog;dialog:ok;" + Await(testevent::kFrameNumber) +
        ";key:F12;await:" + kPlaceholderClosed + ";settle;close");
    ExpectCleanEnd(review);
    EXPECT_FALSE(review.Has("message box")) << review.Output;
    EXPECT_TRUE(review.Has(opened.front())) << review.Output;  // the same items
    EXPECT_TRUE(review.Has("comparison data loaded 1")) << review.Output;
    EXPECT_TRUE(review.Has("frame number VIN42")) << review.Output;
    EXPECT_FALSE(review.Has(testevent::kDataListSample)) << review.Output;  // a review polls nothing
}

TEST_F(FilesE2E, CancelledAndUnknownRecordingsLeaveTheMainMenu) {
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string unknown = WriteRecording("unknown_ecu.pds", "99999-99ZZ");
    const std::string ps = (folder_ / "menu.ps").string();
    fs::remove(ps);
    const e2e::QuentaRun r =
        e2e::RunQuenta(AnswerFile("cancel") + AnswerFile(unknown) + AnswerPrint(ps) +
                       Await(testevent::kMainMenuOpened) + ";menu:57607;" + Await(testevent::kNotPrinted) +
                       ";menu:57609;" + Await(testevent::kPrintPreviewNotShown) + ";click:Load data;" +
                       Await(testevent::kDataFileNotLoaded) + ";click:Load data;await:" + kPlaceholderClosed +
                       ";" + Await(testevent::kMainMenuOpened) + ";settle;close");
    ExpectCleanEnd(r);
    // The menu screen has nothing to print: the print commands do nothing.
    EXPECT_FALSE(fs::exists(ps));
    EXPECT_EQ(r.Starting(testevent::kDataFileNotLoaded).size(), 2u) << r.Output;
    // The cancelled dialog pushed nothing; the unknown ECU showed message 4201
    // and the placeholder went again.
    EXPECT_EQ(r.Starting(testevent::kReviewPlaceholderPushed).size(), 1u) << r.Output;
    EXPECT_EQ(r.Starting("message box").size(), 1u) << r.Output;
    EXPECT_FALSE(r.Has(testevent::kDataListOpened)) << r.Output;
    EXPECT_TRUE(r.Has(testevent::kFrameClosed)) << r.Output;
}

TEST_F(FilesE2E, EmptyAndCutRecordingsAreReportedAsDamagedByName) {
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string whole = WriteRecording("engine_whole.pds");
    const fs::path empty = folder_ / "empty_recording.pds";
    std::ofstream(empty, std::ios::binary).close();
    const fs::path cut = folder_ / "cut_recording.pds";
    fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    const std::string shotEmpty = (folder_ / "damaged_empty_recording.png").string();
    const std::string shotCut = (folder_ / "damaged_cut_recording.png").string();
    fs::remove(shotEmpty);
    fs::remove(shotCut);
    const std::string look = "await:message box;settle;rootshot:";
    const std::string damaged = "The file is damaged or incomplete: it cannot be read as a data file.";
    const e2e::QuentaRun r =
        e2e::RunQuenta("answer:show;" + AnswerFile(empty.string()) + AnswerFile(cut.string()) +
                       Await(testevent::kMainMenuOpened) + ";click:Load data;" + look + shotEmpty +
                       ";dialog:ok;" + Await(testevent::kDataFileNotLoaded) + ";click:Load data;" + look +
                       shotCut + ";dialog:ok;" + Await(testevent::kDataFileNotLoaded) + ";settle;close");
    ExpectCleanEnd(r);
    // Each box: the message number, the dictionary's words, the file's path (one line each).
    ASSERT_EQ(r.Starting("message box: [4211]").size(), 2u) << r.Output;
    const std::string empty_box = "[4211]\n" + damaged + "\n" + empty.string() + "\n";
    const std::string cut_box = "[4211]\n" + damaged + "\n" + cut.string() + "\n";
    EXPECT_NE(r.Output.find(empty_box), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(cut_box), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("past its end"), std::string::npos) << r.Output;
    EXPECT_FALSE(r.Has(testevent::kReviewPlaceholderPushed)) << r.Output;
    EXPECT_FALSE(r.Has(testevent::kDataListOpened)) << r.Output;
    EXPECT_EQ(r.Starting(testevent::kScreenshotSaved).size(), 2u) << r.Output;
    EXPECT_TRUE(fs::is_regular_file(shotEmpty));
}

}  // namespace
