// Which buttons the dialog shows, the newer-version refusal and the
// geometry of the dialog and of the icon buttons.
#include "launcher/launcher_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(LauncherButtons, InstallOrRemoveByInstallState) {
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText("[Lumora\\Install]\nFile=install.sh\n[Lumora\\Remove]\nFile=\n"));
    const struct {
        std::uint32_t flags;
        bool removeShown;
    } cases[] = {
        {0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {5, false}, {6, true}, {7, true},
    };
    for (const auto& c : cases) {
        const LauncherButtons b = ButtonsForState(c.flags, ini);
        EXPECT_EQ(b.removeShown, c.removeShown) << c.flags;
        EXPECT_EQ(b.installShown, !c.removeShown) << c.flags;
        EXPECT_TRUE(b.installEnabled);
        EXPECT_TRUE(b.removeEnabled) << "an empty File still counts as present";
    }
}

TEST(LauncherButtons, MissingFileDisablesOnlyItsButton) {
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText("[Lumora\\Install]\nFile=install.sh\n[Lumora\\Remove]\nOperation=open\n"));
    const LauncherButtons b = ButtonsForState(2, ini);
    EXPECT_TRUE(b.installEnabled);
    EXPECT_FALSE(b.removeEnabled);
    EXPECT_FALSE(ButtonsForState(0, CIniFile()).installEnabled);
}

TEST(LauncherInstall, NewerVersionRefusesWithItsMessageFormattedOnce) {
    CIniFile ini;
    ASSERT_TRUE(
        ini.LoadText("[MainDialog\\Strings]\nERRMSG_NEWER_VERSION_INSTALLED=Newer%nversion 100%% %1\n"));
    const struct {
        std::uint32_t flags;
        bool refuse;
    } cases[] = {{0, false}, {1, false}, {2, false}, {4, true}, {5, true}, {6, true}};
    for (const auto& c : cases) {
        const InstallDecision d = DecideInstall(c.flags, ini);
        EXPECT_EQ(d.refuse, c.refuse) << c.flags;
        if (d.refuse) {
            EXPECT_EQ(d.message, "Newer\r\nversion 100% %1") << "the escaped % stays single";
        }
    }
    const InstallDecision silent = DecideInstall(4, CIniFile());
    EXPECT_TRUE(silent.refuse);
    EXPECT_TRUE(silent.message.empty());
}

TEST(LauncherDialogLayout, ColumnAtTheRightPageFillsTheRest) {
    const DialogLayout l = LayoutDialog(1280, 1024, 8, 150, 40);
    EXPECT_EQ(l.install, (LayoutRect{1120, 8, 150, 40}));
    EXPECT_EQ(l.exit, (LayoutRect{1120, 88, 150, 40}));
    EXPECT_EQ(l.version, (LayoutRect{1120, 168, 150, 40}));
    EXPECT_EQ(l.page, (LayoutRect{0, 0, 1110, 1024}));
    EXPECT_EQ(LayoutDialog(100, 50, 8, 150, 40).page.width, 0)
        << "a tiny window never gives a negative width";
}

TEST(LauncherDialogLayout, DialogUnitsFollowTheFont) {
    EXPECT_EQ(AverageCharWidth(364), 7);  // 364 / 26 = 14, (14 + 1) / 2
    EXPECT_EQ(DialogUnitsToPixelsX(75, 7), 131);
    EXPECT_EQ(DialogUnitsToPixelsY(20, 16), 40);
}

TEST(LauncherIconButton, StateOrder) {
    const struct {
        bool pressed, disabled, hot;
        IconButtonState state;
    } cases[] = {
        {false, false, false, IconButtonState::Normal}, {false, false, true, IconButtonState::Hot},
        {true, false, true, IconButtonState::Pressed},  {false, true, true, IconButtonState::Disabled},
        {true, true, false, IconButtonState::Pressed},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseIconButtonState(c.pressed, c.disabled, c.hot), c.state);
}

TEST(LauncherIconButton, IconAndCaptionCentredTogetherTenPixelsApart) {
    const struct {
        const char* name;
        int textWidth, iconWidth;
        LayoutRect text, icon;
    } cases[] = {
        {"caption and 32 px icon", 60, 32, {91, 42, 60, 16}, {49, 34, 32, 32}},
        {"empty caption keeps the offsets", 0, 32, {121, 42, 0, 16}, {79, 34, 32, 32}},
        {"odd icon width", 60, 31, {90, 42, 60, 16}, {49, 34, 31, 32}},
    };
    for (const auto& c : cases) {
        const IconButtonLayout l = LayoutIconButton({0, 0, 200, 100}, c.textWidth, 16, c.iconWidth, 32);
        EXPECT_EQ(l.text, c.text) << c.name;
        EXPECT_EQ(l.icon, c.icon) << c.name;
        if (c.iconWidth % 2 == 0) {
            EXPECT_EQ(l.text.x - (l.icon.x + l.icon.width), 10) << c.name;
        }
    }
}

}  // namespace
