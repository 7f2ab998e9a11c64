#include "controls/button_menu_wnd.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "controls/dc_canvas.h"

// ---- control object ----------------------------------------------------------

CButtonMenuWnd::~CButtonMenuWnd() {
    Closing = true;
    Model.SetClosing();
    if (View) {
        CButtonMenuView* view = View;
        View = nullptr;
        view->Detach();
        view->Destroy();
    }
}

std::uint32_t CButtonMenuWnd::Release() {
    const std::uint32_t count = Count.Release();
    if (count == 0) delete this;
    return count;
}

std::uint32_t CButtonMenuWnd::Init(const CONTROL_FONT& font, const char* title, int count,
                                   const MENU_BUTTON* items) {
    wxFont made = MakeControlFont(font);
    if (!made.IsOk()) return CTRL_REFUSED;
    Font = made;
    Model.Init(title, count, items);
    return CTRL_OK;
}

std::uint32_t CButtonMenuWnd::Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent,
                                     unsigned id, wxWindow** ppWnd) {
    if (!View && parent) {
        Model.SetControlId(id);
        auto* view = new CButtonMenuView(this);
        if (view->Create(parent, id, rect, style))
            View = view;
        else
            delete view;
    }
    if (ppWnd) *ppWnd = View;
    return View ? CTRL_OK : win::E_FAIL;
}

wxWindow* CButtonMenuWnd::GetWindow() const {
    return View;
}

void CButtonMenuWnd::OnWindowGone() {
    Closing = true;
    Model.SetClosing();
    View = nullptr;
}

// ---- frame window --------------------------------------------------------------

CButtonMenuView::~CButtonMenuView() {
    if (Owner) Owner->OnWindowGone();
}

bool CButtonMenuView::Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style) {
    if (!wxWindow::Create(parent, static_cast<wxWindowID>(id), wxPoint(rect.left, rect.top),
                          wxSize(rect.Width(), rect.Height()), wxCLIP_CHILDREN | wxBORDER_NONE))
        return false;
    if (!(style & win::WS_VISIBLE)) Hide();
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    Bind(wxEVT_SIZE, &CButtonMenuView::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &CButtonMenuView::OnSetFocus, this);
    Bind(wxEVT_LEFT_DOWN, &CButtonMenuView::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CButtonMenuView::OnLeftDown, this);
    Panel = new CButtonMenuPanel(Owner->GetModel());
    if (!Panel->Create(this, Owner->GetFont())) {
        delete Panel;
        Panel = nullptr;
    }
    return true;
}

void CButtonMenuView::OnSize(wxSizeEvent& event) {
    if (Panel) Panel->PlaceInParent();
    event.Skip();
}

void CButtonMenuView::OnSetFocus(wxFocusEvent& event) {
    if (Owner && !Owner->IsClosing() && Panel) Panel->SetFocus();
    event.Skip();
}

void CButtonMenuView::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    event.Skip();
}

// ---- panel ----------------------------------------------------------------------

CButtonMenuPanel::~CButtonMenuPanel() {
    Model.SetClosing();
    Model.SetView(nullptr);
}

