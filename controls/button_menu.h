// The button menu control's interface and its owner's sink.
#ifndef QUENTA_CONTROLS_BUTTON_MENU_H
#define QUENTA_CONTROLS_BUTTON_MENU_H

#include <cstdint>

#include "controls/control.h"
#include "core/session/manager_settings.h"

// MENU_BUTTON flags.
constexpr std::uint32_t MENU_BUTTON_GAP = 0x1;       // 10 pixels above the button
constexpr std::uint32_t MENU_BUTTON_DISABLED = 0x2;  // disabled when the panel is made

struct MENU_BUTTON {
    const char* text;  // caption, already translated
    std::uint32_t flags;
};

// The control font, as the screen manager describes its screen font.
using CONTROL_FONT = VIEW_FONT;

class IButtonMenuSink {
public:
    // The panel or one of its buttons got the focus; the id is the control's.
    virtual int OnChildFocus(unsigned controlId) = 0;
    // An enabled button was chosen (Enter, Space or a click).
    virtual int OnItemChosen(int index) = 0;
    virtual ~IButtonMenuSink() = default;
};

class IButtonMenu : public IControl {
public:
    // 0, or 1 when the font cannot be made (then nothing is stored). A count
    // below 1 builds no buttons. Makes no window.
    virtual std::uint32_t Init(const CONTROL_FONT& font, const char* title, int count,
                               const MENU_BUTTON* items) = 0;
    // 0; REGDB_E_IIDNOTREG when reserved is not 0.
    virtual std::uint32_t SetSink(std::uint32_t reserved, IButtonMenuSink* sink) = 0;
    virtual std::uint32_t Reserved(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
};

#endif
