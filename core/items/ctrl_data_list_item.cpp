/*
 * Builds data-list items, freeze-frame items and DTC definitions from database records, and stores
 * the items' settings. Settings are loaded into the items before InitFromDb runs, which treats a
 * nonzero id or graph range as restored and fills in the rest. Both item kinds share
 * TakeItemRecord for conversion, texts and states; data items then pass through FinishInit for
 * their display states and trigger. Generic OBD-II freeze-frame items are instead derived from
 * data items that are already filled.
 */
#include "core/items/ctrl_data_list_item.h"

#include <algorithm>
#include <cstring>

#include "core/db/db_table_cache.h"
#include "core/items/item_text.h"
#include "platform/archive.h"

namespace {

// Settings files hold one entry per database item; the tables have a few hundred.
constexpr std::uint32_t kMaxStoredItems = 4096;
// The low four flag bits of a freeze-frame item name its moment group.
constexpr std::uint32_t kFreezeFrameGroupBits = 0xF;

// Maps signed values onto unsigned ones in the same order by adding half the range. For length 1
// the bias is 128, so -128 becomes 0, -1 becomes 127 and 127 becomes 255. Without the signed flag,
// or with a length outside 1 to 4, values and offset pass through unchanged.
struct SignBias {
    std::uint64_t bias = 0;  // 2^(8L-1)
    std::uint64_t mask = 0;  // 2^(8L) - 1
    bool active = false;

    SignBias(std::uint32_t flags, std::uint32_t length) {
        if ((flags & ITEM_FLAG_SIGNED) && length >= 1 && length <= 4) {
            // Built in 64 bits because length 4 needs 2^32 for the mask, which a 32-bit shift
            // cannot form.
            bias = std::uint64_t{1} << (8 * length - 1);
            mask = (std::uint64_t{1} << (8 * length)) - 1;
            active = true;
        }
    }
    std::uint32_t Apply(std::int32_t v) const {
        if (!active) return static_cast<std::uint32_t>(v);
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) + bias) &
                                          mask);
    }
    // Cancels the bias in the conversion. With scale 0.5 and offset 10 the offset becomes -54, so
    // -1, biased to 127, gives 63.5 - 54 = 9.5, the same as -0.5 + 10.
    double OffsetFor(double offset, double scale) const {
        return active ? offset - static_cast<double>(bias) * scale : offset;
    }
};

// What both item records carry: flags, position, conversion, name and
// format texts, and the state list, from which the value class follows.
template <typename Item, typename Rec>
void TakeItemRecord(Item& item, const Rec& rec, const CDbTableCache& cache) {
    const SignBias sign(rec.flags, rec.length);
    item.m_nFlags = rec.flags;
    item.m_nUnitCategory = rec.unitCategory;
    item.m_nByteOffset = rec.byteOffset;
    item.m_nLength = rec.length;
    item.m_nConvKind = rec.convKind;
    item.m_nBitShift = rec.bitShift;
    item.m_nBitMask = rec.bitMask;
    item.m_dScale = rec.scale;
    item.m_dOffset = sign.OffsetFor(rec.offset, rec.scale);
    CopyText(item.m_szName, ItemText(rec.name));
    CopyText(item.m_szFormat, ItemText(rec.format));
    if (rec.stateListId != 0) {
        item.LoadStateTable(rec.stateListId, cache);
        item.m_nValueClass = VALUE_CLASS_STATE;
    } else {
        item.m_nValueClass = VALUE_CLASS_NUMERIC;
        // A numeric value with a mask is a bit field of its bytes (the maker's numeric items name none).
        item.m_bBitField = rec.bitMask != 0;
    }
}

}  // namespace

CCtrlDataListItem::CCtrlDataListItem(const CCtrlDataListItem& other) : CCtrlItem(other) {
    *this = other;
}

