/*
 * Checks how a menu record becomes the list of buttons on screen and what choosing a button does.
 * The fixture's Build hands a fake manager, a form id and a text lookup to the model; the model
 * fetches the record, filters its items and mixes in further buttons, and ShownItems flattens the
 * result to text, form id and flags for comparison. A test must put its record and session
 * settings into the fake before it calls Build, because they are read during that call. The fake
 * keeps plain pointers, so a record has to outlive the Build that uses it. The entries for
 * kEntryMenu are registered once for the whole program, so their menu id must stay out of the
 * other tests.
 */
#include "screens/menu/ctrl_menu_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A manager stand-in: menu records by id, option bytes and AvailableItems.
class CFakeMenuSource : public IMenuSource {
public:
    // The id is noted before the search, so a failed lookup leaves a trace too. An unknown id
    // gives null, which is how a test plays a menu that has no record.
    const DB_MENU* GetMenuRecord(std::uint32_t menuId) override {
        Asked.push_back(menuId);
        auto it = Menus.find(menuId);
        return it == Menus.end() ? nullptr : it->second;
    }
    // Mask 0 means no condition and passes whatever the byte holds. With a larger mask one common
    // bit is enough: byte 0x04 passes mask 0x0C. The index is a byte, so it cannot run past the
    // 256 entries.
    bool TestOption(std::uint8_t index, std::uint8_t mask) override {
        return mask == 0 || (OptionBytes[index] & mask) != 0;
    }
    std::uint32_t GetAvailableItems() override { return Available; }
    bool IsGenericObdSession() override { return Obd; }

    // The pointers are not owned. Tests store the address of a local DB_MENU, and a loop that
    // makes a new record on each pass must store the new address before it builds again.
    std::map<std::uint32_t, const DB_MENU*> Menus;
    bool Obd = false;
    std::uint8_t OptionBytes[256] = {};
    std::uint32_t Available = 0;
    std::vector<std::uint32_t> Asked;
};

// The brackets show that a text went through the lookup and under which key; a raw label that
// slipped through would lack them.
std::string Lookup(const std::string& key) {
    return "<" + key + ">";
}

// The parameters are ordered by how often the tests need them, not in the order of the record's
// fields, so the braces below rearrange them. Action 0 marks an item that leaves the menu.
DB_MENU_ITEM Item(const char* label, std::uint32_t action, std::uint32_t display = 0, std::uint32_t avail = 0,
                  std::uint8_t optIndex = 0, std::uint8_t optMask = 0) {
    return DB_MENU_ITEM{avail, display, label, optIndex, optMask, 0, action};
}

DB_MENU Menu(std::uint32_t id, std::uint32_t help, const char* title, std::vector<DB_MENU_ITEM> items) {
    DB_MENU menu{};
    menu.id = id;
    menu.helpContextId = help;
    menu.title = title;
    // The record has room for 32 items, so longer input is cut here. Slots that stay unused keep
    // the zeros from the initialisation above, and a null label is what ends the list for the
    // model.
    for (std::size_t i = 0; i < items.size() && i < 32; ++i) menu.items[i] = items[i];
    return menu;
}

