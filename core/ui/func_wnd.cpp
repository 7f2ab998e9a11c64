/*
 * Builds a screen's window, passes its requests to the manager and gives its printouts a default
 * layout, header and footer. Create comes first: it stores the manager, the screen font and the
 * cell size that other methods rely on. For printing, ComputePrintLayout fills m_PageLayout, which
 * PreparePrintDC and DrawPrintFooter then read. Layout and header drawing both take their sizes
 * from PrintMeasureDc, so the space reserved for header lines matches the space they use.
 */
#include "core/ui/func_wnd.h"

#include <wx/print.h>

#include "core/comm/result_code.h"
#include "core/session/interface_choice.h"
#include "core/session/print_header.h"
#include "core/text/dictionary.h"
#include "core/ui/ctrl_manager.h"

namespace {

// Its 62 characters are the divisor in Create and DrawPrintHeader; a sample of another length
// needs both places changed.
const wxString kCellSample = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

// The parent must not be null, as its font is read without a check. If the window can't be
// created, m_pManagerWindow stays null and the screen counts as not connected.
bool CFuncWnd::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    // No one paints over the toolkit's background here: an erase event
    // would still cost a drawing context and style lookups at every repaint.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxWANTS_CHARS | wxCLIP_CHILDREN))
        return false;
    m_pManagerWindow = parent;
    AttachServices(parent);
    m_ScreenFont = parent->GetScreenFont();
    SetFont(m_ScreenFont);
    wxClientDC dc(this);
    dc.SetFont(m_ScreenFont);
    const wxSize extent = dc.GetTextExtent(kCellSample);
    // The average character width, rounded down: a sample 440 pixels wide gives 440 / 62 = 7.
    SetCellSize(extent.x / 62, extent.y);
    Bind(wxEVT_HELP, &CFuncWnd::OnHelp, this);
    Bind(wxEVT_DESTROY, &CFuncWnd::OnWindowDestroy, this);
    // The settings file is optional: the screen opens with its defaults.
    parent->SerializeFormSettings(this, true);
    return true;
}

void CFuncWnd::OnWindowDestroy(wxWindowDestroyEvent& event) {
    event.Skip();
}

// This and the other Post methods use the manager unchecked, so they may be called only after
// Create has succeeded. IsConnected and GetProtocolId also work before that.
void CFuncWnd::PostConnect(PT_CONNECT* request) {
    m_pManagerWindow->PostConnect(request, this);
}
void CFuncWnd::PostDisconnect() {
    m_pManagerWindow->PostDisconnect(this);
}
void CFuncWnd::PostTransaction(PT_TRANSACTION* request) {
    m_pManagerWindow->PostTransaction(request, this);
}
void CFuncWnd::PostFastInit(PT_FASTINIT* request) {
    m_pManagerWindow->PostFastInit(request, this);
}
void CFuncWnd::PostFiveBaudInit(PT_FIVEBAUD* request) {
    m_pManagerWindow->PostFiveBaudInit(request, this);
}
void CFuncWnd::PostSetConfig(SCONFIG_LIST* request) {
    m_pManagerWindow->PostSetConfig(request, this);
}
bool CFuncWnd::IsConnected() const {
    return m_pManagerWindow && m_pManagerWindow->IsConnected();
}
std::uint32_t CFuncWnd::GetProtocolId() const {
    return m_pManagerWindow ? m_pManagerWindow->GetProtocolId() : 0;
}

// The form is marked modal for as long as the box is up. The leading :: picks the global function;
// without it the method would call itself endlessly.
int CFuncWnd::ShowMessage(const std::string& text, unsigned type) {
    BeginModal();
    const int result = ::ShowMessage(text, type);
    EndModal();
    return result;
}

