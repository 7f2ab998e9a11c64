// Printing, print preview and saving of the data-list screen: the page count
// and pages come from the graph control, the header lines from the review.
#include <wx/print.h>

#include <ctime>

#include "controls/datagraph/wx_graph_canvas.h"
#include "controls/dc_canvas.h"
#include "core/items/item_text.h"
#include "core/session/command_ids.h"
#include "core/session/data_list_source.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/print_form.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/datalist/ctrl_data_list.h"
#include "screens/datalist/review/review_print.h"

namespace {

// Page numbers are signed in the job info and unsigned in the graph's state, so negative ones
// become 0 here. A plain cast would turn -1 into 4294967295 and send the graph looking for a page
// far past the end.
PRINT_STATE ToPrintState(const PRINT_JOB_INFO& info) {
    PRINT_STATE state{};
    state.preview = info.preview ? 1 : 0;
    state.continuePrinting = info.continuePrinting ? 1 : 0;
    state.currentPage = static_cast<std::uint32_t>(info.currentPage < 0 ? 0 : info.currentPage);
    state.firstPage = static_cast<std::uint32_t>(info.minPage < 0 ? 0 : info.minPage);
    state.lastPage = static_cast<std::uint32_t>(info.maxPage < 0 ? 0 : info.maxPage);
    return state;
}

// The way back for what the graph wrote into the state. Page numbers are capped at 65535 before
// the cast to int: a lastPage of 0xFFFFFFFF arrives as 65535, not as a negative number.
void FromPrintState(const PRINT_STATE& state, PRINT_JOB_INFO& info) {
    constexpr std::uint32_t kMaxPage = 0xFFFF;
    info.preview = state.preview != 0;
    info.continuePrinting = state.continuePrinting != 0;
    info.currentPage = static_cast<int>(std::min(state.currentPage, kMaxPage));
    info.minPage = static_cast<int>(std::min(state.firstPage, kMaxPage));
    info.maxPage = static_cast<int>(std::min(state.lastPage, kMaxPage));
}

CTRL_RECT ToCtrlRect(const PrintRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

// The logic decides first and this method only adjusts its answer. A missing printer can switch F8
// off but never on, and F10 takes its caption from the manager only while the key is enabled.
FUNCKEY_UPDATE CCtrlDataList::GetFuncKeyUpdate(int index) const {
    FUNCKEY_UPDATE u = m_Logic.GetKeyUpdate(index);
    if (index == 7 && !HasPrinter()) u.enabled = false;                                            // F8
    if (index == 9 && u.enabled && GetManager() != nullptr) u.key = GetManager()->GetSIKeyName();  // F10
    return u;
}

void CCtrlDataList::BindPrintCommands() {
    Bind(wxEVT_MENU, &CCtrlDataList::OnPrintCommand, this, ID_FILE_PRINT);
    Bind(wxEVT_MENU, &CCtrlDataList::OnPrintCommand, this, ID_FILE_PRINT_PREVIEW);
}

// Both menu commands arrive here. Printing takes the same path as the F8 key, so the two cannot
// drift apart; preview makes the same checks and differs only in the manager call.
void CCtrlDataList::OnPrintCommand(wxCommandEvent& event) {
    if (event.GetId() == ID_FILE_PRINT) {
        OnFuncKeyF8();
        return;
    }
    if (!m_pReview->PreparePrint() || GetManager() == nullptr) return;
    GetManager()->PrintPreviewForm(this);
}

void CCtrlDataList::OnFuncKeyF8() {
    if (!m_pReview->PreparePrint() || GetManager() == nullptr) return;
    GetManager()->PrintForm(this);
}

// PrepareSave comes first in the condition, so it runs even when there is no source to save
// through.
void CCtrlDataList::OnFuncKeyF9() {
    if (!m_pReview->PrepareSave() || m_pSource == nullptr) return;
    m_pSource->SaveDataFile(this);
}

bool CCtrlDataList::CanPrint() {
    return m_pReview != nullptr && m_pReview->CanPrint() && m_pGraph != nullptr;
}

// Gives null for a printout of another class; both print callbacks then return without touching
// the device context.
PRINT_JOB_INFO* CCtrlDataList::PrintInfo(wxPrintout* printout) {
    auto* screen = dynamic_cast<CScreenPrintout*>(printout);
    return screen ? &screen->Info() : nullptr;
}

// Narrows or widens the page layout to the width the graph reports. It has to run before the
// measuring pass, since OnBeginPrinting counts pages on the fitted layout. A graph without
// IPrintPageStarts leaves the layout alone.
void CCtrlDataList::FitPrintWidth(wxDC& dc) {
    auto* printed = dynamic_cast<IPrintPageStarts*>(m_pGraph);
    if (printed == nullptr) return;
    CSavedDcState saved(dc);
    dc.SetFont(m_ScreenFont);
    CWxGraphCanvas canvas(dc);
    canvas.MeasureOn(&PrintMeasureDc());
    FitContentWidth(m_PageLayout, printed->PrintedWidth(canvas));
}

// One routine serves both passes, so measuring and drawing use the same font, canvas and page
// rectangles. If they differed, the page count would not match the pages drawn.
void CCtrlDataList::RunGraphPrint(wxDC& dc, PRINT_JOB_INFO& info, bool measure) {
    PRINT_STATE state = ToPrintState(info);
    const PrintLayout& layout = GetPrintLayout();
    // Index 0 is the body of the first page, index 1 the body of the pages after it.
    const CTRL_RECT pages[2] = {ToCtrlRect(layout.FirstPageBody), ToCtrlRect(layout.OtherPageBody)};
    {
        CSavedDcState saved(dc);
        // A fresh printer context has no font of its own to measure with.
        dc.SetFont(m_ScreenFont);
        CWxGraphCanvas canvas(dc);
        canvas.MeasureOn(&PrintMeasureDc());
        if (measure) {
            m_pGraph->Measure(&canvas, &state, pages);
            if (auto* starts = dynamic_cast<IPrintPageStarts*>(m_pGraph); starts && testhook::Enabled())
                testhook::Report(testevent::PrintRows(info.preview, starts->PageStarts(canvas, pages)));
        } else {
            m_pGraph->DrawToDC(&canvas, &state, pages);
        }
    }
    // The measuring pass delivers its page range through this copy; OnBeginPrinting reads maxPage
    // from it afterwards.
    FromPrintState(state, info);
}

// The order matters: the layout is computed with the screen font selected, then fitted to the
// graph's width, and only then are the pages counted.
void CCtrlDataList::OnBeginPrinting(wxDC& dc, wxPrintout* printout) {
    PRINT_JOB_INFO* info = PrintInfo(printout);
    if (info == nullptr || m_pGraph == nullptr) return;
    const wxFont old = dc.GetFont();
    dc.SetFont(m_ScreenFont);
    ComputePrintLayout(dc, printout);
    // A context without a valid font has nothing to put back, so the screen font stays selected.
    if (old.IsOk()) dc.SetFont(old);
    FitPrintWidth(dc);
    RunGraphPrint(dc, *info, true);
    if (testhook::Enabled() && !info->preview) testhook::Report(testevent::DataListPrintPages(info->maxPage));
}

// Draws the single page named by currentPage: header and footer first, then the graph body through
// the drawing pass.
void CCtrlDataList::OnPrint(wxDC& dc, wxPrintout* printout) {
    PRINT_JOB_INFO* info = PrintInfo(printout);
    if (info == nullptr || m_pGraph == nullptr) return;
    const wxFont old = dc.GetFont();
    dc.SetFont(m_ScreenFont);
    PreparePrintDC(dc);
    DrawPrintHeader(dc, info->currentPage);
    DrawPrintFooter(dc, info->currentPage);
    if (old.IsOk()) dc.SetFont(old);
    RunGraphPrint(dc, *info, false);
}

// Appends to the caller's list and adds nothing for pages after the first.
void CCtrlDataList::GetPrintHeaderLines(bool firstPage, std::vector<CPrintTextPair>& lines) {
    if (!firstPage || m_pReview == nullptr) return;
    // A live recording belongs to the session, whose frame number may have been typed since.
    if (!m_Logic.IsFileData() && m_pSource != nullptr) m_Logic.Header(0) = m_pSource->GetSessionHeader();
    const std::tm now = PrintTimeNow();
    CCtrlManager* manager = GetManager();
    const std::string system = manager ? manager->GetSystemName() : std::string();
    const BarLookup lookup = [](const char* key) { return ItemText(key); };
    // Without a manager the text falls back to the bare code, with the other two texts empty, so
    // the header can still be built.
    const DtcTextLookup dtcText = [manager](std::uint16_t code, std::uint8_t status) {
        return manager ? manager->GetBridge().GetDtcText(code, status) : DTC_TEXT{DtcCodeText(code), "", ""};
    };
    for (const PRINT_HEADER_LINE& l : BuildPrintHeaderLines(
             *m_pReview, m_Logic, true, GetLabel().utf8_string(), now, system, lookup, dtcText)) {
        lines.emplace_back(l.label.c_str(), l.value.c_str(), l.colour);
    }
}
