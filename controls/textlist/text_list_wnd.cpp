#include "controls/textlist/text_list_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/headerctrl.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>

#include <memory>

#include "controls/control_factory.h"
#include "controls/datagraph/data_graph_bridge.h"
#include "controls/datagraph/header_columns.h"
#include "controls/datagraph/wx_graph_canvas.h"
#include "controls/dc_canvas.h"
#include "controls/textlist/text_list_factory.h"

namespace {
const char kMeasureText[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

wxRect ToRect(const CTRL_RECT& r) {
    return wxRect(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}
}  // namespace

class CTextListView : public wxWindow {
public:
    explicit CTextListView(CTextListWnd* owner) : Owner(owner) {}
    ~CTextListView() override {
        if (Owner) Owner->OnWindowGone();
    }

    bool Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style);
    void Detach() { Owner = nullptr; }
    void PlaceChildren();
    // A context with the control font for measuring outside painting.
    wxDC& MeasureContext();
    bool Scroll(bool horizontal, int code);
    const wxScrollBar* HorizontalBar() const { return HBar; }

private:
    CTextListModel& Model() { return Owner->GetModel(); }
    void RebuildHeader();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnHeaderResized(wxHeaderCtrlEvent& event);

    CTextListWnd* Owner;
    wxHeaderCtrlSimple* Header = nullptr;
    wxScrollBar* VBar = nullptr;
    wxScrollBar* HBar = nullptr;
    std::vector<std::int32_t> HeaderShown;
    bool Placing = false;
    // Measuring wrapped cells needs a context with the control font; one is kept.
    std::unique_ptr<wxMemoryDC> MeasureDc;
    wxBitmap MeasureBitmap;
};

// ---- control object ----------------------------------------------------------

IControl* NewTextListControl() {
    return NewControl<CTextListWnd>();
}

bool ScrollTextList(wxWindow* list, bool horizontal, int code) {
    auto* view = dynamic_cast<CTextListView*>(list);
    return view != nullptr && view->Scroll(horizontal, code);
}

bool IsTextListHScrollBar(const wxWindow* list, const wxWindow* w) {
    const auto* view = dynamic_cast<const CTextListView*>(list);
    return view != nullptr && w != nullptr && w == view->HorizontalBar();
}

CTextListWnd::CTextListWnd() {
    Model.SetHost(this);
}

CTextListWnd::~CTextListWnd() {
    Model.SetClosing();
    Model.SetHost(nullptr);
    if (View) {
        CTextListView* view = View;
        View = nullptr;
        view->Detach();
        view->Destroy();
    }
}

std::uint32_t CTextListWnd::Release() {
    const std::uint32_t count = Count.Release();
    if (count == 0) delete this;
    return count;
}

std::uint32_t CTextListWnd::Init(const VIEW_FONT& font, std::uint32_t, int columnCount,
                                 const COLUMN_DEF* columns) {
    wxFont made = MakeDataGraphFont(font);
    if (!made.IsOk()) return CTRL_REFUSED;
    Font = made;
    return Model.Init(columnCount, columns);
}

std::uint32_t CTextListWnd::Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                                   wxWindow** ppWnd) {
    if (!View && parent) {
        Model.SetControlId(id);
        auto* view = new CTextListView(this);
        if (view->Create(parent, id, rect, style | win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPCHILDREN)) {
            View = view;
            const wxSize client = view->GetClientSize();
            Model.WindowCreated(client.x, client.y);
        } else {
            view->Detach();
            delete view;
        }
    }
    if (ppWnd) *ppWnd = View;
    return CTRL_OK;
}

void CTextListWnd::OnWindowGone() {
    Model.SetClosing();
    View = nullptr;
}

void CTextListWnd::Invalidate() {
    if (View && !Model.IsClosing()) View->Refresh(false);
}

void CTextListWnd::ChildrenChanged() {
    if (View && !Model.IsClosing()) View->PlaceChildren();
}

std::vector<std::string> CTextListWnd::WrapText(const std::string& text, std::int32_t width) {
    if (!View) return {text};
    std::vector<std::string> lines;
    for (const wxString& line : WrapTextLines(View->MeasureContext(), wxString::FromUTF8(text), width))
        lines.push_back(line.utf8_string());
    return lines;
}

std::int32_t CTextListWnd::TextWidth(const std::string& text) {
    return View ? View->MeasureContext().GetTextExtent(wxString::FromUTF8(text)).x : 0;
}