bool CButtonMenuPanel::Create(wxWindow* parent, const wxFont& font) {
    if (!wxWindow::Create(parent, 0, wxDefaultPosition, wxSize(0, 0),
                          wxCLIP_CHILDREN | wxRAISED_BORDER | wxWANTS_CHARS))
        return false;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    if (font.IsOk()) SetFont(font);
    Bind(wxEVT_PAINT, &CButtonMenuPanel::OnPaint, this);
    Bind(wxEVT_SET_FOCUS, &CButtonMenuPanel::OnSetFocus, this);
    Bind(wxEVT_KEY_DOWN, &CButtonMenuPanel::OnKeyDown, this);

    const int n = Model.GetCount();
    for (int i = 0; i < n; ++i) {
        // The model outlives the buttons: the control object owns it.
        auto* button = new CPanelButton(Model.GetButton(i), *this);
        button->Create(this, i, wxRect());
        button->SetFont(GetFont());
        Buttons.push_back(button);
    }

    wxClientDC dc(this);
    dc.SetFont(GetFont());
    CDcCanvas canvas(dc);
    const CTRL_SIZE title = canvas.GetTextExtent(Model.GetTitle());
    std::vector<CTRL_SIZE> captions;
    for (int i = 0; i < n; ++i) captions.push_back(canvas.GetTextExtent(Model.GetButton(i).GetCaption()));
    const BUTTON_MENU_LAYOUT& layout = Model.CreatePanel(title, captions);
    for (int i = 0; i < n; ++i) {
        const CTRL_RECT& r = layout.buttons[static_cast<std::size_t>(i)];
        Buttons[static_cast<std::size_t>(i)]->Enable(Model.IsButtonEnabled(i));
        Buttons[static_cast<std::size_t>(i)]->SetSize(r.left, r.top, r.Width(), r.Height());
    }

    PlaceInParent();
    Model.SetView(this);
    Model.StartSelection();
    return true;
}

void CButtonMenuPanel::PlaceInParent() {
    // The frame comes from the style: the toolkit may not report it until the
    // window is shown, so the window size is set from it directly.
    const wxSize frame = GetWindowBorderSize();
    const BUTTON_MENU_LAYOUT& layout = Model.GetLayout();
    const wxSize area = GetParent()->GetClientSize();
    const CTRL_RECT r =
        CButtonMenuModel::PlaceIn({area.x, area.y}, {layout.client.cx + frame.x, layout.client.cy + frame.y});
    SetSize(r.left, r.top, r.Width(), r.Height());
    ScrollToSelection(r.Height() - frame.y);
}

void CButtonMenuPanel::ScrollToSelection(int visible) {
    const int scroll = Model.ScrollFor(visible, Scroll);
    if (scroll == Scroll) return;
    Scroll = scroll;
    const BUTTON_MENU_LAYOUT& layout = Model.GetLayout();
    for (std::size_t i = 0; i < Buttons.size() && i < layout.buttons.size(); ++i) {
        const CTRL_RECT& b = layout.buttons[i];
        Buttons[i]->Move(b.left, b.top - Scroll);
    }
    Refresh(false);
}

CPanelButton* CButtonMenuPanel::GetButton(int index) const {
    if (index < 0 || index >= static_cast<int>(Buttons.size())) return nullptr;
    return Buttons[static_cast<std::size_t>(index)];
}

void CButtonMenuPanel::RedrawButton(int index) {
    if (CPanelButton* button = GetButton(index)) {
        button->Refresh(false);
        button->Update();
    }
}

void CButtonMenuPanel::FocusButton(int index) {
    ScrollToSelection(GetClientSize().y);
    if (CPanelButton* button = GetButton(index)) button->SetFocus();
}

void CButtonMenuPanel::InvalidatePanel() {
    Refresh(false);
}

void CButtonMenuPanel::OnButtonClicked(int id) {
    if (!Model.IsClosing()) Model.OnButtonClicked(id);
}

void CButtonMenuPanel::OnButtonKey(int, wxKeyEvent& event) {
    OnKeyDown(event);
}

void CButtonMenuPanel::OnKeyDown(wxKeyEvent& event) {
    if (Model.IsClosing()) return;
    const unsigned vk = VirtualKeyOf(event);
    // The keys the panel handles are used up here, so that Tab does not also move
    // the toolkit's own focus.
    if (!Model.OnKeyDown(vk, event.ShiftDown())) event.Skip();
}

void CButtonMenuPanel::OnSetFocus(wxFocusEvent& event) {
    Model.OnPanelSetFocus();
    event.Skip();
}

void CButtonMenuPanel::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    CDcCanvas canvas(dc);
    bool focused = false;
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
        if (w == this) {
            focused = true;
            break;
        }
    }
    dc.SetDeviceOrigin(0, -Scroll);
    Model.DrawCaption(canvas, GetClientSize().x, focused);
}
