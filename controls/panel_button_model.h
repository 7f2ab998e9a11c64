// The state and drawing of one owner-drawn panel button, shared by the button
// menu and the actuator panel.
#ifndef QUENTA_CONTROLS_PANEL_BUTTON_MODEL_H
#define QUENTA_CONTROLS_PANEL_BUTTON_MODEL_H

#include <cstdint>
#include <string>

#include "controls/canvas.h"

// State flags of a panel button.
constexpr std::uint32_t PBF_GAP = 0x00001;
constexpr std::uint32_t PBF_DISABLED = 0x00002;
constexpr std::uint32_t PBF_SELECTED = 0x10000;
constexpr std::uint32_t PBF_NEVER_PRESSED = 0x20000;
constexpr std::uint32_t PBF_FACE_STYLE = 0x40000;

// Item state bits of one drawing.
constexpr std::uint32_t ODS_SELECTED = 0x0001;  // held down
constexpr std::uint32_t ODS_DISABLED = 0x0004;
constexpr std::uint32_t ODS_FOCUS = 0x0010;

class CPanelButtonModel {
public:
    CPanelButtonModel() = default;
    CPanelButtonModel(std::string caption, std::uint32_t flags)
        : m_strCaption(std::move(caption)), m_nFlags(flags) {}

    const std::string& GetCaption() const { return m_strCaption; }
    std::uint32_t GetFlags() const { return m_nFlags; }
    void SetFlags(std::uint32_t flags) { m_nFlags = flags; }
    void SetTextMargins(std::int32_t x, std::int32_t y) {
        m_nMarginX = x;
        m_nMarginY = y;
    }
    std::int32_t GetMarginX() const { return m_nMarginX; }
    std::int32_t GetMarginY() const { return m_nMarginY; }

    // Drawn pressed: held down and not marked as never pressed.
    bool IsPressed(std::uint32_t itemState) const {
        return (itemState & ODS_SELECTED) && !(m_nFlags & PBF_NEVER_PRESSED);
    }
    // Draws the whole button into `rect` (the button's client rectangle).
    void Draw(ICanvas& canvas, CTRL_RECT rect, std::uint32_t itemState) const;

private:
    std::string m_strCaption;
    std::uint32_t m_nFlags = 0;
    std::int32_t m_nMarginX = 0;
    std::int32_t m_nMarginY = 0;
};

#endif
