// The print job loop: page ranges, the screen's last page, failing pages.
#include "core/files/print_job.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Records the calls; the screen has `pages` pages and may stop early.
class RecordingTarget : public IPrintJobTarget {
public:
    bool StartDoc(const std::string& name) override {
        calls.push_back("start " + name);
        return startOk;
    }
    // The target reports its page count here, and a refused range still shows "begin" in the call
    // log, so ranges are judged against maxPage after this call.
    void BeginPrinting(PRINT_JOB_INFO& info) override {
        calls.push_back("begin");
        info.maxPage = pages;
    }
    // Keyed by position in the job, not by page number: with nothing printed yet, 1 fails the
    // first page. A failed start leaves `printed` as it was, because PrintPage is what adds to it.
    bool StartPage() override { return !failStartAt.count(static_cast<int>(printed.size()) + 1); }
    void PrintPage(PRINT_JOB_INFO& info) override {
        printed.push_back(info.currentPage);
        // The page is logged before the flag is cleared, so the page that ends the job still
        // counts as printed.
        if (info.currentPage == lastContent) info.continuePrinting = false;
    }
    // EndPage is asked after PrintPage, so the last entry of `printed` is the page being ended.
    bool EndPage() override { return !failEndAt.count(info_page()); }
    void EndPrinting(PRINT_JOB_INFO&) override { calls.push_back("end printing"); }
    void EndDoc() override { calls.push_back("end doc"); }
    void AbortDoc() override { calls.push_back("abort doc"); }

    int info_page() const { return printed.empty() ? 0 : printed.back(); }

    bool startOk = true;
    int pages = 3;
    // No page has number -1, so by default the job runs through to maxPage.
    int lastContent = -1;
    std::set<int> failStartAt;  // by count of pages printed so far + 1
    std::set<int> failEndAt;    // by page number
    std::vector<std::string> calls;
    std::vector<int> printed;
};

TEST(PrintJob, PageRanges) {
    const struct {
        const char* what;
        bool userRange;
        int from;
        int to;
        std::vector<int> printed;
        PrintJobResult result;
    } cases[] = {
        {"all pages", false, 1, 1, {1, 2, 3}, PrintJobResult::kPrinted},
        {"a range inside", true, 2, 3, {2, 3}, PrintJobResult::kPrinted},
        {"one page", true, 2, 2, {2}, PrintJobResult::kPrinted},
        {"first above last", true, 3, 2, {}, PrintJobResult::kNothingToPrint},
        {"last beyond the pages", true, 2, 9, {}, PrintJobResult::kNothingToPrint},
        {"first below the pages", true, 0, 2, {}, PrintJobResult::kNothingToPrint},
    };
    // Ranges are refused, not clipped: 2 to 9 over three pages prints nothing rather than pages 2
    // and 3. Without userRange the 1 to 1 in the first row is ignored and three pages come out.
    for (const auto& c : cases) {
        RecordingTarget t;
        PRINT_JOB_INFO info;
        info.userRange = c.userRange;
        info.fromPage = c.from;
        info.toPage = c.to;
        EXPECT_EQ(RunPrintJob(t, info, "Quenta"), c.result) << c.what;
        EXPECT_EQ(t.printed, c.printed) << c.what;
        // The screen's end of printing runs and the document is ended properly in every case.
        EXPECT_EQ(t.calls, (std::vector<std::string>{"start Quenta", "begin", "end printing", "end doc"}))
            << c.what;
    }
}

// The desktop's dialog may give several ranges: one outside the pages
// refuses the whole job, as a single range does.
TEST(PrintJob, SeveralRangesPrintOnlyWhenEachLiesInsideThePages) {
    const struct {
        const char* what;
        std::vector<PAGE_RANGE> ranges;
        bool outside;
    } cases[] = {
        {"every page", {}, false},
        {"two ranges inside", {{1, 1}, {3, 4}}, false},
        {"the last page", {{4, 4}}, false},
        {"one range past the last page", {{1, 2}, {4, 5}}, true},
        {"one range reversed", {{3, 2}}, true},
        {"a range before the first page", {{0, 1}}, true},
        {"a range wholly beyond", {{7, 9}}, true},
    };
    // The pages are 1 to 4 here. {4, 5} fails on its end although it starts inside, and the good
    // {1, 2} beside it does not save the job. An empty list stands for every page and passes.
    for (const auto& c : cases) EXPECT_EQ(RangesOutsidePages(c.ranges, 1, 4), c.outside) << c.what;
}

TEST(PrintJob, TheScreenEndsTheJobAfterItsLastPage) {
    RecordingTarget t;
    // With 65535 pages announced, the cleared continuePrinting flag is what stops the loop: page 2
    // is printed in full and page 3 is not reached.
    t.pages = 0xFFFF;
    t.lastContent = 2;
    PRINT_JOB_INFO info;
    EXPECT_EQ(RunPrintJob(t, info, "Quenta"), PrintJobResult::kPrinted);
    EXPECT_EQ(t.printed, (std::vector<int>{1, 2}));
    EXPECT_EQ(t.calls.back(), "end doc");
}

TEST(PrintJob, AFailingPageStopsTheJobAndAbortsTheDocument) {
    RecordingTarget t;
    // Page 2 is already drawn when its end fails, so it stays in `printed`. EndPrinting still
    // runs, and AbortDoc takes the place of EndDoc.
    t.failEndAt = {2};
    PRINT_JOB_INFO info;
    int failed = 0;
    EXPECT_EQ(RunPrintJob(t, info, "Quenta", &failed), PrintJobResult::kPageFailed);
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(t.printed, (std::vector<int>{1, 2}));
    EXPECT_EQ(t.calls, (std::vector<std::string>{"start Quenta", "begin", "end printing", "abort doc"}));

    RecordingTarget s;
    // The first page cannot start, so nothing is printed, yet the failed page is reported as 1.
    // `failed` still holds 2 from the first job, which shows that it is written again.
    s.failStartAt = {1};
    PRINT_JOB_INFO info2;
    EXPECT_EQ(RunPrintJob(s, info2, "Quenta", &failed), PrintJobResult::kPageFailed);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(s.printed.empty());
    EXPECT_EQ(s.calls.back(), "abort doc");
}

TEST(PrintJob, ADocumentThatCannotStartPrintsNothing) {
    RecordingTarget t;
    t.startOk = false;
    PRINT_JOB_INFO info;
    EXPECT_EQ(RunPrintJob(t, info, "Quenta"), PrintJobResult::kStartFailed);
    // BeginPrinting did not run, so neither EndPrinting nor an end or abort of the document may
    // follow.
    EXPECT_EQ(t.calls, (std::vector<std::string>{"start Quenta"}));
}

}  // namespace