struct Shown {
    std::string text;
    std::uint32_t formId;
    std::uint32_t flags;
    // Lets EXPECT_EQ compare whole vectors, so a wrong order or a surplus item fails just like a
    // wrong text.
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> ShownItems(const CCtrlMenuModel& model) {
    std::vector<Shown> shown;
    for (const CCtrlMenuItem& item : model.GetItems())
        shown.push_back({item.GetText(), item.GetFormId(), item.GetFlags()});
    return shown;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown.
// The hex setting stays on for the flags as well: form 0x20000 with flags 1 prints as 20000/1.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.text << "/" << std::hex << s.formId << "/" << s.flags;
}

class MenuBuild : public ::testing::Test {
protected:
    // Passes no system name, so titles come out without a suffix; the test for system names calls
    // the model directly.
    bool Build(std::uint32_t formId) { return model.Build(source, formId, Lookup); }
    CFakeMenuSource source;
    CCtrlMenuModel model;
};

TEST_F(MenuBuild, NoRecordFailsTheCreation) {
    EXPECT_FALSE(Build(0x8005));
    // One lookup with the unchanged form id, and no second try under another id.
    EXPECT_EQ(source.Asked, (std::vector<std::uint32_t>{0x8005}));
    EXPECT_TRUE(model.GetItems().empty());
}

TEST_F(MenuBuild, TitleTextsFlagsAndFormIdsComeFromTheRecord) {
    const DB_MENU menu =
        Menu(0x8000, 10004, "IDL_TITLE",
             {Item("IDL_A", 0x20000), Item("IDL_B", 0x8001, DB_MENU_ITEM_GAP | DB_MENU_ITEM_DISABLED),
              Item("IDL_QUIT", 0, DB_MENU_ITEM_GAP)});
    source.Menus[0x8000] = &menu;
    ASSERT_TRUE(Build(0x8000));
    EXPECT_EQ(model.GetTitle(), "<IDL_TITLE>");
    // The record's help id replaces the base value and is not added to it: 10004 comes back, not
    // 20004.
    EXPECT_EQ(model.GetHelpContextId(10000), 10004u);
    EXPECT_EQ(ShownItems(model),
              (std::vector<Shown>{{"<IDL_A>", 0x20000, 0}, {"<IDL_B>", 0x8001, 3}, {"<IDL_QUIT>", 0, 1}}));
    const std::vector<MENU_BUTTON> buttons = model.MakeButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_STREQ(buttons[1].text, "<IDL_B>");
    EXPECT_EQ(buttons[1].flags, 3u);
}

// The diagnosis menu and its submenus (also over loaded data) name the open system; built-in menus do not.
TEST_F(MenuBuild, DatabaseMenusNameTheOpenSystem) {
    // One record serves all the cases and keeps its own id 0x8000. Form 2 still gets the plain
    // title, so the decision rests on the form id given to Build and not on the id inside the
    // record.
    const DB_MENU menu = Menu(0x8000, 0, "IDL_TITLE", {Item("IDL_QUIT", 0)});
    const struct {
        std::uint32_t formId;
        const char* system;
        const char* title;
    } cases[] = {
        {0x8000, "Engine", "<IDL_TITLE> - Engine"},
        {0x8001, "ABS", "<IDL_TITLE> - ABS"},
        {0x80008000, "Engine", "<IDL_TITLE> - Engine"},
        {0x8000, "", "<IDL_TITLE>"},
        {2, "Engine", "<IDL_TITLE>"},
    };
    for (const auto& c : cases) {
        source.Menus[c.formId] = &menu;
        ASSERT_TRUE(model.Build(source, c.formId, Lookup, c.system));
        EXPECT_EQ(model.GetTitle(), c.title) << std::hex << c.formId;
    }
}

TEST_F(MenuBuild, HelpIdZeroKeepsTheBaseValue) {
    const DB_MENU menu = Menu(1, 0, "T", {Item("A", 2)});
    source.Menus[1] = &menu;
    ASSERT_TRUE(Build(1));
    EXPECT_EQ(model.GetHelpContextId(10000), 10000u);
}

// Null and the empty string count alike as the end of the list. Item B behind it must not appear,
// so the model stops there instead of skipping ahead, yet Build succeeds and the title is set.
TEST_F(MenuBuild, FirstItemWithoutLabelGivesAnEmptyMenuWithTitle) {
    for (const char* label : {static_cast<const char*>(nullptr), ""}) {
        const DB_MENU menu = Menu(0x8001, 0, "T", {Item(label, 0x20000), Item("B", 0)});
        source.Menus[0x8001] = &menu;
        ASSERT_TRUE(Build(0x8001));
        EXPECT_TRUE(model.GetItems().empty());
        EXPECT_EQ(model.GetTitle(), "<T>");
    }
}

// With all 32 slots filled there is no empty label to stop at, so the model has to stop by count
// or it would read past the array.
TEST_F(MenuBuild, StopsAfterThe32ndItem) {
    std::vector<DB_MENU_ITEM> items(32, Item("X", 0x20000));
    const DB_MENU menu = Menu(0x8001, 0, "T", items);
    source.Menus[0x8001] = &menu;
    ASSERT_TRUE(Build(0x8001));
    EXPECT_EQ(model.GetItems().size(), 32u);
}

TEST_F(MenuBuild, OptionBitsDecideAndSkippedItemsLeaveNoGap) {
    const DB_MENU menu =
        Menu(0x8000, 0, "T",
             {Item("ALWAYS", 1, 0, 0, 0xE3, 0),  // mask 0 is always shown
              Item("SET", 2, 0, 0, 0xE0, 0x04), Item("CLEAR", 3, 0, 0, 0xE0, 0x08), Item("NEXT", 4)});
    source.Menus[0x8000] = &menu;
    // With only bit 0x04 set, SET passes (0x04 & 0x04) and CLEAR fails (0x08 & 0x04 is 0). NEXT
    // then moves up to index 2, and such shown positions are what ChooseItem takes.
    source.OptionBytes[0xE0] = 0x04;
    ASSERT_TRUE(Build(0x8000));
    EXPECT_EQ(ShownItems(model), (std::vector<Shown>{{"<ALWAYS>", 1, 0}, {"<SET>", 2, 0}, {"<NEXT>", 4, 0}}));
}

TEST_F(MenuBuild, AvailabilityFlagNeedsAvailableItemsBit0) {
    const DB_MENU menu = Menu(0x8000, 0, "T", {Item("HIDDEN", 5, 0, DB_AVAIL_ITEMS_BIT0), Item("PLAIN", 6)});
    source.Menus[0x8000] = &menu;
    ASSERT_TRUE(Build(0x8000));
    EXPECT_EQ(ShownItems(model), (std::vector<Shown>{{"<PLAIN>", 6, 0}}));
    // The same model is built a second time with the new bit. The list must then hold exactly two
    // items, so Build starts afresh and does not append to the earlier result.
    source.Available = AVAIL_HIDDEN_ITEMS;
    ASSERT_TRUE(Build(0x8000));
    EXPECT_EQ(ShownItems(model), (std::vector<Shown>{{"<HIDDEN>", 5, 0}, {"<PLAIN>", 6, 0}}));
}

struct ExtrasCase {
    const char* name;
    std::uint32_t formId;
    std::uint32_t available;
    bool extras;
};

class MenuExtras : public MenuBuild, public ::testing::WithParamInterface<ExtrasCase> {};

TEST_P(MenuExtras, DataDumpButtonsOnlyInTheDiagnosisMenu) {
    const ExtrasCase& c = GetParam();
    // The record carries the low 16 bits only, while the source is keyed by the full form id. For
    // 0x80008000 the record therefore looks like the diagnosis menu, and the high bit of the form
    // id alone must keep the extras out.
    const DB_MENU menu = Menu(c.formId & 0xFFFF, 0, "T",
                              {Item("DATA", 0x20000), Item("QUIT", 0, DB_MENU_ITEM_GAP), Item("BACK", 0)});
    source.Menus[c.formId] = &menu;
    source.Available = c.available;
    ASSERT_TRUE(Build(c.formId));
    std::vector<Shown> expected{{"<DATA>", 0x20000, 0}};
    // The pair is expected ahead of both items with action 0, not once per menu: DATA, pair, QUIT,
    // pair, BACK. The first of the pair brings its own gap flag, and QUIT keeps its own.
    if (c.extras) {
        expected.push_back({"<IDL_MENUITEM_DATADUMP>", 0x90000, 1});
        expected.push_back({"<IDL_RES_MENUITEM_UNREG>", 0xA0000, 0});
    }
    expected.push_back({"<QUIT>", 0, 1});
    if (c.extras) {
        expected.push_back({"<IDL_MENUITEM_DATADUMP>", 0x90000, 1});
        expected.push_back({"<IDL_RES_MENUITEM_UNREG>", 0xA0000, 0});
    }
    expected.push_back({"<BACK>", 0, 0});
    EXPECT_EQ(ShownItems(model), expected) << c.name;
}

// 0x1F sets all the bits below bit 5, which shows that no other low bit brings the extras. The
// last four cases have bit 5 but another form id, so both conditions are needed.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuExtras,
    ::testing::Values(ExtrasCase{"diagnosis menu with bit 5", 0x8000, 0x20, true},
                      ExtrasCase{"diagnosis menu without bit 5", 0x8000, 0x1F, false},
                      ExtrasCase{"submenu", 0x8001, 0x20, false}, ExtrasCase{"main menu", 1, 0x20, false},
                      ExtrasCase{"select-system menu", 2, 0x20, false},
                      ExtrasCase{"diagnosis menu over loaded data", 0x80008000u, 0x20, false}));