// Written by hand because m_GraphRange holds pointers to the state texts of the item that owns it;
// a memberwise copy would leave them pointing into the other item. A new member must be added to
// this list or copies lose it. The copy constructor comes through here too, and with no move
// operations declared, so does a vector that relocates its items.
CCtrlDataListItem& CCtrlDataListItem::operator=(const CCtrlDataListItem& other) {
    if (this == &other) return *this;
    CCtrlItem::operator=(other);
    m_nItemId = other.m_nItemId;
    m_nFlags = other.m_nFlags;
    m_nGraphTag = other.m_nGraphTag;
    m_Request = other.m_Request;
    m_nByteOffset = other.m_nByteOffset;
    m_nLength = other.m_nLength;
    std::memcpy(m_szName, other.m_szName, sizeof(m_szName));
    m_nRawMin = other.m_nRawMin;
    m_nRawMax = other.m_nRawMax;
    m_nGraphMin = other.m_nGraphMin;
    m_nGraphMax = other.m_nGraphMax;
    m_nGraphFlags = other.m_nGraphFlags;
    m_GraphRange = other.m_GraphRange;
    m_Trigger = other.m_Trigger;
    m_EditTrigger = other.m_EditTrigger;
    m_nLastRaw = other.m_nLastRaw;
    m_nTriggerFired = other.m_nTriggerFired;
    std::memcpy(m_RawBytes, other.m_RawBytes, sizeof(m_RawBytes));
    std::memcpy(m_ActiveTestIds, other.m_ActiveTestIds, sizeof(m_ActiveTestIds));
    m_nObdEcu = other.m_nObdEcu;
    // Must follow the base assignment, which brings over the value class and the states that the
    // pairs are rebuilt from.
    RebuildGraphStates();
    return *this;
}

void CCtrlDataListItem::RebuildGraphStates() {
    // All pairs are cleared first, so no pointer to an earlier state text survives, even when the
    // item is no longer a state item.
    for (GRAPH_STATE_PAIR& p : m_GraphRange.pairs) p = GRAPH_STATE_PAIR{0, nullptr};
    if (m_nValueClass != VALUE_CLASS_STATE) return;
    std::size_t n = 0;
    for (const CStateEntry& e : m_States.m_Entries) {
        // The array has 32 slots; further display states are dropped. States without the display
        // flag take no slot.
        if (n == 32) break;
        if (e.m_nFlags & STATE_FLAG_DISPLAY)
            m_GraphRange.pairs[n++] = GRAPH_STATE_PAIR{e.m_nLevel, e.m_szText};
    }
}

void CCtrlDataListItem::InitFromDb(const DB_DATA_ITEM& rec, const CDbTableCache& cache) {
    if (m_nItemId == 0) m_nItemId = rec.id;
    const SignBias sign(rec.flags, rec.length);

    // Both ends zero means that no range was restored, so the record's own range is taken.
    if (m_nGraphMin == 0 && m_nGraphMax == 0) {
        m_nGraphMin = sign.Apply(rec.graphMin);
        m_nGraphMax = sign.Apply(rec.graphMax);
    }
    m_nRawMin = sign.Apply(rec.rawMin);
    m_nRawMax = sign.Apply(rec.rawMax);

    // A record may give its raw limits either way round; the graph range is
    // kept inside them and replaced only when it is itself reversed.
    const std::uint32_t low = std::min(m_nRawMin, m_nRawMax);
    const std::uint32_t high = std::max(m_nRawMin, m_nRawMax);
    // Each end is repaired by itself. With raw limits 0 to 200, a stored range of 50 to 250
    // becomes 50 to 200, while 150 to 50 has both ends inside but reversed and becomes 0 to 200.
    if (m_nGraphMax < low || m_nGraphMax > high) m_nGraphMax = high;
    if (m_nGraphMin < low || m_nGraphMin > high) m_nGraphMin = low;
    if (m_nGraphMin > m_nGraphMax) {
        m_nGraphMin = low;
        m_nGraphMax = high;
    }

    m_nGraphTag = rec.graphTag;
    m_Request = rec.request;
    TakeItemRecord(*this, rec, cache);
    LoadUnitText(m_szUnit, rec.unit);

    m_GraphRange = VALUE_FORMAT{};
    // A state item's graph range is the record's raw limits without the sign bias, replacing
    // whatever was restored or repaired above.
    if (rec.stateListId != 0) {
        m_nGraphMin = static_cast<std::uint32_t>(rec.rawMin);
        m_nGraphMax = static_cast<std::uint32_t>(rec.rawMax);
    }
    m_GraphRange.nLowestRaw = m_nRawMin;
    m_GraphRange.nHighestRaw = m_nRawMax;
    m_GraphRange.nBottomRaw = m_nGraphMin;
    m_GraphRange.nTopRaw = m_nGraphMax;
    // Has to come after the item id, value class, states and graph range are set, since the pairs
    // and the default trigger are derived from them.
    FinishInit();
    std::memcpy(m_ActiveTestIds, rec.activeTestIds, sizeof(m_ActiveTestIds));
}

