// Generic OBD-II data items of each answering ECU: where several ECUs answer the
// functional requests, every PID an ECU's bitmaps name becomes an item of that
// ECU, with an id and a name of its own, so graph, trigger, recording and review
// treat it as any other item.
// Error rule of the items (see ctrl_item.h): nothing here fails; items that
// cannot be made are left out.
#ifndef QUENTA_CORE_ITEMS_OBD_ECU_ITEMS_H
#define QUENTA_CORE_ITEMS_OBD_ECU_ITEMS_H

#include <bitset>
#include <cstdint>
#include <vector>

#include "core/comm/obd_messages.h"
#include "core/items/ctrl_data_list_item.h"

// An ECU's item id: the flag, the ECU's address (K-line address or CAN id, 11 bits)
// and the low 16 bits of the module's item id, so a recording names the ECU by itself.
inline constexpr std::uint32_t kObdEcuItemFlag = 0x40000000;
std::uint32_t ObdEcuItemId(std::uint32_t baseId, std::uint32_t ecu);
bool IsObdEcuItemId(std::uint32_t id);

// `base` as the item of `ecu`: id, name with the ECU's address ("Engine speed (7E8)")
// and trigger of its own.
CCtrlDataListItem ObdEcuItem(const CCtrlDataListItem& base, std::uint32_t ecu);

// Takes the ECUs' item settings restored from the settings file out of `items` (no
// module record matches them) and returns them, for SpreadObdItemsOverEcus.
std::vector<CCtrlDataListItem> TakeObdEcuSettings(std::vector<CCtrlDataListItem>& items);

// The module's service 0x01 items of a session, made per ECU: with one ECU the items
// stay as they are and only learn which ECU answers them; with several, each ECU gets
// its own item of every PID its bitmaps name, ECU after ECU in address order, restored
// settings (graph range and flags, trigger) taken by id. Other items stay first.
void SpreadObdItemsOverEcus(std::vector<CCtrlDataListItem>& items, const std::vector<OBD_ECU_PIDS>& ecus,
                            const std::vector<CCtrlDataListItem>& restored);

// The PIDs a recording's item ids name, in the form the bitmaps of a session give them.
struct OBD_RECORDED_PIDS {
    std::bitset<256> Pids;           // every PID named, by any ECU
    std::vector<OBD_ECU_PIDS> Ecus;  // per ECU, in address order; empty for a one-ECU recording
};

// A recording reviewed without the session that made it: its module item ids and its ECUs'
// item ids resolved through the module's service 0x01 items in `items`, so KeepSupportedObdItems
// and SpreadObdItemsOverEcus rebuild the items it holds. Ids no item matches are left out.
OBD_RECORDED_PIDS ObdPidsOfRecording(const std::vector<CCtrlDataListItem>& items,
                                     const std::vector<std::uint32_t>& recordedIds);

#endif
