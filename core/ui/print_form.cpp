#include "core/ui/print_form.h"

#include <wx/generic/prntdlgg.h>
#include <wx/printdlg.h>

#include <algorithm>

#include "core/session/form_base.h"
#include "core/text/dictionary.h"
#include "core/ui/func_wnd.h"
#include "core/ui/native_print.h"

namespace {

std::function<bool()>& PrinterProbe() {
    // Printing goes through PostScript, to a print queue or to a file, so a
    // way to print always exists unless a test says otherwise.
    static std::function<bool()> probe = [] { return true; };
    return probe;
}

wxString Text(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

// The preview's one/two-page button: the frame library's command id with bit 15 cleared, as the
// toolkit takes ids below 32767.
constexpr int kIdPreviewNumPage = 58113 & 0x7FFF;
constexpr int kTwoPageGap = 16;

// The preview of the screen's pages, one page or the current and the next side by side.
class CPrintPreviewEx : public wxPrintPreview {
public:
    CPrintPreviewEx(CScreenPrintout* preview, CScreenPrintout* printing, CScreenPrintout* second)
        : wxPrintPreview(preview, printing), m_Second(second) {}

    bool ShowsTwoPages() const { return m_bTwoPages; }
    bool CanShowTwoPages() const { return GetMaxPage() > GetMinPage(); }

    // Two pages are shown at a zoom that fits both into the window; one page at the zoom it had before.
    void ToggleTwoPages() {
        m_bTwoPages = !m_bTwoPages && CanShowTwoPages();
        if (m_bTwoPages) {
            m_nOnePageZoom = GetZoom();
            const int paper = PaperWidthAt100();
            wxPreviewCanvas* canvas = GetCanvas();
            if (paper > 0 && canvas != nullptr) {
                const int room = canvas->GetClientSize().x - 3 * kTwoPageGap;
                SetZoom(std::clamp(room * 100 / (2 * paper), 10, m_nOnePageZoom));
            }
        } else if (m_nOnePageZoom > 0) {
            SetZoom(m_nOnePageZoom);
        }
        if (GetCanvas()) GetCanvas()->Refresh();
    }

    bool PaintPage(wxPreviewCanvas* canvas, wxDC& dc) override {
        const int next = GetCurrentPage() + 1;
        if (!m_bTwoPages || next > GetMaxPage() || !m_Second.IsOk())
            return wxPrintPreview::PaintPage(canvas, dc);
        // The second preview follows the first: its page is the next one, at the same zoom.
        m_Second.SetCanvas(canvas);
        if (m_Second.GetZoom() != GetZoom()) m_Second.SetZoom(GetZoom());
        if (m_Second.GetCurrentPage() != next) m_Second.SetCurrentPage(next);
        // The canvas renders only its own preview's page when idle; the second renders here.
        m_Second.UpdatePageRendering();
        const int shift = (PaperWidthAt100() * GetZoom() / 100 + kTwoPageGap) / 2;
        const wxPoint origin = dc.GetDeviceOrigin();
        dc.SetDeviceOrigin(origin.x - shift, origin.y);
        const bool left = wxPrintPreview::PaintPage(canvas, dc);
        dc.SetDeviceOrigin(origin.x + shift, origin.y);
        const bool right = m_Second.PaintPage(canvas, dc);
        dc.SetDeviceOrigin(origin.x, origin.y);
        return left && right;
    }

private:
    // The paper's width on the screen at 100 %.
    int PaperWidthAt100() {
        wxPrintout* printout = GetPrintout();
        if (printout == nullptr) return 0;
        int screenX = 0, screenY = 0, printerX = 0, printerY = 0;
        printout->GetPPIScreen(&screenX, &screenY);
        printout->GetPPIPrinter(&printerX, &printerY);
        if (printerX <= 0) return 0;
        return printout->GetPaperRectPixels().width * screenX / printerX;
    }

    wxPrintPreview m_Second;
    bool m_bTwoPages = false;
    int m_nOnePageZoom = 0;
};

// The preview toolbar: its button texts come from the dictionary.
class CPreviewControlBarEx : public wxPreviewControlBar {
public:
    CPreviewControlBarEx(wxPrintPreviewBase* preview, long buttons, wxWindow* parent,
                         std::function<void()> print)
        : wxPreviewControlBar(preview, buttons, parent), m_Print(std::move(print)) {
        // The print job the F8 key runs, not the toolkit's own.
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                if (m_Print) m_Print();
            },
            wxID_PREVIEW_PRINT);
    }