void CCtrlDataListItem::FinishInit() {
    RebuildGraphStates();
    // A nonzero id marks a trigger that is already set up, and its level, slope and combination
    // are kept.
    if (m_Trigger.m_nItemId == 0) {
        m_Trigger.m_nItemId = m_nItemId;
        m_Trigger.m_nSlope = TRIGGER_SLOPE_RISING;
        m_Trigger.m_nCombination = TRIGGER_COMBINE_OR;
        // A state item triggers at the level of its first state, or 0 if it has none. A numeric
        // item triggers at the middle of its graph range, rounded down: 0 to 255 gives 2555 / 20 =
        // 127.
        if (m_nValueClass == VALUE_CLASS_STATE) {
            m_Trigger.m_nLevel = m_States.m_Entries.empty()
                                     ? 0
                                     : static_cast<std::uint32_t>(m_States.m_Entries.front().m_nLevel);
        } else {
            // In 64 bits, so a range near the top of the u32 range does not wrap.
            m_Trigger.m_nLevel =
                static_cast<std::uint32_t>(((std::uint64_t{m_nGraphMin} + m_nGraphMax) * 10 + 5) / 20);
        }
    }
    // Set on each call, for restored triggers too: the bit in the graph flags decides whether the
    // trigger is on.
    m_Trigger.m_nEnabled = (m_nGraphFlags & GRAPH_FLAG_TRIGGER) ? 1 : 0;
}

// The name and state texts in the description are pointers into this item, so it must not outlive
// the item or be used after the item's states are reloaded.
void CCtrlDataListItem::GetGraphItem(GRAPH_ITEM_DEF* def) const {
    def->nTag = m_nGraphTag;
    def->nId = m_nItemId;
    def->nFlags = m_nGraphFlags;
    def->nValueClass = m_nValueClass;
    def->pszName = m_szName;
    def->format = m_GraphRange;
}

void CCtrlDataListItem::SerializeSettings(std::uint32_t schema, platform::CArchiveWriter& ar) const {
    ar.WriteU32(m_nItemId);
    ar.WriteU32(m_nGraphMin);
    ar.WriteU32(m_nGraphMax);
    ar.WriteU32(m_nGraphFlags);
    if (schema >= 2) m_Trigger.SerializeSettings(ar);
}

// Reads the fields in the order the writer put them. Schema 1 data has no trigger, and m_Trigger
// is then left as it was.
void CCtrlDataListItem::SerializeSettings(std::uint32_t schema, platform::CArchiveReader& ar) {
    m_nItemId = ar.ReadU32();
    m_nGraphMin = ar.ReadU32();
    m_nGraphMax = ar.ReadU32();
    m_nGraphFlags = ar.ReadU32();
    if (schema >= 2) m_Trigger.SerializeSettings(ar);
}

void CCtrlFreezeFrameItem::InitFromDb(const DB_FF_ITEM& rec, const CDbTableCache& cache) {
    if (m_nItemId == 0) m_nItemId = rec.id;
    TakeItemRecord(*this, rec, cache);
    LoadUnitText(m_szUnit, rec.unit);
}

void CCtrlFreezeFrameItem::GetGraphItem(GRAPH_ITEM_DEF* def) const {
    def->nTag = 0;
    def->nId = m_nItemId;
    def->nFlags = GRAPH_FLAG_FREEZE_FRAME;
    def->pszName = m_szName;
    def->format = VALUE_FORMAT{};
}

void CCtrlFreezeFrameItem::FillColumnTexts() {
    // Limited to 16, the size of m_Values, whatever the stored count says.
    const std::uint32_t count = m_nValueCount < 16 ? m_nValueCount : 16;
    for (std::uint32_t i = 0; i < count; ++i) {
        Convert(CONVERT_TEXT, m_Values[i]);
        // Convert leaves its text in m_szLastValue, so each text is copied out before the next
        // conversion replaces it.
        std::memcpy(m_ColumnTexts[i], m_szLastValue, sizeof(m_szLastValue));
    }
    std::memcpy(m_szLastUnit, m_szUnit, sizeof(m_szLastUnit));
}

CCtrlFreezeFrameItem FreezeFrameItemOfObdData(const CCtrlDataListItem& item) {
    CCtrlFreezeFrameItem ff;
    // Assigns the base part only, which carries the conversion, unit and states. The fields that
    // each class declares for itself are copied one by one below; the value count stays 0.
    static_cast<CCtrlItem&>(ff) = static_cast<const CCtrlItem&>(item);
    ff.m_nItemId = item.m_nItemId;
    // The item group bits stay 0: the one frame column shows every item.
    ff.m_nFlags = item.m_nFlags & ~kFreezeFrameGroupBits;
    ff.m_nByteOffset = item.m_nByteOffset;
    ff.m_nLength = item.m_nLength;
    std::memcpy(ff.m_szName, item.m_szName, sizeof ff.m_szName);
    ff.m_nObdPid = item.m_Request.params[0];
    return ff;
}

