#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/db/diag_system_table.h"
#include "core/db/table_db.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"
#include "tests/support/db_tables.h"
#include "tests/support/test_folder.h"

namespace {

int g_liveModules = 0;

class FakeModule : public CDbModule {
public:
    explicit FakeModule(PFN_GetDbTable fn) : m_fn(fn) { ++g_liveModules; }
    ~FakeModule() override { --g_liveModules; }
    PFN_GetDbTable GetDbTable() const override { return m_fn; }

private:
    PFN_GetDbTable m_fn;
};

const std::uint8_t* Ident(const char* text) {
    static std::uint8_t buf[8][16];
    static int next = 0;
    std::uint8_t* b = buf[next++ % 8];
    std::memset(b, 0, 16);
    std::memcpy(b, text, std::strlen(text));
    return b;
}

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        engineA_.ecus = {MakeEcu("11111-11AA", 0x320001), MakeEcu("22222-22BB", 0x320002)};
        engineA_.links = {DB_ECU_LINK{0x320001, 0, 0x200001, 0x8000}};
        engineB_.ecus = {MakeEcu("22222-22BB", 0x320008), MakeEcu("22222-22BB", 0x320009)};
        ev_.ecus = {MakeEcu("55555-55EE", 0x320005)};
        ev_.packedEcus.assign(24, 0);
        std::memcpy(ev_.packedEcus.data(), "PACKED-ID", 9);
        ev_.packedEcus[20] = 0x32;  // high half 0x0032
        ev_.packedEcus[22] = 0x05;  // low half 0x0005
        BindFakeTables(0, &engineA_);
        BindFakeTables(1, &engineB_);
        BindFakeTables(2, &ev_);
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) BindFakeTables(i, nullptr);
    }
    void Touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
    DbModuleLoader Loader() {
        return [this](const std::string& path) -> std::unique_ptr<CDbModule> {
            ++loads_;
            loaded_.push_back(std::filesystem::path(path).filename().string());
            const std::string name = std::filesystem::path(path).filename().string();
            auto it = slots_.find(name);
            if (it == slots_.end()) return nullptr;  // does not load
            return std::make_unique<FakeModule>(FakeGetDbTable(it->second));
        };
    }
    void StandardFolder() {
        Touch("krmx0002.SO");
        Touch("KRMX0001.so");
        Touch("KRMX5000.so");
        Touch("KRMX8000.so");   // unknown system digit
        Touch("KRMX3000.so");   // does not load
        Touch("KRMX000.so");    // too short a title
        Touch("KRMX2000.dll");  // another extension
        Touch("XKRMX0003.so");
        std::filesystem::create_directory(folder_ / "KRMX1000.so");  // a folder
        slots_ = {{"KRMX0001.so", 0}, {"krmx0002.SO", 1}, {"KRMX5000.so", 2}, {"KRMX8000.so", 0}};
    }

    TestFolder scratch_;
    const std::filesystem::path folder_{scratch_.Path()};
    FakeTables engineA_, engineB_, ev_;
    std::map<std::string, int> slots_;
    std::vector<std::string> loaded_;
    int loads_ = 0;
};

TEST_F(CatalogTest, ScansModulesInSortedOrderAndTheLaterOneWins) {
    StandardFolder();
    CVehicleDbCatalog catalog(folder_.string(), Loader());
    EXPECT_TRUE(catalog.BuildCatalog());
    EXPECT_EQ(catalog.GetScannedFiles(),
              (std::vector<std::string>{"KRMX0001.so", "krmx0002.SO", "KRMX5000.so"}));
    EXPECT_EQ(loaded_,
              (std::vector<std::string>{"KRMX0001.so", "krmx0002.SO", "KRMX3000.so", "KRMX5000.so"}));
    EXPECT_EQ(g_liveModules, 0);  // every module unloaded after reading

    const auto& entries = catalog.GetEntries();
    ASSERT_EQ(entries.size(), 4u);
    DB_CATALOG_KEY shared{SYSTEM_ID_ENGINE, {}};
    std::memcpy(shared.ident.data(), Ident("22222-22BB"), 16);
    ASSERT_EQ(entries.count(shared), 1u);
    EXPECT_EQ(entries.at(shared).strFileName, "krmx0002.SO");
    EXPECT_EQ(entries.at(shared).nValue, 0x320009u);  // the later record of the later module
    EXPECT_EQ(entries.at(shared).nFormat, DB_FORMAT_TABLE);

    DB_CATALOG_KEY packed{SYSTEM_ID_EV, {}};
    std::memcpy(packed.ident.data(), Ident("PACKED-ID"), 16);
    ASSERT_EQ(entries.count(packed), 1u);
    EXPECT_EQ(entries.at(packed).nFormat, DB_FORMAT_PACKED);
    EXPECT_EQ(entries.at(packed).nValue, 0x320005u);

    EXPECT_TRUE(catalog.HasSystem(SYSTEM_ID_ENGINE));
    EXPECT_TRUE(catalog.HasSystem(SYSTEM_ID_EV));
    EXPECT_FALSE(catalog.HasSystem(SYSTEM_ID_ABS));
    EXPECT_FALSE(catalog.HasSystem(SYSTEM_ID_EPI_AT));

    std::vector<std::string> idents;
    catalog.ListIdents(SYSTEM_ID_ENGINE, idents);
    ASSERT_EQ(idents.size(), 2u);
    EXPECT_EQ(idents[0].size(), 16u);
    EXPECT_EQ(idents[0], std::string("11111-11AA\0\0\0\0\0\0", 16));
}

