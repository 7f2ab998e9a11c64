/*
 * Builds the data-list screen's bars and connects them to the rest of the program. Clicks,
 * scrolling, wheel steps and translated keys leave a bar as wxEVT_MENU commands, mostly through
 * SendBarCommand, so the controls need not know who handles them. State comes back through setters
 * such as SetPane, SetCursorScroll and SetDataSets, which compare with what is shown before they
 * touch a control, to keep frequent updates cheap. Resizing recomputes positions from measured
 * text or existing control sizes, so the children must exist before the size handlers run.
 */
#include "screens/datalist/data_list_bar_windows.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

#include "core/items/item_text.h"
#include "core/text/text_format.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

wxString Text(const char* key) {
    return wxString::FromUTF8(ItemText(key));
}

// Red sits in the lowest byte: 0x000080FF gives red 255, green 128, blue 0. The top byte is
// ignored.
wxColour FromColorRef(std::uint32_t c) {
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}

// Measures in the window's current font, so it has to be called after SetFont. An empty list gives
// 0.
int WidestOf(wxWindow* w, std::initializer_list<const char*> texts) {
    int widest = 0;
    for (const char* t : texts) widest = std::max(widest, w->GetTextExtent(wxString::FromUTF8(t)).GetWidth());
    return widest;
}

}  // namespace

// The command is processed before this returns, so handlers may already have changed the bar when
// the caller goes on. The code travels in the event's int and the extra value, such as a scroll
// position, in its long.
void SendBarCommand(wxWindow* from, std::uint32_t id, std::uint32_t code, long extra) {
    wxCommandEvent event(wxEVT_MENU, WindowId(id));
    event.SetEventObject(from);
    event.SetInt(static_cast<int>(code));
    event.SetExtraLong(extra);
    // The bar's own handlers first; a command event then climbs to the frame.
    from->GetEventHandler()->ProcessEvent(event);
}

// --- DTC count bar ------------------------------------------------------

CDtcCountBar::CDtcCountBar(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
    // The bars are dialogs with the dialog font, whatever the screen's view font.
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    // Positions are in dialog units, in two rows at y 2 and 12. LayoutColumns later replaces the
    // widths and the left edges, except that of 1010, which stays the starting point; rows and
    // heights remain as given here.
    const struct {
        std::uint32_t id;
        int x, y, w, h;
    } statics[] = {
        {1010, 5, 2, 60, 10},   {1011, 65, 2, 45, 10},   {1006, 110, 2, 30, 10},   {1008, 140, 2, 320, 10},
        {1012, 65, 12, 45, 10}, {1007, 110, 12, 30, 10}, {1009, 140, 12, 320, 10},
    };
    for (const auto& s : statics) {
        auto* text = new wxStaticText(this, static_cast<int>(s.id), wxEmptyString,
                                      ConvertDialogToPixels(wxPoint(s.x, s.y)),
                                      ConvertDialogToPixels(wxSize(s.w, s.h)), wxST_NO_AUTORESIZE);
        m_Statics.emplace_back(s.id, text);
    }
    const wxSize size = ConvertDialogToPixels(wxSize(450, 26));
    // Only the height is fixed; -1 leaves the width free for the parent to choose.
    SetMinSize(wxSize(-1, size.GetHeight()));
    SetSize(size);
    // Bound last, because LayoutColumns uses the statics without checking for null.
    Bind(wxEVT_SIZE, &CDtcCountBar::OnSize, this);
}

// Returns null for an id outside the constructor's table, so a new column needs an entry there
// before LayoutColumns may place it.
wxStaticText* CDtcCountBar::GetStatic(std::uint32_t id) const {
    for (const auto& [sid, text] : m_Statics) {
        if (sid == id) return text;
    }
    return nullptr;
}

// 0xFFFFFFFF stands for no colour of its own and returns the texts to their default background.
// The early return saves a repaint when the colour is unchanged.
void CDtcCountBar::SetBkColor(std::uint32_t colour) {
    if (colour == m_crBackground) return;
    m_crBackground = colour;
    for (const auto& entry : m_Statics) {
        entry.second->SetBackgroundColour(colour == 0xFFFFFFFF ? wxNullColour : FromColorRef(colour));
    }
    Refresh();
}

void CDtcCountBar::OnSize(wxSizeEvent& event) {
    event.Skip();
    LayoutColumns();
}

