// The window side shared by the DTC, clear-DTC and freeze-frame screens:
// their decisions' host over CFuncWnd and the manager, the mouse-wheel rule
// on a control's scroll bars, and running a control's print pages.
#ifndef QUENTA_SCREENS_DTC_DIAG_SCREEN_WND_H
#define QUENTA_SCREENS_DTC_DIAG_SCREEN_WND_H

#include <functional>

#include "controls/datagraph/data_graph.h"
#include "core/ui/func_wnd.h"
#include "screens/dtc/dtc_screen_host.h"

class IGraphCanvas;
class IPrintPageStarts;

class CDiagScreenWnd : public CFuncWnd, public IDiagScreenHost {
public:
    CDiagScreenWnd(std::uint32_t typeId, std::uint32_t formId) : CFuncWnd(typeId, formId) {}

    // IDiagScreenHost
    void BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) override;
    void PostTransaction(PT_TRANSACTION* transaction) override { CFuncWnd::PostTransaction(transaction); }
    bool IsWaitingReply() const override { return CFormBase::IsWaitingReply(); }
    bool CheckPendingClose() override { return CFormBase::CheckPendingClose(); }
    bool IsLeaving() const override { return IsClosePending() || IsClosePosted(); }
    bool IsModal() const override { return CFormBase::IsModal(); }
    std::uint32_t GetLastError() const override { return m_pManager ? m_pManager->GetLastError() : 0; }
    void SetLastError(std::uint32_t code) override {
        if (m_pManager) m_pManager->SetLastError(code);
    }
    void ShowError(std::uint32_t code) override { CFormBase::ShowError(code, 0); }
    void DeferError() override { m_bErrorDeferred = true; }
    int ShowMessage(const std::string& text, unsigned type) override {
        return CFuncWnd::ShowMessage(text, type);
    }
    bool ChangeForm(std::uint32_t formId) override { return CFormBase::ChangeForm(formId, 0); }
    void SetFuncKey(int index, const FUNCKEY_DEF& def) override;
    bool TestOption(std::uint8_t index, std::uint8_t mask) const override;
    DTC_TEXT GetDtcText(std::uint16_t code, std::uint8_t status) const override;
    std::string LookupText(const std::string& key) const override;

protected:
    // Takes the control's title from the record, and its help context (0 keeps the default).
    void SetTitleAndHelp(const char* titleKey, std::uint32_t helpContextId);
    // Binds the wheel rule on a control window and its scroll bars; `scroll`
    // sends one line (SB_LINEUP or SB_LINEDOWN) horizontally or vertically,
    // `isHorizontalBar` tells the horizontal bar from the rest.
    void BindWheel(wxWindow* control, std::function<void(bool horizontal, int code)> scroll,
                   std::function<bool(const wxWindow*)> isHorizontalBar);
    // Measure (`measure`) or draw the current page of a control's printout
    // with the screen font, the page values going to and from the printout.
    // Measuring fits the page to the width `control` prints at and reports
    // its page breaks to a test.
    void RunControlPrint(wxDC& dc, wxPrintout* printout, bool measure,
                         const std::function<void(IGraphCanvas*, PRINT_STATE*, const CTRL_RECT*)>& run,
                         IPrintPageStarts* control);
    // F8 and the print menu commands with the printing flag around the job.
    void BindPrintCommands(std::function<void()> begin, std::function<void()> end);

private:
    void OnMouseWheel(wxMouseEvent& event);

    CWheelCarry m_Wheel;
    std::function<void(bool, int)> m_WheelScroll;
    std::function<bool(const wxWindow*)> m_IsHorizontalBar;
};

#endif
