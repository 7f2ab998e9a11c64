// The canvas over a wxWidgets device context, and the conversions the views
// share: system colours, control fonts and key codes.
#ifndef QUENTA_CONTROLS_DC_CANVAS_H
#define QUENTA_CONTROLS_DC_CANVAS_H

#include <wx/dc.h>
#include <wx/event.h>
#include <wx/font.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/button_menu.h"
#include "controls/canvas.h"

// Widths of text lines and the line height in one font, kept from one
// repaint to the next: names, units and scale labels do not change from
// sample to sample. Bounded: when full, the lines not used since the
// previous turnover are dropped, the ones in use stay.
class CTextWidthCache {
public:
    static constexpr std::size_t kTurnover = 512;

    // What `measure` gives for the text, or for the line height, in `font`.
    int Width(const wxFont& font, const wxString& text, const std::function<int()>& measure);
    int LineHeight(const wxFont& font, const std::function<int()>& measure);

private:
    void UseFont(const wxFont& font);

    wxFont m_Font;
    int m_nLineHeight = -1;
    std::unordered_map<std::wstring, int> m_Recent;
    std::unordered_map<std::wstring, int> m_Older;
};

// Virtual base: the graph canvas adds its own calls on top of this one.
class CDcCanvas : public virtual ICanvas {
public:
    explicit CDcCanvas(wxDC& dc);

    void FillRect(const CTRL_RECT& rect, CTRL_COLOR color) override;
    void FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) override;
    void DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) override;
    void SetTextColor(CTRL_COLOR color) override;
    void SetBkColor(CTRL_COLOR color) override;
    void DrawText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) override;
    void DrawStateText(const std::string& text, std::int32_t x, std::int32_t y, bool disabled) override;
    CTRL_SIZE GetTextExtent(const std::string& text) override;

    // Texts are measured and laid into lines on `dc` (in the drawing
    // context's font) instead of the drawing context: a printout and its
    // preview measure alike on a context of one scale, so that both break
    // lines and pages at the same places. Null measures on the drawing context.
    void MeasureOn(wxDC* dc) { m_pMeasure = dc; }
    // Line widths and heights are kept in `cache` (kept by the caller); null measures each time.
    void KeepWidthsIn(CTextWidthCache* cache) { m_pWidths = cache; }

    static wxColour ToColour(CTRL_COLOR color);

protected:
    // The context that texts are measured on, in the drawing context's font.
    wxDC& Measuring();
    // One line's width and the line height in the drawing context's font.
    int LineWidth(const wxString& line);
    int LineHeight();

    wxDC& m_Dc;

private:
    void Line(int x1, int y1, int x2, int y2, CTRL_COLOR color);

    wxColour m_TextColour;
    wxDC* m_pMeasure = nullptr;
    CTextWidthCache* m_pWidths = nullptr;
};

// Words laid into lines no wider than `width` in the context's font, as
// DrawText wraps them; a word too long for a line stands alone.
std::vector<wxString> WrapTextLines(wxDC& dc, const wxString& text, int width);
// The same with `lineWidth` giving a line's width.
std::vector<wxString> WrapTextLines(const std::function<int(const wxString&)>& lineWidth,
                                    const wxString& text, int width);

// The control font of a font description; not IsOk() when it cannot be made.
wxFont MakeControlFont(const CONTROL_FONT& font);

// The control layer's key code of a key event (0 when it has none).
unsigned VirtualKeyOf(const wxKeyEvent& event);

// The scroll-bar request of a scroll event as the controls number them
// (0 line up, 1 line down, 2 page up, 3 page down, 4 thumb position, 6 top,
// 7 bottom); -1 for thumb tracking and anything else.
int ScrollRequestOf(const wxScrollEvent& event);
// Binds the scroll events that ScrollRequestOf names to `handler` of `owner`.
template <class T>
void BindScrollRequests(T* owner, void (T::*handler)(wxScrollEvent&)) {
    for (const auto& type :
         {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        owner->Bind(type, handler, owner);
}

// wxDC keeps no saved states: what a control may change while it draws is
// kept here and put back when it is done.
class CSavedDcState {
public:
    explicit CSavedDcState(wxDC& dc);
    ~CSavedDcState();
    CSavedDcState(const CSavedDcState&) = delete;
    CSavedDcState& operator=(const CSavedDcState&) = delete;

private:
    wxDC& m_Dc;
    wxFont m_Font;
    wxPen m_Pen;
    wxBrush m_Brush;
    wxColour m_Text;
    wxColour m_Back;
    int m_Mode;
    wxPoint m_Origin;
    wxPoint m_Logical;
    double m_ScaleX = 1.0;
    double m_ScaleY = 1.0;
};

#endif
