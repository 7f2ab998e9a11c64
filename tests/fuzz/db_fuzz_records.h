// Database records from fuzz input, shared by the two database targets:
// raw bytes for every field, then each key pointed at a dictionary key (or
// null where the caller allows it) and ids kept to a few values so that
// records meet each other.
#ifndef QUENTA_TESTS_FUZZ_DB_FUZZ_RECORDS_H
#define QUENTA_TESTS_FUZZ_DB_FUZZ_RECORDS_H

#include <cstddef>
#include <limits>
#include <vector>

#include "core/db/vehicle_db.h"
#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"
#include "dbmodule/db_records.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

inline DB_KEY Key(CInput& in, bool mayBeNull) {
    static constexpr const char* kKeys[] = {
        "IDL_DATA_ENGINE_SPEED", "IDL_UNIT_FMT_0F", "IDL_UNIT_RPM", "IDL_UNIT_DEGC", "", "\xFF"};
    const std::uint8_t pick = in.U8();
    if (mayBeNull && (pick & 0x80) != 0) return nullptr;
    return kKeys[pick % std::size(kKeys)];
}

inline std::uint32_t Id(CInput& in, std::uint32_t kind) {
    return (kind << 16) | (in.U8() & 3u);
}

// Up to four records of T; `fix` points the keys (raw bytes are no pointers).
template <typename T, typename Fix>
void Fill(CInput& in, std::vector<T>& out, Fix fix) {
    for (std::size_t n = in.U8() % 5; n > 0 && !in.Empty(); --n) {
        T record = in.Record<T>();
        fix(record);
        out.push_back(record);
    }
}

template <typename T>
void CheckFound(const T* record, std::uint32_t id) {
    if (record)
        Require((record->id & 0x0FFFFFFFu) == (id & 0x0FFFFFFFu), "a record found has the id asked for");
}

// How many records of each item kind the tables hold.
struct RecordCounts {
    std::size_t dtcs = 0;
    std::size_t dataItems = 0;
    std::size_t controls = std::numeric_limits<std::size_t>::max();
    std::size_t ffItems = 0;
};

// Asks an opened database for every kind of record of one link: what it
// finds has the id asked for, and it builds no more items than there are records.
inline void WalkLink(CVehicleDb& db, std::uint32_t linkId, const RecordCounts& counts) {
    if (const DB_ECU_LINK* link = db.GetEcuLink(linkId)) {
        CheckFound(link, linkId);
        std::uint8_t bytes[256];
        db.GetOptionBytes(link->optionBytesId, bytes);
    }
    for (std::uint32_t n = 0; n < 8; ++n) {
        CheckFound(db.GetMenuRecord(linkId, n), n);
        CheckFound(db.GetDataListFunc(linkId, 0x20000 | n), 0x20000 | n);
        CheckFound(db.GetDtcFunc(linkId, 0x30000 | n), 0x30000 | n);
        CheckFound(db.GetClearDtcFunc(linkId, 0x40000 | n), 0x40000 | n);
        CheckFound(db.GetFreezeFrameFunc(linkId, 0x50000 | n), 0x50000 | n);
        CheckFound(db.GetActiveTest(linkId, 0x60000 | n), 0x60000 | n);
        CheckFound(db.GetActiveTest(linkId, 0x80000 | n), 0x80000 | n);
        db.GetControlDesc(linkId, n);
    }
    std::vector<CCtrlDtcRecord> dtcs;
    db.LoadDtcDefs(linkId, dtcs);
    Require(dtcs.size() <= counts.dtcs, "no more DTCs than records");
    std::vector<CCtrlDataListItem> items;
    db.LoadDataItems(linkId, items);
    Require(items.size() <= counts.dataItems, "no more data items than records");
    std::vector<CCtrlAcItem> controls;
    db.LoadControlItems(linkId, controls);
    Require(controls.size() <= counts.controls, "no more controls than records");
    std::vector<CCtrlFreezeFrameItem> ff;
    db.LoadFreezeFrameItems(linkId, ff);
    Require(ff.size() <= counts.ffItems, "no more freeze-frame items than records");
}

}  // namespace fuzz

#endif