// The option byte is 0, so mask 0x01 hides QUIT. Filtering has to come before the extras are
// inserted, or the pair would stand in the menu without its leaving item.
TEST_F(MenuBuild, ExtrasFollowOnlyShownLeavingItems) {
    // a leaving item skipped by its option bit gets no extras either
    const DB_MENU menu = Menu(0x8000, 0, "T", {Item("QUIT", 0, 0, 0, 0xE0, 0x01), Item("X", 0x20000)});
    source.Menus[0x8000] = &menu;
    source.Available = AVAIL_DATA_DUMP;
    ASSERT_TRUE(Build(0x8000));
    EXPECT_EQ(ShownItems(model), (std::vector<Shown>{{"<X>", 0x20000, 0}}));
}

// Menu id and availability bit both call for the extras here; the session kind overrules them.
TEST_F(MenuBuild, TheGenericObdDiagnosisMenuHasNoDataDump) {
    const DB_MENU menu = Menu(0x8000, 0, "T", {Item("X", 0x20000), Item("QUIT", 0)});
    source.Menus[0x8000] = &menu;
    source.Available = AVAIL_DATA_DUMP;
    source.Obd = true;
    ASSERT_TRUE(Build(0x8000));
    EXPECT_EQ(ShownItems(model), (std::vector<Shown>{{"<X>", 0x20000, 0}, {"<QUIT>", 0, 0}}));
}