    void CreateButtons() override {
        wxPreviewControlBar::CreateButtons();
        const struct {
            int id;
            const char* key;
        } texts[] = {
            {wxID_PREVIEW_PRINT, "IDL_RES_PREVIEW_PRINT"},
            {wxID_PREVIEW_NEXT, "IDL_RES_PREVIEW_NEXT"},
            {wxID_PREVIEW_PREVIOUS, "IDL_RES_PREVIEW_PREV"},
            {wxID_PREVIEW_ZOOM_IN, "IDL_RES_PREVIEW_ZOOMIN"},
            {wxID_PREVIEW_ZOOM_OUT, "IDL_RES_PREVIEW_ZOOMOUT"},
            {wxID_PREVIEW_CLOSE, "IDL_RES_PREVIEW_CLOSE"},
        };
        for (const auto& t : texts) {
            wxWindow* button = FindWindow(t.id);
            const wxString text = Text(t.key);
            if (button == nullptr || text.empty()) continue;
            if (t.id == wxID_PREVIEW_CLOSE || t.id == wxID_PREVIEW_PRINT) button->SetLabel(text);
            button->SetToolTip(text);
        }
        AddNumPageButton();
    }

private:
    // One or two pages, after the next-page button; its text names what a click shows.
    void AddNumPageButton() {
        auto* preview = dynamic_cast<CPrintPreviewEx*>(GetPrintPreview());
        wxSizer* sizer = GetSizer();
        if (preview == nullptr || sizer == nullptr) return;
        const wxString one = Text("IDL_RES_PREVIEW_ONEPAGE");
        const wxString two = Text("IDL_RES_PREVIEW_TWOPAGE");
        auto* button = new wxButton(this, kIdPreviewNumPage, two);
        // Wide enough for either text, so that the bar does not move when it changes.
        button->SetMinSize(wxSize(std::max(GetTextExtent(one).x, GetTextExtent(two).x) +
                                      2 * button->GetCharWidth() + button->GetBestSize().x -
                                      GetTextExtent(two).x,
                                  -1));
        wxWindow* next = FindWindow(wxID_PREVIEW_NEXT);
        int at = -1;
        for (std::size_t i = 0; next != nullptr && i < sizer->GetItemCount(); ++i)
            if (sizer->GetItem(i)->GetWindow() == next) at = static_cast<int>(i) + 1;
        if (at >= 0) {
            sizer->Insert(static_cast<std::size_t>(at), button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        } else {
            sizer->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        }
        Bind(
            wxEVT_BUTTON, [preview](wxCommandEvent&) { preview->ToggleTwoPages(); }, kIdPreviewNumPage);
        Bind(
            wxEVT_UPDATE_UI,
            [preview, one, two](wxUpdateUIEvent& event) {
                event.Enable(preview->CanShowTwoPages());
                event.SetText(preview->ShowsTwoPages() ? one : two);
            },
            kIdPreviewNumPage);
        Layout();
    }

    std::function<void()> m_Print;
};

class CPreviewFrameEx : public wxPreviewFrame {
public:
    CPreviewFrameEx(wxPrintPreviewBase* preview, wxFrame* parent, const wxString& title,
                    CPrintCommands* commands, CFuncWnd* screen)
        : wxPreviewFrame(preview, parent, title), m_pCommands(commands), m_pScreen(screen) {
        Bind(wxEVT_CLOSE_WINDOW, &CPreviewFrameEx::OnClose, this);
    }
    void Detach() { m_pCommands = nullptr; }

protected:
    void CreateControlBar() override {
        m_controlBar =
            new CPreviewControlBarEx(m_printPreview, wxPREVIEW_DEFAULT | wxPREVIEW_PRINT, this, [this] {
                if (m_pCommands) m_pCommands->PrintForm(m_pScreen);
            });
        m_controlBar->CreateButtons();
    }

private:
    void OnClose(wxCloseEvent& event) {
        if (m_pCommands) m_pCommands->OnPreviewClosed();
        m_pCommands = nullptr;
        event.Skip();  // the preview frame's own handler ends the preview and destroys it
    }

