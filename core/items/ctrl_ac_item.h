// The item of an actuator control: its request, value range, selectable
// states and preconditions, and the value bytes it sends.
#ifndef QUENTA_CORE_ITEMS_CTRL_AC_ITEM_H
#define QUENTA_CORE_ITEMS_CTRL_AC_ITEM_H

#include <array>
#include <cstdint>
#include <memory>

#include "core/items/ctrl_cond.h"
#include "core/items/ctrl_item.h"
#include "core/items/panel_item.h"
#include "dbmodule/db_records.h"

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

constexpr std::uint32_t AC_MAX_CONDITIONS = 32;

class CCtrlAcItem : public CCtrlItem {
public:
    CCtrlAcItem() = default;
    ~CCtrlAcItem() override = default;
    CCtrlAcItem(const CCtrlAcItem& other);
    CCtrlAcItem& operator=(const CCtrlAcItem& other);

    void InitFromDb(const DB_CONTROL& rec, const CDbTableCache& cache);
    void GetPanelItem(PANEL_ITEM* item) const;
    // Writes parameter bytes 1-4 of the request for a target (a raw value, or
    // the index among the selectable states). False, and nothing may be sent,
    // when the value cannot be encoded: a value length the control bytes have
    // no form for, a state index beyond the selectable states, an unknown kind.
    bool BuildControlBytes(std::uint32_t target);
    // Writes parameter bytes 1-4 that hand the actuator back; false as above.
    bool BuildReleaseBytes();

    // The item id only.
    virtual void SerializeSettings(std::uint32_t schema, platform::CArchiveWriter& ar) const;
    virtual void SerializeSettings(std::uint32_t schema, platform::CArchiveReader& ar);

    const CCtrlCond* GetCondition(std::uint32_t i) const {
        return i < AC_MAX_CONDITIONS ? m_Conditions[i].get() : nullptr;
    }

    std::uint32_t m_nItemId = 0;
    std::uint32_t m_nCtrlFlags = 0;
    DB_REQUEST m_Request = {};
    std::uint32_t m_nValueLength = 0;
    char m_szName[64] = {};
    std::array<std::unique_ptr<CCtrlCond>, AC_MAX_CONDITIONS> m_Conditions;
    std::uint32_t m_nMonitorId = 0;
    std::uint32_t m_nValueMin = 0;
    std::uint32_t m_nValueMax = 0;
    std::uint32_t m_nPanelWord = 0;
    std::uint32_t m_nValueBits = 0;
    std::uint32_t m_nRestValue = 0;

private:
    std::uint8_t* P() { return m_Request.params; }  // P()[1] .. P()[4] are the value bytes
};

#endif
