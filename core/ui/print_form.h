// Printing and print preview of the active screen: the screen's printout,
// the print job on a printer device, the preview frame that takes the main
// window's place while it is open.
#ifndef QUENTA_CORE_UI_PRINT_FORM_H
#define QUENTA_CORE_UI_PRINT_FORM_H

#include <wx/print.h>
#include <wx/wx.h>

#include <functional>
#include <memory>
#include <string>

#include "core/files/print_job.h"

class CFuncWnd;
class IFormServices;

constexpr std::uint32_t ERR_PRINTER_NO_BITMAP = 0xC0080000;

// The print information of one job or preview, handed to the screen's
// print operations as their wxPrintout. A screen sets its page count in
// OnBeginPrinting with SetMaxPage.
class CScreenPrintout : public wxPrintout {
public:
    CScreenPrintout(CFuncWnd* screen, const wxString& title, bool preview);

    PRINT_JOB_INFO& Info() { return m_Info; }
    void SetMaxPage(int pages) { m_Info.maxPage = pages; }

    // A job of the desktop's own dialog printing with `data`: the screen lays
    // out its pages on the printer when the job begins, and the ranges chosen
    // in the dialog decide which pages print (none when a range lies outside).
    void SetNativeJob(wxPrintData* data) { m_pNativeJob = data; }
    // The dialog opens with this range chosen instead of every page.
    void PresetRange(int fromPage, int toPage);
    bool PrintedNothing() const { return m_bNothing; }
    bool LacksBitmaps() const { return m_bNoBitmaps; }

    // wxPrintout, for the preview and the native job.
    void OnPreparePrinting() override;
    void OnBeginPrinting() override;
    void OnEndPrinting() override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool HasPage(int page) override;
    bool OnPrintPage(int page) override;

    CFuncWnd* GetScreen() const { return m_pScreen; }

private:
    CFuncWnd* m_pScreen;
    PRINT_JOB_INFO m_Info;
    bool m_bBegun = false;
    wxPrintData* m_pNativeJob = nullptr;
    bool m_bNothing = false;
    bool m_bNoBitmaps = false;
};

// Whether any printer can be used.
bool HasPrinter();
// Replaces the printer probe (tests).
void SetPrinterProbe(std::function<bool()> probe);

// The print dialog's outcome: a device context to print on and the range.
struct PRINT_DIALOG_RESULT {
    bool ok = false;
    std::unique_ptr<wxDC> dc;
    bool userRange = false;
    int fromPage = 1;
    int toPage = 1;
};
using PrintDialogRunner = std::function<PRINT_DIALOG_RESULT(wxWindow* parent)>;
using BitmapCheck = std::function<bool(wxDC& dc)>;

// Runs one job on `dc` through the screen's print operations.
PrintJobResult PrintScreenOnDc(CFuncWnd* screen, wxDC& dc, CScreenPrintout& printout,
                               const std::string& docName, int* failedPage = nullptr);

// The manager's print commands and preview state.
class CPrintCommands {
public:
    CPrintCommands(IFormServices& services, wxFrame* mainFrame);
    ~CPrintCommands();
    CPrintCommands(const CPrintCommands&) = delete;
    CPrintCommands& operator=(const CPrintCommands&) = delete;

    // The dialog and the device (tests give their own).
    void SetDialogRunner(PrintDialogRunner runner) { m_Runner = std::move(runner); }
    void SetBitmapCheck(BitmapCheck check) { m_BitmapCheck = std::move(check); }
    // The desktop's dialog opens with a file as its printer and this range
    // chosen (window tests; 0 for every page).
    void SetNativeFileTarget(const std::string& path, int fromPage = 0, int toPage = 0) {
        m_strFileTarget = path;
        m_nPresetFrom = fromPage;
        m_nPresetTo = toPage;
    }
    // Where a failed print is reported (default: a message box).
    void SetFailureReporter(std::function<void(const std::string&)> report) { m_Report = std::move(report); }

    // Print job of a screen; true when it printed.
    bool PrintForm(CFuncWnd* screen);
    // Opens the preview in place of the main window; true when it is shown.
    bool PrintPreviewForm(CFuncWnd* screen);
    bool IsPreviewActive() const { return m_pPreview != nullptr; }
    wxFrame* GetPreviewFrame() const { return m_pPreview; }
    // The preview frame closed: the main window comes back.
    void OnPreviewClosed();
    // Printer set-up dialog.
    void PrintSetup();
    // Cancels the print or set-up dialog now open; false without one.
    bool CancelOpenDialog();

private:
    // Printing through the desktop's own dialog.
    bool PrintNative(CFuncWnd* screen, const std::string& docName);
    void ReportFailure(const std::string& text);

    IFormServices& m_Services;
    wxFrame* m_pMainFrame;
    wxFrame* m_pPreview = nullptr;
    PrintDialogRunner m_Runner;
    BitmapCheck m_BitmapCheck;
    std::function<void(const std::string&)> m_Report;
    std::string m_strFileTarget;
    int m_nPresetFrom = 0;
    int m_nPresetTo = 0;
    bool m_bInDialog = false;
};

#endif
