#include "controls/textlist/text_list_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include <memory>

#include "controls/control_factory.h"
#include "controls/datagraph/data_graph_bridge.h"
#include "controls/datagraph/header_columns.h"
#include "controls/datagraph/wx_graph_canvas.h"
#include "controls/dc_canvas.h"
#include "controls/textlist/text_list_factory.h"

class CTextListView : public CListControlView<CTextListView, CTextListWnd, CTextListModel> {
public:
    explicit CTextListView(CTextListWnd* owner) : CListControlView(owner) {}

    bool Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style);
    void PlaceChildren();
    // A context with the control font for measuring outside painting.
    wxDC& MeasureContext();
    bool Scroll(bool horizontal, int code);
    const wxScrollBar* HorizontalBar() const { return m_pHBar; }

private:
    void RebuildHeader();
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);

    // Measuring wrapped cells needs a context with the control font; one is kept.
    std::unique_ptr<wxMemoryDC> m_pMeasureDc;
    wxBitmap m_MeasureBitmap;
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
    m_Model.SetHost(this);
}

CTextListWnd::~CTextListWnd() = default;

std::uint32_t CTextListWnd::Init(const VIEW_FONT& font, std::uint32_t, int columnCount,
                                 const COLUMN_DEF* columns) {
    if (!TakeFont(MakeDataGraphFont(font))) return CTRL_REFUSED;
    return m_Model.Init(columnCount, columns);
}

std::uint32_t CTextListWnd::Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                                   wxWindow** ppWnd) {
    CreateView(style | win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPCHILDREN, rect, parent, id, ppWnd);
    return CTRL_OK;
}

void CTextListWnd::Invalidate() {
    RepaintView();
}

void CTextListWnd::ChildrenChanged() {
    PlaceViewChildren();
}

std::vector<std::string> CTextListWnd::WrapText(const std::string& text, std::int32_t width) {
    if (!m_pView) return {text};
    std::vector<std::string> lines;
    for (const wxString& line : WrapTextLines(m_pView->MeasureContext(), wxString::FromUTF8(text), width))
        lines.push_back(line.utf8_string());
    return lines;
}

std::int32_t CTextListWnd::TextWidth(const std::string& text) {
    return m_pView ? m_pView->MeasureContext().GetTextExtent(wxString::FromUTF8(text)).x : 0;
}

// ---- window ------------------------------------------------------------------

bool CTextListView::Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style) {
    if (!CreateWindow(parent, id, rect, style)) return false;
    CreateBarsAndHeader(TL_ID_VSCROLL, TL_ID_HSCROLL, TL_ID_HEADER);
    if (GetFont().IsOk()) m_pHeader->SetFont(GetFont());

    Bind(wxEVT_PAINT, &CTextListView::OnPaint, this);
    Bind(wxEVT_SIZE, &CTextListView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CTextListView::OnMouseDown, this);
    Bind(wxEVT_KEY_DOWN, &CTextListView::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CTextListView::OnSetFocus, this);
    BindScrollRequests<CListControlView>(this, &CTextListView::OnScroll);
    Bind(wxEVT_HEADER_END_RESIZE, &CTextListView::OnHeaderResized, this);
    return true;
}

wxDC& CTextListView::MeasureContext() {
    if (!m_pMeasureDc) {
        m_MeasureBitmap.Create(1, 1);
        m_pMeasureDc = std::make_unique<wxMemoryDC>(m_MeasureBitmap);
    }
    m_pMeasureDc->SetFont(GetFont());
    return *m_pMeasureDc;
}

void CTextListView::RebuildHeader() {
    FillHeaderColumns(m_pHeader, Model().Columns(), Model().HeaderWidths(), m_HeaderShown);
}

void CTextListView::PlaceChildren() {
    if (m_bPlacing) return;
    m_bPlacing = true;
    RebuildHeader();
    PlaceHeaderAndBars();
    m_bPlacing = false;
}

bool CTextListView::Scroll(bool horizontal, int code) {
    if (!m_pOwner || Model().IsClosing()) return false;
    if (horizontal)
        Model().OnHScroll(code, 0);
    else
        Model().OnVScroll(code, 0);
    return true;
}

void CTextListView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    if (!m_pOwner) return;
    dc.SetFont(GetFont());
    CWxGraphCanvas canvas(dc);
    Model().Paint(canvas);
}

void CTextListView::OnMouseDown(wxMouseEvent& event) {
    SetFocus();
    event.Skip();
}

void CTextListView::OnKeyDown(wxKeyEvent& event) {
    if (m_pOwner && !Model().IsClosing()) Model().OnKeyDown(DataGraphKeyOf(event));
    event.Skip();
}

void CTextListView::OnSetFocus(wxFocusEvent& event) {
    if (m_pOwner) Model().OnSetFocus();
    event.Skip();
}