TEST_F(CatalogTest, FindSystemByEntryOrByEcuAddress) {
    StandardFolder();
    CVehicleDbCatalog catalog(folder_.string(), Loader());
    catalog.BuildCatalog();
    EXPECT_EQ(catalog.FindSystem(0x320009, 0x77, Ident("22222-22BB")), SYSTEM_ID_ENGINE);
    EXPECT_EQ(catalog.FindSystem(0x320005, 0x77, Ident("PACKED-ID")), SYSTEM_ID_EV);
    EXPECT_EQ(catalog.FindSystem(0x320001, 0x29, Ident("99999-99ZZ")), SYSTEM_ID_ABS);
    EXPECT_EQ(catalog.FindSystem(0x320001, 0x31, Ident("99999-99ZZ")), SYSTEM_ID_EPS);
    EXPECT_EQ(catalog.FindSystem(0x320001, 0x77, Ident("99999-99ZZ")), 0u);
}

TEST_F(CatalogTest, CreateDbOpensTheModuleAndKeepsItLoaded) {
    StandardFolder();
    CVehicleDbCatalog catalog(folder_.string(), Loader());
    {
        std::unique_ptr<CVehicleDb> db =
            catalog.CreateDb(SYSTEM_ID_ENGINE, Ident("11111-11AA"));  // scans first
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(g_liveModules, 1);
        ASSERT_NE(db->GetEcuRecord(), nullptr);
        EXPECT_EQ(db->GetEcuRecord()->ecuLinkId, 0x320001u);
        ASSERT_NE(db->GetEcuLink(0x320001), nullptr);
    }
    EXPECT_EQ(g_liveModules, 0);
    EXPECT_EQ(catalog.CreateDb(SYSTEM_ID_ENGINE, Ident("00000-00XX")), nullptr);
    {
        // A packed identification opens through the packed reader.
        std::unique_ptr<CVehicleDb> packed = catalog.CreateDb(SYSTEM_ID_EV, Ident("PACKED-ID"));
        ASSERT_NE(packed, nullptr);
        ASSERT_NE(packed->GetEcuRecord(), nullptr);
        EXPECT_EQ(packed->GetEcuRecord()->ecuLinkId, 0x320005u);
        EXPECT_EQ(g_liveModules, 1);
    }
    EXPECT_EQ(catalog.CreateDb(SYSTEM_ID_ABS, Ident("11111-11AA")), nullptr);
    EXPECT_EQ(g_liveModules, 0);
}

TEST_F(CatalogTest, EmptyFolderScansAgainOnEveryCreate) {
    CVehicleDbCatalog catalog(folder_.string(), Loader());
    Touch("KRMX0001.so");  // in the folder, but it does not load
    EXPECT_TRUE(catalog.BuildCatalog());
    EXPECT_TRUE(catalog.GetEntries().empty());
    const int before = loads_;
    EXPECT_EQ(catalog.CreateDb(SYSTEM_ID_ENGINE, Ident("11111-11AA")), nullptr);
    EXPECT_EQ(loads_, before + 1);
    EXPECT_EQ(catalog.CreateDb(SYSTEM_ID_ENGINE, Ident("11111-11AA")), nullptr);
    EXPECT_EQ(loads_, before + 2);

    CVehicleDbCatalog missing((folder_ / "nowhere").string(), Loader());
    EXPECT_TRUE(missing.BuildCatalog());
    EXPECT_TRUE(missing.GetEntries().empty());
}

