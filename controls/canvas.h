// The drawing surface of the controls. The views draw through it over a
// device context; tests draw into a recording canvas and compare the calls.
#ifndef QUENTA_CONTROLS_CANVAS_H
#define QUENTA_CONTROLS_CANVAS_H

#include <cstdint>
#include <string>

#include "controls/control.h"

// System colour indexes; the device canvas resolves them to the desktop's colours.
enum SysColor : std::uint32_t {
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
};

// Either a system colour or an explicit 0x00BBGGRR value.
struct CTRL_COLOR {
    bool system = false;
    std::uint32_t value = 0;

    static CTRL_COLOR Sys(SysColor index) { return {true, index}; }
    static CTRL_COLOR Rgb(std::uint32_t bgr) { return {false, bgr & 0xFFFFFF}; }
    bool operator==(const CTRL_COLOR&) const = default;
};

// Edge kinds and sides of ICanvas::DrawEdge.
constexpr std::uint32_t BDR_RAISEDOUTER = 0x1;
constexpr std::uint32_t BDR_SUNKENOUTER = 0x2;
constexpr std::uint32_t BDR_RAISEDINNER = 0x4;
constexpr std::uint32_t BDR_SUNKENINNER = 0x8;
constexpr std::uint32_t BF_LEFT = 0x1;
constexpr std::uint32_t BF_TOP = 0x2;
constexpr std::uint32_t BF_RIGHT = 0x4;
constexpr std::uint32_t BF_BOTTOM = 0x8;
constexpr std::uint32_t BF_RECT = 0xF;

class ICanvas {
public:
    virtual ~ICanvas() = default;
    virtual void FillRect(const CTRL_RECT& rect, CTRL_COLOR color) = 0;
    // A one-pixel frame just inside the rectangle.
    virtual void FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) = 0;
    virtual void DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) = 0;
    virtual void SetTextColor(CTRL_COLOR color) = 0;
    virtual void SetBkColor(CTRL_COLOR color) = 0;
    // Text (UTF-8) in the rectangle with DT_* format bits; no background fill.
    virtual void DrawText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) = 0;
    // Text at a point, greyed when disabled.
    virtual void DrawStateText(const std::string& text, std::int32_t x, std::int32_t y, bool disabled) = 0;
    // Size of the text in the canvas's current font.
    virtual CTRL_SIZE GetTextExtent(const std::string& text) = 0;
};

#endif
