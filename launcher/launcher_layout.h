// Geometry and button choices of the launcher's dialog, without a window.
#ifndef QUENTA_LAUNCHER_LAUNCHER_LAYOUT_H
#define QUENTA_LAUNCHER_LAUNCHER_LAYOUT_H

#include <cstdint>
#include <string>

#include "launcher/ini_file.h"

struct LauncherButtons {
    bool installShown = true;
    bool removeShown = false;
    bool installEnabled = false;  // [Lumora\Install] has a File key
    bool removeEnabled = false;   // [Lumora\Remove] has a File key
};

// Remove replaces Install when the same version is installed (flag 2).
LauncherButtons ButtonsForState(std::uint32_t installFlags, const CIniFile& ini);

// Install pressed with a newer version installed (flag 4): the message to
// show (formatted once, may be empty: then nothing is shown) and nothing is
// started.
struct InstallDecision {
    bool refuse = false;
    std::string message;
};
InstallDecision DecideInstall(std::uint32_t installFlags, const CIniFile& ini);

struct LayoutRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const LayoutRect&) const = default;
};

// The button column at the right edge (10 px margin) at the Install
// button's top and size; the page fills the rest up to 10 px before it; Exit
// two button heights below Install, the version line four.
struct DialogLayout {
    LayoutRect page, install, exit, version;
};
DialogLayout LayoutDialog(int clientWidth, int clientHeight, int buttonTop, int buttonWidth,
                          int buttonHeight);

// A size in dialog units in pixels for a font: horizontal units are a
// quarter of the average character width, vertical ones an eighth of the
// text height. The average width comes from the width of "A..Za..z".
int AverageCharWidth(int alphabetWidth);
int DialogUnitsToPixelsX(int units, int averageCharWidth);
int DialogUnitsToPixelsY(int units, int textHeight);

// The push-button states of the themed button: 1 normal, 2 hot, 3 pressed,
// 4 disabled (pressed wins over disabled, disabled over hot).
enum class IconButtonState { Normal = 1, Hot = 2, Pressed = 3, Disabled = 4, Default = 5 };
IconButtonState ChooseIconButtonState(bool pressed, bool disabled, bool hot);

// Icon and caption centred together in the content rectangle, 10 px apart
// (even icon widths); the text extent comes from the renderer.
struct IconButtonLayout {
    LayoutRect text, icon;
};
IconButtonLayout LayoutIconButton(const LayoutRect& content, int textWidth, int textHeight, int iconWidth,
                                  int iconHeight);

#endif