// Collects the text widths that decide the columns, lets LayoutDtcBar turn them into edges and
// moves the statics there. It runs at each resize, so it must give the same result when repeated.
void CDtcCountBar::LayoutColumns() {
    // Digits can differ in width in a proportional font. The widest is kept both as a width and as
    // a character; among equals the first wins, so a font with equal digits keeps '0'.
    int widestDigit = 0;
    char digit[2] = "0";
    for (char d = '0'; d <= '9'; ++d) {
        const char t[2] = {d, '\0'};
        const int w = GetTextExtent(t).GetWidth();
        if (w > widestDigit) {
            widestDigit = w;
            digit[0] = d;
        }
    }
    DTC_BAR_METRICS m{};
    m.gap = GetTextExtent(" ").GetWidth();
    m.numOfDtc = GetTextExtent(Text("IDL_RES_DL_NUMOFDTC")).GetWidth();
    const std::string nonZero =
        FormatText(ItemText("IDL_RES_DTC_NUM_NONEZERO"), "%d", {static_cast<int>(digit[0] - '0')});
    // The sample text holds one digit and two more widths are added, so the column has room for a
    // three-digit count. If 8 is the widest digit, the space is that of the text with 888.
    m.countNonZero = GetTextExtent(wxString::FromUTF8(nonZero)).GetWidth() + 2 * widestDigit;
    m.countZero = GetTextExtent(Text("IDL_RES_DTC_NUM_ZERO")).GetWidth();
    m.category = 0;
    // All three categories are measured, whichever is on show, so the column does not jump when
    // the category changes.
    for (const char* key : {"IDL_RES_DL_CURRENT_DTC", "IDL_RES_DL_PAST_DTC", "IDL_RES_DL_PENDING"}) {
        m.category = std::max(m.category, GetTextExtent(Text(key)).GetWidth());
    }
    // Letters and hex digits are measured one by one for the same reason as the digits above: the
    // widest possible code has to fit.
    m.letter = WidestOf(this, {"P", "C", "B", "U"});
    m.hexDigit =
        WidestOf(this, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"});
    m.suffix = WidestOf(this, {"-H", "-L"});

    wxStaticText* count = GetStatic(1010);
    // The left edge is read from the first static, which is then placed at the same x again, so
    // repeated resizing does not make the columns creep.
    const int x0 = count->GetPosition().x;
    const DTC_BAR_COLUMNS c = LayoutDtcBar(x0, m);
    const int width = GetClientSize().GetWidth();
    // Keeps the row and height and changes only the horizontal extent. In a narrow window the
    // right edge can lie left of the left one: 340 to 300 would be -40 wide and becomes 0.
    auto place = [&](std::uint32_t id, int left, int right) {
        wxStaticText* s = GetStatic(id);
        s->SetSize(left, s->GetPosition().y, std::max(right - left, 0), s->GetSize().GetHeight());
    };
    place(1010, x0, c.x1);
    place(1011, c.x1 + m.gap, c.x2);
    place(1012, c.x1 + m.gap, c.x2);
    place(1006, c.x2 + m.gap, c.x3);
    place(1007, c.x2 + m.gap, c.x3);
    // The descriptions take whatever is left up to the window's right edge.
    place(1008, c.descriptionLeft, width);
    place(1009, c.descriptionLeft, width);
}

// --- Top bars -----------------------------------------------------------

CDataListTopBar::CDataListTopBar(wxWindow* parent, wxWindowID id, std::uint32_t keyId)
    : wxPanel(parent, id), m_nKeyId(keyId) {
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // The toolkit paints the background: an erase event would cost a
    // drawing context and style lookups at every live sample.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    // A char hook sees the key before the focused child handles it, so the arrows and Tab can be
    // claimed by the bar.
    Bind(wxEVT_CHAR_HOOK, &CDataListTopBar::OnCharHook, this);
}

void CDataListTopBar::OnCharHook(wxKeyEvent& event) {
    BarKey key = BarKey::kOther;
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
            key = BarKey::kLeft;
            break;
        case WXK_RIGHT:
            key = BarKey::kRight;
            break;
        case WXK_TAB:
            key = BarKey::kTab;
            break;
        default:
            break;
    }
    wxWindow* focus = wxWindow::FindFocus();
    // The empty check guards front and back, which are undefined on an empty list. A bar without a
    // tab order has neither a first nor a last stop.
    const bool first = !m_TabOrder.empty() && focus == m_TabOrder.front();
    const bool last = !m_TabOrder.empty() && focus == m_TabOrder.back();
    const BAR_COMMAND cmd =
        TranslateBarKey(m_nKeyId, key, event.ControlDown(), event.ShiftDown(), first, last);
    // Id 0 means that the key is no bar command here; skipping passes it on to the focused
    // control.
    if (cmd.id == 0) {
        event.Skip();
        return;
    }
    // Sent by hand and not through SendBarCommand, because the result is needed: a command nobody
    // handled gives the key back to normal processing.
    wxCommandEvent command(wxEVT_MENU, WindowId(cmd.id));
    command.SetEventObject(this);
    command.SetInt(static_cast<int>(cmd.code));
    if (!GetEventHandler()->ProcessEvent(command)) event.Skip();
}

