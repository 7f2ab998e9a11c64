// Fuzz target of the packed-format database reader. The input fills the
// twenty packed tables (raw records, keys pointed at dictionary keys); the
// reader opens the identification and builds every record and item it
// offers. What it finds has the id that was asked for, and it builds no more
// items than there are records.
#include <cstring>
#include <vector>

#include "core/db/packed_db.h"
#include "tests/fuzz/db_fuzz_records.h"
#include "tests/support/db_tables.h"

namespace {

constexpr char kIdent[16] = "PK-ECU";

void FillTables(fuzz::CInput& in, PackedTables& t) {
    for (std::size_t n = 1 + in.U8() % 3; n > 0; --n) {
        DB_PK_ECU ecu = in.Record<DB_PK_ECU>();
        if (in.Bool()) std::memcpy(ecu.ident, kIdent, sizeof ecu.ident);
        t.ecus.push_back(ecu);
    }
    fuzz::Fill(in, t.links, [](DB_PK_LINK&) {});
    fuzz::Fill(in, t.heads, [&in](DB_PK_MENU_HEAD& r) { r.title = fuzz::Key(in, false); });
    fuzz::Fill(in, t.menuItems, [&in](DB_PK_MENU_ITEM& r) { r.label = fuzz::Key(in, false); });
    fuzz::Fill(in, t.requests, [](DB_PK_FUNC_REQUEST&) {});
    fuzz::Fill(in, t.dtcs, [&in](DB_PK_DTC& r) { r.text = fuzz::Key(in, false); });
    fuzz::Fill(in, t.dtcLists, [](DB_PK_DTC_LIST&) {});
    fuzz::Fill(in, t.items, [&in](DB_PK_DATA_ITEM& r) { r.name = fuzz::Key(in, false); });
    fuzz::Fill(in, t.itemLinks, [](DB_PK_ITEM_LINK&) {});
    fuzz::Fill(in, t.tests, [&in](DB_PK_TEST& r) { r.title = fuzz::Key(in, false); });
    fuzz::Fill(in, t.numerics, [](DB_PK_NUMERIC_CONTROL&) {});
    fuzz::Fill(in, t.ctrlStates, [&in](DB_PK_CONTROL_STATE& r) { r.text = fuzz::Key(in, false); });
    fuzz::Fill(in, t.pres, [&in](DB_PK_PRECONDITION& r) { r.message = fuzz::Key(in, false); });
    fuzz::Fill(in, t.testItems, [](DB_PK_TEST_ITEM&) {});
    fuzz::Fill(in, t.frames, [&in](DB_PK_FF_FRAME& r) { r.label = fuzz::Key(in, false); });
    fuzz::Fill(in, t.codes, [](DB_PK_FF_CODES&) {});
    fuzz::Fill(in, t.ffItems, [&in](DB_PK_FF_ITEM& r) { r.name = fuzz::Key(in, false); });
    fuzz::Fill(in, t.ffLinks, [](DB_PK_ITEM_LINK&) {});
    fuzz::Fill(in, t.units, [&in](DB_PK_UNIT& r) { r.text = fuzz::Key(in, false); });
    fuzz::Fill(in, t.states, [&in](DB_PK_STATE& r) { r.text = fuzz::Key(in, false); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScopedDictionary dictionary(StandardTexts());
    fuzz::CInput in(data, size);
    PackedTables tables;
    FillTables(in, tables);
    BindPackedTables(&tables);

    CPackedDb db(fuzz::ScratchFolder());
    if (db.OpenTables(&ServePackedTables, reinterpret_cast<const std::uint8_t*>(kIdent))) {
        const DB_ECU* ecu = db.GetEcuRecord();
        fuzz::Require(ecu != nullptr && std::memcmp(ecu->identKey, kIdent, 16) == 0,
                      "the ECU opened is the one asked for");
        fuzz::RecordCounts counts;
        // Each list or link record of the link takes the records it names, so
        // a list or item linked twice comes twice.
        counts.dtcs = tables.dtcs.size() * tables.dtcLists.size();
        counts.dataItems = tables.items.size() * tables.itemLinks.size();
        counts.ffItems = tables.ffItems.size() * tables.ffLinks.size();
        fuzz::WalkLink(db, ecu->ecuLinkId, counts);
    }
    BindPackedTables(nullptr);
    return 0;
}
