/*
 * Checks how the manager settings are loaded and saved, using real stores placed in a scratch
 * folder. Device registrations go into the machine store, while the settings live in the user
 * store, and values missing there get defaults during the load. The store tests fill one or both
 * stores, call LoadSettings on a CManagerSettings built on them, then look at its fields or read
 * the user store back directly. The remaining tests feed plain values to the helper functions for
 * unit text, character sets, registration lookup and pane order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "core/comm/pass_thru_library.h"
#include "core/session/interface_choice.h"
#include "core/session/manager_settings.h"
#include "platform/settings_store.h"
#include "registration.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        user_ = std::make_unique<platform::CSettingsStore>((root_ / "user").string());
        machine_ = std::make_unique<platform::CSettingsStore>((root_ / "machine").string());
    }

    // One registration; `complete` false leaves out its ConfigApplication.
    void Register(const std::string& vendor, const std::string& device, bool complete = true) {
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(WriteRegistration(*machine_, vendor, device, "/opt/" + device + ".so", complete));
    }

    // The character set is not given here, because the load derives it from the code page it is
    // passed. The negative height also checks that the sign survives storage as an unsigned
    // number.
    VIEW_FONT DefaultFont() const {
        VIEW_FONT f;
        f.FaceName = "Sans";
        f.Height = -13;
        f.Weight = 400;
        return f;
    }

    // Declared before the path taken from it and before the stores, so the folder is created first
    // and destroyed last.
    TestFolder folder_;
    const fs::path root_{folder_.Path()};
    std::unique_ptr<platform::CSettingsStore> user_;
    std::unique_ptr<platform::CSettingsStore> machine_;
};

TEST_F(SettingsTest, FirstStartWritesDefaults) {
    Register("Maker", "Box");
    CManagerSettings s(*user_, *machine_);
    // The user store is still empty, so what is read back below comes from defaults and from the
    // one registration.
    ASSERT_TRUE(s.LoadSettings(DefaultFont(), 1252));
    ASSERT_TRUE(s.SaveSettings());

    const std::string vendor = std::string(PASSTHRU_REGISTRY_ROOT) + "\\Maker";
    std::string text;
    std::uint32_t v = 0;
    ASSERT_TRUE(user_->GetString(kSettingsKey, "VendorPath", text));
    EXPECT_EQ(text, vendor);
    ASSERT_TRUE(user_->GetString(kSettingsKey, "DevicePath", text));
    EXPECT_EQ(text, vendor + "\\Devices\\Box");
    ASSERT_TRUE(user_->GetString(kSettingsKey, "ViewFont FaceName", text));
    EXPECT_EQ(text, "Sans");
    ASSERT_TRUE(user_->GetU32(kSettingsKey, "ViewFont Height", v));
    // The store holds unsigned 32-bit numbers: -13 is kept as 0xFFFFFFF3 and needs the cast to
    // become negative again.
    EXPECT_EQ(static_cast<std::int32_t>(v), -13);
    ASSERT_TRUE(user_->GetU32(kSettingsKey, "ViewFont Weight", v));
    EXPECT_EQ(v, 400u);
    ASSERT_TRUE(user_->GetU32(kSettingsKey, "ViewBarFlags", v));
    EXPECT_EQ(v, 0xFFFFFFFFu);
    ASSERT_TRUE(user_->GetString(kSettingsKey, "Unit", text));
    EXPECT_EQ(text, "0,0,0,0");
    ASSERT_TRUE(user_->GetU32(kSettingsKey, "SIUnit", v));
    EXPECT_EQ(v, 0u);
    ASSERT_TRUE(user_->GetString(kSettingsKey, "DocDir", text));
    EXPECT_EQ(text, "");
    // The list starts with an entry so that the check for an empty one proves that the call
    // replaced its contents.
    std::vector<std::string> list{"x"};
    ASSERT_TRUE(user_->GetStringList(kSettingsKey, "FrameNo", list));
    EXPECT_TRUE(list.empty());
    // This value is read from the machine store, which has none here, and zero stands for a
    // missing one.
    EXPECT_EQ(s.m_nAvailableItems, 0u);
}

TEST_F(SettingsTest, NoRegistrationMeansNoStart) {
    CManagerSettings s(*user_, *machine_);
    EXPECT_FALSE(s.LoadSettings(DefaultFont(), 1252));
    // A registration without its ConfigApplication counts as none, so the load still has no device
    // to fall back on.
    Register("Maker", "Box", false);
    EXPECT_FALSE(s.LoadSettings(DefaultFont(), 1252));
}

TEST_F(SettingsTest, FirstCompleteRegistrationWins) {
    Register("Alpha", "Half", false);
    Register("Alpha", "Whole");
    Register("Beta", "Other");
    CManagerSettings s(*user_, *machine_);
    // The search passes over the incomplete Half, takes Whole under the same vendor and does not
    // go on to Beta. The vendor path must belong to the device that was taken, so both are
    // checked.
    ASSERT_TRUE(s.FindDefaultDevice());
    EXPECT_EQ(s.m_strDevicePath, std::string(PASSTHRU_REGISTRY_ROOT) + "\\Alpha\\Devices\\Whole");
    EXPECT_EQ(s.m_strVendorPath, std::string(PASSTHRU_REGISTRY_ROOT) + "\\Alpha");
}

TEST_F(SettingsTest, StoredPathsAreKeptEvenWhenNotRegistered) {
    ASSERT_TRUE(user_->SetString(kSettingsKey, "VendorPath", "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Gone"));
    ASSERT_TRUE(user_->SetString(kSettingsKey, "DevicePath", "x\\Gone\\Devices\\Box"));
    CManagerSettings s(*user_, *machine_);
    // Nothing is registered, so a search for a default device would fail the load. Success shows
    // that stored paths bypass the search, and they are not compared with each other either.
    ASSERT_TRUE(s.LoadSettings(DefaultFont(), 1252));
    EXPECT_EQ(s.m_strVendorPath, "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Gone");
    EXPECT_EQ(s.m_strDevicePath, "x\\Gone\\Devices\\Box");
}

TEST_F(SettingsTest, StoredValuesAreRead) {
    Register("Maker", "Box");
    ASSERT_TRUE(user_->SetString(kSettingsKey, "ViewFont FaceName", "Serif"));
    ASSERT_TRUE(user_->SetU32(kSettingsKey, "ViewFont Height", static_cast<std::uint32_t>(-20)));
    ASSERT_TRUE(user_->SetU32(kSettingsKey, "ViewBarFlags", 0x10001));
    // Any nonzero number counts as SI: 7 is loaded as 1, and the same flag is copied into each
    // unit below.
    ASSERT_TRUE(user_->SetU32(kSettingsKey, "SIUnit", 7));
    ASSERT_TRUE(user_->SetString(kSettingsKey, "DocDir", "/home/x/Data"));
    // The list ends at its first empty entry, so JT3 is dropped and only JT1 is loaded.
    ASSERT_TRUE(user_->SetStringList(kSettingsKey, "FrameNo", {"JT1", "", "JT3"}));
    ASSERT_TRUE(machine_->SetU32(kInstallKey, "AvailableItems", 0x31));
    CManagerSettings s(*user_, *machine_);
    // Code page 1251 gives character set 204. The weight was not stored, so it alone among the
    // checked font values comes from the default font.
    ASSERT_TRUE(s.LoadSettings(DefaultFont(), 1251));
    EXPECT_EQ(s.m_ViewFont.FaceName, "Serif");
    EXPECT_EQ(s.m_ViewFont.Height, -20);
    EXPECT_EQ(s.m_ViewFont.Weight, 400);
    EXPECT_EQ(s.m_ViewFont.CharSet, 204);
    EXPECT_EQ(s.m_nViewBarFlags, 0x10001u);
    EXPECT_EQ(s.m_nSIUnit, 1u);
    for (const UNIT_SETTING& u : s.m_Units) EXPECT_EQ(u.bSI, 1u);
    EXPECT_EQ(s.m_strDocDir, "/home/x/Data");
    EXPECT_EQ(s.m_FrameNo, std::vector<std::string>{"JT1"});
    EXPECT_EQ(s.m_nAvailableItems, 0x31u);
    // Stored font values are not written over.
    std::string face;
    ASSERT_TRUE(user_->GetString(kSettingsKey, "ViewFont FaceName", face));
    EXPECT_EQ(face, "Serif");
}

TEST_F(SettingsTest, SaveKeepsFrameNumbersAndUnits) {
    Register("Maker", "Box");
    CManagerSettings s(*user_, *machine_);
    ASSERT_TRUE(s.LoadSettings(DefaultFont(), 1252));
    s.m_FrameNo = {"A1", "B2"};
    s.m_Units[2].nChoice = 3;
    s.m_nSIUnit = 1;
    ASSERT_TRUE(s.SaveSettings());
    // A second object has no memory of the first, so what it holds can only have come through the
    // user store.
    CManagerSettings t(*user_, *machine_);
    ASSERT_TRUE(t.LoadSettings(DefaultFont(), 1252));
    EXPECT_EQ(t.m_FrameNo, (std::vector<std::string>{"A1", "B2"}));
    EXPECT_EQ(t.m_Units[2].nChoice, 3u);
    // The unit text carries the choices only. The category is set by the load from the position,
    // so index 2 has category 3.
    EXPECT_EQ(t.m_Units[2].nCategory, 3u);
    EXPECT_EQ(t.m_nSIUnit, 1u);
}

TEST_F(SettingsTest, SystemFontIsAskedForOnlyWhenAValueIsMissing) {
    Register("Maker", "Box");
    int asked = 0;
    // The font can also be passed as a function, which lets the test count how often it is called.
    auto font = [&] {
        ++asked;
        return DefaultFont();
    };
    CManagerSettings s(*user_, *machine_);
    ASSERT_TRUE(s.LoadSettings(font, 1252));
    EXPECT_EQ(asked, 1);
    // The first load has already written the font values to the user store, without a call to
    // SaveSettings, so this one finds them there.
    ASSERT_TRUE(s.LoadSettings(font, 1252));
    EXPECT_EQ(asked, 1);
    // One missing value is enough to ask again, but only that value is filled in: the weight
    // returns to 400 while the stored Serif stays.
    ASSERT_TRUE(user_->DeleteValue(kSettingsKey, "ViewFont Weight"));
    ASSERT_TRUE(user_->SetString(kSettingsKey, "ViewFont FaceName", "Serif"));
    ASSERT_TRUE(s.LoadSettings(font, 1252));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(s.m_ViewFont.FaceName, "Serif");
    EXPECT_EQ(s.m_ViewFont.Weight, 400);
}

TEST_F(SettingsTest, SavingUnchangedSettingsLeavesTheFileAlone) {
    Register("Maker", "Box");
    CManagerSettings s(*user_, *machine_);
    ASSERT_TRUE(s.LoadSettings(DefaultFont(), 1252));
    ASSERT_TRUE(s.SaveSettings());
    const fs::path file = user_->FilePath();
    const auto before = fs::last_write_time(file);
    const auto size = fs::file_size(file);
    // Moving the file time back ten seconds makes a rewrite visible even where file times are
    // coarse.
    fs::last_write_time(file, before - std::chrono::seconds(10));
    ASSERT_TRUE(s.SaveSettings());
    EXPECT_EQ(fs::last_write_time(file), before - std::chrono::seconds(10));
    s.m_strDocDir = "/data";
    ASSERT_TRUE(s.SaveSettings());
    EXPECT_NE(fs::last_write_time(file), before - std::chrono::seconds(10));
    EXPECT_GT(fs::file_size(file), size);
}

TEST_F(SettingsTest, UnwritableUserStoreFailsTheLoad) {
    Register("Maker", "Box");
    // The user folder would lie below a plain file: nothing can be written.
    {
        std::FILE* f = std::fopen((root_ / "file").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // A folder cannot be created below a plain file, whatever rights the test runs with. The
    // registration is complete, so the load can fail only because its defaults cannot be written.
    platform::CSettingsStore broken((root_ / "file" / "user").string());
    CManagerSettings s(broken, *machine_);
    EXPECT_FALSE(s.LoadSettings(DefaultFont(), 1252));
    EXPECT_FALSE(broken.LastError().empty());
}

TEST_F(SettingsTest, MalformedUserStoreIsRepairedAndLoads) {
    Register("Maker", "Box");
    fs::create_directories(root_ / "user");
    {
        std::FILE* f = std::fopen((root_ / "user" / "settings.reg").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a store\n", f);
        std::fclose(f);
    }
    // A new store is opened after the bad file is in place, instead of using the one made in
    // SetUp.
    platform::CSettingsStore repaired((root_ / "user").string());
    CManagerSettings s(repaired, *machine_);
    EXPECT_TRUE(s.LoadSettings(DefaultFont(), 1252));
    EXPECT_TRUE(s.SaveSettings());
    // The unreadable file is set aside under a new name rather than lost.
    EXPECT_TRUE(fs::exists(root_ / "user" / "settings.reg.unreadable"));
}

TEST(UnitTextTest, ParsesLikeTheCLibrary) {
    struct Case {
        const char* text;
        std::uint32_t expected[4];
    } cases[] = {
        {"1,1,2,1", {1, 1, 2, 1}},
        {"1,1", {1, 1, 9, 9}},  // only speed and temperature change
        {"", {9, 9, 9, 9}},
        {"x,1,1,1", {9, 9, 9, 9}},
        {"1,x,1,1", {1, 9, 9, 9}},
        {" 2, 3,4 ,5", {2, 3, 4, 9}},  // white space before a number only
        {"1;2;3;4", {1, 9, 9, 9}},
        {"99999999999,1,1,1", {0x7FFFFFFF, 1, 1, 1}},
        {"-1,0,0,0", {0xFFFFFFFF, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The choice starts at 9 so that a field the parser never reached can be told from one set
        // to 0. Parsing stops at the first mismatch and keeps what came before: in " 2, 3,4 ,5"
        // the space after 4 stands where a comma is needed, so the fourth field stays 9. Too large
        // a number is capped at 0x7FFFFFFF, and -1 wraps to 0xFFFFFFFF.
        std::array<UNIT_SETTING, 4> units{{{1, 9, 0}, {2, 9, 0}, {3, 9, 0}, {4, 9, 0}}};
        ParseUnitText(c.text, units);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(units[i].nChoice, c.expected[i]) << c.text << " field " << i;
    }
    std::array<UNIT_SETTING, 4> units{{{1, 1, 0}, {2, 0, 0}, {3, 3, 0}, {4, 1, 0}}};
    EXPECT_EQ(FormatUnitText(units), "1,0,3,1");
}

TEST(CharSetTest, CodePages) {
    EXPECT_EQ(CharSetOfCodePage(932), 128);
    EXPECT_EQ(CharSetOfCodePage(1250), 238);
    EXPECT_EQ(CharSetOfCodePage(1257), 186);
    EXPECT_EQ(CharSetOfCodePage(1252), 0);
    // UTF-8 has no character set of its own and gets 0, as 1252 does.
    EXPECT_EQ(CharSetOfCodePage(65001), 0);
}

TEST_F(SettingsTest, InterfacePageSelectsTheLastCaseInsensitiveMatch) {
    Register("Maker", "Box");
    Register("maker", "box");
    Register("Other", "Box");
    const auto list = ListRegistrationPaths(*machine_);
    // Keys compare without regard to case: the second registration landed in the first's key.
    ASSERT_EQ(list.size(), 2u);
    const std::string stored = std::string(PASSTHRU_REGISTRY_ROOT) + "\\MAKER";
    EXPECT_EQ(FindRegistrationIndex(list, stored, stored + "\\DEVICES\\BOX"), 0);
    // A matching vendor is not enough; the device path must match too.
    EXPECT_EQ(FindRegistrationIndex(list, stored, stored + "\\Devices\\Gone"), -1);

    // Built by hand, because the store cannot hold two keys that differ only in case. Both entries
    // match, and the later one is returned.
    std::vector<RegistrationPaths> twins = {{"A\\V", "A\\V\\Devices\\D"}, {"a\\v", "a\\v\\devices\\d"}};
    EXPECT_EQ(FindRegistrationIndex(twins, "A\\v", "a\\V\\Devices\\d"), 1);
}

TEST(FocusOrderTest, NextPaneSkipsUnusablePairsAndWraps) {
    const bool usable[] = {true, false, true, true};
    auto u = [&](int i) { return usable[i]; };
    // The search begins after the given index: pane 1 is not usable, so 2 is next. From 3 it wraps
    // to 0, and -1 starts before the first pane.
    EXPECT_EQ(NextPaneIndex(0, 4, u), 2);
    EXPECT_EQ(NextPaneIndex(3, 4, u), 0);
    EXPECT_EQ(NextPaneIndex(-1, 4, u), 0);
    EXPECT_EQ(NextPaneIndex(1, 4, u), 2);
    const bool onlyOne[] = {false, true, false};
    // The search goes full circle, so the starting pane is returned when it is the only usable
    // one.
    EXPECT_EQ(NextPaneIndex(1, 3, [&](int i) { return onlyOne[i]; }), 1);
    EXPECT_EQ(NextPaneIndex(0, 3, [](int) { return false; }), -1);
    // With no panes the answer is -1, although the function would accept any index.
    EXPECT_EQ(NextPaneIndex(0, 0, [](int) { return true; }), -1);
}

}  // namespace