// --- Compare bar --------------------------------------------------------

CCompareBar::CCompareBar(wxWindow* parent, wxWindowID id) : CDataListTopBar(parent, id, ID_COMPARE_BAR_KEYS) {
    // Child windows belong to their parent, which deletes them, so the pointers of those not
    // needed later are not kept.
    new wxStaticText(this, IDC_TRIGGER_TYPE, wxEmptyString, DialogPoint(5, 2), DialogSize(210, 8),
                     wxST_NO_AUTORESIZE);
    new wxStaticText(this, IDC_TRIGGER_STATE, wxEmptyString, DialogPoint(5, 10), DialogSize(160, 20),
                     wxST_NO_AUTORESIZE);
    m_pScroll = new wxScrollBar(this, ID_CURSOR_SCROLLBAR, DialogPoint(217, 16), DialogSize(235, 14),
                                wxSB_HORIZONTAL);
    m_pPosition = new wxStaticText(this, IDC_SAMPLE_POSITION, wxEmptyString, DialogPoint(217, 30),
                                   DialogSize(100, 14), wxST_NO_AUTORESIZE);
    m_pDistance = new wxStaticText(this, IDC_TIME_DISTANCE, wxEmptyString, DialogPoint(317, 30),
                                   DialogSize(135, 14), wxST_NO_AUTORESIZE);
    auto* compare =
        new wxButton(this, IDC_COMPARE, Text("IDL_RES_COMPARE"), DialogPoint(165, 16), DialogSize(50, 14));
    m_pTriggerInfo = new wxButton(this, WindowId(IDC_TRIGGER_INFO), Text("IDL_RES_TRIGGERINFO"),
                                  DialogPoint(165, 30), DialogSize(50, 14));
    auto* minmax = new wxCheckBox(this, IDC_MINMAX_LINE, Text("IDL_VIEW_MINMAX_LINE"), DialogPoint(5, 30),
                                  DialogSize(160, 14));
    // The first and last entries are the ends that OnCharHook tests when it translates a key.
    m_TabOrder = {compare, m_pTriggerInfo, minmax};

    const wxSize size = DialogSize(456, 44);
    SetMinSize(wxSize(-1, size.GetHeight()));
    SetSize(size);
    Bind(wxEVT_SIZE, &CCompareBar::OnSize, this);
    Bind(wxEVT_BUTTON, &CCompareBar::OnButton, this);
    Bind(wxEVT_CHECKBOX, &CCompareBar::OnButton, this);
    // Thumb release and the final changed event are not bound here, so letting go of the thumb
    // sends no further command after the tracking ones.
    m_pScroll->Bind(wxEVT_SCROLL_TOP, &CCompareBar::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_BOTTOM, &CCompareBar::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_LINEUP, &CCompareBar::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_LINEDOWN, &CCompareBar::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_PAGEUP, &CCompareBar::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_PAGEDOWN, &CCompareBar::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_THUMBTRACK, &CCompareBar::OnScroll, this);
    m_pScroll->Bind(wxEVT_MOUSEWHEEL, &CCompareBar::OnWheel, this);
    // Set once all the controls OnSize moves have been created; before that OnSize does no layout.
    m_bInitialised = true;
}

// An unknown id, or one that is not a static text, is ignored. Comparing first avoids flicker and
// repaints when the same text is set again.
void CCompareBar::SetPane(std::uint32_t id, const std::string& text) {
    auto* pane = dynamic_cast<wxStaticText*>(FindWindow(static_cast<int>(id)));
    const wxString label = wxString::FromUTF8(text);
    if (pane != nullptr && pane->GetLabel() != label) pane->SetLabel(label);
}

