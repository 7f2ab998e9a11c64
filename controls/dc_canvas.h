// The canvas over a wxWidgets device context, and the conversions the views
// share: system colours, control fonts and key codes.
#ifndef QUENTA_CONTROLS_DC_CANVAS_H
#define QUENTA_CONTROLS_DC_CANVAS_H

#include <wx/dc.h>
#include <wx/event.h>
#include <wx/font.h>

#include <vector>

#include "controls/button_menu.h"
#include "controls/canvas.h"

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

    static wxColour ToColour(CTRL_COLOR color);

protected:
    wxDC& Dc;

private:
    void Line(int x1, int y1, int x2, int y2, CTRL_COLOR color);

    wxColour TextColour;
};

// Words laid into lines no wider than `width` in the context's font, as
// DrawText wraps them; a word too long for a line stands alone.
std::vector<wxString> WrapTextLines(wxDC& dc, const wxString& text, int width);

// The control font of a font description; not IsOk() when it cannot be made.
wxFont MakeControlFont(const CONTROL_FONT& font);

// The control layer's key code of a key event (0 when it has none).
unsigned VirtualKeyOf(const wxKeyEvent& event);

#endif
