/*
 * Draws fills, edges and laid-out text on a wxWidgets device context, and translates colours,
 * fonts, keys and scroll events between the toolkit and the controls. DrawText takes its sizes
 * from LineWidth and LineHeight, which ask the width cache when one is set and otherwise measure
 * on the context that Measuring picks, so text can be laid out by one context and drawn on
 * another. Fills, frames and edges leave their pen or brush on the context. CSavedDcState captures
 * such settings when made and puts them back when destroyed.
 */
#include "controls/dc_canvas.h"

#include <wx/control.h>
#include <wx/settings.h>

#include <optional>
#include <vector>

#include "controls/control_column.h"

using namespace win;

namespace {

wxRect ToWx(const CTRL_RECT& rect) {
    return wxRect(rect.left, rect.top, rect.Width(), rect.Height());
}

}  // namespace

std::vector<wxString> WrapTextLines(wxDC& dc, const wxString& text, int width) {
    return WrapTextLines([&dc](const wxString& line) { return dc.GetTextExtent(line).x; }, text, width);
}

// Characters gather in `word`, which joins `line` at a space, a newline or the end of the text.
// Several spaces in a row shrink to one, because flushing an empty word does nothing.
std::vector<wxString> WrapTextLines(const std::function<int(const wxString&)>& lineWidth,
                                    const wxString& text, int width) {
    std::vector<wxString> lines;
    wxString line;
    wxString word;
    auto flushWord = [&] {
        if (word.empty()) return;
        const wxString joined = line.empty() ? word : line + " " + word;
        // At width 10 with every character 1 wide, "hello big world" keeps "hello big" (9) and
        // moves "world" down, as the joined line would be 15. An empty line takes the word
        // whatever its width, so a long word is never split.
        if (!line.empty() && lineWidth(joined) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        word.clear();
    };
    for (wxUniChar c : text) {
        if (c == '\n') {
            flushWord();
            // The line is added even when empty, so a blank line in the text is kept: "a\n\nb"
            // gives "a", "" and "b".
            lines.push_back(line);
            line.clear();
        } else if (c == ' ') {
            flushWord();
        } else {
            word += c;
        }
    }
    flushWord();
    // Empty text gives one empty line, so callers get at least one; a newline at the very end adds
    // none.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// The text colour is remembered from the start, because DrawStateText must restore it even if
// SetTextColor was not called.
CDcCanvas::CDcCanvas(wxDC& dc) : m_Dc(dc), m_TextColour(dc.GetTextForeground()) {
    m_Dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

wxColour CDcCanvas::ToColour(CTRL_COLOR color) {
    if (color.system) {
        // An index beyond the toolkit's range gets the button face colour instead of reaching
        // GetColour.
        if (color.value >= static_cast<std::uint32_t>(wxSYS_COLOUR_MAX))
            return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        // The system colour indexes follow the toolkit's own numbering.
        return wxSystemSettings::GetColour(static_cast<wxSystemColour>(color.value));
    }
    // Red is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
    return wxColour(color.value & 0xFF, (color.value >> 8) & 0xFF, (color.value >> 16) & 0xFF);
}

void CDcCanvas::FillRect(const CTRL_RECT& rect, CTRL_COLOR color) {
    const wxColour colour = ToColour(color);
    // Without the transparent pen the rectangle would also get an outline in whatever pen was last
    // set.
    m_Dc.SetPen(*wxTRANSPARENT_PEN);
    m_Dc.SetBrush(wxBrush(colour));
    m_Dc.DrawRectangle(ToWx(rect));
}

void CDcCanvas::FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) {
    m_Dc.SetPen(wxPen(ToColour(color), 1));
    m_Dc.SetBrush(*wxTRANSPARENT_BRUSH);
    m_Dc.DrawRectangle(ToWx(rect));
}

void CDcCanvas::Line(int x1, int y1, int x2, int y2, CTRL_COLOR color) {
    m_Dc.SetPen(wxPen(ToColour(color), 1));
    m_Dc.DrawLine(x1, y1, x2, y2);
}

void CDcCanvas::DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) {
    CTRL_RECT r = rect;
    auto draw = [&](CTRL_COLOR topLeft, CTRL_COLOR bottomRight) {
        // DrawLine leaves out its end point. The top line therefore stops short of the top right
        // pixel, which belongs to the right side, while the bottom line runs to r.right to include
        // the corner.
        if (sides & BF_TOP) Line(r.left, r.top, r.right - 1, r.top, topLeft);
        if (sides & BF_LEFT) Line(r.left, r.top, r.left, r.bottom - 1, topLeft);
        if (sides & BF_BOTTOM) Line(r.left, r.bottom - 1, r.right, r.bottom - 1, bottomRight);
        if (sides & BF_RIGHT) Line(r.right - 1, r.top, r.right - 1, r.bottom, bottomRight);
        // Each ring drawn moves the rectangle in by one pixel, so the outer bits must be tested
        // before the inner ones. Raised outer with raised inner gives a light and dark ring, then
        // a highlight and shadow ring inside it.
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    };
    const CTRL_COLOR light = CTRL_COLOR::Sys(COLOR_3DLIGHT);
    const CTRL_COLOR dark = CTRL_COLOR::Sys(COLOR_3DDKSHADOW);
    const CTRL_COLOR highlight = CTRL_COLOR::Sys(COLOR_BTNHIGHLIGHT);
    const CTRL_COLOR shadow = CTRL_COLOR::Sys(COLOR_BTNSHADOW);
    if (edge & BDR_RAISEDOUTER) draw(light, dark);
    if (edge & BDR_SUNKENOUTER) draw(shadow, highlight);
    if (edge & BDR_RAISEDINNER) draw(highlight, shadow);
    if (edge & BDR_SUNKENINNER) draw(dark, light);
}

void CDcCanvas::SetTextColor(CTRL_COLOR color) {
    m_TextColour = ToColour(color);
    m_Dc.SetTextForeground(m_TextColour);
}

void CDcCanvas::SetBkColor(CTRL_COLOR color) {
    m_Dc.SetTextBackground(ToColour(color));
}

void CDcCanvas::DrawText(const std::string& utf8, const CTRL_RECT& rect, std::uint32_t format) {
    const wxRect area = ToWx(rect);
    std::optional<wxDCClipper> clip;
    // The clipper lives until the function returns, so it covers all the lines drawn below.
    if ((format & DT_NOCLIP) == 0) clip.emplace(m_Dc, area);
    wxString text = wxString::FromUTF8(utf8);
    std::vector<wxString> lines;
    // DT_SINGLELINE wins over DT_WORDBREAK; newlines turn into spaces.
    if (format & DT_SINGLELINE) {
        text.Replace("\n", " ");
        lines.push_back(text);
    } else if (format & DT_WORDBREAK) {
        lines = WrapTextLines([this](const wxString& line) { return LineWidth(line); }, text, area.width);
    } else {
        lines.push_back(text);
    }
    // A line that fits is left as it is: shortening measures every character.
    if (format & DT_END_ELLIPSIS)
        for (wxString& line : lines)
            if (LineWidth(line) > area.width)
                line = wxControl::Ellipsize(line, Measuring(), wxELLIPSIZE_END, area.width);

    // The line height costs a measurement too: one top-aligned line needs none.
    const bool oneTopLine = lines.size() == 1 && (format & (DT_VCENTER | DT_BOTTOM)) == 0;
    const int lineHeight = oneTopLine ? 0 : LineHeight();
    // This is 0 for a single top-aligned line, which does no harm: the total is used just for
    // centred and bottom-aligned text.
    const int total = lineHeight * static_cast<int>(lines.size());
    int y = area.y;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = area.y + (area.height - total) / 2;
        else if (format & DT_BOTTOM)
            y = area.y + area.height - total;
    }
    for (const wxString& line : lines) {
        int x = area.x;
        // Measuring is the costly part of drawing text: a left-aligned line needs none.
        if (format & (DT_CENTER | DT_RIGHT)) {
            const int width = LineWidth(line);
            // Centring wins when both flags are set. A line of 40 in an area of 100 starts at 30
            // centred and at 60 right-aligned.
            x = (format & DT_CENTER) ? area.x + (area.width - width) / 2 : area.x + area.width - width;
        }
        m_Dc.DrawText(line, x, y);
        y += lineHeight;
    }
}

