// One button of a menu screen.
#ifndef QUENTA_SCREENS_MENU_CTRL_MENU_ITEM_H
#define QUENTA_SCREENS_MENU_CTRL_MENU_ITEM_H

#include <cstdint>
#include <string>

class CCtrlMenuItem {
public:
    CCtrlMenuItem() = default;
    CCtrlMenuItem(std::string text, std::uint32_t formId, std::uint32_t flags)
        : m_strText(std::move(text)), m_nFormId(formId), m_nFlags(flags) {}

    const std::string& GetText() const { return m_strText; }
    // The form the button opens; 0 leaves the menu.
    std::uint32_t GetFormId() const { return m_nFormId; }
    // Display flags for the button menu: bit 0 gap above, bit 1 disabled.
    std::uint32_t GetFlags() const { return m_nFlags; }

private:
    std::string m_strText;
    std::uint32_t m_nFormId = 0;
    std::uint32_t m_nFlags = 0;
};

#endif