void CCompareBar::OnButton(wxCommandEvent& event) {
    // Buttons and the check box speak as commands, like the rest of the bar.
    const int id = event.GetId();
    std::uint32_t command = 0;
    if (id == IDC_COMPARE) command = IDC_COMPARE;
    // This button was created with WindowId(IDC_TRIGGER_INFO), the other two with their plain ids,
    // so each is compared in the form it was given. The command sent is the plain id in each case,
    // since SendBarCommand does the mapping.
    if (id == WindowId(IDC_TRIGGER_INFO)) command = IDC_TRIGGER_INFO;
    if (id == IDC_MINMAX_LINE) command = IDC_MINMAX_LINE;
    if (command == 0) {
        event.Skip();
        return;
    }
    SendBarCommand(this, command);
}

// Translates the event type into an action. A type that matches none stays kOther, and
// ScrollBarCommand decides whether it becomes a command.
void CCompareBar::OnScroll(wxScrollEvent& event) {
    const wxEventType t = event.GetEventType();
    BarScroll action = BarScroll::kOther;
    if (t == wxEVT_SCROLL_TOP) action = BarScroll::kTop;
    if (t == wxEVT_SCROLL_BOTTOM) action = BarScroll::kBottom;
    if (t == wxEVT_SCROLL_LINEUP) action = BarScroll::kLineUp;
    if (t == wxEVT_SCROLL_LINEDOWN) action = BarScroll::kLineDown;
    if (t == wxEVT_SCROLL_PAGEUP) action = BarScroll::kPageUp;
    if (t == wxEVT_SCROLL_PAGEDOWN) action = BarScroll::kPageDown;
    if (t == wxEVT_SCROLL_THUMBTRACK) action = BarScroll::kThumbTrack;
    const BAR_COMMAND cmd = ScrollBarCommand(action);
    // The control counts from 0, so the minimum is added back to the position sent: with a minimum
    // of 100, thumb position 25 goes out as 125.
    if (cmd.id != 0)
        SendBarCommand(this, cmd.id, cmd.code, static_cast<long>(event.GetPosition() + m_nScrollMin));
}

// Maps a 64-bit range with an arbitrary minimum onto the zero-based int range of the control. The
// minimum is remembered so that OnScroll can undo the shift.
void CCompareBar::SetCursorScroll(std::int64_t minimum, std::int64_t maximum, std::int64_t page,
                                  std::int64_t position, bool enabled) {
    // Handled before the cached values are compared; otherwise a change of the enabled state alone
    // would be lost in the early return.
    if (m_pScroll->IsEnabled() != enabled) m_pScroll->Enable(enabled);
    const std::int64_t shown[4] = {minimum, maximum, page, position};
    if (std::equal(shown, shown + 4, m_ScrollShown)) return;
    std::copy(shown, shown + 4, m_ScrollShown);
    m_nScrollMin = minimum;
    const std::int64_t thumb = std::max<std::int64_t>(page, 1);
    // The range is never smaller than the thumb, which keeps the upper limit of the clamp below
    // from going negative. Minimum 100, maximum 299, page 50 and position 180 give range 200 and
    // position 80, with 150 as the highest.
    const std::int64_t range = std::max<std::int64_t>(maximum - minimum + 1, thumb);
    const std::int64_t pos = std::clamp<std::int64_t>(position - minimum, 0, range - thumb);
    // Values beyond the int range are cut to its maximum, not wrapped to negative numbers.
    auto fit = [](std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(v, 0x7FFFFFFF)); };
    // The thumb size is passed twice, as the visible part and as the page step.
    m_pScroll->SetScrollbar(fit(pos), fit(thumb), fit(range), fit(thumb));
}

// The delta is a reference to the application's own counter, so what ConsumeWheel leaves in it is
// there for the next event. The event is not skipped, which keeps the scrollbar from also moving
// by itself.
void CCompareBar::OnWheel(wxMouseEvent& event) {
    int& delta = wxGetApp().m_nWheelDelta;
    const WHEEL_STEPS steps = ConsumeWheel(delta, event.ControlDown());
    for (int i = 0; i < steps.count; ++i) SendBarCommand(this, ID_CURSOR_SCROLLBAR, steps.code);
}