void CDcCanvas::DrawStateText(const std::string& utf8, std::int32_t x, std::int32_t y, bool disabled) {
    const wxString text = wxString::FromUTF8(utf8);
    if (!disabled) {
        m_Dc.DrawText(text, x, y);
        return;
    }
    // Embossed: a light copy one pixel down-right under a shadow copy.
    m_Dc.SetTextForeground(ToColour(CTRL_COLOR::Sys(COLOR_BTNHIGHLIGHT)));
    m_Dc.DrawText(text, x + 1, y + 1);
    m_Dc.SetTextForeground(ToColour(CTRL_COLOR::Sys(COLOR_BTNSHADOW)));
    m_Dc.DrawText(text, x, y);
    // Both copies changed the context's text colour; later text expects the one from SetTextColor.
    m_Dc.SetTextForeground(m_TextColour);
}

wxDC& CDcCanvas::Measuring() {
    if (m_pMeasure == nullptr) return m_Dc;
    // The font is compared at each call, so a font newly set on the drawing context also reaches
    // the measuring one.
    if (m_pMeasure->GetFont() != m_Dc.GetFont()) m_pMeasure->SetFont(m_Dc.GetFont());
    return *m_pMeasure;
}

int CDcCanvas::LineWidth(const wxString& line) {
    if (m_pWidths == nullptr) return Measuring().GetTextExtent(line).x;
    // The cache knows a width by font and text, not by the context it was measured on, so one
    // cache should serve contexts that measure alike.
    return m_pWidths->Width(m_Dc.GetFont(), line, [&] { return Measuring().GetTextExtent(line).x; });
}

