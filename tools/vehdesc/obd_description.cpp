// The OBD-II lines of a simulator block (see vehicle_description.h).
#include "tools/vehdesc/obd_description.h"

#include <algorithm>
#include <cstdio>

#include "dbmodule/db_records.h"

namespace vehdesc {

namespace {

constexpr size_t kVinLength = 17;
constexpr size_t kCalIdLength = 16;
constexpr size_t kMaxCodes = 255;

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

bool VinCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O' && c != 'Q');
}

// A comma-separated list of DTC codes (P0301 or a 16-bit number) into out.
bool Codes(FieldReader& f, const char* field, std::vector<uint16_t>& out) {
    if (!f.Has(field)) return true;
    const std::string text = f.Word(field, 4000);
    if (!f.Ok()) return false;
    return ForEachPart(text, [&](std::string_view part) {
        const std::string code(part);
        uint16_t value = 0;
        int64_t number = 0;
        if (DbParseDtcCode(code.c_str(), &value)) {
            out.push_back(value);
        } else if (f.ParseNumber(code, 1, 0xFFFF, &number)) {
            out.push_back(static_cast<uint16_t>(number));
        } else {
            return f.Fail(std::string("field '") + field + "': '" + code + "' is not a DTC code (P0301)");
        }
        if (out.size() > kMaxCodes) {
            return f.Fail(std::string("field '") + field + "': more than " + std::to_string(kMaxCodes) +
                          " codes");
        }
        return true;
    });
}

bool Head(FieldReader& f, int line, const SimBlock& sim, SimObdHead& head) {
    if (sim.obd.head.line != 0) return f.Fail("a second 'obd' line in this sim block");
    head.line = line;
    head.canId = f.U16("canid");
    head.mil = f.Flag("mil");
    if (f.Has("monitors")) {
        const std::vector<uint32_t> monitors = f.List("monitors", 3);
        if (f.Ok() && monitors.size() != 3) return f.Fail("field 'monitors' needs three bytes B,C,D");
        for (size_t i = 0; i < monitors.size(); ++i) {
            if (monitors[i] > 0xFF) return f.Fail("field 'monitors': " + Hex(monitors[i]) + " is not a byte");
            head.monitors[i] = static_cast<uint8_t>(monitors[i]);
        }
    }
    head.vin = f.Word("vin", kVinLength);
    if (!f.Ok()) return false;
    if (f.Has("canid") && (head.canId < 0x7E8 || head.canId > 0x7EF))
        return f.Fail("field 'canid': " + Hex(head.canId) + " is not an OBD-II response id 0x7E8-0x7EF");
    if (f.Has("vin") && (head.vin.size() != kVinLength ||
                         std::find_if_not(head.vin.begin(), head.vin.end(), VinCharacter) != head.vin.end()))
        return f.Fail("field 'vin': '" + head.vin + "' is not 17 digits and capitals without I, O, Q");
    if (f.Has("calid")) {
        const std::string ids = f.Word("calid", 4000);
        if (f.Ok() && !ForEachPart(ids, [&](std::string_view id) {
                if (id.empty() || id.size() > kCalIdLength)
                    return f.Fail("field 'calid': '" + std::string(id) + "' is not 1-16 characters");
                head.calIds.emplace_back(id);
                return true;
            }))
            return false;
    }
    head.cvns = f.List("cvn", 255);
    if (f.Ok() && !head.cvns.empty() && head.cvns.size() != head.calIds.size())
        return f.Fail("field 'cvn': " + std::to_string(head.cvns.size()) + " CVNs for " +
                      std::to_string(head.calIds.size()) + " calibration ids (one each)");
    return f.Ok();
}

bool Pid(FieldReader& f, int line, SimBlock& sim) {
    SimRecord r;
    r.line = line;
    r.localId = f.U8("pid", 0, true);
    r.fill = f.U8("fill");
    const bool sized = f.Has("size");
    r.size = f.U32("size");
    if (!f.Ok()) return false;
    const uint32_t length = ObdPidLength(r.localId);
    if (r.localId % 0x20 == 0 || r.localId == 0x01 || r.localId == 0x02)
        return f.Fail("field 'pid': " + Hex(r.localId) + " is computed by the simulator, not given");
    if (length != 0 && sized && r.size != length)
        return f.Fail("field 'size': PID " + Hex(r.localId) + " has " + std::to_string(length) +
                      " data bytes in J1979, not " + std::to_string(r.size));
    if (length == 0 && !sized) return f.Fail("PID " + Hex(r.localId) + " needs its data length in size=");
    if (length != 0) r.size = length;
    if (r.size < 1 || r.size > 4) return f.Fail("field 'size': " + std::to_string(r.size) + " is not 1-4");
    for (const SimRecord& seen : sim.obd.pids)
        if (seen.localId == r.localId) return f.Fail("a second obdpid for PID " + Hex(r.localId));
    sim.obd.pids.push_back(r);
    return true;
}

bool CodeLists(FieldReader& f, int line, SimBlock& sim) {
    SimObdCodes& codes = sim.obd.codes;
    if (codes.line != 0) return f.Fail("a second 'obdcodes' line in this sim block");
    codes.line = line;
    return Codes(f, "stored", codes.stored) && Codes(f, "pending", codes.pending) &&
           Codes(f, "permanent", codes.permanent);
}

bool Freeze(FieldReader& f, int line, SimBlock& sim) {
    SimObdFreeze& freeze = sim.obd.freeze;
    if (freeze.line != 0) return f.Fail("a second 'obdfreeze' line in this sim block");
    freeze.line = line;
    freeze.dtc = f.DtcCode("dtc", true);
    freeze.atMs = f.U32("at");
    const std::vector<uint32_t> pids = f.List("pids", 64);
    if (!f.Ok()) return false;
    if (freeze.dtc == 0) return f.Fail("field 'dtc': a freeze frame is stored by a DTC, not 0");
    for (uint32_t pid : pids) {
        if (pid > 0xFF) return f.Fail("field 'pids': " + Hex(pid) + " is not a PID");
        freeze.pids.push_back(static_cast<uint8_t>(pid));
    }
    return true;
}

}  // namespace

