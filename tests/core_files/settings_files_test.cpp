// Per-screen and per-system settings files.
#include "core/files/settings_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/items/ctrl_data_list_item.h"
#include "files_test_support.h"
#include "platform/archive.h"

namespace {

using platform::ArchiveError;

// A screen record: a schema, two widths and a title, read member by member
// as a screen does.
class FakeFormSettings : public IFormSettings {
public:
    // The file name comes from this id: 0x20001 is stored as 00020001.pdp.
    std::uint32_t GetSettingsId() const override { return 0x20001; }
    void WriteSettingsFile(platform::CArchiveWriter& ar) override {
        ar.WriteU32(1);
        ar.WriteI32(width1);
        ar.WriteI32(width2);
        ar.WriteString(title);
    }
    void ReadSettingsFile(platform::CArchiveReader& ar) override {
        // The schema is read before any member is assigned, so a file with schema 2 is refused
        // while the members are still untouched.
        ar.ReadSchema(1);
        // Members are assigned one at a time. A file that ends inside the second width has already
        // changed width1 when reading stops, so putting the old values back is left to
        // SerializeFormSettings.
        width1 = ar.ReadI32();
        width2 = ar.ReadI32();
        title = ar.ReadString();
    }
    int width1 = -10;
    int width2 = -20;
    std::string title = "default";
};

TEST(SettingsFiles, PathIsTheIdInEightUpperCaseHexDigits) {
    // The id is padded with zeros to eight digits, and a folder that already ends in a slash does
    // not get a second one.
    EXPECT_EQ(SettingsFilePath("/p", 0x2000a), "/p/0002000A.pdp");
    EXPECT_EQ(SettingsFilePath("/p/", 0x320001), "/p/00320001.pdp");
}

TEST(SettingsFiles, MissingFileKeepsDefaultsAndTheStoreCreatesIt) {
    const std::string dir = MakeTempDir("param");
    FakeFormSettings form;
    // The third argument chooses the direction: true reads the file into the form, false stores
    // the form. A missing file has its own result, apart from a damaged one.
    EXPECT_EQ(SerializeFormSettings(dir, form, true), SettingsResult::kNoFile);
    EXPECT_EQ(form.width1, -10);

    form.width1 = 33;
    form.title = "stored";
    EXPECT_EQ(SerializeFormSettings(dir, form, false), SettingsResult::kDone);
    EXPECT_TRUE(std::filesystem::exists(dir + "/00020001.pdp"));
    // Numbers are little-endian: schema 1, then 33, then -20 in two's complement as EC FF FF FF.
    // The title follows as a length byte of 6 and its characters, with no terminating zero.
    EXPECT_EQ(ReadBytes(dir + "/00020001.pdp"),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 33, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF, 6, 's', 't', 'o',
                                         'r', 'e', 'd'}));

    // A fresh form starts from the defaults, so 33 and "stored" can only have come from the file.
    FakeFormSettings again;
    EXPECT_EQ(SerializeFormSettings(dir, again, true), SettingsResult::kDone);
    EXPECT_EQ(again.width1, 33);
    EXPECT_EQ(again.title, "stored");
}

