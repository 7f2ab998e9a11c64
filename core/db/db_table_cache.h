// The tables of one open table-format module, fetched once, and the option
// bytes of the current ECU variant.
#ifndef QUENTA_CORE_DB_DB_TABLE_CACHE_H
#define QUENTA_CORE_DB_DB_TABLE_CACHE_H

#include <cstdint>
#include <cstring>

#include "dbmodule/db_records.h"

class CDbTableCache {
public:
    CDbTableCache() { std::memset(m_OptionBytes, 0xFF, sizeof(m_OptionBytes)); }
    virtual ~CDbTableCache() = default;
    CDbTableCache(const CDbTableCache&) = delete;
    CDbTableCache& operator=(const CDbTableCache&) = delete;

    // Fetches every table type 0 to 18 once. False without an entry point.
    bool BindModule(PFN_GetDbTable getDbTable) {
        Unbind();
        if (getDbTable == nullptr) return false;
        m_pfnGetDbTable = getDbTable;
        for (std::uint32_t type = 0; type < DBT_COUNT; ++type) {
            const void* first = nullptr;
            std::uint32_t count = 0;
            getDbTable(type, &first, &count);
            // A table without records is no table.
            if (first != nullptr && count != 0) m_Tables[type] = {first, count};
        }
        return true;
    }
    // Forgets the module and every table.
    void Unbind() {
        m_pfnGetDbTable = nullptr;
        for (TableRef& t : m_Tables) t = TableRef{};
    }
    bool IsBound() const { return m_pfnGetDbTable != nullptr; }

    void SetOptionBytes(const std::uint8_t bytes[256]) { std::memcpy(m_OptionBytes, bytes, 256); }
    const std::uint8_t* GetOptionBytes() const { return m_OptionBytes; }
    // True when the mask is 0, else whether option byte [index] AND mask is set.
    bool TestOption(std::uint8_t index, std::uint8_t mask) const {
        return DbTestOption(m_OptionBytes, index, mask);
    }

    template <typename T>
    std::uint32_t GetTable(std::uint32_t type, const T** table) const {
        if (type >= DBT_COUNT || m_Tables[type].first == nullptr) {
            *table = nullptr;
            return 0;
        }
        *table = static_cast<const T*>(m_Tables[type].first);
        return m_Tables[type].count;
    }
    std::uint32_t GetStateTexts(const DB_STATE_TEXT** table) const { return GetTable(DBT_STATE_TEXT, table); }
    std::uint32_t GetDataConditions(const DB_DATA_CONDITION** table) const {
        return GetTable(DBT_DATA_CONDITION, table);
    }
    std::uint32_t GetDtcConditions(const DB_DTC_CONDITION** table) const {
        return GetTable(DBT_DTC_CONDITION, table);
    }

private:
    struct TableRef {
        const void* first = nullptr;
        std::uint32_t count = 0;
    };
    PFN_GetDbTable m_pfnGetDbTable = nullptr;
    TableRef m_Tables[DBT_COUNT];
    std::uint8_t m_OptionBytes[256];
};

#endif