void MergeObdFreezeFrameItems(std::vector<CCtrlFreezeFrameItem>& items,
                              const std::vector<CCtrlDataListItem>& data) {
    std::vector<CCtrlFreezeFrameItem> merged;
    std::vector<bool> taken(data.size(), false);
    // A restored item contributes only its id and its place; the content is rebuilt from the data
    // item. Restored ids 5, 3, 9 with data ids 3, 4, 5 give 5, 3, 4. The taken marks use each data
    // item once, so a repeated restored id cannot duplicate it.
    for (const CCtrlFreezeFrameItem& restored : items) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (taken[i] || data[i].m_nItemId != restored.m_nItemId) continue;
            merged.push_back(FreezeFrameItemOfObdData(data[i]));
            taken[i] = true;
            break;
        }
    }
    for (std::size_t i = 0; i < data.size(); ++i)
        if (!taken[i]) merged.push_back(FreezeFrameItemOfObdData(data[i]));
    items = std::move(merged);
}

void CCtrlFreezeFrameItem::SerializeSettings(std::uint32_t, platform::CArchiveWriter& ar) const {
    ar.WriteU32(m_nItemId);
}

void CCtrlFreezeFrameItem::SerializeSettings(std::uint32_t, platform::CArchiveReader& ar) {
    m_nItemId = ar.ReadU32();
}

void CCtrlDtcRecord::InitFromDb(const DB_DTC& rec, const CDbTableCache&) {
    m_nDtcId = rec.id;
    m_nDtcFlags = rec.reserved1;
    m_wDtcCode = rec.code;
    m_nStatusMask = rec.statusMask;
    m_nStatusValue = rec.statusValue;
    CopyText(m_szText, ItemText(rec.text));
    m_Trigger.m_nDtcId = rec.id;
    m_Trigger.m_wDtcCode = rec.code;
    // The trigger starts switched off with empty status conditions, and loading the record again
    // resets it to that.
    m_Trigger.m_nEnabled = 0;
    m_Trigger.m_nStatusMask = 0;
    m_Trigger.m_nStatusValue = 0;
}

namespace {

template <typename Item>
void SaveItems(platform::CArchiveWriter& ar, const std::vector<Item>& items, std::uint32_t schema) {
    ar.WriteCount(static_cast<std::uint32_t>(items.size()));
    ar.WriteSchema(schema);
    for (const Item& item : items) item.SerializeSettings(schema, ar);
}

template <typename Item>
void LoadItems(platform::CArchiveReader& ar, std::vector<Item>& items, std::uint32_t maxSchema,
               std::size_t (*bytesPerItem)(std::uint32_t)) {
    using platform::ArchiveError;
    const std::uint32_t count = ar.ReadCount();
    const std::uint32_t schema = ar.ReadSchema(maxSchema);
    // Checked before the vector is sized, so a damaged count cannot cause a huge allocation. It
    // also keeps the byte product below small.
    if (count > kMaxStoredItems) throw ArchiveError(ArchiveError::kBadValue, "too many stored items");
    ar.Require(static_cast<std::size_t>(count) * bytesPerItem(schema));
    // Items are read into a separate vector and swapped in at the end, so an exception part way
    // leaves the caller's items as they were.
    std::vector<Item> loaded(count);
    for (Item& item : loaded) item.SerializeSettings(schema, ar);
    items.swap(loaded);
}

}  // namespace

void SaveDataListSettings(platform::CArchiveWriter& ar, const std::vector<CCtrlDataListItem>& items) {
    SaveItems(ar, items, DATALIST_SETTINGS_SCHEMA);
}

void LoadDataListSettings(platform::CArchiveReader& ar, std::vector<CCtrlDataListItem>& items) {
    // The size per item must follow SerializeSettings: four u32 values make 16 bytes, and schema 2
    // counts 20 more for the trigger. A field added there needs a new schema and a new size here.
    LoadItems(ar, items, DATALIST_SETTINGS_SCHEMA,
              [](std::uint32_t schema) -> std::size_t { return schema >= 2 ? 36 : 16; });
}

void SaveFreezeFrameSettings(platform::CArchiveWriter& ar, const std::vector<CCtrlFreezeFrameItem>& items) {
    SaveItems(ar, items, FREEZEFRAME_SETTINGS_SCHEMA);
}

void LoadFreezeFrameSettings(platform::CArchiveReader& ar, std::vector<CCtrlFreezeFrameItem>& items) {
    LoadItems(ar, items, FREEZEFRAME_SETTINGS_SCHEMA, [](std::uint32_t) -> std::size_t { return 4; });
}