// Moves the scrollbar and the two texts sideways to suit the new width; their rows stay as they
// were.
void CCompareBar::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (!m_bInitialised) return;
    // GetRight is the last pixel inside the rectangle: a button at 165 with width 50 gives 214,
    // and adding 1 gives the first free pixel, 215.
    const int buttonRight = m_pTriggerInfo->GetRect().GetRight() + 1;
    // The gap is taken once, from the layout as first built, because later the scrollbar has
    // already been moved. It is at least 1, since 0 means not yet measured.
    if (m_nScrollMargin == 0) m_nScrollMargin = std::max(m_pScroll->GetPosition().x - buttonRight, 1);
    const wxRect scroll = m_pScroll->GetRect();
    const COMPARE_BAR_LAYOUT l = LayoutCompareBar(GetClientSize().GetWidth(), m_nScrollMargin, buttonRight,
                                                  scroll.GetWidth(), m_pDistance->GetSize().GetWidth());
    m_pScroll->Move(l.scrollLeft, scroll.GetY());
    m_pPosition->Move(l.positionLeft, m_pPosition->GetPosition().y);
    m_pDistance->Move(l.distanceLeft, m_pDistance->GetPosition().y);
}

// --- Colour buttons -----------------------------------------------------

CColourButton::CColourButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS) {
    // With this style the system does not erase the background, so OnPaint has to cover the whole
    // client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CColourButton::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &CColourButton::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CColourButton::OnLeftDouble, this);
    Bind(wxEVT_RIGHT_UP, &CColourButton::OnRightUp, this);
    // The control is created with wxWANTS_CHARS so that Enter can reach this handler.
    Bind(wxEVT_KEY_DOWN, &CColourButton::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CColourButton::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CColourButton::OnFocus, this);
}

// Draws the whole button from its label: a colour chip on the left, then the name, then the focus
// frame.
void CColourButton::OnPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    const wxRect r = GetClientRect();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();

    // The label is more than display text: it also carries the colour and the flags.
    // SetColourButton puts it there, and the caption's name part is what gets drawn.
    const COLOUR_CAPTION caption = ParseColourCaption(GetLabel().utf8_string());
    wxFont font = GetFont();
    // Bold marks the current set, but not on a disabled button.
    if ((caption.flags & COLOUR_FLAG_CURRENT) && IsEnabled()) font.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(font);
    const int th = dc.GetCharHeight();
    // The chip is a square as high as the text and centred vertically: in a button 24 high with
    // text 14 high it starts 5 pixels down.
    const wxRect chip(r.x + 4, r.y + (r.height - th) / 2, th, th);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(FromColorRef(caption.colour)));
    dc.DrawRectangle(chip);
    // Dark lines at the top and left with light ones at the bottom and right make the chip look
    // sunken.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(chip.GetLeftTop(), chip.GetRightTop());
    dc.DrawLine(chip.GetLeftTop(), chip.GetLeftBottom());
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    // DrawLine leaves out its end point, so one pixel is added to close the bottom right corner.
    dc.DrawLine(chip.GetLeftBottom(), chip.GetRightBottom() + wxPoint(1, 0));
    dc.DrawLine(chip.GetRightTop(), chip.GetRightBottom());

    const wxString name = wxString::FromUTF8(caption.name);
    const int x = chip.GetRight() + 6;
    const int y = r.y + (r.height - dc.GetTextExtent(name).GetHeight()) / 2;
    // A long name is cut at the button's edge. The width is held at 0 or more for a button too
    // narrow to show text.
    wxDCClipper clip(dc, wxRect(x, r.y, std::max(r.GetRight() - x, 0), r.height));
    if (IsEnabled()) {
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        dc.DrawText(name, x, y);
    } else {
        // The light copy, one pixel down and to the right, must be drawn first; the grey text on
        // top then gives the usual embossed disabled look.
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
        dc.DrawText(name, x + 1, y + 1);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        dc.DrawText(name, x, y);
    }
    if (HasFocus()) wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(r).Deflate(2));
}

// The click counts at release, and only inside the button, so dragging off before letting go
// cancels it.
void CColourButton::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    if (IsEnabled() && GetClientRect().Contains(event.GetPosition()))
        SendBarCommand(this, ColourButtonClick(Index()));
}