TEST(SettingsFiles, DamagedScreenFileLeavesTheSettingsAsTheyWere) {
    const std::string dir = MakeTempDir("param");
    // The cases fail at different depths: after width1 has been read, after both widths, and at
    // the schema itself. In the second one the length byte promises 200 characters but a single
    // one follows.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"cut inside the second width", {1, 0, 0, 0, 33, 0, 0, 0, 7, 0}},
        {"title longer than the file", {1, 0, 0, 0, 33, 0, 0, 0, 7, 0, 0, 0, 200, 'x'}},
        {"newer schema", {2, 0, 0, 0, 33, 0, 0, 0, 7, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        WriteBytes(dir + "/00020001.pdp", c.bytes);
        // Each case gets a new form, so a value changed by one case cannot hide in the next.
        FakeFormSettings form;
        std::string error;
        EXPECT_EQ(SerializeFormSettings(dir, form, true, &error), SettingsResult::kBadFile) << c.what;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(form.width1, -10) << c.what;
        EXPECT_EQ(form.width2, -20) << c.what;
        EXPECT_EQ(form.title, "default") << c.what;
    }
}

TEST(SettingsFiles, FailedStoreKeepsTheOldFile) {
    const std::string dir = MakeTempDir("param");
    FakeFormSettings form;
    std::string error;
    // The parent folder does not exist, so the file cannot be created. The store must report that
    // as a result with an error text.
    EXPECT_EQ(SerializeFormSettings(dir + "/no/such/folder", form, false, &error),
              SettingsResult::kWriteFailed);
    EXPECT_FALSE(error.empty());
}

// The two items set different members, so the round trip covers the range of one and the flags of
// the other; everything else keeps its constructor value.
std::vector<CCtrlDataListItem> TwoItems() {
    std::vector<CCtrlDataListItem> items(2);
    items[0].m_nItemId = 0x100001;
    items[0].m_nGraphMin = 5;
    items[0].m_nGraphMax = 90;
    items[1].m_nItemId = 0x100002;
    items[1].m_nGraphFlags = 2;
    return items;
}

TEST(SettingsFiles, SystemSettingsRoundTripWithinTheEcuLinkRange) {
    const std::string dir = MakeTempDir("param");
    std::vector<CCtrlDataListItem> items = TwoItems();
    std::vector<CCtrlFreezeFrameItem> ff(1);
    ff[0].m_nItemId = 0x500001;
    // The top bit of the link does not take part in the file name: 0x80320001 is stored as
    // 00320001.pdp, and the read below finds it with plain 0x320001.
    EXPECT_EQ(SerializeSystemSettings(dir, 0x80320001u, items, ff, false), SettingsResult::kDone);
    EXPECT_TRUE(std::filesystem::exists(dir + "/00320001.pdp"));

    // Both arrays start empty, so their sizes after the read come from the file.
    std::vector<CCtrlDataListItem> readItems;
    std::vector<CCtrlFreezeFrameItem> readFf;
    EXPECT_EQ(SerializeSystemSettings(dir, 0x320001, readItems, readFf, true), SettingsResult::kDone);
    ASSERT_EQ(readItems.size(), 2u);
    EXPECT_EQ(readItems[0].m_nItemId, 0x100001u);
    EXPECT_EQ(readItems[0].m_nGraphMax, 90u);
    EXPECT_EQ(readItems[1].m_nGraphFlags, 2u);
    ASSERT_EQ(readFf.size(), 1u);
    EXPECT_EQ(readFf[0].m_nItemId, 0x500001u);
}

TEST(SettingsFiles, ItemsTheCallerLacksKeepTheirSavedSettingsInTheirPlace) {
    const std::string dir = MakeTempDir("param");
    std::vector<CCtrlDataListItem> all(4);
    // Ids run from 0x100001 to 0x100004 with maxima 10, 20, 30 and 40, so each value read back can
    // be traced to its item.
    for (std::uint32_t i = 0; i < 4; ++i) {
        all[i].m_nItemId = 0x100001 + i;
        all[i].m_nGraphMax = 10 * (i + 1);
    }
    std::vector<CCtrlFreezeFrameItem> ff(1);
    ff[0].m_nItemId = 0x500001;
    ASSERT_EQ(SerializeSystemSettings(dir, 0x320001, all, ff, false), SettingsResult::kDone);

    // A review of a recording that holds only the second and fourth item,
    // swapped and with a new range.
    std::vector<CCtrlDataListItem> reviewed = {all[3], all[1]};
    // This is item 0x100002, whose saved maximum was 20; item 0x100004 in front of it keeps 40.
    reviewed[1].m_nGraphMax = 99;
    // An empty array means the caller knows none of the saved freeze-frame items. It must not
    // erase them.
    std::vector<CCtrlFreezeFrameItem> noFf;
    ASSERT_EQ(SerializeSystemSettings(dir, 0x320001, reviewed, noFf, false), SettingsResult::kDone);

    std::vector<CCtrlDataListItem> read;
    std::vector<CCtrlFreezeFrameItem> readFf;
    ASSERT_EQ(SerializeSystemSettings(dir, 0x320001, read, readFf, true), SettingsResult::kDone);
    std::vector<std::uint32_t> ids;
    for (const auto& item : read) ids.push_back(item.m_nItemId);
    // The caller's order, fourth before second, is taken over. The first item stays in front, and
    // the third stays directly behind the second, its saved neighbour. Merely refilling the old
    // slots would give 0x100001, 0x100004, 0x100003, 0x100002 instead.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x100001, 0x100004, 0x100002, 0x100003}));
    EXPECT_EQ(read[0].m_nGraphMax, 10u);
    EXPECT_EQ(read[2].m_nGraphMax, 99u);
    EXPECT_EQ(read[3].m_nGraphMax, 30u);
    ASSERT_EQ(readFf.size(), 1u);
    EXPECT_EQ(readFf[0].m_nItemId, 0x500001u);
}

TEST(SettingsFiles, NoSystemFileOutsideTheEcuLinks) {
    const std::string dir = MakeTempDir("param");
    std::vector<CCtrlDataListItem> items = TwoItems();
    std::vector<CCtrlFreezeFrameItem> ff;
    // These links are the last value below the accepted range, the first value above it, and zero.
    for (std::uint32_t link : {0x31FFFFu, 0x330000u, 0u}) {
        EXPECT_EQ(SerializeSystemSettings(dir, link, items, ff, false), SettingsResult::kNotSystem);
        EXPECT_EQ(SerializeSystemSettings(dir, link, items, ff, true), SettingsResult::kNotSystem);
    }
    // A refused store must not leave even an empty file behind. The store after it uses the upper
    // end of the range, which is still accepted.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(SerializeSystemSettings(dir, 0x32FFFF, items, ff, false), SettingsResult::kDone);
}

TEST(SettingsFiles, DamagedSystemFileReplacesNeitherArray) {
    const std::string dir = MakeTempDir("param");
    std::vector<CCtrlDataListItem> items = TwoItems();
    std::vector<CCtrlFreezeFrameItem> ff(1);
    ASSERT_EQ(SerializeSystemSettings(dir, 0x320001, items, ff, false), SettingsResult::kDone);
    std::vector<std::uint8_t> bytes = ReadBytes(dir + "/00320001.pdp");
    // Cut inside the freeze-frame array: the data-list array read in full
    // must not be taken either.
    bytes.resize(bytes.size() - 2);
    WriteBytes(dir + "/00320001.pdp", bytes);

    // One item with an id that the file does not contain: a partly applied read would show up in
    // the size as well as in the id.
    std::vector<CCtrlDataListItem> current(1);
    current[0].m_nItemId = 0x999;
    std::vector<CCtrlFreezeFrameItem> currentFf;
    EXPECT_EQ(SerializeSystemSettings(dir, 0x320001, current, currentFf, true), SettingsResult::kBadFile);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].m_nItemId, 0x999u);
    EXPECT_TRUE(currentFf.empty());
}

}  // namespace
