// Data-list items, freeze-frame items and DTC definitions built from the
// vehicle database, with the per-item settings of the per-system settings file.
#ifndef QUENTA_CORE_ITEMS_CTRL_DATA_LIST_ITEM_H
#define QUENTA_CORE_ITEMS_CTRL_DATA_LIST_ITEM_H

#include <cstdint>
#include <vector>

#include "core/items/ctrl_item.h"
#include "core/items/trigger_record.h"
#include "dbmodule/db_records.h"

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

class CDbTableCache;

constexpr std::uint32_t ITEM_FLAG_SIGNED = 0x80000;

// Graph flags: bits 0-3 the graph pane (0 = none); bit 8 the trigger is on.
constexpr std::uint32_t GRAPH_FLAG_PANE_MASK = 0xF;
constexpr std::uint32_t GRAPH_FLAG_TRIGGER = 0x100;
// The graph flags of a freeze-frame item's description.
constexpr std::uint32_t GRAPH_FLAG_FREEZE_FRAME = 0x400;

// A display state of a state item: its graph level and its text.
struct GRAPH_STATE_PAIR {
    std::int32_t nLevel;
    const char* pszText;
};

// The graph range record: raw range, graph range and the display states.
struct VALUE_FORMAT {
    std::uint32_t nLowestRaw;
    std::uint32_t nHighestRaw;
    std::uint32_t nBottomRaw;
    std::uint32_t nTopRaw;
    GRAPH_STATE_PAIR pairs[32];
};

// One item's description for the graph control.
struct GRAPH_ITEM_DEF {
    std::uint32_t nTag;
    std::uint32_t nId;
    std::uint32_t nFlags;
    std::uint32_t nValueClass;
    const char* pszName;
    VALUE_FORMAT format;
};

class CCtrlDataListItem : public CCtrlItem {
public:
    CCtrlDataListItem() = default;
    CCtrlDataListItem(const CCtrlDataListItem& other);
    CCtrlDataListItem& operator=(const CCtrlDataListItem& other);
    ~CCtrlDataListItem() override = default;

    // Fills the item from its record; settings restored into the item (id,
    // graph range, graph flags, trigger) are kept, repaired where out of range.
    void InitFromDb(const DB_DATA_ITEM& rec, const CDbTableCache& cache);
    // Derives the display-state pairs and the default trigger from the
    // filled fields; the last step of filling an item from any database.
    void FinishInit();
    void GetGraphItem(GRAPH_ITEM_DEF* def) const;
    // u32 id, graph minimum, graph maximum, graph flags; from schema 2 the trigger.
    virtual void SerializeSettings(std::uint32_t schema, platform::CArchiveWriter& ar) const;
    virtual void SerializeSettings(std::uint32_t schema, platform::CArchiveReader& ar);

    std::uint32_t m_nItemId = 0;
    std::uint32_t m_nFlags = 0;
    std::uint32_t m_nGraphTag = 0;
    DB_REQUEST m_Request = {};
    std::uint32_t m_nByteOffset = 0;
    std::uint32_t m_nLength = 0;
    char m_szName[64] = {};
    std::uint32_t m_nRawMin = 0;
    std::uint32_t m_nRawMax = 0;
    std::uint32_t m_nGraphMin = 0;
    std::uint32_t m_nGraphMax = 0;
    std::uint32_t m_nGraphFlags = 0;
    VALUE_FORMAT m_GraphRange = {};
    CTriggerRecord m_Trigger;
    CTriggerRecord m_EditTrigger;
    std::uint32_t m_nLastRaw = 0;
    std::uint32_t m_nTriggerFired = 0;
    std::uint8_t m_RawBytes[4] = {};
    std::uint32_t m_ActiveTestIds[32] = {};
    // Generic OBD-II: the ECU whose answer holds the value (0: the first answer to the request).
    std::uint32_t m_nObdEcu = 0;

private:
    // Points the display-state pairs at this item's own state texts.
    void RebuildGraphStates();
};

class CCtrlFreezeFrameItem : public CCtrlItem {
public:
    CCtrlFreezeFrameItem() = default;
    ~CCtrlFreezeFrameItem() override = default;
    CCtrlFreezeFrameItem(const CCtrlFreezeFrameItem&) = default;
    CCtrlFreezeFrameItem& operator=(const CCtrlFreezeFrameItem&) = default;

    void InitFromDb(const DB_FF_ITEM& rec, const CDbTableCache& cache);
    // The value class is left as the caller set it.
    void GetGraphItem(GRAPH_ITEM_DEF* def) const;
    // One column text per stored value, then the unit text.
    void FillColumnTexts();
    // u32 item id.
    virtual void SerializeSettings(std::uint32_t schema, platform::CArchiveWriter& ar) const;
    virtual void SerializeSettings(std::uint32_t schema, platform::CArchiveReader& ar);

    std::uint32_t m_nItemId = 0;
    std::uint32_t m_nFlags = 0;
    std::uint32_t m_nByteOffset = 0;
    std::uint32_t m_nLength = 0;
    char m_szName[64] = {};
    std::uint32_t m_nValueCount = 0;
    std::uint32_t m_Values[16] = {};
    // Generic OBD-II: the PID whose freeze-frame answer holds the value (0: a maker's item).
    std::uint8_t m_nObdPid = 0;
};

// Generic OBD-II keeps no freeze-frame records: a frame's values are the
// current-data PIDs, shown with the data items' own conversions.
CCtrlFreezeFrameItem FreezeFrameItemOfObdData(const CCtrlDataListItem& item);
// The frame's items of those data items, merged into the items restored from the settings file
// as the database merges its records: restored ones keep their order (those without a data item
// leave), the others follow in data order.
void MergeObdFreezeFrameItems(std::vector<CCtrlFreezeFrameItem>& items,
                              const std::vector<CCtrlDataListItem>& data);

class CCtrlDtcRecord {
public:
    CCtrlDtcRecord() = default;
    virtual ~CCtrlDtcRecord() = default;
    CCtrlDtcRecord(const CCtrlDtcRecord&) = default;
    CCtrlDtcRecord& operator=(const CCtrlDtcRecord&) = default;

    void InitFromDb(const DB_DTC& rec, const CDbTableCache& cache);

    std::uint32_t m_nDtcId = 0;
    std::uint32_t m_nDtcFlags = 0;
    std::uint16_t m_wDtcCode = 0;
    std::uint8_t m_nStatusMask = 0;
    std::uint8_t m_nStatusValue = 0;
    char m_szText[256] = {};
    CDtcTriggerRecord m_Trigger;
    CDtcTriggerRecord m_EditTrigger;
};

// Schemas of the item arrays in the per-system settings file.
constexpr std::uint32_t DATALIST_SETTINGS_SCHEMA = 2;
constexpr std::uint32_t FREEZEFRAME_SETTINGS_SCHEMA = 1;

// count; u32 schema; the items. Reading replaces the array only when the
// whole array was read; a newer schema raises ArchiveError(kBadSchema).
void SaveDataListSettings(platform::CArchiveWriter& ar, const std::vector<CCtrlDataListItem>& items);
void LoadDataListSettings(platform::CArchiveReader& ar, std::vector<CCtrlDataListItem>& items);
void SaveFreezeFrameSettings(platform::CArchiveWriter& ar, const std::vector<CCtrlFreezeFrameItem>& items);
void LoadFreezeFrameSettings(platform::CArchiveReader& ar, std::vector<CCtrlFreezeFrameItem>& items);

#endif
