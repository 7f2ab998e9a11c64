// Fuzz target of the table-format database and the catalogue. The input
// fills a table set of the test builder (raw records, each key pointing at a
// dictionary key or null where null ends a list); the catalogue scans a
// module serving it and the reader opens every identification it lists.
// What the reader finds has the id that was asked for, and it builds no more
// items than there are records.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/db/table_db.h"
#include "core/db/vehicle_db_catalog.h"
#include "tests/fuzz/db_fuzz_records.h"
#include "tests/support/db_tables.h"

namespace {

void FillTables(fuzz::CInput& in, FakeTables& t) {
    for (std::size_t n = 1 + in.U8() % 3; n > 0; --n)
        t.ecus.push_back(MakeEcu(in.Bool() ? "11111-11AA" : "22222-22BB", fuzz::Id(in, 0x32)));
    fuzz::Fill<DB_ECU_LINK>(in, t.links, [&in](DB_ECU_LINK& r) { r.id = fuzz::Id(in, 0x32); });
    fuzz::Fill<DB_OPTION_BYTES>(in, t.options, [&in](DB_OPTION_BYTES& r) { r.id = fuzz::Id(in, 0x20); });
    fuzz::Fill<DB_MENU>(in, t.menus, [&in](DB_MENU& r) {
        r.id = in.U8() & 3u;
        r.title = fuzz::Key(in, false);
        for (DB_MENU_ITEM& item : r.items) item.label = fuzz::Key(in, true);
    });
    fuzz::Fill<DB_FUNC_DATALIST>(in, t.dataListFuncs,
                                 [&in](DB_FUNC_DATALIST& r) { r.title = fuzz::Key(in, false); });
    fuzz::Fill<DB_FUNC_DTC>(in, t.dtcFuncs, [&in](DB_FUNC_DTC& r) { r.title = fuzz::Key(in, false); });
    fuzz::Fill<DB_FUNC_CLEARDTC>(in, t.clearDtcFuncs,
                                 [&in](DB_FUNC_CLEARDTC& r) { r.title = fuzz::Key(in, false); });
    fuzz::Fill<DB_FUNC_FREEZEFRAME>(in, t.ffFuncs, [&in](DB_FUNC_FREEZEFRAME& r) {
        r.title = fuzz::Key(in, false);
        for (DB_FF_FRAME& f : r.frames) f.label = fuzz::Key(in, true);
        for (DB_FF_MOMENT& m : r.moments) m.label = fuzz::Key(in, true);
    });
    fuzz::Fill<DB_ACTIVE_TEST>(in, t.activeTests,
                               [&in](DB_ACTIVE_TEST& r) { r.title = fuzz::Key(in, false); });
    fuzz::Fill<DB_DATA_ITEM>(in, t.dataItems, [&in](DB_DATA_ITEM& r) {
        r.name = fuzz::Key(in, false);
        r.format = fuzz::Key(in, false);
        r.unit = fuzz::Key(in, true);
    });
    fuzz::Fill<DB_STATE_TEXT>(in, t.states, [&in](DB_STATE_TEXT& r) { r.text = fuzz::Key(in, false); });
    fuzz::Fill<DB_DTC>(in, t.dtcs, [&in](DB_DTC& r) { r.text = fuzz::Key(in, false); });
    fuzz::Fill<DB_FF_ITEM>(in, t.ffItems, [&in](DB_FF_ITEM& r) {
        r.name = fuzz::Key(in, false);
        r.format = fuzz::Key(in, false);
        r.unit = fuzz::Key(in, true);
    });
    fuzz::Fill<DB_CONTROL>(in, t.controls, [&in](DB_CONTROL& r) {
        r.name = fuzz::Key(in, false);
        r.format = fuzz::Key(in, false);
        r.unit = fuzz::Key(in, true);
    });
    fuzz::Fill<DB_DATA_CONDITION>(in, t.dataConds,
                                  [&in](DB_DATA_CONDITION& r) { r.message = fuzz::Key(in, true); });
    fuzz::Fill<DB_DTC_CONDITION>(in, t.dtcConds,
                                 [&in](DB_DTC_CONDITION& r) { r.message = fuzz::Key(in, true); });
    fuzz::Fill<DB_MENU_ORDER>(in, t.menuOrder, [](DB_MENU_ORDER&) {});
    fuzz::Fill<DB_CONTROL_DESC>(in, t.controlDescs,
                                [&in](DB_CONTROL_DESC& r) { r.text = fuzz::Key(in, false); });
}

void Walk(CVehicleDb& db, const FakeTables& t) {
    fuzz::Require(db.GetEcuRecord() != nullptr, "an opened database has its ECU");
    const fuzz::RecordCounts counts{t.dtcs.size(), t.dataItems.size(), t.controls.size(), t.ffItems.size()};
    for (const DB_ECU_LINK& link : t.links) fuzz::WalkLink(db, link.id, counts);
}

class CFakeModule : public CDbModule {
public:
    PFN_GetDbTable GetDbTable() const override { return FakeGetDbTable(0); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScopedDictionary dictionary(StandardTexts());
    static const std::string folder = [] {
        const std::string path = fuzz::ScratchFolder() + "/Database";
        std::filesystem::create_directories(path);
        std::ofstream(path + "/KRMX0000.so") << "x";
        return path;
    }();

    fuzz::CInput in(data, size);
    FakeTables tables;
    FillTables(in, tables);
    BindFakeTables(0, &tables);

    CVehicleDbCatalog catalog(folder, [](const std::string&) { return std::make_unique<CFakeModule>(); });
    catalog.BuildCatalog();
    for (const auto& [key, entry] : catalog.GetEntries()) {
        std::unique_ptr<CVehicleDb> db = catalog.CreateDb(key.nSystemId, key.ident.data());
        if (db) Walk(*db, tables);
    }
    CTableDb direct(folder);
    if (direct.OpenTables(FakeGetDbTable(0), reinterpret_cast<const std::uint8_t*>("11111-11AA\0\0\0\0\0\0")))
        Walk(direct, tables);
    BindFakeTables(0, nullptr);
    return 0;
}
