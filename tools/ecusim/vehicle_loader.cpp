// VehicleSim::Load: the vehicle file and the descriptions of the modules it names.
#include <algorithm>
#include <map>
#include <string>

#include "tools/ecusim/vehicle_sim.h"
#include "tools/vehdesc/vehicle_description.h"

namespace ecusim {

namespace {

constexpr size_t kIdentLength = 16;
constexpr uint32_t kReadLocalId = 0x410800;

std::string Hex(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

Behaviour BehaviourOf(vehdesc::Wave wave) {
    switch (wave) {
        case vehdesc::Wave::kRamp:
            return Behaviour::kRamp;
        case vehdesc::Wave::kSine:
            return Behaviour::kSine;
        case vehdesc::Wave::kSquare:
            return Behaviour::kSquare;
        case vehdesc::Wave::kTriangle:
            return Behaviour::kTriangle;
        case vehdesc::Wave::kSteps:
            return Behaviour::kSteps;
        case vehdesc::Wave::kProfile:
            return Behaviour::kProfile;
        case vehdesc::Wave::kDtcCount:
            return Behaviour::kDtcCount;
        case vehdesc::Wave::kDtc:
            return Behaviour::kDtc;
        case vehdesc::Wave::kConst:
            break;
    }
    return Behaviour::kConstant;
}

ValueModel ValueOf(const vehdesc::SimValue& v) {
    ValueModel value;
    value.offset = v.offset;
    value.length = v.length;
    value.mask = v.mask;
    value.shift = v.shift;
    value.behaviour = BehaviourOf(v.wave);
    value.low = v.min;
    value.high = v.max;
    value.periodMs = v.periodMs;
    value.step = v.step;
    for (const vehdesc::SimPoint& p : v.points) value.points.push_back({p.atMs, p.value});
    return value;
}

// The OBD-II side of an ECU from its (laid) sim block.
bool BuildObd(const vehdesc::SimObd& obd, const vehdesc::VehicleEcu& line, const std::string& simPath,
              ObdModel& out, std::string& error) {
    const auto at = [&simPath](int n) { return simPath + ":" + std::to_string(n) + ": "; };
    if (obd.head.line == 0) {
        const int orphan = !obd.pids.empty()     ? obd.pids.front().line
                           : obd.codes.line != 0 ? obd.codes.line
                                                 : obd.freeze.line;
        if (orphan == 0) return true;
        error = at(orphan) + "OBD-II lines without an 'obd' line in the sim block";
        return false;
    }
    out.enabled = true;
    out.canId = obd.head.canId;
    if (out.canId == 0) {
        if (line.system == vehdesc::System::kEngine) {
            out.canId = 0x7E8;
        } else if (line.system == vehdesc::System::kTransmission) {
            out.canId = 0x7E9;
        } else {
            error = at(obd.head.line) + "system " + vehdesc::SystemName(line.system) + " needs canid=";
            return false;
        }
    }
    out.mil = obd.head.mil;
    for (size_t i = 0; i < 3; ++i) out.monitors[i] = obd.head.monitors[i];
    out.vin = obd.head.vin;
    out.calIds = obd.head.calIds;
    out.cvns = obd.head.cvns;
    for (const vehdesc::SimRecord& r : obd.pids) {
        ObdPidModel pid;
        pid.pid = r.localId;
        pid.size = r.size;
        pid.fill = r.fill;
        for (const vehdesc::SimValue& v : r.values) {
            if (v.wave == vehdesc::Wave::kDtcCount || v.wave == vehdesc::Wave::kDtc) {
                error = at(v.line) + "wave dtccount and dtc belong to records, not to an obdpid";
                return false;
            }
            pid.values.push_back(ValueOf(v));
        }
        out.pids.push_back(pid);
    }
    out.stored = obd.codes.stored;
    out.pending = obd.codes.pending;
    out.permanent = obd.codes.permanent;
    out.freezeDtc = obd.freeze.dtc;
    out.freezeAtMs = obd.freeze.atMs;
    for (uint8_t pid : obd.freeze.pids) {
        const bool known = std::any_of(out.pids.begin(), out.pids.end(),
                                       [pid](const ObdPidModel& p) { return p.pid == pid; });
        if (!known) {
            error = at(obd.freeze.line) + "freeze-frame PID " + Hex(pid) + " is no obdpid of this ECU";
            return false;
        }
        out.freezePids.push_back(pid);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Lays a test vehicle's sim block over the module's (see the vehicle file format).
vehdesc::SimBlock Overlay(const vehdesc::SimBlock& base, const vehdesc::SimBlock& over) {
    vehdesc::SimBlock out = over;
    out.records = base.records;
    for (const vehdesc::SimRecord& r : over.records) {
        auto same = std::find_if(out.records.begin(), out.records.end(),
                                 [&r](const vehdesc::SimRecord& b) { return b.localId == r.localId; });
        if (same == out.records.end()) {
            out.records.push_back(r);
            continue;
        }
        same->line = r.line;
        same->size = std::max(same->size, r.size);
        for (const vehdesc::SimValue& v : r.values) {
            std::erase_if(same->values, [&v](const vehdesc::SimValue& b) { return b.offset == v.offset; });
            same->values.push_back(v);
        }
    }
    if (over.dtcs.empty()) {
        out.dtcs = base.dtcs;
        out.dtcsPerFrame = base.dtcsPerFrame;
    }
    out.obd = base.obd;
    if (over.obd.head.line != 0) out.obd.head = over.obd.head;
    for (const vehdesc::SimRecord& pid : over.obd.pids) {
        std::erase_if(out.obd.pids, [&pid](const vehdesc::SimRecord& b) { return b.localId == pid.localId; });
        out.obd.pids.push_back(pid);
    }
    if (over.obd.codes.line != 0) out.obd.codes = over.obd.codes;
    if (over.obd.freeze.line != 0) out.obd.freeze = over.obd.freeze;
    out.controls = base.controls;
    for (const vehdesc::SimControl& c : over.controls) {
        std::erase_if(out.controls, [&c](const vehdesc::SimControl& b) { return b.number == c.number; });
        out.controls.push_back(c);
    }
    return out;
}

// One ECU from the variant's records and the simulator block that covers it (with the test
// vehicle's overlay, when it names one).
bool BuildEcu(const vehdesc::Vehicle& vehicle, const vehdesc::VehicleEcu& line,
              const vehdesc::VehicleDescription& d, const vehdesc::VehicleDescription* overlay, EcuModel& out,
              std::string& error) {
    const std::string where = vehicle.path + ":" + std::to_string(line.line) + ": ";
    if (d.module != line.module) {
        error = where + d.path + " describes module " + d.module + ", not " + line.module;
        return false;
    }
    if (d.system != line.system) {
        error = where + "module " + line.module + " describes system " + vehdesc::SystemName(d.system) +
                ", not " + vehdesc::SystemName(line.system);
        return false;
    }
    const vehdesc::Ecu* ecu = d.FindEcu(line.variant);
    if (ecu == nullptr) {
        error = where + "module " + line.module + " has no ecu record " + Hex(line.variant);
        return false;
    }
    const vehdesc::SimBlock* moduleSim = d.FindSim(line.variant);
    if (moduleSim == nullptr) {
        error = where + "module " + line.module + " has no sim block for variant " + Hex(line.variant);
        return false;
    }
    vehdesc::SimBlock laid;
    const vehdesc::SimBlock* sim = moduleSim;
    std::string simPath = d.path;
    if (overlay != nullptr) {
        const vehdesc::SimBlock* over = overlay->FindSim(line.variant);
        if (over == nullptr || overlay->module != line.module) {
            error = where + overlay->path + " holds no sim block of module " + line.module + " for variant " +
                    Hex(line.variant);
            return false;
        }
        laid = Overlay(*moduleSim, *over);
        sim = &laid;
        simPath = overlay->path;
    }
    const std::string simWhere = simPath + ":" + std::to_string(sim->line) + ": ";
    const uint8_t address = vehdesc::SystemAddress(line.system);
    if (sim->address != address) {
        error = simWhere + "address " + Hex(sim->address) + " is not the address of system " +
                vehdesc::SystemName(line.system) + " (" + Hex(address) + ")";
        return false;
    }
    if (sim->ident1Option == sim->ident2Option) {
        error = simWhere + "ident1 and ident2 name the same identification option";
        return false;
    }
    out.name = line.module + "/" + Hex(line.variant);
    out.address = address;
    out.tester = sim->tester;
    out.keyByte1 = sim->keyByte1;
    out.keyByte2 = sim->keyByte2;
    out.p2Ms = sim->p2Ms;
    std::vector<uint8_t> ident(ecu->ident.begin(), ecu->ident.end());
    ident.resize(kIdentLength, 0);
    out.identifications.push_back({sim->ident1Option, ident});
    out.identifications.push_back(
        {sim->ident2Option, std::vector<uint8_t>(ecu->partNumber.begin(), ecu->partNumber.end())});
    for (const vehdesc::SimRecord& r : sim->records) {
        for (const RecordModel& seen : out.records) {
            if (seen.localId == r.localId) {
                error = simPath + ":" + std::to_string(r.line) + ": a second record for local identifier " +
                        Hex(r.localId);
                return false;
            }
        }
        RecordModel rec;
        rec.localId = r.localId;
        rec.size = r.size;
        rec.fill = r.fill;
        for (const vehdesc::SimValue& v : r.values) rec.values.push_back(ValueOf(v));
        out.records.push_back(rec);
    }
    // The freeze frames: each frame's local identifier plus each moment's code.
    for (const vehdesc::FreezeFrameFunc& ff : d.freezeFrameFuncs) {
        for (const vehdesc::FfFrame& frame : ff.frames) {
            if (frame.request.code != kReadLocalId || frame.request.paramCount < 1) continue;
            for (const vehdesc::FfMoment& moment : ff.moments) {
                const auto lid = static_cast<uint8_t>(frame.request.params[0] + moment.code);
                for (RecordModel& r : out.records)
                    if (r.localId == lid) r.freezeFrame = true;
            }
        }
    }
    for (const vehdesc::SimDtc& dtc : sim->dtcs) out.dtcs.push_back({dtc.code, dtc.status});
    out.dtcsPerFrame = sim->dtcsPerFrame;
    for (const vehdesc::SimControl& c : sim->controls) {
        for (const ControlModel& seen : out.controls) {
            if (seen.number == c.number) {
                error = simPath + ":" + std::to_string(c.line) + ": control number " + Hex(c.number) +
                        " given twice";
                return false;
            }
        }
        ControlModel control;
        control.number = c.number;
        for (size_t i = 0; i < 4; ++i) control.release[i] = c.release[i];
        control.busy = c.busyCount;
        out.controls.push_back(control);
    }
    return BuildObd(sim->obd, line, simPath, out.obd, error);
}

}  // namespace

std::unique_ptr<VehicleSim> VehicleSim::Load(const std::string& vehicleFile,
                                             const std::string& descriptionsDir, std::string& error) {
    vehdesc::Vehicle vehicle;
    if (!vehdesc::ParseVehicleFile(vehicleFile, &vehicle, &error)) return nullptr;
    const std::string folder = descriptionsDir.empty() ? FolderOf(vehicleFile) : descriptionsDir;
    std::map<std::string, vehdesc::VehicleDescription> descriptions;
    VehicleModel model;
    model.name = vehicle.name;
    model.obdKeyByte1 = vehicle.obdKeyByte1;
    model.obdKeyByte2 = vehicle.obdKeyByte2;
    for (const vehdesc::VehicleEcu& line : vehicle.ecus) {
        auto it = descriptions.find(line.module);
        if (it == descriptions.end()) {
            vehdesc::VehicleDescription d;
            // The parser checked the module name (KRMX and four characters), so it cannot leave the folder.
            if (!vehdesc::ParseDescriptionFile(folder + "/" + line.module + ".veh", &d, &error)) {
                error = vehicle.path + ":" + std::to_string(line.line) + ": " + error;
                return nullptr;
            }
            it = descriptions.emplace(line.module, std::move(d)).first;
        }
        vehdesc::VehicleDescription overlay;
        if (!line.simFile.empty() &&
            !vehdesc::ParseDescriptionFile(FolderOf(vehicleFile) + "/" + line.simFile, &overlay, &error)) {
            error = vehicle.path + ":" + std::to_string(line.line) + ": " + error;
            return nullptr;
        }
        EcuModel ecu;
        if (!BuildEcu(vehicle, line, it->second, line.simFile.empty() ? nullptr : &overlay, ecu, error))
            return nullptr;
        model.ecus.push_back(std::move(ecu));
    }
    return FromModel(std::move(model));
}

}  // namespace ecusim
