// One button of a menu screen.
#ifndef QUENTA_SCREENS_MENU_CTRL_MENU_ITEM_H
#define QUENTA_SCREENS_MENU_CTRL_MENU_ITEM_H

#include <cstdint>
#include <string>

class CCtrlMenuItem {
public:
    CCtrlMenuItem() = default;
    CCtrlMenuItem(std::string text, std::uint32_t formId, std::uint32_t flags)
        : Text(std::move(text)), FormId(formId), Flags(flags) {}

    const std::string& GetText() const { return Text; }
    // The form the button opens; 0 leaves the menu.
    std::uint32_t GetFormId() const { return FormId; }
    // Display flags for the button menu: bit 0 gap above, bit 1 disabled.
    std::uint32_t GetFlags() const { return Flags; }

private:
    std::string Text;
    std::uint32_t FormId = 0;
    std::uint32_t Flags = 0;
};

#endif