    CPrintCommands* m_pCommands;
    CFuncWnd* m_pScreen;
};

class CDcPrintTarget : public IPrintJobTarget {
public:
    CDcPrintTarget(CFuncWnd* screen, wxDC& dc, CScreenPrintout& printout)
        : m_pScreen(screen), m_Dc(dc), m_Printout(printout) {}

    bool StartDoc(const std::string& name) override {
        m_Printout.SetUp(m_Dc);
        m_Printout.SetDC(&m_Dc);
        return m_Dc.StartDoc(wxString::FromUTF8(name));
    }
    void BeginPrinting(PRINT_JOB_INFO&) override { m_pScreen->OnBeginPrinting(m_Dc, &m_Printout); }
    bool StartPage() override {
        m_Dc.StartPage();
        return m_Dc.IsOk();
    }
    void PrintPage(PRINT_JOB_INFO&) override { m_pScreen->OnPrint(m_Dc, &m_Printout); }
    bool EndPage() override {
        m_Dc.EndPage();
        return m_Dc.IsOk();
    }
    void EndPrinting(PRINT_JOB_INFO&) override { m_pScreen->OnEndPrinting(m_Dc, &m_Printout); }
    void EndDoc() override { m_Dc.EndDoc(); }
    // The device has no abort: the document is closed as it stands.
    void AbortDoc() override { m_Dc.EndDoc(); }

private:
    CFuncWnd* m_pScreen;
    wxDC& m_Dc;
    CScreenPrintout& m_Printout;
};

PRINT_DIALOG_RESULT RunDefaultPrintDialog(wxWindow* parent) {
    PRINT_DIALOG_RESULT result;
    wxPrintDialogData data;
    data.SetMinPage(1);
    data.SetMaxPage(0xFFFF);
    data.SetFromPage(1);
    data.SetToPage(1);
    data.EnableSelection(false);
    data.EnablePrintToFile(false);
    wxGenericPrintDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK) return result;
    const wxPrintDialogData& chosen = dialog.GetPrintDialogData();
    result.dc.reset(dialog.GetPrintDC());
    result.ok = result.dc != nullptr;
    result.userRange = !chosen.GetAllPages();
    result.fromPage = chosen.GetFromPage();
    result.toPage = chosen.GetToPage();
    return result;
}

}  // namespace

CScreenPrintout::CScreenPrintout(CFuncWnd* screen, const wxString& title, bool preview)
    : wxPrintout(title), m_pScreen(screen) {
    m_Info.preview = preview;
}

void CScreenPrintout::PresetRange(int fromPage, int toPage) {
    m_Info.userRange = true;
    m_Info.fromPage = fromPage;
    m_Info.toPage = toPage;
}

void CScreenPrintout::OnPreparePrinting() {
    wxDC* dc = GetDC();
    if (m_pNativeJob == nullptr || dc == nullptr) return;
    if (!dc->CanDrawBitmap()) {
        m_bNoBitmaps = true;
        NativeJobCancel(*m_pNativeJob);
        return;
    }
    m_pScreen->OnBeginPrinting(*dc, this);
    m_bBegun = true;
    std::vector<PAGE_RANGE> ranges;
    NativeJobRanges(*m_pNativeJob, ranges);
    for (PAGE_RANGE& r : ranges)
        if (r.toPage < 0) r.toPage = m_Info.maxPage;
    m_Info.userRange = !ranges.empty();
    if (m_Info.userRange) {
        m_Info.fromPage = ranges.front().fromPage;
        m_Info.toPage = ranges.back().toPage;
    }
    if (RangesOutsidePages(ranges, m_Info.minPage, m_Info.maxPage)) {
        m_bNothing = true;
        NativeJobCancel(*m_pNativeJob);
        return;
    }
    NativeJobSetPageCount(*m_pNativeJob, m_Info.maxPage);
}

void CScreenPrintout::OnBeginPrinting() {
    if (m_pNativeJob != nullptr) return;  // begun when the job was prepared
    if (wxDC* dc = GetDC()) {
        m_pScreen->OnBeginPrinting(*dc, this);
        m_bBegun = true;
    }
}

void CScreenPrintout::OnEndPrinting() {
    if (m_pNativeJob != nullptr && !m_bBegun) return;
    if (wxDC* dc = GetDC()) m_pScreen->OnEndPrinting(*dc, this);
}

void CScreenPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    if (m_pNativeJob != nullptr) {
        // Before the dialog: every page up to 0xFFFF can be chosen; then the
        // pages the screen laid out.
        const int last = m_bBegun ? m_Info.maxPage : 0xFFFF;
        *minPage = m_Info.minPage;
        *maxPage = last;
        *pageFrom = !m_bBegun && m_Info.userRange ? m_Info.fromPage : m_Info.minPage;
        *pageTo = !m_bBegun && m_Info.userRange ? m_Info.toPage : last;
        return;
    }
    if (!m_bBegun) {
        // The page count is known only once the screen has laid out a page.
        wxBitmap bitmap(1, 1);
        wxMemoryDC dc(bitmap);
        m_pScreen->OnBeginPrinting(dc, this);
        m_pScreen->OnEndPrinting(dc, this);
        m_bBegun = true;
    }
    *minPage = m_Info.minPage;
    *maxPage = m_Info.maxPage;
    *pageFrom = m_Info.minPage;
    *pageTo = m_Info.maxPage;
}

bool CScreenPrintout::HasPage(int page) {
    return !m_bNothing && page >= m_Info.minPage && page <= m_Info.maxPage;
}

bool CScreenPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (dc == nullptr) return false;
    m_Info.currentPage = page;
    m_pScreen->OnPrint(*dc, this);
    return true;
}

bool HasPrinter() {
    return PrinterProbe() && PrinterProbe()();
}

void SetPrinterProbe(std::function<bool()> probe) {
    PrinterProbe() = std::move(probe);
}

PrintJobResult PrintScreenOnDc(CFuncWnd* screen, wxDC& dc, CScreenPrintout& printout,
                               const std::string& docName, int* failedPage) {
    CDcPrintTarget target(screen, dc, printout);
    return RunPrintJob(target, printout.Info(), docName, failedPage);
}

CPrintCommands::CPrintCommands(IFormServices& services, wxFrame* mainFrame)
    : m_Services(services), m_pMainFrame(mainFrame) {}

CPrintCommands::~CPrintCommands() {
    if (m_pPreview) {
        static_cast<CPreviewFrameEx*>(m_pPreview)->Detach();
        m_pPreview->Destroy();
    }
}

void CPrintCommands::ReportFailure(const std::string& text) {
    m_Services.BeginModal();
    if (m_Report) {
        m_Report(text);
    } else {
        wxMessageBox(wxString::FromUTF8(text), Text("IDL_RES_MAINFRAME"), wxOK | wxICON_EXCLAMATION,
                     m_pMainFrame);
    }
    m_Services.EndModal();
}

bool CPrintCommands::PrintNative(CFuncWnd* screen, const std::string& docName) {
    for (;;) {
        wxPrintDialogData data;
        data.EnableSelection(false);
        if (!m_strFileTarget.empty()) PresetNativePrintToFile(data.GetPrintData(), m_strFileTarget);
        wxPrinter printer(&data);
        CScreenPrintout printout(screen, wxString::FromUTF8(docName), false);
        printout.SetNativeJob(&printer.GetPrintDialogData().GetPrintData());
        if (m_nPresetFrom > 0) printout.PresetRange(m_nPresetFrom, m_nPresetTo);
        // The dialog and the pages both run inside the toolkit's print operation.
        m_Services.BeginModal();
        m_bInDialog = true;
        const bool printed = printer.Print(m_pMainFrame, &printout, true);
        m_bInDialog = false;
        if (!m_Services.EndModal()) return false;
        if (printout.LacksBitmaps()) {
            m_Services.BeginModal();
            m_Services.ShowErrorBox(ERR_PRINTER_NO_BITMAP, wxOK);
            m_Services.EndModal();
            continue;
        }
        if (!printed && wxPrinter::GetLastError() == wxPRINTER_ERROR)
            ReportFailure("The document could not be printed.");
        return printed && !printout.PrintedNothing();
    }
}