// A menu of its own, so that the entries below join no other test's menu.
constexpr std::uint32_t kEntryMenu = 0x8123;
// Initialising this array at namespace scope runs the registrations before the tests start, and
// the results are kept for a later check. The form ids are deliberately out of order (0x50000,
// 0x90001, 0x40001, 0x30001), so a sorted menu cannot come from registration order.
const bool kEntriesRegistered[] = {
    RegisterMenuEntry({kEntryMenu, "OBD_ONLY", 0, 0x50000, 0, MenuSession::kGenericObd}),
    RegisterMenuEntry({kEntryMenu, "MAKER_ONLY", 0, 0x90001, 0, MenuSession::kMaker}),
    RegisterMenuEntry({kEntryMenu, "HIDDEN_ITEMS", 0, 0x40001, AVAIL_HIDDEN_ITEMS, MenuSession::kAny}),
    RegisterMenuEntry({kEntryMenu, "ALWAYS", DB_MENU_ITEM_GAP, 0x30001, 0, MenuSession::kAny}),
};

TEST(MenuEntries, RegistrationRefusesEntriesThatOpenNothing) {
    for (bool registered : kEntriesRegistered) EXPECT_TRUE(registered);
    // One entry for each reason to refuse: menu id 0, null label, empty label, form id 0. Three of
    // them name kEntryMenu, so a wrongly accepted one would raise the count above 4.
    const MenuEntry bad[] = {
        {0, "X", 0, 0x30001, 0, MenuSession::kAny},
        {kEntryMenu, nullptr, 0, 0x30001, 0, MenuSession::kAny},
        {kEntryMenu, "", 0, 0x30001, 0, MenuSession::kAny},
        {kEntryMenu, "X", 0, 0, 0, MenuSession::kAny},
    };
    for (const MenuEntry& e : bad) EXPECT_FALSE(RegisterMenuEntry(e));
    EXPECT_EQ(MenuEntriesOf(kEntryMenu).size(), 4u) << "a refused entry joins no menu";
}

