/*
 * Ties a control object, a frame window and an inner panel to one model. Init has to come before
 * Create, because the frame builds the panel at once from the stored font and items. Focus passes
 * from frame to panel to the selected button, while keys and clicks go from the buttons through
 * the panel to the model, which answers through the view interface. Control and frame may go in
 * either order: Detach and OnWindowGone cut the link between them.
 */
#include "controls/button_menu_wnd.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "controls/dc_canvas.h"

// ---- control object ----------------------------------------------------------

CButtonMenuWnd::~CButtonMenuWnd() {
    m_bClosing = true;
    m_Model.SetClosing();
    if (m_pView) {
        // Detach comes before Destroy so that the view's destructor does not call back into this
        // object. A child window is deleted at once by Destroy, so the panel is gone before the
        // model it refers to, a member of this object.
        CButtonMenuView* view = m_pView;
        m_pView = nullptr;
        view->Detach();
        view->Destroy();
    }
}

std::uint32_t CButtonMenuWnd::Release() {
    // The count is kept in a local because the object no longer exists when it is returned.
    const std::uint32_t count = m_Count.Release();
    if (count == 0) delete this;
    return count;
}

std::uint32_t CButtonMenuWnd::Init(const CONTROL_FONT& font, const char* title, int count,
                                   const MENU_BUTTON* items) {
    // The font is made in a local first, so a failure leaves the former font and the model as they
    // were.
    wxFont made = MakeControlFont(font);
    if (!made.IsOk()) return CTRL_REFUSED;
    m_Font = made;
    m_Model.Init(title, count, items);
    return CTRL_OK;
}

std::uint32_t CButtonMenuWnd::Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent,
                                     unsigned id, wxWindow** ppWnd) {
    // A second call makes no new window: it hands out the existing one and returns CTRL_OK. The id
    // is set before the view is made because building the panel already moves the focus, and a
    // focus report to the sink carries that id.
    if (!m_pView && parent) {
        m_Model.SetControlId(id);
        auto* view = new CButtonMenuView(this);
        if (view->Create(parent, id, rect, style))
            m_pView = view;
        else
            delete view;
    }
    if (ppWnd) *ppWnd = m_pView;
    return m_pView ? CTRL_OK : win::E_FAIL;
}

wxWindow* CButtonMenuWnd::GetWindow() const {
    return m_pView;
}

void CButtonMenuWnd::OnWindowGone() {
    m_bClosing = true;
    m_Model.SetClosing();
    // Without this the control's destructor would destroy the window a second time. The control
    // itself lives on until Release.
    m_pView = nullptr;
}

// ---- frame window --------------------------------------------------------------

CButtonMenuView::~CButtonMenuView() {
    // After Detach the owner is null and nobody is told. The panel is destroyed later, by the base
    // class, and still finds the model alive.
    if (m_pOwner) m_pOwner->OnWindowGone();
}

bool CButtonMenuView::Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style) {
    if (!wxWindow::Create(parent, static_cast<wxWindowID>(id), wxPoint(rect.left, rect.top),
                          wxSize(rect.Width(), rect.Height()), wxCLIP_CHILDREN | wxBORDER_NONE))
        return false;
    // The toolkit creates child windows shown, so a missing WS_VISIBLE has to be applied by
    // hiding.
    if (!(style & win::WS_VISIBLE)) Hide();
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    Bind(wxEVT_SIZE, &CButtonMenuView::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &CButtonMenuView::OnSetFocus, this);
    Bind(wxEVT_LEFT_DOWN, &CButtonMenuView::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click, not as a button down, and must
    // take the focus too.
    Bind(wxEVT_LEFT_DCLICK, &CButtonMenuView::OnLeftDown, this);
    m_pPanel = new CButtonMenuPanel(m_pOwner->GetModel());
    if (!m_pPanel->Create(this, m_pOwner->GetFont())) {
        delete m_pPanel;
        m_pPanel = nullptr;
    }
    return true;
}

void CButtonMenuView::OnSize(wxSizeEvent& event) {
    // The panel pointer is null until Create has bound the handlers and again if the panel cannot
    // be made, hence the tests here and in OnSetFocus.
    if (m_pPanel) m_pPanel->PlaceInParent();
    event.Skip();
}

void CButtonMenuView::OnSetFocus(wxFocusEvent& event) {
    if (m_pOwner && !m_pOwner->IsClosing() && m_pPanel) m_pPanel->SetFocus();
    event.Skip();
}

void CButtonMenuView::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    event.Skip();
}

// ---- panel ----------------------------------------------------------------------

CButtonMenuPanel::~CButtonMenuPanel() {
    // The buttons are destroyed after this body, by the base class. The closing mark makes the
    // model ignore their late focus reports, and the cleared view keeps it from calling a
    // half-destroyed panel.
    m_Model.SetClosing();
    m_Model.SetView(nullptr);
}

