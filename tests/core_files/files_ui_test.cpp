// Window pieces of the data files and printing, under Xvfb: the file
// dialog's panel and preview, the frame-number dialog, printing into a
// bitmap at an invented page geometry, the preview frame in place of the
// main window.
#include <gtest/gtest.h>
#include <wx/generic/printps.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/session/form_base.h"
#include "core/ui/colour_dialog.h"
#include "core/ui/ctrl_file_dialog.h"
#include "core/ui/frame_no_dlg.h"
#include "core/ui/func_wnd.h"
#include "core/ui/native_print.h"
#include "core/ui/print_form.h"
#include "core/ui/quenta_app.h"
#include "files_test_support.h"
#include "screens/datalist/data_list_forms.h"
#include "tests/support/pdf_pages.h"

namespace {

// A screen that prints a two-page document: header lines, a black body
// rectangle and the page footer.
class PrintingScreen : public CFuncWnd {
public:
    PrintingScreen() : CFuncWnd(kTypeDataList, 0x20001) {}
    bool CanPrint() override { return true; }
    // The layout is computed here because OnPrint takes its body rectangles from it; a page drawn
    // without this step would have no valid place to go.
    void OnBeginPrinting(wxDC& dc, wxPrintout* printout) override {
        ComputePrintLayout(dc, printout);
        // The page count reaches the printout from here. A printout of another type is accepted
        // and simply gets no count.
        if (auto* p = dynamic_cast<CScreenPrintout*>(printout)) p->SetMaxPage(pageCount);
        ++begun;
    }
    void OnPrint(wxDC& dc, wxPrintout* printout) override {
        // Unlike OnBeginPrinting, this relies on the printout being a CScreenPrintout, since the
        // page number comes from its Info.
        const int page = static_cast<CScreenPrintout*>(printout)->Info().currentPage;
        // Must come before any drawing: the header, body and footer below are placed in the
        // layout's units, not in device pixels.
        PreparePrintDC(dc);
        dc.SetFont(*wxNORMAL_FONT);
        dc.SetTextForeground(*wxBLACK);
        DrawPrintHeader(dc, page);
        // Page 1 has its own body rectangle because the header lines are printed there alone; see
        // GetPrintHeaderLines.
        const PrintRect& body = page == 1 ? GetPrintLayout().FirstPageBody : GetPrintLayout().OtherPageBody;
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(body.left, body.top, body.right - body.left, body.bottom - body.top);
        DrawPrintFooter(dc, page);
        // Noted after drawing, so the list gives the pages in the order they were drawn, and a
        // page drawn twice appears twice.
        pages.push_back(page);
    }
    void OnEndPrinting(wxDC&, wxPrintout*) override { ++ended; }
    // Later pages add no lines. The wide letters leave plenty of dark pixels for the header checks
    // to find, and the first pair has no second text.
    void GetPrintHeaderLines(bool firstPage, std::vector<CPrintTextPair>& lines) override {
        if (!firstPage) return;
        lines.emplace_back("MMMMMMMM", nullptr);
        lines.emplace_back("Date", "WWWWWWWW");
    }
    // Read in OnBeginPrinting, so a test must set it before the job starts.
    int pageCount = 2;
    int begun = 0;
    int ended = 0;
    std::vector<int> pages;
};

// Services for a screen outside the program: fixed answers, apart from a count of the modal depth
// and a list of the error codes shown. A test compares depth before and after a command to see
// that each BeginModal was matched.
class FakeServices : public IFormServices {
public:
    bool IsWaiting(const CFormBase*) const override { return false; }
    void PostFormClosed(CFormBase*) override {}
    bool SaveFormSettings(CFormBase*) override { return true; }
    bool ChangeForm(std::uint32_t, std::uint32_t) override { return true; }
    void BeginModal() override { ++depth; }
    bool EndModal() override {
        --depth;
        return true;
    }
    bool IsModal() const override { return depth > 0; }
    bool IsSessionActive() const override { return true; }
    std::uint32_t GetLastError() const override { return 0; }
    void SetLastError(std::uint32_t) override {}
    // Answers as if the user had pressed OK, so the caller carries on without a real box blocking
    // the test.
    int ShowErrorBox(std::uint32_t code, unsigned) override {
        errors.push_back(code);
        return wxOK;
    }
    int depth = 0;
    std::vector<std::uint32_t> errors;
};

// All three channels must be below 128, so the grey edge of a smoothed letter counts from 127
// down, while pure red (255, 0, 0) does not.
bool IsDark(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 && image.GetBlue(x, y) < 128;
}

// The right and bottom limits are excluded, so passing row and row + 1 scans one row. Limits
// outside the image are clamped, which lets callers pass computed page edges unchecked; an empty
// area gives false.
bool AnyDark(const wxImage& image, int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min(image.GetHeight(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.GetWidth(), x1); ++x)
            if (IsDark(image, x, y)) return true;
    return false;
}

// Runs a whole job into a bitmap, then maps the layout's rectangles to pixels and looks for ink
// where each part belongs.
TEST(PrintRendering, HeaderBodyAndFooterWhereTheLayoutSays) {
    PrintingScreen screen;
    // An invented page: 850 x 1100 device pixels.
    wxBitmap bitmap(850, 1100, 24);
    wxMemoryDC dc(bitmap);
    // A new bitmap has undefined contents, so it is made white first; otherwise leftover dark
    // pixels could pass for print.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    CScreenPrintout printout(&screen, "Quenta", false);
    // Limits the two-page document to page 1. Both pages would go to the same bitmap, and page 2
    // would cover what is checked here.
    printout.Info().userRange = true;
    printout.Info().fromPage = 1;
    printout.Info().toPage = 1;
    ASSERT_EQ(PrintScreenOnDc(&screen, dc, printout, "Quenta"), PrintJobResult::kPrinted);
    // The bitmap must be released from the DC before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    EXPECT_EQ(screen.pages, (std::vector<int>{1}));
    EXPECT_EQ(screen.begun, 1);
    EXPECT_EQ(screen.ended, 1);

    const PrintLayout& l = screen.GetPrintLayout();
    // The scale factors below divide by the page size.
    ASSERT_GT(l.PageWidth, 0);
    // Device pixels for one layout unit. The helpers scale and then add the origin: with an origin
    // of 50 and two pixels to the unit, x = 100 lands on pixel 250.
    const double sx = static_cast<double>(l.DeviceWidth) / l.PageWidth;
    const double sy = static_cast<double>(l.DeviceHeight) / l.PageHeight;
    auto dx = [&](int x) { return l.OriginX + static_cast<int>(x * sx); };
    auto dy = [&](int y) { return l.OriginY + static_cast<int>(y * sy); };
    const PrintRect& body = l.FirstPageBody;
    // An empty body would make the midpoint check below meaningless.
    ASSERT_LT(body.top, body.bottom);
    const wxImage image = bitmap.ConvertToImage();
    // Body: filled.
    EXPECT_TRUE(IsDark(image, dx((body.left + body.right) / 2), dy((body.top + body.bottom) / 2)));
    // Header: text above the body, inside the margins.
    EXPECT_TRUE(AnyDark(image, dx(0), dy(0), dx(l.PageWidth), dy(body.top) - 1));
    // Footer: the page number below the body.
    EXPECT_TRUE(AnyDark(image, dx(0), dy(body.bottom) + 1, dx(l.PageWidth), dy(l.PageHeight) + 1));
    // Outside the page's printable area nothing is drawn.
    EXPECT_FALSE(AnyDark(image, 0, 0, 850, l.OriginY - 1));
    // The strips above and to the left of the origin are checked, each stopping one pixel short to
    // allow for rounding.
    EXPECT_FALSE(AnyDark(image, 0, 0, l.OriginX - 1, 1100));
}

// A default dialog result stands for Cancel. The command must then report false, draw no page and
// still undo its own BeginModal.
TEST(PrintCommands, CancelledDialogLeavesTheModalDepth) {
    FakeServices services;
    CPrintCommands commands(services, nullptr);
    PrintingScreen screen;
    int runs = 0;
    commands.SetDialogRunner([&](wxWindow*) {
        ++runs;
        return PRINT_DIALOG_RESULT{};
    });
    EXPECT_FALSE(commands.PrintForm(&screen));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(services.depth, 0);
    EXPECT_TRUE(screen.pages.empty());
}

// The first printer is refused and the second accepted, so one PrintForm call must show one error,
// run the dialog twice and then print.
TEST(PrintCommands, PrinterWithoutBitmapsShows4208AndAsksAgain) {
    FakeServices services;
    CPrintCommands commands(services, nullptr);
    PrintingScreen screen;
    wxBitmap bitmap(400, 500, 24);
    int runs = 0;
    commands.SetDialogRunner([&](wxWindow*) {
        ++runs;
        PRINT_DIALOG_RESULT r;
        r.ok = true;
        // The result owns the DC, so each run of the dialog has to make a new one.
        r.dc = std::make_unique<wxMemoryDC>(bitmap);
        return r;
    });
    // Tied to the dialog count: on the first run 1 > 1 is false and the printer is refused, on the
    // second 2 > 1 is true.
    commands.SetBitmapCheck([&](wxDC&) { return runs > 1; });
    EXPECT_TRUE(commands.PrintForm(&screen));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(services.errors, (std::vector<std::uint32_t>{ERR_PRINTER_NO_BITMAP}));
    // Each page appears once, so the refused attempt drew nothing.
    EXPECT_EQ(screen.pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(services.depth, 0);
}

// With no printer both commands must give up before the dialog runs and before the modal depth
// changes.
TEST(PrintCommands, NoPrinterDoesNothing) {
    FakeServices services;
    CPrintCommands commands(services, nullptr);
    PrintingScreen screen;
    bool ran = false;
    commands.SetDialogRunner([&](wxWindow*) {
        ran = true;
        return PRINT_DIALOG_RESULT{};
    });
    SetPrinterProbe([] { return false; });
    EXPECT_FALSE(commands.PrintForm(&screen));
    EXPECT_FALSE(commands.PrintPreviewForm(&screen));
    // The probe is shared by the whole program, so it is put back for the tests that follow. The
    // checks above are EXPECTs, which carry on after a failure, so this line is still reached.
    SetPrinterProbe([] { return true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(services.depth, 0);
}

// Presses Print in the desktop's dialog from inside its own loop, once the
// dialog has selected its printer; cancels it if that never happens.
class NativeDialogAnswer {
public:
    // PrintForm blocks in the dialog, so the answer has to come from a timer that the dialog's own
    // loop serves. Each tick tries to press Print; only a failed try is counted. After more than
    // 200 of them, about 20 seconds at 100 ms each, it tries Cancel instead, so that the test
    // cannot hang.
    NativeDialogAnswer() {
        m_Timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (RespondToNativePrintDialog(true) || (++m_nTries > 200 && RespondToNativePrintDialog(false)))
                m_Timer.Stop();
        });
        m_Timer.Start(100);
    }
    // Also true before the first tick, so it tells something only after PrintForm has returned.
    bool Answered() const { return m_nTries <= 200; }

private:
    wxTimer m_Timer;
    int m_nTries = 0;
};

// One real job per case, from the toolkit's dialog to a PDF, comparing the pages the screen drew
// with those in the file.
TEST(NativePrinting, TheDesktopsDialogPrintsTheChosenPagesIntoAFile) {
    if (!HasNativePrintDialog()) GTEST_SKIP() << "no native print dialog in this toolkit";
    // Page numbers start at 1 and both ends of a range are included. An empty printed list also
    // means that PrintForm must return false.
    struct Case {
        const char* what;
        int pageCount;
        int from;  // 0: every page
        int to;
        std::vector<int> printed;
    };
    // A range that reaches past the end is refused whole and not cut short: 2 to 3 of a two-page
    // document prints nothing, not even page 2.
    const Case cases[] = {
        {"every page", 2, 0, 0, {1, 2}},
        {"the last page alone", 2, 2, 2, {2}},
        {"a range that does not start at page 1", 3, 2, 3, {2, 3}},
        {"the first page alone", 3, 1, 1, {1}},
        {"a range past the last page prints nothing", 2, 2, 3, {}},
        {"a range wholly outside prints nothing", 2, 5, 9, {}},
    };
    const std::filesystem::path folder = std::filesystem::path(MakeTempDir("native-print"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServices services;
        CPrintCommands commands(services, nullptr);
        PrintingScreen screen;
        screen.pageCount = c.pageCount;
        // Each case gets its own file name, so a PDF from an earlier case cannot satisfy a later
        // one.
        const std::string pdf = (folder / ("job" + std::to_string(++n) + ".pdf")).string();
        commands.SetNativeFileTarget(pdf, c.from, c.to);
        std::vector<std::string> failures;
        // Collected to show that a refused range is a quiet outcome, not a reported failure.
        commands.SetFailureReporter([&](const std::string& text) { failures.push_back(text); });
        // Must exist before PrintForm, which returns only after the dialog has been answered. It
        // goes at the end of each round, and its timer with it.
        NativeDialogAnswer answer;
        const bool printed = commands.PrintForm(&screen);
        // After a timeout the dialog was cancelled, and the comparisons below would say nothing
        // about the page range.
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(printed, !c.printed.empty());
        EXPECT_EQ(screen.pages, c.printed);
        EXPECT_TRUE(failures.empty());
        // The screen's job is begun and ended once, printed or not.
        EXPECT_EQ(screen.begun, 1);
        EXPECT_EQ(screen.ended, 1);
        EXPECT_EQ(services.depth, 0);
        if (!c.printed.empty()) {
            ASSERT_TRUE(std::filesystem::is_regular_file(pdf));
            EXPECT_EQ(PdfPages(pdf), c.printed.size());
        } else {
            // Holds the file to zero pages without asking whether one was created.
            EXPECT_EQ(PdfPages(pdf), 0u);
        }
    }
}

// The program's main window, shown and on top.
wxFrame* ShownMainFrame() {
    // Allocated with new because a wx frame is freed through Destroy; each caller does that at the
    // end of its test.
    auto* main = new wxFrame(nullptr, wxID_ANY, "Quenta main");
    main->Show();
    wxTheApp->SetTopWindow(main);
    return main;
}

TEST(PrintPreview, TakesTheMainWindowsPlaceAndGivesItBack) {
    FakeServices services;
    wxFrame* main = ShownMainFrame();
    PrintingScreen screen;
    {
        // The inner block ends the commands' life before the main window is destroyed, since they
        // were given a pointer to it.
        CPrintCommands commands(services, main);
        ASSERT_TRUE(commands.PrintPreviewForm(&screen));
        wxFrame* preview = commands.GetPreviewFrame();
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(commands.IsPreviewActive());
        EXPECT_FALSE(main->IsShown());
        EXPECT_EQ(wxTheApp->GetTopWindow(), preview);
        EXPECT_EQ(preview->GetTitle(), "Quenta main");
        // An open preview holds one modal level until it is closed, whereas PrintForm gives its
        // level back before it returns.
        EXPECT_EQ(services.depth, 1);

        // A second preview command only brings the open one forward.
        EXPECT_TRUE(commands.PrintPreviewForm(&screen));
        EXPECT_EQ(commands.GetPreviewFrame(), preview);
        // Still 1: a second level taken here would be left over after the single close below.
        EXPECT_EQ(services.depth, 1);

        // The forced close cannot be vetoed, and its handlers run inside the call, so the results
        // can be checked at once.
        preview->Close(true);
        EXPECT_FALSE(commands.IsPreviewActive());
        EXPECT_TRUE(main->IsShown());
        EXPECT_EQ(wxTheApp->GetTopWindow(), main);
        EXPECT_EQ(services.depth, 0);
    }
    main->Destroy();
    // Destroy only schedules a frame for deletion; the idle pass carries it out before the next
    // test.
    wxTheApp->ProcessIdle();
}

// The preview's Print button runs the same print job as F8, inside the preview.
TEST(PrintPreview, PrintButtonRunsThePrintJob) {
    FakeServices services;
    wxFrame* main = ShownMainFrame();
    PrintingScreen screen;
    {
        CPrintCommands commands(services, main);
        int runs = 0;
        int depthInDialog = 0;
        commands.SetDialogRunner([&](wxWindow*) {
            ++runs;
            // Read inside the dialog, where both levels are held: one by the preview and one by
            // the print command, giving 2. Cancelling brings it back to 1, and closing the preview
            // to 0.
            depthInDialog = services.depth;
            return PRINT_DIALOG_RESULT{};
        });
        ASSERT_TRUE(commands.PrintPreviewForm(&screen));
        wxFrame* preview = commands.GetPreviewFrame();
        ASSERT_NE(preview, nullptr);
        // The search is limited to the preview's own windows, so a control with the same id
        // elsewhere cannot be found by mistake.
        wxWindow* print = wxWindow::FindWindowById(wxID_PREVIEW_PRINT, preview);
        ASSERT_NE(print, nullptr);
        EXPECT_TRUE(print->IsShown());
        wxCommandEvent click(wxEVT_BUTTON, wxID_PREVIEW_PRINT);
        click.SetEventObject(print);
        // Sent through the button's own handler so that it travels up to the parents like a real
        // click. It is handled before the call returns, so runs can be checked on the next line.
        print->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(depthInDialog, 2);
        EXPECT_EQ(services.depth, 1);
        preview->Close(true);
        EXPECT_EQ(services.depth, 0);
    }
    main->Destroy();
    wxTheApp->ProcessIdle();
}

// Sets the page metrics by hand, as no print framework does it here. A page of 2480 x 3508 pixels
// at 300 per inch is about 8.27 x 11.69 inches, which is A4; the paper reaches 50 pixels further
// on each side.
TEST(PrintPreview, PrintoutAsksTheScreenForItsPageCount) {
    PrintingScreen screen;
    CScreenPrintout printout(&screen, "Quenta", true);
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(300, 300);
    printout.SetPageSizePixels(2480, 3508);
    printout.SetPaperRectPixels(wxRect(-50, -50, 2580, 3608));
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 2);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 2);
    EXPECT_TRUE(printout.HasPage(2));
    EXPECT_FALSE(printout.HasPage(3));
    // The count comes from the screen's OnBeginPrinting, so asking for it costs one begin, which
    // must be matched by one end.
    EXPECT_EQ(screen.begun, 1);
    EXPECT_EQ(screen.ended, 1);

    wxBitmap bitmap(300, 400, 24);
    wxMemoryDC dc(bitmap);
    printout.SetDC(&dc);
    EXPECT_TRUE(printout.OnPrintPage(2));
    // Only page 2 is listed, so finding the page count drew nothing.
    EXPECT_EQ(screen.pages, (std::vector<int>{2}));
}

// The toolkit's own preview, with the page rendering that its canvas uses.
class RenderingPreview : public wxPostScriptPrintPreview {
public:
    using wxPostScriptPrintPreview::wxPostScriptPrintPreview;
    // The size is in printer pixels, which the zoom test turns into bitmap pixels.
    wxSize PageSize() const { return {m_pageWidth, m_pageHeight}; }
    // Opens the protected rendering step to the test, so pixels can be examined without a canvas
    // on screen.
    bool Render(wxBitmap& bitmap, int page) { return RenderPageIntoBitmap(bitmap, page); }
};

// Leftmost and rightmost dark pixel of a row, -1 when none.
std::pair<int, int> DarkSpan(const wxImage& image, int y) {
    // Both ends are included. Gaps between them are not noticed, so this measures the extent of a
    // row, not whether it is filled.
    int first = -1, last = -1;
    for (int x = 0; x < image.GetWidth(); ++x) {
        if (!IsDark(image, x, y)) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

// The preview shows the page the layout computes, scaled to the preview's
// zoom, at the screen resolutions the program may meet: the body of the page
// starts and ends at the page margins, not at printer pixels.
TEST(PrintPreview, DrawsThePageTheLayoutComputesAtTheZoom) {
    for (const int screenPpi : {96, 144}) {
        for (const int zoom : {100, 55}) {
            PrintingScreen screen;
            // The preview takes ownership and deletes the printout. The screen is declared earlier
            // and so outlives both.
            auto* printout = new CScreenPrintout(&screen, "Quenta", true);
            RenderingPreview preview(printout, nullptr);
            ASSERT_TRUE(preview.IsOk());
            // Set after the preview is built, because its constructor gives the printout the real
            // display's resolution, which would replace these values.
            printout->SetPPIScreen(screenPpi, screenPpi);
            int printerPpi = 0, unused = 0;
            printout->GetPPIPrinter(&printerPpi, &unused);
            ASSERT_GT(printerPpi, 0);
            const wxSize page = preview.PageSize();
            // Bitmap pixels for one printer pixel. With 96 dpi, a 600 dpi printer and 55% zoom it
            // is 96 / 600 * 0.55 = 0.088, so a page 4960 printer pixels wide gives a bitmap of
            // 436.
            const double f = static_cast<double>(screenPpi) / printerPpi * zoom / 100.0;
            wxBitmap bitmap(static_cast<int>(page.x * f), static_cast<int>(page.y * f), 24);
            ASSERT_TRUE(preview.Render(bitmap, 1)) << screenPpi;
            const wxImage image = bitmap.ConvertToImage();
            const PrintLayout& l = screen.GetPrintLayout();
            // The page in logical units is the margin box in screen pixels.
            EXPECT_NEAR(l.PageWidth, (page.x - 2 * 472) * screenPpi / printerPpi, 2) << screenPpi;
            // Body: from margin to margin, and from below the header lines to above the footer.
            const double scale = static_cast<double>(bitmap.GetWidth()) / page.x;
            // Bitmap pixels for one layout unit, a unit being one screen pixel. In the same
            // example 600 / 96 * 0.088 = 0.55, so it comes out close to the zoom itself.
            const double perLogical = static_cast<double>(printerPpi) / screenPpi * scale;
            // The row halfway down the body: the top margin in printer pixels, plus the body's
            // middle in layout units, each with its own scale.
            const int y = static_cast<int>(472 * scale +
                                           (l.FirstPageBody.top + l.FirstPageBody.bottom) / 2 * perLogical);
            const auto [left, right] = DarkSpan(image, y);
            EXPECT_NEAR(left, 472 * scale, 2) << screenPpi << " dpi, " << zoom << "%";
            EXPECT_NEAR(right, (page.x - 472) * scale, 2) << screenPpi << " dpi, " << zoom << "%";
            int top = -1, bottom = -1;
            const int x = bitmap.GetWidth() / 2;
            for (int row = static_cast<int>(472 * scale) + 1; row < image.GetHeight(); ++row) {
                // Both columns, three pixels apart, must be dark, so a thin stroke of header or
                // footer text crossing one of them is not taken for the body.
                if (!IsDark(image, x, row) || !IsDark(image, x + 3, row)) continue;
                if (top < 0) top = row;
                bottom = row;
            }
            EXPECT_NEAR(top, 472 * scale + l.FirstPageBody.top * perLogical, 2) << screenPpi << " " << zoom;
            EXPECT_NEAR(bottom, 472 * scale + l.FirstPageBody.bottom * perLogical, 3)
                << screenPpi << " " << zoom;
            // The header's first line sits in the top margin box and is as high as a screen line.
            const int lineRows = [&] {
                // Counts the rows with ink between the top margin and the body, stopping two rows
                // short so that the rounded edge of the body is not counted.
                int rows = 0;
                for (int row = static_cast<int>(472 * scale);
                     row < static_cast<int>(472 * scale + l.FirstPageBody.top * perLogical) - 2; ++row)
                    rows += AnyDark(image, 0, row, image.GetWidth(), row + 1) ? 1 : 0;
                return rows;
            }();
            EXPECT_GT(lineRows, 0) << screenPpi;
            // Some rows must be blank; text blown up to printer size would fill the whole space.
            EXPECT_LT(lineRows, l.FirstPageBody.top * perLogical) << screenPpi;
            // The top margin stays white, apart from two rows left for rounding.
            EXPECT_FALSE(AnyDark(image, 0, 0, image.GetWidth(), static_cast<int>(472 * scale) - 2));
        }
    }
}

// Gives each test a parent frame that is never shown. Controls created on it belong to it and are
// freed with it, which is why the tests do not delete their panels.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "panel"); }
    void TearDown() override { frame->Destroy(); }
    wxFrame* frame = nullptr;
};

TEST_F(PanelTest, SaveModeOffersTheRememberedNumbersAndAnEditableComment) {
    FILE_DIALOG_TEXTS preset;
    preset.systemName = "Engine";
    preset.partNumber = "22611AB123";
    preset.frameNumber = "B2";
    auto* panel = new CFileDialogPanel(frame, true, preset, {"A1", "", "B2", "C3"});
    ASSERT_NE(panel->GetFrameCombo(), nullptr);
    // Save mode has a list to pick from in place of the plain edit field, so the other accessor
    // must give null.
    EXPECT_EQ(panel->GetFrameEdit(), nullptr);
    EXPECT_EQ(panel->GetFrameCombo()->GetCount(), 3u);
    // Counted without the empty entry: B2 is third in the list passed in but second of the three
    // shown, hence index 1.
    EXPECT_EQ(panel->GetFrameCombo()->GetSelection(), 1);
    EXPECT_TRUE(panel->GetCommentCtrl()->IsEditable());
    panel->GetCommentCtrl()->SetValue("line 1\nline 2");
    // This number is not in the list, so GetTexts must return the typed text and not the last
    // selection.
    panel->GetFrameCombo()->SetValue("NEW9");
    const FILE_DIALOG_TEXTS t = panel->GetTexts();
    EXPECT_EQ(t.systemName, "Engine");
    EXPECT_EQ(t.partNumber, "22611AB123");
    EXPECT_EQ(t.frameNumber, "NEW9");
    EXPECT_EQ(t.comment, "line 1\nline 2");
}

TEST_F(PanelTest, OpenModePreviewsTheSelectedFile) {
    FakeFileSession session;
    CDataFileManager files(session);
    const std::string dir = MakeTempDir("preview");
    WriteBytes(dir + "/v1.pds", DataFileFixture("header_v1.hex"));
    WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
    WriteBytes(dir + "/note.txt", {'n', 'o'});

    auto* panel = new CFileDialogPanel(frame, false, FILE_DIALOG_TEXTS{}, {});
    EXPECT_EQ(panel->GetFrameCombo(), nullptr);
    EXPECT_FALSE(panel->GetCommentCtrl()->IsEditable());
    // Never shown. The test calls PreviewPath directly, in place of a user selecting files one
    // after another.
    CCtrlFileDialog dialog(frame, &files, nullptr, true, "pds", "", 0,
                           DataFileWildcard("Data (*.pds)|*.pds||"));

    dialog.PreviewPath(*panel, dir + "/v2.pds");
    FILE_DIALOG_TEXTS t = panel->GetTexts();
    EXPECT_EQ(t.systemName, "System 10012");
    EXPECT_EQ(t.partNumber, "22611AB123");
    EXPECT_EQ(t.frameNumber, "JF1GD");
    EXPECT_EQ(t.comment, "road test");

    // Previewed after the other recording on purpose: its empty frame number must replace JF1GD,
    // not leave it standing.
    dialog.PreviewPath(*panel, dir + "/v1.pds");
    t = panel->GetTexts();
    EXPECT_EQ(t.partNumber, "22611AB123");
    EXPECT_EQ(t.frameNumber, "");

    // A file that is no recording must clear every field, or the last preview would seem to
    // describe it.
    dialog.PreviewPath(*panel, dir + "/note.txt");
    t = panel->GetTexts();
    EXPECT_EQ(t.systemName, "");
    EXPECT_EQ(t.partNumber, "");
    EXPECT_EQ(t.frameNumber, "");
    EXPECT_EQ(t.comment, "");
}

TEST(DataFileWildcard, FilterFromTheDictionary) {
    // The closing bars are cut off, as a wx wildcard has none. When nothing else is left, as in
    // the next check, a plain pattern for the extension is used.
    EXPECT_EQ(DataFileWildcard("Data files (*.pds)|*.pds||"), "Data files (*.pds)|*.pds");
    EXPECT_EQ(DataFileWildcard("||"), "*.pds|*.pds");
}

TEST_F(PanelTest, FrameNumberDialogListsAndSelects) {
    // The empty entry is dropped, leaving X1 and Y2, so the current number Y2 is at index 1.
    const FRAME_NUMBER_CHOICES choices = FrameNumberChoices({"X1", "", "Y2"}, "Y2");
    auto* dialog = new CFrameNoDlg(frame, choices, "Y2");
    EXPECT_EQ(dialog->GetCombo()->GetCount(), 2u);
    EXPECT_EQ(dialog->GetCombo()->GetSelection(), 1);
    // Text outside the list is accepted; the dialog returns what stands in the field.
    dialog->GetCombo()->SetValue("TYPED");
    EXPECT_EQ(dialog->GetFrameNumber(), "TYPED");
    dialog->Destroy();
}

TEST(ColourDialog, ColourRefConversionAndInitialTable) {
    // Red is in the lowest byte, so 0x00804020 means blue 0x80, green 0x40 and red 0x20.
    EXPECT_EQ(RefFromColour(ColourFromRef(0x00804020)), 0x00804020u);
    // The round trip above would also pass if red and blue were swapped both ways; this check
    // fixes which byte is red.
    EXPECT_EQ(ColourFromRef(0x0000FF).Red(), 255);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(GetCustomColour(i), kInitialCustomColours[i]) << i;
    // The loop compares against the table itself, so one entry is checked against a written value
    // to notice a change in the table.
    EXPECT_EQ(kInitialCustomColours[9], 0x000080u);
}

}  // namespace

// The program's application class, created but not started: the window
// pieces reach it only through wxGetApp.
wxIMPLEMENT_APP_NO_MAIN(CQuentaApp);

// Google Test goes first so that it takes its own options out of the arguments before the toolkit
// reads them.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Creates the application object and connects to the display, but runs neither OnInit nor the
    // main loop.
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    // Kept in a variable because the toolkit has to be shut down before the process returns it.
    const int result = RUN_ALL_TESTS();
    // Must precede the cleanup, which deletes the application object.
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
