// A printout and its preview break pages at the same rows: the screen lays
// out both (the printer's context and the preview's bitmap of another scale)
// and reports the first row of each page; the two reports must agree.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace {

struct PagesCase {
    const char* name;
    const char* vehicle;  // a fixture vehicle, or empty for the demonstration vehicle
    const char* screen;   // the diagnosis menu entry of the engine
    std::string opened;   // awaited once the screen shows its rows
};

class PrintPagesE2E : public e2e::ProgramTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(PrintPagesE2E, PreviewBreaksPagesWhereThePrintoutDoes) {
    const PagesCase& c = GetParam();
    StartBox(*c.vehicle ? e2e::FixtureVehicleArgs(c.vehicle) : std::vector<std::string>{});
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string ps = Artifact(std::string("print_pages_") + c.name + ".ps");
    const e2e::QuentaRun r =
        e2e::RunQuenta(testaction::AnswerPrint(ps) + Await(testevent::kMainMenuOpened) +
                       ";click:Start diagnosis;click:Engine;" + Await(testevent::kEcuOpened) + ";" +
                       Await(testevent::kFrameNumberAsked) + ";awaitdialog;dialog:cancel;" +
                       Await(testevent::kFrameNumberKept) + ";click:" + c.screen + ";" + c.opened +
                       ";settle;key:F8;" + Await(testevent::kPrinted) + ";settle;menu:57609;" +
                       Await(testevent::kPrintPreviewShown) + ";settle;close-window;settle;close");
    e2e::ExpectCleanEnd(r);
    const std::vector<std::string> printed = r.Starting(testevent::kPrintRowsPrinter);
    const std::vector<std::string> previewed = r.Starting(testevent::kPrintRowsPreview);
    ASSERT_FALSE(printed.empty()) << r.Output;
    ASSERT_FALSE(previewed.empty()) << r.Output;
    const std::string rows = printed.back().substr(std::string(testevent::kPrintRowsPrinter).size());
    // More than one page, so that a break can differ at all.
    EXPECT_GE(std::count(rows.begin(), rows.end(), ' '), 2) << printed.back();
    // Every layout of the preview (its page count, then its pages) breaks where the printout does.
    for (const std::string& line : previewed)
        EXPECT_EQ(line.substr(std::string(testevent::kPrintRowsPreview).size()), rows) << r.Output;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PrintPagesE2E,
    ::testing::Values(PagesCase{"data_list", "", "Data list",
                                Await(testevent::kDataListOpened) + ";" +
                                    Await(testevent::DataListSample(3))},
                      PagesCase{"dtc_list", "many-dtcs", "DTC", Await(testevent::kDtcList)}),
    [](const ::testing::TestParamInfo<PagesCase>& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// The preview's one/two-page button: it offers two pages while one is shown
// and one page while two are, and a printout of a single page leaves it off.
class PreviewPagesE2E : public e2e::ProgramTest {};

constexpr int kNumPageButton = 58113 & 0x7FFF;  // the toolkit takes ids below 32767

TEST_F(PreviewPagesE2E, OneOrTwoPagesButtonSwitchesTheView) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string shot = Artifact("preview_two_pages.png");
    const std::string label = "label:" + std::to_string(kNumPageButton);
    const e2e::QuentaRun r = e2e::RunQuenta(
        Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:Engine;" +
        Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
        ";awaitdialog;dialog:cancel;" + Await(testevent::kFrameNumberKept) + ";click:Data list;" +
        Await(testevent::kDataListOpened) + ";" + Await(testevent::DataListSample(3)) +
        ";settle;menu:57609;" + Await(testevent::kPrintPreviewShown) + ";settle;" + label +
        ";click:Two pages;settle;" + label + ";rootshot:" + shot + ";click:One page;settle;" + label +
        ";close-window;settle;close");
    e2e::ExpectCleanEnd(r);
    const std::vector<std::string> labels = r.Starting(testevent::kLabel);
    const std::string head = testevent::kLabel + std::to_string(kNumPageButton) + ' ';
    ASSERT_EQ(labels.size(), 3u) << r.Output;
    EXPECT_EQ(labels[0], head + "Two pages");
    EXPECT_EQ(labels[1], head + "One page");
    EXPECT_EQ(labels[2], head + "Two pages");
}

}  // namespace
