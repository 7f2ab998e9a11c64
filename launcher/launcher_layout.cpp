#include "launcher/launcher_layout.h"

LauncherButtons ButtonsForState(std::uint32_t installFlags, const CIniFile& ini) {
    LauncherButtons buttons;
    const bool same = (installFlags & 2u) != 0;
    buttons.installShown = !same;
    buttons.removeShown = same;
    buttons.installEnabled = ini.HasKey("Lumora\\Install", "File");
    buttons.removeEnabled = ini.HasKey("Lumora\\Remove", "File");
    return buttons;
}

InstallDecision DecideInstall(std::uint32_t installFlags, const CIniFile& ini) {
    InstallDecision decision;
    if ((installFlags & 4u) == 0) return decision;
    decision.refuse = true;
    decision.message = ini.GetString("MainDialog\\Strings", "ERRMSG_NEWER_VERSION_INSTALLED");
    return decision;
}

DialogLayout LayoutDialog(int clientWidth, int clientHeight, int buttonTop, int buttonWidth,
                          int buttonHeight) {
    DialogLayout layout;
    const int right = clientWidth - 10;
    const LayoutRect column{right - buttonWidth, buttonTop, buttonWidth, buttonHeight};
    const int pageWidth = column.x - 10;
    layout.page = {0, 0, pageWidth > 0 ? pageWidth : 0, clientHeight};
    layout.install = column;
    layout.exit = column;
    layout.exit.y += 2 * buttonHeight;
    layout.version = column;
    layout.version.y += 4 * buttonHeight;
    return layout;
}

int AverageCharWidth(int alphabetWidth) {
    return (alphabetWidth / 26 + 1) / 2;
}

int DialogUnitsToPixelsX(int units, int averageCharWidth) {
    return units * averageCharWidth / 4;
}

int DialogUnitsToPixelsY(int units, int textHeight) {
    return units * textHeight / 8;
}

IconButtonState ChooseIconButtonState(bool pressed, bool disabled, bool hot) {
    if (pressed) return IconButtonState::Pressed;
    if (disabled) return IconButtonState::Disabled;
    if (hot) return IconButtonState::Hot;
    return IconButtonState::Normal;
}

IconButtonLayout LayoutIconButton(const LayoutRect& content, int textWidth, int textHeight, int iconWidth,
                                  int iconHeight) {
    IconButtonLayout layout;
    // Centre the text, then make room for the icon on its left.
    const int contentCx = (content.x + content.x + content.width) / 2;
    const int contentCy = (content.y + content.y + content.height) / 2;
    layout.text = {contentCx - textWidth / 2, contentCy - textHeight / 2, textWidth, textHeight};
    const int textTop = layout.text.y;
    const int textBottom = layout.text.y + textHeight;
    layout.icon = {layout.text.x, (textTop + textBottom - iconHeight) / 2, iconWidth, iconHeight};
    layout.text.x += (iconWidth + 10) / 2;
    layout.icon.x -= (iconWidth + 11) / 2;
    return layout;
}