bool CPrintCommands::PrintForm(CFuncWnd* screen) {
    if (screen == nullptr || !HasPrinter()) return false;
    const std::string docName = LookupText("IDL_RES_MAINFRAME");
    // The desktop's own dialog where there is one, unless a test gives its device.
    if (!m_Runner && HasNativePrintDialog()) return PrintNative(screen, docName);
    for (;;) {
        m_Services.BeginModal();
        m_bInDialog = true;
        PRINT_DIALOG_RESULT dialog = m_Runner ? m_Runner(m_pMainFrame) : RunDefaultPrintDialog(m_pMainFrame);
        m_bInDialog = false;
        if (!m_Services.EndModal() || !dialog.ok || !dialog.dc) return false;
        const bool bitmaps = m_BitmapCheck ? m_BitmapCheck(*dialog.dc) : dialog.dc->CanDrawBitmap();
        if (!bitmaps) {
            m_Services.BeginModal();
            m_Services.ShowErrorBox(ERR_PRINTER_NO_BITMAP, wxOK);
            m_Services.EndModal();
            continue;
        }
        CScreenPrintout printout(screen, wxString::FromUTF8(docName), false);
        PRINT_JOB_INFO& info = printout.Info();
        info.userRange = dialog.userRange;
        info.fromPage = dialog.fromPage;
        info.toPage = dialog.toPage;
        int failed = 0;
        const PrintJobResult result = PrintScreenOnDc(screen, *dialog.dc, printout, docName, &failed);
        if (result == PrintJobResult::kStartFailed || result == PrintJobResult::kPageFailed) {
            const std::string text =
                result == PrintJobResult::kStartFailed
                    ? "The document could not be started on the printer."
                    : "Printing stopped: page " + std::to_string(failed) + " could not be printed.";
            ReportFailure(text);
            return false;
        }
        return result == PrintJobResult::kPrinted;
    }
}

bool CPrintCommands::PrintPreviewForm(CFuncWnd* screen) {
    if (screen == nullptr || !HasPrinter()) return false;
    if (m_pPreview) {
        m_pPreview->Raise();
        m_pPreview->SetFocus();
        return true;
    }
    const wxString title = Text("IDL_RES_MAINFRAME");
    m_Services.BeginModal();
    auto* preview = new CPrintPreviewEx(new CScreenPrintout(screen, title, true),
                                        new CScreenPrintout(screen, title, false),
                                        new CScreenPrintout(screen, title, true));
    if (!preview->IsOk()) {
        // Nothing has been hidden yet; only the modal depth goes back.
        delete preview;
        m_Services.EndModal();
        if (m_Report) {
            m_Report("Command failed.");
        } else {
            wxMessageBox("Command failed.", title, wxOK | wxICON_EXCLAMATION, m_pMainFrame);
        }
        return false;
    }
    auto* frame = new CPreviewFrameEx(preview, m_pMainFrame, m_pMainFrame ? m_pMainFrame->GetTitle() : title,
                                      this, screen);
    frame->Initialize();
    m_pPreview = frame;
    wxTheApp->SetTopWindow(frame);
    frame->Maximize();
    frame->Show();
    if (m_pMainFrame) m_pMainFrame->Hide();
    return true;
}

void CPrintCommands::PrintSetup() {
    if (!HasPrinter()) return;
    wxPageSetupDialogData data;
    wxPageSetupDialog dialog(m_pMainFrame, &data);
    m_Services.BeginModal();
    m_bInDialog = true;
    dialog.ShowModal();
    m_bInDialog = false;
    m_Services.EndModal();
}

bool CPrintCommands::CancelOpenDialog() {
    // Once answered the dialog is gone and the pages are being drawn: those end by themselves.
    if (!m_bInDialog) return false;
    if (RespondToNativePrintDialog(false) || CancelNativePageSetupDialog()) return true;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal() &&
            (dynamic_cast<wxGenericPrintDialog*>(dialog) ||
             dynamic_cast<wxGenericPageSetupDialog*>(dialog))) {
            dialog->EndModal(wxID_CANCEL);
            return true;
        }
    }
    return false;
}

void CPrintCommands::OnPreviewClosed() {
    if (m_pPreview == nullptr) return;
    m_pPreview = nullptr;
    if (m_pMainFrame) {
        m_pMainFrame->Show();
        wxTheApp->SetTopWindow(m_pMainFrame);
        // Bars laid out while the frame was hidden are laid out and drawn again.
        m_pMainFrame->SendSizeEvent();
        m_pMainFrame->Refresh();
    }
    m_Services.EndModal();
}
