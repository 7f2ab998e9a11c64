#include "core/items/ctrl_ac_item.h"

#include <cstring>

#include "core/db/db_table_cache.h"
#include "core/items/item_text.h"
#include "platform/archive.h"

namespace {

inline std::uint8_t B(std::uint32_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace

CCtrlAcItem::CCtrlAcItem(const CCtrlAcItem& other) : CCtrlItem(other) {
    *this = other;
}

CCtrlAcItem& CCtrlAcItem::operator=(const CCtrlAcItem& other) {
    if (this == &other) return *this;
    CCtrlItem::operator=(other);
    m_nItemId = other.m_nItemId;
    m_nCtrlFlags = other.m_nCtrlFlags;
    m_Request = other.m_Request;
    m_nValueLength = other.m_nValueLength;
    std::memcpy(m_szName, other.m_szName, sizeof(m_szName));
    for (std::uint32_t i = 0; i < AC_MAX_CONDITIONS; ++i) {
        m_Conditions[i] = other.m_Conditions[i] ? other.m_Conditions[i]->Clone() : nullptr;
    }
    m_nMonitorId = other.m_nMonitorId;
    m_nValueMin = other.m_nValueMin;
    m_nValueMax = other.m_nValueMax;
    m_nPanelWord = other.m_nPanelWord;
    m_nValueBits = other.m_nValueBits;
    m_nRestValue = other.m_nRestValue;
    return *this;
}

void CCtrlAcItem::InitFromDb(const DB_CONTROL& rec, const CDbTableCache& cache) {
    if (m_nItemId == 0) m_nItemId = rec.id;
    m_nCtrlFlags = rec.flags;
    m_Request = rec.request;
    m_nUnitCategory = rec.unitCategory;
    m_nValueLength = rec.valueLength;
    m_nConvKind = rec.convKind;
    m_dScale = rec.scale;
    m_dOffset = rec.offset;
    m_nBitShift = rec.bitShift;
    m_nBitMask = rec.bitMask;
    m_nMonitorId = rec.monitoredItemId;
    m_nValueMin = rec.valueMin;
    m_nValueMax = rec.valueMax;
    m_nPanelWord = rec.step;
    m_nValueBits = rec.valueBits;
    if (m_nValueMin == m_nValueMax || m_nCtrlFlags == DB_CTRL_START_MIDDLE) {
        m_nRestValue = static_cast<std::uint32_t>((std::uint64_t{m_nValueMin} + m_nValueMax) >> 1);
    }
    CopyText(m_szName, ItemText(rec.name));
    CopyText(m_szFormat, ItemText(rec.format));
    CopyText(m_szUnit, ItemText(rec.unit));

    for (auto& cond : m_Conditions) cond.reset();
    for (std::uint32_t i = 0; i < AC_MAX_CONDITIONS && rec.preconditionIds[i] != 0; ++i) {
        const std::uint32_t id = rec.preconditionIds[i];
        const std::uint32_t masked = id & DB_ID_MASK;
        if (masked >= 0x230000 && masked <= 0x23FFFF) {
            m_Conditions[i] = std::make_unique<CCtrlCondDtc>();
        } else if (masked >= 0x240000 && masked <= 0x24FFFF) {
            m_Conditions[i] = std::make_unique<CCtrlCondData>();
        } else {
            continue;
        }
        m_Conditions[i]->Init(id, cache);
    }

    if (rec.stateListId != 0) {
        LoadStateTable(rec.stateListId, cache);
        m_nValueClass = VALUE_CLASS_STATE;
    } else {
        m_nValueClass = VALUE_CLASS_NUMERIC;
    }
}

void CCtrlAcItem::GetPanelItem(PANEL_ITEM* item) const {
    item->nId = m_nItemId;
    item->nKind = m_nValueClass;
    item->nFlags = m_nCtrlFlags;
    item->pszName = m_szName;
    item->nInitial = m_nMonitorId;
    item->nMin = m_nValueMin;
    item->nMax = m_nValueMax;
    item->nStep = m_nPanelWord;
}

bool CCtrlAcItem::BuildControlBytes(std::uint32_t target) {
    const std::uint32_t f = m_nValueBits;
    const std::uint32_t len = m_nValueLength;
    std::uint8_t* p = P();
    if (m_nValueClass == VALUE_CLASS_STATE) {
        if (len < 1 || len > 4) return false;
        std::uint32_t v = f;
        std::uint32_t selectable = 0;
        const CStateEntry* chosen = nullptr;
        for (const CStateEntry& e : m_States.m_Entries) {
            if (!(e.m_nFlags & STATE_FLAG_SELECTABLE)) continue;
            if (selectable++ == target) chosen = &e;
        }
        if (selectable != 0) {
            if (chosen == nullptr) return false;
            const std::uint32_t e = chosen->m_nValue;
            if (m_nConvKind == 0) {
                v = ShiftRight(e, m_nBitShift);
            } else if (m_nConvKind >= 1000 && m_nConvKind <= 1007) {
                v = e << (m_nConvKind - 1000);
            } else {
                return false;
            }
        }
        switch (len) {
            case 1:
                p[1] = B(v);
                p[2] = 0;
                p[3] = 0;
                p[4] = 0;
                break;
            case 2:
                p[1] = B(v >> 8);
                p[2] = B(v);
                p[3] = 0;
                p[4] = 0;
                break;
            case 3:
                p[1] = B(v >> 16);
                p[2] = B(v >> 8);
                p[3] = B(v);
                p[4] = 0;
                break;
            default:
                p[1] = B(v >> 24);
                p[2] = B(v >> 16);
                p[3] = B(v >> 8);
                p[4] = B(v);
                break;
        }
        if (m_nValueMin == m_nValueMax) {
            if (len == 1) {
                p[3] = B(f >> 8) | B(v);
                p[4] = B(f);
            } else if (len == 2) {
                p[3] = B(v >> 8) | B(f >> 8);
                p[4] = B(v) | B(f);
            }
        }
        return true;
    }
    if (len != 1 && len != 2) return false;
    p[1] = B(f >> 24);
    p[2] = B(f >> 16);
    if (len == 1) {
        p[3] = B(f >> 8) | B(target);
        p[4] = B(f);
    } else {
        p[3] = B(f >> 8) | B(target >> 8);
        p[4] = B(f) | B(target);
    }
    return true;
}

bool CCtrlAcItem::BuildReleaseBytes() {
    const std::uint32_t f = m_nValueBits;
    const std::uint32_t len = m_nValueLength;
    std::uint8_t* p = P();
    if (m_nValueClass == VALUE_CLASS_STATE && len >= 3) {
        if (len > 4) return false;
        p[1] = p[2] = p[3] = p[4] = 0;
        const std::uint32_t s = 8 * len - 16;
        const std::uint32_t low = (1u << s) - 1;
        for (auto it = m_States.m_Entries.rbegin(); it != m_States.m_Entries.rend(); ++it) {
            const std::uint32_t value = it->m_nValue;
            if ((value & (0xFFFFu << s)) == 0 || it->m_nFlags == 4) {
                const std::uint32_t kept = value & low;
                p[4] = B(kept);
                p[3] = B(kept >> 8);
                if (it->m_nFlags == 4) break;
            }
        }
        return true;
    }
    if (m_nValueMin != m_nValueMax && m_nCtrlFlags != DB_CTRL_START_MIDDLE) {
        p[1] = p[2] = p[3] = p[4] = 0;
        return true;
    }
    if (len != 1 && len != 2) return false;
    p[1] = p[2] = 0;
    const std::uint32_t r = m_nRestValue;
    if (len == 1) {
        p[3] = B(f >> 8) | B(r);
        p[4] = B(f);
    } else {
        p[3] = B(r >> 8) | B(f >> 8);
        p[4] = B(r) | B(f);
    }
    return true;
}

void CCtrlAcItem::SerializeSettings(std::uint32_t, platform::CArchiveWriter& ar) const {
    ar.WriteU32(m_nItemId);
}

void CCtrlAcItem::SerializeSettings(std::uint32_t, platform::CArchiveReader& ar) {
    m_nItemId = ar.ReadU32();
}