// Each pair holds a pane's container and the window in it that takes the focus. The first
// container found among the focused window and its parents is the current pane, so a nested
// container must be listed before the one around it.
void CFuncWnd::FocusNextPane(wxWindow* focused, const std::vector<std::pair<wxWindow*, wxWindow*>>& panes) {
    const int count = static_cast<int>(panes.size());
    int current = -1;
    for (int i = 0; i < count && focused; ++i) {
        wxWindow* c = panes[i].first;
        if (!c) continue;
        for (wxWindow* w = focused; w; w = w->GetParent()) {
            if (w == c) {
                current = i;
                break;
            }
        }
        if (current >= 0) break;
    }
    auto usable = [&](int i) {
        wxWindow* c = panes[i].first;
        wxWindow* t = panes[i].second;
        return c && t && c->IsShown() && t->IsShown() && c->IsEnabled() && t->IsEnabled();
    };
    // With no focused window, or one outside the panes, current is still -1 here. A negative
    // result leaves the focus where it is.
    const int next = NextPaneIndex(current, count, usable);
    if (next >= 0) panes[next].second->SetFocus();
}

// The result depends on the font selected in dc, so callers set the font first.
int CFuncWnd::SampleLineHeight(wxDC& dc) {
    return dc.GetTextExtent(kCellSample).y;
}

// The steps depend on each other: metrics give the mapping, the mapping gives the context's scale,
// and the header and footer sizes then give the page bodies. Without a printout the whole context
// counts as the page, with no unprintable margin.
void CFuncWnd::ComputePrintLayout(wxDC& dc, wxPrintout* printout) {
    PrinterMetrics p;
    int ppiX = 0, ppiY = 0, screenX = 96, screenY = 96;
    if (printout) {
        printout->GetPPIPrinter(&ppiX, &ppiY);
        printout->GetPPIScreen(&screenX, &screenY);
        int w = 0, h = 0;
        printout->GetPageSizePixels(&w, &h);
        const wxRect paper = printout->GetPaperRectPixels();
        p.horzRes = w;
        p.vertRes = h;
        p.physWidth = paper.width;
        p.physHeight = paper.height;
        // The paper rectangle starts at or before the printable area's origin, so its position is
        // zero or negative: an x of -50 becomes an offset of 50.
        p.offsetX = -paper.x;
        p.offsetY = -paper.y;
    } else {
        const wxSize ppi = dc.GetPPI();
        ppiX = ppi.x;
        ppiY = ppi.y;
        dc.GetSize(&p.horzRes, &p.vertRes);
        p.physWidth = p.horzRes;
        p.physHeight = p.vertRes;
    }
    p.ppiX = ppiX;
    p.ppiY = ppiY;
    m_PageLayout = ComputePageMapping(p, screenX, screenY);
    if (printout) {
        // A preview draws the page into a bitmap of its zoomed size, not at printer resolution.
        int cw = 0, ch = 0;
        dc.GetSize(&cw, &ch);
        SetContextScale(m_PageLayout, cw, ch, p.horzRes, p.vertRes);
    }
    PreparePrintDC(dc);
    std::vector<CPrintTextPair> first, other;
    GetPrintHeaderLines(true, first);
    GetPrintHeaderLines(false, other);
    wxDC& measure = PrintMeasureDc();
    // A printer's DC may have no font yet; the measure then keeps the screen font.
    if (dc.GetFont().IsOk()) measure.SetFont(dc.GetFont());
    ComputePageBodies(m_PageLayout, SampleLineHeight(measure), static_cast<int>(first.size()),
                      GetPrintFooterHeight(measure, true), static_cast<int>(other.size()),
                      GetPrintFooterHeight(measure, false));
}

// The context is made on first use and kept; the 1x1 bitmap only gives it something to be selected
// on. Each call sets the screen font again, so a caller that wants another font must set it after
// the call, and a further call undoes that.
wxDC& CFuncWnd::PrintMeasureDc() {
    if (!m_pMeasureDc) {
        m_pMeasureBitmap = std::make_unique<wxBitmap>(1, 1);
        m_pMeasureDc = std::make_unique<wxMemoryDC>(*m_pMeasureBitmap);
    }
    m_pMeasureDc->SetFont(m_ScreenFont.IsOk() ? m_ScreenFont : GetFont());
    return *m_pMeasureDc;
}