int CDcCanvas::LineHeight() {
    if (m_pWidths == nullptr) return Measuring().GetCharHeight();
    return m_pWidths->LineHeight(m_Dc.GetFont(), [&] { return Measuring().GetCharHeight(); });
}

// Entries hold for one font at a time: a different font empties both maps and the line height, so
// a cache used with two fonts in turn measures again after each switch.
void CTextWidthCache::UseFont(const wxFont& font) {
    if (font == m_Font) return;
    m_Font = font;
    m_nLineHeight = -1;
    m_Recent.clear();
    m_Older.clear();
}

int CTextWidthCache::Width(const wxFont& font, const wxString& text, const std::function<int()>& measure) {
    UseFont(font);
    std::wstring key = text.ToStdWstring();
    // A hit in m_Recent ends here; a hit in m_Older goes on and is copied to m_Recent, which is
    // how a line in use survives the next turnover.
    if (auto it = m_Recent.find(key); it != m_Recent.end()) return it->second;
    int width = 0;
    if (auto it = m_Older.find(key); it != m_Older.end())
        width = it->second;
    else
        width = measure();
    // With 512 recent lines the older map is thrown away and the recent one takes its place, so
    // the two together hold at most 1024.
    if (m_Recent.size() >= kTurnover) {
        m_Older.swap(m_Recent);
        m_Recent.clear();
    }
    m_Recent.emplace(std::move(key), width);
    return width;
}

int CTextWidthCache::LineHeight(const wxFont& font, const std::function<int()>& measure) {
    UseFont(font);
    // A negative height means not measured yet in this font.
    if (m_nLineHeight < 0) m_nLineHeight = measure();
    return m_nLineHeight;
}

CTRL_SIZE CDcCanvas::GetTextExtent(const std::string& utf8) {
    const wxSize size = Measuring().GetTextExtent(wxString::FromUTF8(utf8));
    return {size.x, size.y};
}

