// The window side shared by the list-shaped controls (the text list and the
// data graph). CListControlWnd is the control object: it owns the model, the
// reference count and the font; its window belongs to the parent, and
// whichever goes first tells the other. CListControlView is that window's
// common part: the header, the two scroll bars and the events that only
// forward to the model.
#ifndef QUENTA_CONTROLS_LIST_CONTROL_WND_H
#define QUENTA_CONTROLS_LIST_CONTROL_WND_H

#include <wx/font.h>
#include <wx/headerctrl.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "controls/control.h"
#include "controls/dc_canvas.h"
#include "controls/list_control_model.h"

inline wxRect ToWxRect(const CTRL_RECT& r) {
    return wxRect(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}

// TDerived is the control class, TView its window class (made with the
// control, as a CListControlView).
template <class TDerived, class TInterface, class TModel, class TView>
class CListControlWnd : public TInterface {
public:
    CListControlWnd(const CListControlWnd&) = delete;
    CListControlWnd& operator=(const CListControlWnd&) = delete;

    std::uint32_t AddRef() override { return m_Count.AddRef(); }
    std::uint32_t Release() override {
        const std::uint32_t count = m_Count.Release();
        if (count == 0) delete this;
        return count;
    }

    TModel& GetModel() { return m_Model; }
    const wxFont& GetFont() const { return m_Font; }
    // The window is being destroyed by its parent.
    void OnWindowGone() {
        m_Model.SetClosing();
        m_pView = nullptr;
    }

protected:
    CListControlWnd() = default;
    ~CListControlWnd() override {
        m_Model.SetClosing();
        m_Model.SetHost(nullptr);
        if (m_pView) {
            TView* view = m_pView;
            m_pView = nullptr;
            view->Detach();
            view->Destroy();
        }
    }

    // Makes the window once, as a child of `parent`, and tells the model its
    // size. *ppWnd gets the window (nullptr when there is none); true when
    // there is one.
    bool CreateView(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                    wxWindow** ppWnd) {
        if (!m_pView && parent) {
            m_Model.SetControlId(id);
            auto* view = new TView(static_cast<TDerived*>(this));
            if (view->Create(parent, id, rect, style)) {
                m_pView = view;
                const wxSize client = view->GetClientSize();
                m_Model.WindowCreated(client.x, client.y);
            } else {
                view->Detach();
                delete view;
            }
        }
        if (ppWnd) *ppWnd = m_pView;
        return m_pView != nullptr;
    }
    // Takes the control font; false when it could not be made.
    bool TakeFont(const wxFont& font) {
        if (!font.IsOk()) return false;
        m_Font = font;
        return true;
    }
    // Repaints the window or places its children again, unless it is gone or closing.
    void RepaintView() {
        if (m_pView && !m_Model.IsClosing()) m_pView->Refresh(false);
    }
    void PlaceViewChildren() {
        if (m_pView && !m_Model.IsClosing()) m_pView->PlaceChildren();
    }

    CControlRefCount m_Count;
    TModel m_Model;
    wxFont m_Font;
    TView* m_pView = nullptr;
};

// TDerived is the window class; it has PlaceChildren(), which places the
// header and the bars (PlaceHeaderAndBars) and its own children.
template <class TDerived, class TOwner, class TModel>
class CListControlView : public wxWindow {
public:
    explicit CListControlView(TOwner* owner) : m_pOwner(owner) {}
    ~CListControlView() override {
        if (m_pOwner) m_pOwner->OnWindowGone();
    }
    void Detach() { m_pOwner = nullptr; }

protected:
    TModel& Model() { return m_pOwner->GetModel(); }

    // Makes the window with the control font and gives the model the font's
    // and the scroll bars' metrics.
    bool CreateWindow(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        if (!wxWindow::Create(parent, static_cast<wxWindowID>(id), wxPoint(rect.left, rect.top),
                              wxSize(rect.Width(), rect.Height()),
                              wxWANTS_CHARS | wxCLIP_CHILDREN | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
            return false;
        if (!(style & win::WS_VISIBLE)) Hide();
        if (m_pOwner->GetFont().IsOk()) SetFont(m_pOwner->GetFont());
        const wxSize extent = GetTextExtent(kMeasureText);
        Model().SetMetrics(extent.x / 62, extent.y);
        Model().SetScrollBarMetrics(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this),
                                    wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this));
        return true;
    }
    // The two scroll bars, hidden until placed, and the header.
    void CreateBarsAndHeader(int vScrollId, int hScrollId, int headerId) {
        m_pVBar = new wxScrollBar(this, vScrollId, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
        m_pHBar = new wxScrollBar(this, hScrollId, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
        m_pVBar->Hide();
        m_pHBar->Hide();
        m_pHeader = new wxHeaderCtrlSimple(this, headerId);
    }
    // The header and the bars where the model's layout puts them.
    void PlaceHeaderAndBars() {
        TModel& model = Model();
        m_pHeader->SetSize(ToWxRect(model.HeaderChild().rect));
        const DG_SCROLL& v = model.VScroll();
        const DG_SCROLL& h = model.HScroll();
        m_pVBar->Show(v.visible);
        m_pHBar->Show(h.visible);
        if (v.visible) {
            m_pVBar->SetSize(ToWxRect(v.rect));
            m_pVBar->SetScrollbar(v.pos, v.page, v.range + 1, v.page);
        }
        if (h.visible) {
            m_pHBar->SetSize(ToWxRect(h.rect));
            m_pHBar->SetScrollbar(h.pos, h.page, h.range + 1, h.page);
        }
    }

    void OnSize(wxSizeEvent& event) {
        if (m_pOwner) {
            const wxSize client = GetClientSize();
            Model().Resize(client.x, client.y);
        }
        event.Skip();
    }
    void OnScroll(wxScrollEvent& event) {
        const int code = ScrollRequestOf(event);
        if (!m_pOwner || code < 0) return;
        if (event.GetEventObject() == m_pVBar)
            Model().OnVScroll(code, event.GetPosition());
        else if (event.GetEventObject() == m_pHBar)
            Model().OnHScroll(code, event.GetPosition());
    }
    void OnHeaderResized(wxHeaderCtrlEvent& event) {
        if (!m_pOwner) return;
        Model().OnHeaderEndTrack(static_cast<int>(event.GetColumn()), event.GetWidth());
        m_HeaderShown.clear();
        static_cast<TDerived*>(this)->PlaceChildren();
    }

    TOwner* m_pOwner;
    wxHeaderCtrlSimple* m_pHeader = nullptr;
    wxScrollBar* m_pVBar = nullptr;
    wxScrollBar* m_pHBar = nullptr;
    // The header widths last given to the header control.
    std::vector<std::int32_t> m_HeaderShown;
    bool m_bPlacing = false;

private:
    static constexpr char kMeasureText[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
};

#endif
