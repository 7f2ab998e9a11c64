/*
 * Opens the database of an identified ECU and switches to its first screen, through a pick list
 * when the host offers one. The pick calls OpenEcu again with the chosen identification, and
 * pickInProgress tells that nested pass from the first.
 */
#include "core/session/open_ecu.h"

#include <algorithm>
#include <cstring>

#include "core/comm/result_code.h"
#include "core/session/session_bridge.h"
#include "dbmodule/db_records.h"

namespace {

bool Fail(IOpenEcuHost& host) {
    host.ShowError(ERR_APP_UNKNOWN_ECU);
    host.ChangeForm(0, 0);
    return false;
}

}  // namespace

bool OpenEcu(IOpenEcuHost& host, bool& pickInProgress, const std::uint8_t ident1[16],
             const std::uint8_t ident2[16], std::uint32_t popFlags) {
    const DB_ECU* ecu = host.LoadDatabase(ident1, ident2);
    if (!(host.GetAvailableItems() & kAvailPickIdent)) {
        if (ecu && host.ChangeForm(ecu->ecuLinkId, popFlags)) return true;
        return Fail(host);
    }
    if (ecu && pickInProgress) {
        if (!host.ChangeForm(ecu->ecuLinkId, popFlags)) {
            // Cleared, or the next identification would skip the pick list.
            pickInProgress = false;
            return Fail(host);
        }
    }
    if (pickInProgress) {
        pickInProgress = false;
        // The picked identification has no record: the pick did not open anything.
        if (!ecu) return Fail(host);
        return true;
    }
    // Set before the pick, so that the nested call opens the chosen record instead of showing the
    // list again.
    pickInProgress = true;
    std::string chosen;
    if (host.PickEcuIdent(chosen)) {
        std::uint8_t picked[16] = {};
        // At most 16 bytes are taken; a shorter text is padded by the zeros already in the array.
        std::memcpy(picked, chosen.data(), std::min<std::size_t>(chosen.size(), 16));
        const std::uint8_t none[16] = {};
        return OpenEcu(host, pickInProgress, picked, none, 0);
    }
    if (!ecu) host.ShowError(ERR_APP_UNKNOWN_ECU);
    host.ChangeForm(0, 0);
    pickInProgress = false;
    return false;
}
