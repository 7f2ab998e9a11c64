// VehicleSim::Load: the vehicle file and the descriptions of the modules it names.
#include <map>
#include <string>

#include "tools/ecusim/vehicle_sim.h"
#include "tools/vehdesc/vehicle_description.h"

namespace ecusim {

namespace {

constexpr size_t kIdentLength = 16;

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
        case vehdesc::Wave::kConst:
            break;
    }
    return Behaviour::kConstant;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// One ECU from the variant's records and the simulator block that covers it.
bool BuildEcu(const vehdesc::Vehicle& vehicle, const vehdesc::VehicleEcu& line,
              const vehdesc::VehicleDescription& d, EcuModel& out, std::string& error) {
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
    const vehdesc::SimBlock* sim = d.FindSim(line.variant);
    if (sim == nullptr) {
        error = where + "module " + line.module + " has no sim block for variant " + Hex(line.variant);
        return false;
    }
    const std::string simWhere = d.path + ":" + std::to_string(sim->line) + ": ";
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
                error = d.path + ":" + std::to_string(r.line) + ": a second record for local identifier " +
                        Hex(r.localId);
                return false;
            }
        }
        RecordModel rec;
        rec.localId = r.localId;
        rec.size = r.size;
        rec.fill = r.fill;
        for (const vehdesc::SimValue& v : r.values) {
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
            rec.values.push_back(value);
        }
        out.records.push_back(rec);
    }
    for (const vehdesc::SimDtc& dtc : sim->dtcs) out.dtcs.push_back({dtc.code, dtc.status});
    for (const vehdesc::SimControl& c : sim->controls) {
        for (const ControlModel& seen : out.controls) {
            if (seen.number == c.number) {
                error = d.path + ":" + std::to_string(c.line) + ": control number " + Hex(c.number) +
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
    return true;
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
        EcuModel ecu;
        if (!BuildEcu(vehicle, line, it->second, ecu, error)) return nullptr;
        model.ecus.push_back(std::move(ecu));
    }
    return FromModel(std::move(model));
}

}  // namespace ecusim