// A double click arrives as down, up, double click, up, so the click command is also sent by
// OnLeftUp around this one.
void CColourButton::OnLeftDouble(wxMouseEvent&) {
    if (IsEnabled()) SendBarCommand(this, ColourButtonDoubleClick(Index()));
}

// The bar opens the menu, so the mouse position is converted from the button's coordinates to the
// bar's by way of the screen.
void CColourButton::OnRightUp(wxMouseEvent& event) {
    SetFocus();
    if (auto* bar = dynamic_cast<CGraphBar*>(GetParent())) {
        bar->ShowContextMenu(Index(), bar->ScreenToClient(ClientToScreen(event.GetPosition())));
    }
}

// Enter and Space act like a click. For the menu key the button's own position is passed
// unconverted, since a child's position is already in its parent's coordinates.
void CColourButton::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_SPACE) {
        SendBarCommand(this, ColourButtonClick(Index()));
        return;
    }
    if (key == WXK_WINDOWS_MENU) {
        if (auto* bar = dynamic_cast<CGraphBar*>(GetParent())) bar->ShowContextMenu(Index(), GetPosition());
        return;
    }
    event.Skip();
}

// Gaining and losing focus both need a repaint, as the focus frame is drawn in OnPaint.
void CColourButton::OnFocus(wxFocusEvent& event) {
    event.Skip();
    Refresh();
}

// --- Graph bar ----------------------------------------------------------

CGraphBar::CGraphBar(wxWindow* parent, wxWindowID id) : CDataListTopBar(parent, id, ID_GRAPH_BAR_KEYS) {
    new wxStaticText(this, IDC_SELECT_DATA_LABEL, Text("IDL_RES_SELECT_DATA"), DialogPoint(5, 2),
                     DialogSize(66, 14), wxST_NO_AUTORESIZE);
    m_pCombo = new wxChoice(this, IDC_DATA_SET_COMBO, DialogPoint(71, 2), DialogSize(121, 14));
    m_pCursorScroll = new wxToggleButton(this, IDC_CURSOR_SCROLL, Text("IDL_RES_CURSOR_SCROLL"),
                                         DialogPoint(71, 16), DialogSize(121, 14));
    m_pGraphScroll = new wxToggleButton(this, IDC_GRAPH_SCROLL, Text("IDL_RES_GRAPH_SCROLL"),
                                        DialogPoint(71, 30), DialogSize(121, 14));
    CColourButton* first = nullptr;
    // The three ids are consecutive and the buttons lie 14 units apart, at y 2, 16 and 30.
    // SetColourButton finds a button by adding the set number to the first id.
    for (int i = 0; i < 3; ++i) {
        auto* button = new CColourButton(this, static_cast<int>(IDC_COLOUR_BUTTON0) + i,
                                         DialogPoint(195, 2 + 14 * i), DialogSize(255, 14));
        if (i == 0) first = button;
    }
    // Only the first colour button is listed, as the last stop; focus on the other two counts as
    // neither first nor last in OnCharHook.
    m_TabOrder = {m_pCombo, m_pCursorScroll, m_pGraphScroll, first};

    const wxSize size = DialogSize(456, 44);
    SetMinSize(wxSize(-1, size.GetHeight()));
    SetSize(size);
    m_pCombo->Bind(wxEVT_CHOICE, &CGraphBar::OnCombo, this);
    m_pCursorScroll->Bind(wxEVT_TOGGLEBUTTON, &CGraphBar::OnScrollMode, this);
    m_pGraphScroll->Bind(wxEVT_TOGGLEBUTTON, &CGraphBar::OnScrollMode, this);
}

// Each entry carries its command id in the client data pointer, as stored by SetDataSets. An entry
// with 0 sends nothing.
void CGraphBar::OnCombo(wxCommandEvent&) {
    const int selection = m_pCombo->GetSelection();
    if (selection == wxNOT_FOUND) return;
    const auto command = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(m_pCombo->GetClientData(static_cast<unsigned>(selection))));
    if (command != 0) SendBarCommand(this, command);
}

void CGraphBar::OnScrollMode(wxCommandEvent& event) {
    // Push-like radio buttons: the clicked one is down, the other up.
    const bool cursor = event.GetId() == IDC_CURSOR_SCROLL;
    // Clicking the button that is already down would release it, so both are set explicitly and
    // exactly one stays down.
    m_pCursorScroll->SetValue(cursor);
    m_pGraphScroll->SetValue(!cursor);
    SendBarCommand(this, cursor ? IDC_CURSOR_SCROLL : IDC_GRAPH_SCROLL);
}

