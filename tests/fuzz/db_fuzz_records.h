// Database records from fuzz input, shared by the two database targets:
// raw bytes for every field, then each key pointed at a dictionary key (or
// null where the caller allows it) and ids kept to a few values so that
// records meet each other.
#ifndef QUENTA_TESTS_FUZZ_DB_FUZZ_RECORDS_H
#define QUENTA_TESTS_FUZZ_DB_FUZZ_RECORDS_H

#include <vector>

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

}  // namespace fuzz

#endif