// ---- window ------------------------------------------------------------------

bool CTextListView::Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, static_cast<wxWindowID>(id), wxPoint(rect.left, rect.top),
                          wxSize(rect.Width(), rect.Height()),
                          wxWANTS_CHARS | wxCLIP_CHILDREN | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
        return false;
    if (!(style & win::WS_VISIBLE)) Hide();
    if (Owner->GetFont().IsOk()) SetFont(Owner->GetFont());
    const wxSize extent = GetTextExtent(kMeasureText);
    Model().SetMetrics(extent.x / 62, extent.y);
    Model().SetScrollBarMetrics(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this),
                                wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this));
    VBar = new wxScrollBar(this, TL_ID_VSCROLL, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    HBar = new wxScrollBar(this, TL_ID_HSCROLL, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    VBar->Hide();
    HBar->Hide();
    Header = new wxHeaderCtrlSimple(this, TL_ID_HEADER);
    if (GetFont().IsOk()) Header->SetFont(GetFont());

    Bind(wxEVT_PAINT, &CTextListView::OnPaint, this);
    Bind(wxEVT_SIZE, &CTextListView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CTextListView::OnMouseDown, this);
    Bind(wxEVT_KEY_DOWN, &CTextListView::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CTextListView::OnSetFocus, this);
    BindScrollRequests(this, &CTextListView::OnScroll);
    Bind(wxEVT_HEADER_END_RESIZE, &CTextListView::OnHeaderResized, this);
    return true;
}

wxDC& CTextListView::MeasureContext() {
    if (!MeasureDc) {
        MeasureBitmap.Create(1, 1);
        MeasureDc = std::make_unique<wxMemoryDC>(MeasureBitmap);
    }
    MeasureDc->SetFont(GetFont());
    return *MeasureDc;
}

void CTextListView::RebuildHeader() {
    FillHeaderColumns(Header, Model().Columns(), Model().HeaderWidths(), HeaderShown);
}

void CTextListView::PlaceChildren() {
    if (Placing) return;
    Placing = true;
    CTextListModel& model = Model();
    RebuildHeader();
    const DG_CHILD& header = model.HeaderChild();
    Header->SetSize(ToRect(header.rect));
    const DG_SCROLL& v = model.VScroll();
    const DG_SCROLL& h = model.HScroll();
    VBar->Show(v.visible);
    HBar->Show(h.visible);
    if (v.visible) {
        VBar->SetSize(ToRect(v.rect));
        VBar->SetScrollbar(v.pos, v.page, v.range + 1, v.page);
    }
    if (h.visible) {
        HBar->SetSize(ToRect(h.rect));
        HBar->SetScrollbar(h.pos, h.page, h.range + 1, h.page);
    }
    Placing = false;
}

bool CTextListView::Scroll(bool horizontal, int code) {
    if (!Owner || Model().IsClosing()) return false;
    if (horizontal)
        Model().OnHScroll(code, 0);
    else
        Model().OnVScroll(code, 0);
    return true;
}

void CTextListView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    if (!Owner) return;
    dc.SetFont(GetFont());
    CWxGraphCanvas canvas(dc);
    Model().Paint(canvas);
}

void CTextListView::OnSize(wxSizeEvent& event) {
    if (Owner) {
        const wxSize client = GetClientSize();
        Model().Resize(client.x, client.y);
    }
    event.Skip();
}

void CTextListView::OnMouseDown(wxMouseEvent& event) {
    SetFocus();
    event.Skip();
}

void CTextListView::OnKeyDown(wxKeyEvent& event) {
    if (Owner && !Model().IsClosing()) Model().OnKeyDown(DataGraphKeyOf(event));
    event.Skip();
}

void CTextListView::OnSetFocus(wxFocusEvent& event) {
    if (Owner) Model().OnSetFocus();
    event.Skip();
}

void CTextListView::OnScroll(wxScrollEvent& event) {
    const int code = ScrollRequestOf(event);
    if (!Owner || code < 0) return;
    if (event.GetEventObject() == VBar)
        Model().OnVScroll(code, event.GetPosition());
    else if (event.GetEventObject() == HBar)
        Model().OnHScroll(code, event.GetPosition());
}

void CTextListView::OnHeaderResized(wxHeaderCtrlEvent& event) {
    if (!Owner) return;
    Model().OnHeaderEndTrack(static_cast<int>(event.GetColumn()), event.GetWidth());
    HeaderShown.clear();
    PlaceChildren();
}
