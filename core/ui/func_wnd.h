// The base window of every screen: a child of the manager filling its client
// area, with the window-free behaviour of CFormBase.
#ifndef QUENTA_CORE_UI_FUNC_WND_H
#define QUENTA_CORE_UI_FUNC_WND_H

#include <wx/wx.h>

#include <memory>
#include <string>
#include <vector>

#include "core/session/form_base.h"

class CCtrlManager;
class wxPrintout;

// One header line of a printout.
class CPrintTextPair {
public:
    CPrintTextPair() = default;
    CPrintTextPair(const char* label, const char* value, std::uint32_t colour = 0xFFFFFFFF)
        : m_strLabel(label ? label : ""), m_strValue(value ? value : ""), m_nColour(colour) {}
    std::string m_strLabel;
    std::string m_strValue;
    std::uint32_t m_nColour = 0xFFFFFFFF;  // 0xFFFFFFFF: the current text colour
};

class CFuncWnd : public wxWindow, public CFormBase {
public:
    CFuncWnd(std::uint32_t typeId, std::uint32_t formId) : CFormBase(typeId, formId) {}

    // Creates the window over the manager's client area, its font and cell.
    virtual bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY);
    CCtrlManager* GetManager() const { return m_pManagerWindow; }

    // IForm
    bool IsTransparent() const override { return m_bTransparent; }
    void ShowForm(bool show) override { Show(show); }
    void EnableForm(bool enable) override { Enable(enable); }
    void FocusForm() override { SetFocus(); }

    // Requests through the manager with this screen as the waiter.
    void PostConnect(PT_CONNECT* request);
    void PostDisconnect();
    void PostTransaction(PT_TRANSACTION* request);
    void PostFastInit(PT_FASTINIT* request);
    void PostFiveBaudInit(PT_FIVEBAUD* request);
    void PostSetConfig(SCONFIG_LIST* request);
    bool IsConnected() const;
    std::uint32_t GetProtocolId() const;
    int ShowMessage(const std::string& text, unsigned type);

    // Gives the focus to the next usable pane after the one holding it.
    static void FocusNextPane(wxWindow* focused, const std::vector<std::pair<wxWindow*, wxWindow*>>& panes);

    // Printing.
    virtual bool CanPrint() { return false; }
    virtual void OnBeginPrinting(wxDC&, wxPrintout*) {}
    virtual void OnPrint(wxDC&, wxPrintout*) {}
    virtual void OnEndPrinting(wxDC&, wxPrintout*) {}
    virtual void ComputePrintLayout(wxDC& dc, wxPrintout* printout);
    virtual void PreparePrintDC(wxDC& dc);
    virtual int GetPrintTitleHeight(wxDC& dc, bool firstPage);
    virtual int GetPrintFooterHeight(wxDC& dc, bool firstPage);
    virtual void DrawPrintHeader(wxDC& dc, int page);
    virtual void DrawPrintFooter(wxDC& dc, int page);
    virtual void GetPrintHeaderLines(bool firstPage, std::vector<CPrintTextPair>& lines);
    // Where a printout measures its texts: a context of the screen's scale in
    // the screen font, the same for the printer and the preview, so that
    // both lay out the same lines and pages (logical units are screen pixels).
    wxDC& PrintMeasureDc();

protected:
    bool m_bTransparent = false;
    CCtrlManager* m_pManagerWindow = nullptr;
    wxFont m_ScreenFont;

private:
    int SampleLineHeight(wxDC& dc);
    std::unique_ptr<wxBitmap> m_pMeasureBitmap;
    std::unique_ptr<wxMemoryDC> m_pMeasureDc;
    void OnHelp(wxHelpEvent&) {}
    void OnWindowDestroy(wxWindowDestroyEvent& event);
};

#endif
