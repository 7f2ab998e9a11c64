/*
 * Gives each answering ECU its own copies of the module's current-data items, and finds out from
 * recorded ids which PIDs and ECUs a recording holds. The ECU address is packed into the item id,
 * and that id links the steps: TakeObdEcuSettings pulls restored items out of the list,
 * SpreadObdItemsOverEcus matches them to the new copies, and ObdPidsOfRecording reads the address
 * back. Settings must be taken out before the spread, which otherwise carries them along as
 * ordinary items.
 */
#include "core/items/obd_ecu_items.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/comm/request_builder.h"

namespace {

constexpr std::uint32_t kEcuMask = 0x7FF;
constexpr unsigned kEcuShift = 16;
constexpr std::uint32_t kBaseMask = 0xFFFF;

// Items that already belong to an ECU are excluded, so they are never used as a base and spread
// again.
bool IsPidItem(const CCtrlDataListItem& item) {
    return item.m_Request.code == REQ_OBD_CURRENT_DATA && !IsObdEcuItemId(item.m_nItemId);
}

// The restored graph range, kept inside the item's raw range as the module's items are.
void TakeSettings(CCtrlDataListItem& item, const CCtrlDataListItem& restored) {
    if (item.m_nValueClass == VALUE_CLASS_NUMERIC) {
        // The raw limits may be stored in either order, so they are sorted before the restored
        // range is compared with them.
        const std::uint32_t low = std::min(item.m_nRawMin, item.m_nRawMax);
        const std::uint32_t high = std::max(item.m_nRawMin, item.m_nRawMax);
        if (restored.m_nGraphMin >= low && restored.m_nGraphMax <= high &&
            restored.m_nGraphMin <= restored.m_nGraphMax) {
            item.m_nGraphMin = restored.m_nGraphMin;
            item.m_nGraphMax = restored.m_nGraphMax;
            item.m_GraphRange.nBottomRaw = item.m_nGraphMin;
            item.m_GraphRange.nTopRaw = item.m_nGraphMax;
        }
    }
    item.m_nGraphFlags = restored.m_nGraphFlags;
    // A trigger that names another item is not taken over; the one made by ObdEcuItem stays.
    if (restored.m_Trigger.m_nItemId == item.m_nItemId) item.m_Trigger = restored.m_Trigger;
    // Comes last so that it runs on the restored range, flags and trigger.
    item.FinishInit();
}

std::uint32_t EcuOfItemId(std::uint32_t id) {
    return (id >> kEcuShift) & kEcuMask;
}

}  // namespace

// Address 0x7E8 and base id 0x1234 give 0x40000000 | 0x07E80000 | 0x1234 = 0x47E81234. Two base
// ids that differ only above bit 15 would get the same id.
std::uint32_t ObdEcuItemId(std::uint32_t baseId, std::uint32_t ecu) {
    return kObdEcuItemFlag | ((ecu & kEcuMask) << kEcuShift) | (baseId & kBaseMask);
}

bool IsObdEcuItemId(std::uint32_t id) {
    return (id & kObdEcuItemFlag) != 0;
}