bool CButtonMenuPanel::Create(wxWindow* parent, const wxFont& font) {
    // wxWANTS_CHARS lets Tab and Enter arrive as key events instead of being taken for dialog
    // navigation. The size stays 0 until PlaceInParent.
    if (!wxWindow::Create(parent, 0, wxDefaultPosition, wxSize(0, 0),
                          wxCLIP_CHILDREN | wxRAISED_BORDER | wxWANTS_CHARS))
        return false;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    if (font.IsOk()) SetFont(font);
    Bind(wxEVT_PAINT, &CButtonMenuPanel::OnPaint, this);
    Bind(wxEVT_SET_FOCUS, &CButtonMenuPanel::OnSetFocus, this);
    Bind(wxEVT_KEY_DOWN, &CButtonMenuPanel::OnKeyDown, this);

    const int n = m_Model.GetCount();
    for (int i = 0; i < n; ++i) {
        // The model outlives the buttons: the control object owns it.
        auto* button = new CPanelButton(m_Model.GetButton(i), *this);
        // The window id is the button's index, so the ids that come back through the owner
        // interface can be used as model indexes. The parent window deletes the buttons; m_Buttons
        // only refers to them.
        button->Create(this, i, wxRect());
        button->SetFont(GetFont());
        m_Buttons.push_back(button);
    }

    wxClientDC dc(this);
    // Measured in the font the buttons were given, so that their captions fit the computed sizes.
    dc.SetFont(GetFont());
    CDcCanvas canvas(dc);
    const CTRL_SIZE title = canvas.GetTextExtent(m_Model.GetTitle());
    std::vector<CTRL_SIZE> captions;
    for (int i = 0; i < n; ++i) captions.push_back(canvas.GetTextExtent(m_Model.GetButton(i).GetCaption()));
    const BUTTON_MENU_LAYOUT& layout = m_Model.CreatePanel(title, captions);
    for (int i = 0; i < n; ++i) {
        const CTRL_RECT& r = layout.buttons[static_cast<std::size_t>(i)];
        m_Buttons[static_cast<std::size_t>(i)]->Enable(m_Model.IsButtonEnabled(i));
        m_Buttons[static_cast<std::size_t>(i)]->SetSize(r.left, r.top, r.Width(), r.Height());
    }

    PlaceInParent();
    // The view is set only when all buttons exist and are placed, and before StartSelection, whose
    // redraw and focus calls would otherwise reach no window.
    m_Model.SetView(this);
    m_Model.StartSelection();
    return true;
}

void CButtonMenuPanel::PlaceInParent() {
    // The frame comes from the style: the toolkit may not report it until the
    // window is shown, so the window size is set from it directly.
    const wxSize frame = GetWindowBorderSize();
    const BUTTON_MENU_LAYOUT& layout = m_Model.GetLayout();
    const wxSize area = GetParent()->GetClientSize();
    const CTRL_RECT r =
        CButtonMenuModel::PlaceIn({area.x, area.y}, {layout.client.cx + frame.x, layout.client.cy + frame.y});
    SetSize(r.left, r.top, r.Width(), r.Height());
    // Height left for the client after the cut. A 148-high client with a frame of 4 needs 152; in
    // an area 104 high it is cut to 104, so 100 pixels show.
    ScrollToSelection(r.Height() - frame.y);
}

void CButtonMenuPanel::ScrollToSelection(int visible) {
    const int scroll = m_Model.ScrollFor(visible, m_nScroll);
    if (scroll == m_nScroll) return;
    m_nScroll = scroll;
    const BUTTON_MENU_LAYOUT& layout = m_Model.GetLayout();
    for (std::size_t i = 0; i < m_Buttons.size() && i < layout.buttons.size(); ++i) {
        const CTRL_RECT& b = layout.buttons[i];
        // Positions are taken from the unscrolled layout, not from where the button stands now, so
        // repeated scrolling adds up no error.
        m_Buttons[i]->Move(b.left, b.top - m_nScroll);
    }
    Refresh(false);
}

CPanelButton* CButtonMenuPanel::GetButton(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Buttons.size())) return nullptr;
    return m_Buttons[static_cast<std::size_t>(index)];
}

void CButtonMenuPanel::RedrawButton(int index) {
    if (CPanelButton* button = GetButton(index)) {
        button->Refresh(false);
        // Refresh only marks the button as dirty; Update paints it before the call returns.
        button->Update();
    }
}

void CButtonMenuPanel::FocusButton(int index) {
    // Scrolls first, so that the button is in view when it gets the focus.
    ScrollToSelection(GetClientSize().y);
    if (CPanelButton* button = GetButton(index)) button->SetFocus();
}

void CButtonMenuPanel::InvalidatePanel() {
    Refresh(false);
}

void CButtonMenuPanel::OnButtonClicked(int id) {
    if (!m_Model.IsClosing()) m_Model.OnButtonClicked(id);
}

void CButtonMenuPanel::OnButtonKey(int, wxKeyEvent& event) {
    // Keys pressed on a button take the panel's own path; the id is not needed because the model
    // acts on the selection.
    OnKeyDown(event);
}

void CButtonMenuPanel::OnKeyDown(wxKeyEvent& event) {
    if (m_Model.IsClosing()) return;
    const unsigned vk = VirtualKeyOf(event);
    // The keys the panel handles are used up here, so that Tab does not also move
    // the toolkit's own focus.
    if (!m_Model.OnKeyDown(vk, event.ShiftDown())) event.Skip();
}

void CButtonMenuPanel::OnSetFocus(wxFocusEvent& event) {
    m_Model.OnPanelSetFocus();
    event.Skip();
}

void CButtonMenuPanel::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    CDcCanvas canvas(dc);
    bool focused = false;
    // Walks up from the focused window, so the caption also looks active while one of the buttons
    // has the focus.
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
        if (w == this) {
            focused = true;
            break;
        }
    }
    // Moves the caption along with the buttons: at a scroll of 38 a bar from 0 to 26 lands at -38
    // to -12, out of view.
    dc.SetDeviceOrigin(0, -m_nScroll);
    m_Model.DrawCaption(canvas, GetClientSize().x, focused);
}