struct EntrySessionCase {
    const char* name;
    bool genericObd;
    std::uint32_t available;
    std::vector<Shown> shown;
};

class MenuEntrySessions : public MenuBuild, public ::testing::WithParamInterface<EntrySessionCase> {};

// The family entries come in form-id order, above the leaving item, each only in its sessions.
TEST_P(MenuEntrySessions, EntriesFollowTheSessionKindAndAvailableItems) {
    const EntrySessionCase& c = GetParam();
    // The record has one ordinary item and one leaving item, so the expected lists show that the
    // entries go between the two and not at the end.
    const DB_MENU menu = Menu(kEntryMenu, 0, "T", {Item("DATA", 0x20000), Item("QUIT", 0)});
    source.Menus[kEntryMenu] = &menu;
    source.Obd = c.genericObd;
    source.Available = c.available;
    ASSERT_TRUE(Build(kEntryMenu));
    EXPECT_EQ(ShownItems(model), c.shown) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, MenuEntrySessions,
                         ::testing::Values(EntrySessionCase{"maker",
                                                            false,
                                                            0,
                                                            {{"<DATA>", 0x20000, 0},
                                                             {"<ALWAYS>", 0x30001, 1},
                                                             {"<MAKER_ONLY>", 0x90001, 0},
                                                             {"<QUIT>", 0, 0}}},
                                           EntrySessionCase{"generic OBD-II",
                                                            true,
                                                            0,
                                                            {{"<DATA>", 0x20000, 0},
                                                             {"<ALWAYS>", 0x30001, 1},
                                                             {"<OBD_ONLY>", 0x50000, 0},
                                                             {"<QUIT>", 0, 0}}},
                                           EntrySessionCase{"generic OBD-II with hidden items",
                                                            true,
                                                            AVAIL_HIDDEN_ITEMS,
                                                            {{"<DATA>", 0x20000, 0},
                                                             {"<ALWAYS>", 0x30001, 1},
                                                             {"<HIDDEN_ITEMS>", 0x40001, 0},
                                                             {"<OBD_ONLY>", 0x50000, 0},
                                                             {"<QUIT>", 0, 0}}}),
                         [](const ::testing::TestParamInfo<EntrySessionCase>& p) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names. The case names contain spaces and hyphens, so the index is
                             // used here and the readable name goes into the failure message.
                             return "Case" + std::to_string(p.index);
                         });

TEST_F(MenuBuild, ChoosingOpensTheItemsFormAndReportsFailure) {
    const DB_MENU menu = Menu(0x8001, 0, "T", {Item("A", 0x20000), Item("QUIT", 0)});
    source.Menus[0x8001] = &menu;
    ASSERT_TRUE(Build(0x8001));
    std::vector<std::uint32_t> opened;
    // Form id 0 is passed to this function like any other and succeeds. ChooseItem gives 0 when
    // the leaving item was opened, and 1 when the menu stays.
    auto open = [&](std::uint32_t id) {
        opened.push_back(id);
        return id != 0x20000;  // the data list fails to open
    };
    int notOpened = 0;
    const auto told = [&] { ++notOpened; };
    EXPECT_EQ(model.ChooseItem(1, open, told), 0);  // 0 leaves the menu
    EXPECT_EQ(notOpened, 0);
    EXPECT_EQ(model.ChooseItem(0, open, told), 1);
    EXPECT_EQ(notOpened, 1) << "a screen that cannot open is reported";
    EXPECT_EQ(model.ChooseItem(2, open, told), 1);
    EXPECT_EQ(model.ChooseItem(-1, open, told), 1);
    EXPECT_EQ(notOpened, 1) << "an index outside the items opens nothing and says nothing";
    EXPECT_EQ(opened, (std::vector<std::uint32_t>{0, 0x20000}));

    // Loading a data file that was cancelled or refused answers for itself.
    const DB_MENU files = Menu(0x8002, 0, "T", {Item("LOAD", 0xF0000)});
    source.Menus[0x8002] = &files;
    ASSERT_TRUE(Build(0x8002));
    // The open fails just as it did for 0x20000, but for form 0xF0000 the count stays at 1, so the
    // exception hangs on the form id.
    EXPECT_EQ(model.ChooseItem(
                  0, [](std::uint32_t) { return false; }, told),
              1);
    EXPECT_EQ(notOpened, 1);
}