wxFont MakeControlFont(const CONTROL_FONT& font) {
    // With neither height nor face the system's GUI font is used, changed just in weight, and then
    // only for a weight of 1 to 1000.
    if (font.Height == 0 && font.FaceName.empty()) {
        wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        if (base.IsOk() && font.Weight > 0 && font.Weight <= 1000) base.SetNumericWeight(font.Weight);
        return base;
    }
    // The sign of the height is dropped: -16 and 16 both ask for 16 pixels.
    const int pixels = font.Height < 0 ? -font.Height : font.Height;
    // Values out of range return a font that is not IsOk(), which the caller has to check.
    if (pixels > 1000 || font.Weight < 0 || font.Weight > 1000) return wxFont();
    // A height of 0 with a face name keeps the toolkit's default size.
    wxFontInfo info = pixels ? wxFontInfo(wxSize(0, pixels)) : wxFontInfo();
    if (!font.FaceName.empty()) info.FaceName(wxString::FromUTF8(font.FaceName));
    wxFont made(info);
    if (made.IsOk() && font.Weight > 0) made.SetNumericWeight(font.Weight);
    return made;
}

unsigned VirtualKeyOf(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    switch (code) {
        case WXK_BACK:
            return VK_BACK;
        case WXK_TAB:
            return VK_TAB;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            return VK_RETURN;
        case WXK_ESCAPE:
            return VK_ESCAPE;
        case WXK_SPACE:
            return VK_SPACE;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            return VK_PRIOR;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            return VK_NEXT;
        case WXK_END:
        case WXK_NUMPAD_END:
            return VK_END;
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            return VK_HOME;
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            return VK_LEFT;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            return VK_UP;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            return VK_RIGHT;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            return VK_DOWN;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            return VK_DELETE;
        default:
            break;
    }
    // Function keys are consecutive in both numberings: F5 is 4 past WXK_F1 and becomes VK_F1 + 4.
    if (code >= WXK_F1 && code <= WXK_F24) return VK_F1 + static_cast<unsigned>(code - WXK_F1);
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return static_cast<unsigned>(code);
    // Small letters share the code of their capital, so 'c' gives 'C'.
    if (code >= 'a' && code <= 'z') return static_cast<unsigned>(code - 'a' + 'A');
    return 0;
}

int ScrollRequestOf(const wxScrollEvent& event) {
    // wxWidgets assigns event types at run time, so they are compared one by one instead of in a
    // switch.
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP) return 0;
    if (type == wxEVT_SCROLL_LINEDOWN) return 1;
    if (type == wxEVT_SCROLL_PAGEUP) return 2;
    if (type == wxEVT_SCROLL_PAGEDOWN) return 3;
    if (type == wxEVT_SCROLL_THUMBRELEASE) return 4;
    if (type == wxEVT_SCROLL_TOP) return 6;
    if (type == wxEVT_SCROLL_BOTTOM) return 7;
    return -1;
}

// The clipping region is not among the settings captured here.
CSavedDcState::CSavedDcState(wxDC& dc)
    : m_Dc(dc),
      m_Font(dc.GetFont()),
      m_Pen(dc.GetPen()),
      m_Brush(dc.GetBrush()),
      m_Text(dc.GetTextForeground()),
      m_Back(dc.GetTextBackground()),
      m_Mode(dc.GetBackgroundMode()),
      m_Origin(dc.GetDeviceOrigin()),
      m_Logical(dc.GetLogicalOrigin()) {
    dc.GetUserScale(&m_ScaleX, &m_ScaleY);
}

CSavedDcState::~CSavedDcState() {
    // Removes whatever region is in force, including one set before this object was made; a caller
    // that needs its clip must set it again.
    m_Dc.DestroyClippingRegion();
    // A context may have had no valid font, pen or brush at the start; such a one is not put back.
    if (m_Font.IsOk()) m_Dc.SetFont(m_Font);
    if (m_Pen.IsOk()) m_Dc.SetPen(m_Pen);
    if (m_Brush.IsOk()) m_Dc.SetBrush(m_Brush);
    m_Dc.SetTextForeground(m_Text);
    m_Dc.SetTextBackground(m_Back);
    m_Dc.SetBackgroundMode(m_Mode);
    m_Dc.SetUserScale(m_ScaleX, m_ScaleY);
    m_Dc.SetDeviceOrigin(m_Origin.x, m_Origin.y);
    m_Dc.SetLogicalOrigin(m_Logical.x, m_Logical.y);
}
