#include "screens/dtc/diag_screen_wnd.h"

#include <wx/print.h>

#include <algorithm>

#include "controls/datagraph/data_graph_model.h"
#include "controls/datagraph/wx_graph_canvas.h"
#include "controls/dc_canvas.h"
#include "controls/win_names.h"
#include "core/session/command_ids.h"
#include "core/text/dictionary.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/print_form.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/dtc/control_print.h"

void CDiagScreenWnd::BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) {
    const REQUEST_SESSION session = GetManager() ? GetManager()->GetRequestSession() : REQUEST_SESSION{};
    ::BuildRequest(msg, block.code, block.params, 0, 0, 0, session);
}

void CDiagScreenWnd::SetFuncKey(int index, const FUNCKEY_DEF& def) {
    if (GetManager() == nullptr) return;
    FUNCKEY_DEF key = def;
    // F8 prints: only while a printer can be used.
    if (index == 7 && key.enabled) key.enabled = HasPrinter();
    GetManager()->SetFuncKey(index, &key);
}

bool CDiagScreenWnd::TestOption(std::uint8_t index, std::uint8_t mask) const {
    return GetManager() != nullptr && GetManager()->TestOption(index, mask);
}

DTC_TEXT CDiagScreenWnd::GetDtcText(std::uint16_t code, std::uint8_t status) const {
    return GetManager() ? GetManager()->GetBridge().GetDtcText(code, status)
                        : DTC_TEXT{DtcCodeText(code), "", ""};
}

std::string CDiagScreenWnd::LookupText(const std::string& key) const {
    return ::LookupText(key);
}

void CDiagScreenWnd::SetTitleAndHelp(const char* titleKey, std::uint32_t helpContextId) {
    if (titleKey != nullptr) SetLabel(wxString::FromUTF8(::LookupText(titleKey)));
    if (helpContextId != 0) m_nHelpContextId = helpContextId;
}

void CDiagScreenWnd::BindWheel(wxWindow* control, std::function<void(bool, int)> scroll,
                               std::function<bool(const wxWindow*)> isHorizontalBar) {
    m_WheelScroll = std::move(scroll);
    m_IsHorizontalBar = std::move(isHorizontalBar);
    if (control == nullptr) return;
    control->Bind(wxEVT_MOUSEWHEEL, &CDiagScreenWnd::OnMouseWheel, this);
    for (wxWindow* child : control->GetChildren())
        child->Bind(wxEVT_MOUSEWHEEL, &CDiagScreenWnd::OnMouseWheel, this);
    Bind(wxEVT_MOUSEWHEEL, &CDiagScreenWnd::OnMouseWheel, this);
}

void CDiagScreenWnd::OnMouseWheel(wxMouseEvent& event) {
    if (!m_WheelScroll || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
    const wxWindow* under = wxFindWindowAtPoint(wxGetMousePosition());
    const bool horizontal = m_IsHorizontalBar && m_IsHorizontalBar(under);
    const int lines = m_Wheel.Add(horizontal, event.GetWheelRotation());
    for (int i = 0; i < std::abs(lines); ++i)
        m_WheelScroll(horizontal, lines > 0 ? win::SB_LINEUP : win::SB_LINEDOWN);
}

void CDiagScreenWnd::RunControlPrint(
    wxDC& dc, wxPrintout* printout, bool measure,
    const std::function<void(IGraphCanvas*, PRINT_STATE*, const CTRL_RECT*)>& run,
    IPrintPageStarts* control) {
    auto* screen = dynamic_cast<CScreenPrintout*>(printout);
    if (screen == nullptr) return;
    PRINT_JOB_INFO& info = screen->Info();
    const wxFont old = dc.GetFont();
    dc.SetFont(m_ScreenFont);
    if (measure) {
        ComputePrintLayout(dc, printout);
    } else {
        PreparePrintDC(dc);
        DrawPrintHeader(dc, info.currentPage);
        DrawPrintFooter(dc, info.currentPage);
    }
    if (old.IsOk()) dc.SetFont(old);
    PRINT_STATE state{};
    state.preview = info.preview ? 1 : 0;
    state.continuePrinting = info.continuePrinting ? 1 : 0;
    state.currentPage = static_cast<std::uint32_t>(std::max(info.currentPage, 0));
    state.firstPage = static_cast<std::uint32_t>(std::max(info.minPage, 0));
    state.lastPage = static_cast<std::uint32_t>(std::max(info.maxPage, 0));
    {
        CSavedDcState saved(dc);
        dc.SetFont(m_ScreenFont);
        CWxGraphCanvas canvas(dc);
        canvas.MeasureOn(&PrintMeasureDc());
        // The layout is fitted once, when the pages are counted; drawing keeps it.
        const ControlPages pages = measure && control != nullptr
                                       ? FitControlPages(m_PageLayout, *control, canvas)
                                       : PagesOf(GetPrintLayout());
        run(&canvas, &state, pages.data());
        if (measure && control != nullptr && testhook::Enabled())
            testhook::Report(testevent::PrintRows(info.preview, control->PageStarts(canvas, pages.data())));
    }
    constexpr std::uint32_t kMaxPage = 0xFFFF;
    info.continuePrinting = state.continuePrinting != 0;
    info.currentPage = static_cast<int>(std::min(state.currentPage, kMaxPage));
    info.minPage = static_cast<int>(std::min(state.firstPage, kMaxPage));
    info.maxPage = static_cast<int>(std::min(state.lastPage, kMaxPage));
}

void CDiagScreenWnd::BindPrintCommands(std::function<void()> begin, std::function<void()> end) {
    auto run = [this, begin, end](bool preview) {
        if (GetManager() == nullptr) return;
        begin();
        if (preview)
            GetManager()->PrintPreviewForm(this);
        else
            GetManager()->PrintForm(this);
        end();
    };
    Bind(
        wxEVT_MENU, [run](wxCommandEvent&) { run(false); }, ID_FILE_PRINT);
    Bind(
        wxEVT_MENU, [run](wxCommandEvent&) { run(true); }, ID_FILE_PRINT_PREVIEW);
    Bind(
        wxEVT_MENU,
        [this, run](wxCommandEvent& event) {
            if (GetManager() && GetManager()->IsFuncKeyEnabled(event.GetId())) run(false);
        },
        ID_FUNCKEY_F1_CMD + 7);
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(HasPrinter()); }, ID_FUNCKEY_F1_CMD + 7);
}