// Both triggers are copied with the base, so they are given the new id too; TakeSettings relies on
// that match.
CCtrlDataListItem ObdEcuItem(const CCtrlDataListItem& base, std::uint32_t ecu) {
    CCtrlDataListItem item(base);
    item.m_nItemId = ObdEcuItemId(base.m_nItemId, ecu);
    item.m_nObdEcu = ecu;
    item.m_Trigger.m_nItemId = item.m_nItemId;
    item.m_EditTrigger.m_nItemId = item.m_nItemId;
    // The address stays whole; a long name gives way to it.
    const std::string suffix = " (" + ObdEcuLabel(ecu) + ")";
    const std::size_t room = sizeof(item.m_szName) - 1 - suffix.size();
    std::size_t length = strnlen(base.m_szName, sizeof(base.m_szName));
    if (length > room) {
        length = room;
        // Never cut a UTF-8 character in two.
        while (length > 0 && (static_cast<unsigned char>(base.m_szName[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(item.m_szName, base.m_szName, length);
    std::memcpy(item.m_szName + length, suffix.c_str(), suffix.size() + 1);
    return item;
}

// Each item is copied while it is tested, before the removal can overwrite it, and both lists keep
// their order.
std::vector<CCtrlDataListItem> TakeObdEcuSettings(std::vector<CCtrlDataListItem>& items) {
    std::vector<CCtrlDataListItem> taken;
    std::erase_if(items, [&taken](const CCtrlDataListItem& item) {
        if (!IsObdEcuItemId(item.m_nItemId)) return false;
        taken.push_back(item);
        return true;
    });
    return taken;
}

void SpreadObdItemsOverEcus(std::vector<CCtrlDataListItem>& items, const std::vector<OBD_ECU_PIDS>& ecus,
                            const std::vector<CCtrlDataListItem>& restored) {
    if (ecus.size() == 1) {
        for (CCtrlDataListItem& item : items)
            if (IsPidItem(item)) item.m_nObdEcu = ecus.front().nEcu;
        return;
    }
    if (ecus.empty()) return;
    std::vector<CCtrlDataListItem> spread;
    // These pointers lead into items, which must stay untouched until the finished list replaces
    // it at the end.
    std::vector<const CCtrlDataListItem*> bases;
    for (const CCtrlDataListItem& item : items) {
        if (IsPidItem(item))
            bases.push_back(&item);
        else
            spread.push_back(item);
    }
    for (const OBD_ECU_PIDS& ecu : ecus) {
        for (const CCtrlDataListItem* base : bases) {
            // An item whose PID no ECU names ends up with no copy and leaves the list.
            if (!ecu.Pids.test(base->m_Request.params[0])) continue;
            CCtrlDataListItem item = ObdEcuItem(*base, ecu.nEcu);
            const auto saved =
                std::find_if(restored.begin(), restored.end(),
                             [&item](const CCtrlDataListItem& r) { return r.m_nItemId == item.m_nItemId; });
            if (saved != restored.end()) TakeSettings(item, *saved);
            spread.push_back(std::move(item));
        }
    }
    items = std::move(spread);
}

OBD_RECORDED_PIDS ObdPidsOfRecording(const std::vector<CCtrlDataListItem>& items,
                                     const std::vector<std::uint32_t>& recordedIds) {
    OBD_RECORDED_PIDS recorded;
    for (const std::uint32_t id : recordedIds) {
        const bool ofEcu = IsObdEcuItemId(id);
        const auto base =
            std::find_if(items.begin(), items.end(), [id, ofEcu](const CCtrlDataListItem& item) {
                // An ECU's id keeps just the low 16 bits of the module's id, so only those are
                // compared; a module id must match whole.
                return IsPidItem(item) &&
                       (ofEcu ? (item.m_nItemId & kBaseMask) == (id & kBaseMask) : item.m_nItemId == id);
            });
        if (base == items.end()) continue;
        const std::uint8_t pid = base->m_Request.params[0];
        recorded.Pids.set(pid);
        if (!ofEcu) continue;
        const std::uint32_t ecu = EcuOfItemId(id);
        auto at = std::find_if(recorded.Ecus.begin(), recorded.Ecus.end(),
                               [ecu](const OBD_ECU_PIDS& e) { return e.nEcu == ecu; });
        if (at == recorded.Ecus.end()) {
            recorded.Ecus.emplace_back();
            recorded.Ecus.back().nEcu = ecu;
            at = std::prev(recorded.Ecus.end());
        }
        at->Pids.set(pid);
    }
    // The recorded ids may come in any order, while the result promises address order.
    std::sort(recorded.Ecus.begin(), recorded.Ecus.end(),
              [](const OBD_ECU_PIDS& a, const OBD_ECU_PIDS& b) { return a.nEcu < b.nEcu; });
    return recorded;
}