// Leaving needs both the flag and a non-zero third argument; either alone gives the ordinary
// result. That check comes before the one for menu 1, which otherwise gets kMainMenu.
TEST(MenuActivation, LeavesOnASessionErrorAndTitlesTheMainMenu) {
    using A = CCtrlMenuModel::Activation;
    EXPECT_EQ(CCtrlMenuModel::Activate(0x8000, true, 0x10), A::kLeave);
    EXPECT_EQ(CCtrlMenuModel::Activate(1, true, 0x10), A::kLeave);
    EXPECT_EQ(CCtrlMenuModel::Activate(0x8000, false, 0x10), A::kKeys);
    EXPECT_EQ(CCtrlMenuModel::Activate(0x8000, true, 0), A::kKeys);
    EXPECT_EQ(CCtrlMenuModel::Activate(1, false, 0), A::kMainMenu);
    EXPECT_EQ(CCtrlMenuModel::Activate(2, false, 0), A::kKeys);
}

TEST(MenuFuncKeys, HelpAndExitOnlyWithPlainCaptionsForTheRest) {
    const FUNCKEY_DEF* keys = CCtrlMenuModel::kFuncKeys;
    EXPECT_TRUE(keys[0].enabled);
    EXPECT_STREQ(keys[0].key, "IDL_RES_FUNCKEY_HELP");
    EXPECT_TRUE(keys[11].enabled);
    EXPECT_STREQ(keys[11].key, "IDL_RES_FUNCKEY_EXIT");
    // Index i belongs to key F(i+1), so this loop covers F2 to F11, and the two enabled keys sit
    // at the ends, 0 and 11.
    for (int i = 1; i < 11; ++i) {
        EXPECT_FALSE(keys[i].enabled) << i;
        EXPECT_EQ(std::string(keys[i].key), "IDL_RES_FUNCKEY_F" + std::to_string(i + 1));
    }
}

}  // namespace

namespace {

// A system without a database module stays greyed and its button says why.
TEST_F(MenuBuild, ASystemWithoutAModuleSaysWhyItIsUnavailable) {
    // Both systems are disabled (2), but only the second has the kSystemNoModule bit. That bit
    // selects the longer text and is removed from the shown flags, so 2 | kSystemNoModule comes
    // out as plain 2.
    const DB_MENU menu = Menu(
        2, 10002, "IDL_RES_MENUTYTLE_SELSYS",
        {Item("IDL_RES_MENUITEM_ENGINE", 0x10012, 2),
         Item("IDL_RES_MENUITEM_EPS", 0x10031, 2 | kSystemNoModule), Item("IDL_RES_MENUITEM_QUIT", 0, 1)});
    source.Menus[2] = &menu;
    // The shared lookup would return the message key in brackets, without a %s for the button's
    // text. This one supplies a real format for that key alone.
    ASSERT_TRUE(model.Build(source, 2, [](const std::string& key) {
        return key == "IDL_MSG_SYSTEM_NO_MODULE" ? std::string("%s (no module)") : "<" + key + ">";
    }));
    EXPECT_EQ(ShownItems(model), (std::vector<Shown>{{"<IDL_RES_MENUITEM_ENGINE>", 0x10012, 2},
                                                     {"<IDL_RES_MENUITEM_EPS> (no module)", 0x10031, 2},
                                                     {"<IDL_RES_MENUITEM_QUIT>", 0, 1}}));
}

}  // namespace