uint32_t ObdPidLength(uint8_t pid) {
    if (pid % 0x20 == 0) return 4;
    if (pid >= 0x04 && pid <= 0x0B) return 1;
    if (pid >= 0x14 && pid <= 0x1B) return 2;
    if (pid >= 0x24 && pid <= 0x2B) return 4;
    if (pid >= 0x2C && pid <= 0x30) return 1;
    if (pid >= 0x34 && pid <= 0x3B) return 4;
    if (pid >= 0x3C && pid <= 0x3F) return 2;
    if (pid >= 0x47 && pid <= 0x4C) return 1;
    if (pid >= 0x55 && pid <= 0x59) return 2;
    switch (pid) {
        case 0x01:
        case 0x41:
        case 0x4F:
        case 0x50:
            return 4;
        case 0x02:
        case 0x03:
        case 0x0C:
        case 0x10:
        case 0x1F:
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x31:
        case 0x32:
        case 0x42:
        case 0x43:
        case 0x44:
        case 0x4D:
        case 0x4E:
        case 0x53:
        case 0x54:
        case 0x5D:
        case 0x5E:
            return 2;
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x33:
        case 0x45:
        case 0x46:
        case 0x51:
        case 0x52:
        case 0x5A:
        case 0x5B:
        case 0x5C:
        case 0x5F:
            return 1;
        default:
            return 0;
    }
}

bool ParseObdLine(FieldReader& f, const std::string& keyword, int line, SimBlock& sim, bool& handled) {
    handled = true;
    if (keyword == "obd") return Head(f, line, sim, sim.obd.head);
    if (keyword == "obdpid") return Pid(f, line, sim);
    if (keyword == "obdcodes") return CodeLists(f, line, sim);
    if (keyword == "obdfreeze") return Freeze(f, line, sim);
    handled = false;
    return true;
}

}  // namespace vehdesc