void CFuncWnd::PreparePrintDC(wxDC& dc) {
    // Until a layout has been computed there is no page size, and the context keeps its own
    // mapping.
    if (m_PageLayout.PageWidth <= 0 || m_PageLayout.PageHeight <= 0) return;
    const PrintMapping m = MappingOf(m_PageLayout);
    dc.SetUserScale(m.scaleX, m.scaleY);
    dc.SetDeviceOrigin(m.originX, m.originY);
}

int CFuncWnd::GetPrintTitleHeight(wxDC& dc, bool firstPage) {
    return firstPage ? 5 * SampleLineHeight(dc) : 0;
}

int CFuncWnd::GetPrintFooterHeight(wxDC& dc, bool) {
    return SampleLineHeight(dc);
}

// Appends to lines without clearing them, and adds nothing for later pages. With no manager the
// identifiers stay zeroed and the other values empty, but the default lines are still requested.
void CFuncWnd::GetPrintHeaderLines(bool firstPage, std::vector<CPrintTextPair>& lines) {
    if (!firstPage) return;
    std::uint8_t ident1[16] = {};
    std::uint8_t ident2[16] = {};
    std::string system;
    std::string frameNumber;
    std::vector<PRINT_HEADER_LINE> vehicleInfo;
    const HeaderLookup lookup = [](const char* key) { return LookupText(key); };
    if (m_pManagerWindow != nullptr) {
        m_pManagerWindow->GetBridge().GetEcuIdents(ident1, ident2);
        system = m_pManagerWindow->GetSystemName();
        frameNumber = m_pManagerWindow->FrameNumber();
        vehicleInfo = m_pManagerWindow->GetBridge().VehicleInfo(lookup);
    }
    for (const PRINT_HEADER_LINE& l : DefaultPrintHeaderLines(
             GetLabel().utf8_string(), PrintTimeNow(), system, ident2, frameNumber, lookup, vehicleInfo))
        lines.emplace_back(l.label.c_str(), l.value.c_str(), l.colour);
}

void CFuncWnd::DrawPrintHeader(wxDC& dc, int page) {
    std::vector<CPrintTextPair> lines;
    GetPrintHeaderLines(page <= 1, lines);
    wxDC& measure = PrintMeasureDc();
    // A printer's DC may have no font yet; the measure then keeps the screen font.
    if (dc.GetFont().IsOk()) measure.SetFont(dc.GetFont());
    const int lineHeight = SampleLineHeight(measure);
    const int charWidth = measure.GetTextExtent(kCellSample).x / 62;
    std::vector<int> widths;
    std::vector<bool> hasValue;
    for (const auto& l : lines) {
        widths.push_back(measure.GetTextExtent(wxString::FromUTF8(l.m_strLabel)).x);
        hasValue.push_back(!l.m_strValue.empty());
    }
    const int column = HeaderValueColumn(widths, hasValue, charWidth);
    // Restored after every line, so that one line's colour does not carry over to the next.
    const wxColour normal = dc.GetTextForeground();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CPrintTextPair& l = lines[i];
        const int y = static_cast<int>(i) * lineHeight;
        // The lowest byte is red, then green, then blue: 0x000000FF draws in pure red.
        if (l.m_nColour != 0xFFFFFFFF)
            dc.SetTextForeground(
                wxColour(l.m_nColour & 0xFF, (l.m_nColour >> 8) & 0xFF, (l.m_nColour >> 16) & 0xFF));
        dc.DrawText(wxString::FromUTF8(l.m_strLabel), 0, y);
        if (!l.m_strValue.empty()) dc.DrawText(wxString::FromUTF8(l.m_strValue), column, y);
        dc.SetTextForeground(normal);
    }
}

// Centres the number on the bottom edge: on a page 800 wide, a text 20 wide starts at 390.
void CFuncWnd::DrawPrintFooter(wxDC& dc, int page) {
    const wxString text = wxString::Format("%d", page);
    const wxSize size = dc.GetTextExtent(text);
    dc.DrawText(text, (m_PageLayout.PageWidth - size.x) / 2, m_PageLayout.PageHeight - size.y);
}