TEST_F(CatalogTest, ARelativeFolderIsLoadedByAbsolutePath) {
    StandardFolder();
    std::vector<std::string> paths;
    auto loader = Loader();
    CVehicleDbCatalog catalog(std::filesystem::relative(folder_).string(), [&](const std::string& path) {
        paths.push_back(path);
        return loader(path);
    });
    catalog.BuildCatalog();
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
}

TEST(CatalogNameTest, ModuleFileNames) {
    EXPECT_TRUE(IsDbModuleFileName("KRMX0000.so"));
    EXPECT_TRUE(IsDbModuleFileName("krmx5000.SO"));
    EXPECT_TRUE(IsDbModuleFileName("KrMx9ABC.so"));
    EXPECT_FALSE(IsDbModuleFileName("KRMX000.so"));
    EXPECT_FALSE(IsDbModuleFileName("KRMX00000.so"));
    EXPECT_FALSE(IsDbModuleFileName("KRMX0000.dll"));
    EXPECT_FALSE(IsDbModuleFileName("KRMX0000.so.1"));
    EXPECT_FALSE(IsDbModuleFileName("XRMX0000.so"));
}

TEST(VehicleDbTest, LoadModuleTakesOnlyNamesOfTheDatabaseFolder) {
    std::vector<std::string> asked;
    CTableDb db("/opt/quenta/Database", [&](const std::string& path) -> std::unique_ptr<CDbModule> {
        asked.push_back(path);
        return nullptr;
    });
    EXPECT_FALSE(db.LoadModule("../lib/evil.so"));
    EXPECT_FALSE(db.LoadModule(""));
    EXPECT_FALSE(db.LoadModule("KRMX0000.so"));
    EXPECT_EQ(asked, (std::vector<std::string>{"/opt/quenta/Database/KRMX0000.so"}));
}

// The delivered modules, as the build puts them beside the program.
class RealModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("QUENTA_BIN_DIR");
        if (bin == nullptr || !std::filesystem::is_directory(std::string(bin) + "/Database"))
            GTEST_SKIP() << "no Database folder in the build";
        folder_ = std::string(bin) + "/Database";
    }
    std::string folder_;
    ScopedDictionary dict_{StandardTexts()};
};

TEST_F(RealModulesTest, CatalogueOfTheBuiltModules) {
    CVehicleDbCatalog catalog(folder_);
    catalog.BuildCatalog();
    ASSERT_EQ(catalog.GetScannedFiles().size(), 18u);
    EXPECT_EQ(catalog.GetScannedFiles().front(), "KRMX0000.so");
    EXPECT_EQ(catalog.GetScannedFiles().back(), "KRMX9000.so");
    for (std::uint32_t id : {SYSTEM_ID_ENGINE, SYSTEM_ID_TRANSMISSION, SYSTEM_ID_ABS, SYSTEM_ID_EPI_AT,
                             SYSTEM_ID_EV, SYSTEM_ID_OBD})
        EXPECT_TRUE(catalog.HasSystem(id)) << std::hex << id;
    EXPECT_FALSE(catalog.HasSystem(SYSTEM_ID_EPS));
    EXPECT_EQ(catalog.GetEntries().size(), 79u);

    // Every identification opens its own module with its menus and items.
    for (const auto& [key, entry] : catalog.GetEntries()) {
        SCOPED_TRACE(entry.strFileName);
        std::unique_ptr<CVehicleDb> db = catalog.CreateDb(key.nSystemId, key.ident.data());
        ASSERT_NE(db, nullptr);
        ASSERT_NE(db->GetEcuRecord(), nullptr);
        const std::uint32_t link = db->GetEcuRecord()->ecuLinkId;
        EXPECT_EQ(link, entry.nValue);
        ASSERT_NE(db->GetEcuLink(link), nullptr);
        EXPECT_NE(db->GetMenuRecord(link, 0x8000), nullptr);
        std::uint8_t options[256];
        ASSERT_TRUE(db->GetOptionBytes(db->GetEcuLink(link)->optionBytesId, options));
        std::vector<CCtrlDataListItem> items;
        EXPECT_TRUE(db->LoadDataItems(link, items));
        std::vector<CCtrlAcItem> controls;
        EXPECT_TRUE(db->LoadControlItems(link, controls));
    }
}

}  // namespace