// Changes only the entries that differ, so an unchanged list is not rebuilt. With A, B, C shown
// and A, D given, A is kept, B is replaced by D and C is removed by the trimming loop.
void CGraphBar::SetDataSets(const std::vector<std::pair<std::string, std::uint32_t>>& entries,
                            std::uint32_t current) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const wxString text = wxString::FromUTF8(entries[i].first);
        void* data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(entries[i].second));
        if (i < m_pCombo->GetCount()) {
            if (m_pCombo->GetString(static_cast<unsigned>(i)) == text &&
                m_pCombo->GetClientData(static_cast<unsigned>(i)) == data)
                continue;
            m_pCombo->Delete(static_cast<unsigned>(i));
        }
        m_pCombo->Insert(text, static_cast<unsigned>(i), data);
    }
    while (m_pCombo->GetCount() > entries.size()) m_pCombo->Delete(m_pCombo->GetCount() - 1);
    // If two entries carry the current command, the later one is selected; if none does, the
    // selection is cleared.
    int selection = wxNOT_FOUND;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].second == current) selection = static_cast<int>(i);
    // Setting the selection from code raises no choice event, so this does not come back as a
    // command through OnCombo.
    if (m_pCombo->GetSelection() != selection) m_pCombo->SetSelection(selection);
    m_pCombo->Enable(!entries.empty());
}

// Mode 0 presses the cursor button and mode 1 the graph button; another value leaves both up.
// SetValue sends no toggle event, so no command results.
void CGraphBar::SetScrollMode(int mode, bool enabled) {
    if (m_pCursorScroll->GetValue() != (mode == 0)) m_pCursorScroll->SetValue(mode == 0);
    if (m_pGraphScroll->GetValue() != (mode == 1)) m_pGraphScroll->SetValue(mode == 1);
    m_pCursorScroll->Enable(enabled);
    m_pGraphScroll->Enable(enabled);
}

// A set without a button is ignored. The enabled state is handled apart from the caption, so
// either can change alone.
void CGraphBar::SetColourButton(int set, const std::string& caption, bool enabled) {
    wxWindow* button = FindWindow(static_cast<int>(IDC_COLOUR_BUTTON0) + set);
    if (button == nullptr) return;
    const wxString text = wxString::FromUTF8(caption);
    if (button->GetLabel() != text) {
        button->SetLabel(text);
        // The button paints its label itself, so a new caption needs an explicit repaint.
        button->Refresh();
        if (testhook::Enabled()) testhook::Report(testevent::DataSet(set, caption));
    }
    if (button->IsEnabled() != enabled) button->Enable(enabled);
}

void CGraphBar::ShowContextMenu(int button, const wxPoint& at) {
    // Asks the command handlers whether a menu is allowed at all. An unanswered probe counts as
    // no: GetSetEnabled is true only if a handler called Enable.
    wxUpdateUIEvent probe(WindowId(ID_CONTEXT_MENU_PROBE));
    probe.SetEventObject(this);
    GetEventHandler()->ProcessEvent(probe);
    if (!probe.GetSetEnabled() || !probe.GetEnabled()) return;

    wxMenu menu;
    for (std::uint32_t item :
         {ID_MENU_CHANGE_COLOUR, ID_MENU_LOAD_COMPARE, ID_MENU_REMOVE_COMPARE, ID_REMOVE_ALL_COMPARE}) {
        // The general item is turned into the command for this button; 0 means it does not apply
        // here and is left out of the menu.
        const std::uint32_t target = ContextMenuCommand(item, button);
        if (target == 0) continue;
        menu.Append(WindowId(target), Text(ContextMenuTextKey(item)));
        // Each item's state is asked for in the same way as the probe, so an item no handler
        // answers for appears greyed.
        wxUpdateUIEvent update(WindowId(target));
        update.SetEventObject(this);
        GetEventHandler()->ProcessEvent(update);
        menu.Enable(WindowId(target), update.GetSetEnabled() && update.GetEnabled());
    }
    // Records which button the menu belongs to while PopupMenu runs; -1 means that no menu is
    // open.
    m_nMenuButton = button;
    PopupMenu(&menu, at);
    m_nMenuButton = -1;
}
