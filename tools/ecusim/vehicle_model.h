// The in-memory picture of a simulated vehicle: which ECUs answer at which address and what
// they hold. Built by VehicleSim::Load from the vehicle file and the vehicle descriptions, or
// directly by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ecusim {

// How a raw value moves over the simulation clock. The value is written big-endian in two's
// complement into `length` bytes (or into the bits of `mask`, shifted left by `shift`).
enum class Behaviour : uint8_t {
    kConstant,  // always `low`
    kRamp,      // low to high over periodMs, then again from low
    kTriangle,  // low to high and back over periodMs
    kSquare,    // low for the first half of periodMs, high for the second
    kSteps,     // low, low+step, ... up to high, one step per periodMs, then again from low
    kSine,      // a sine between low and high, starting halfway up
    kProfile,   // straight lines between `points`, then the last point's value until periodMs ends
    kDtcCount,  // the number of DTCs the ECU stores now
    kDtc,       // code << 8 | status of the stored DTC number `low` (from 0), 0 when there is none
};

// One corner of a profile: the value at atMs from the start of the period.
struct ProfilePoint {
    uint32_t atMs = 0;
    int64_t value = 0;
};

struct ValueModel {
    uint32_t offset = 0;  // byte offset in the record's data (after 61 <local id>)
    uint32_t length = 1;  // 1-4 bytes, big-endian
    uint32_t mask = 0;    // 0: the whole field; else only these bits of the field are written
    uint32_t shift = 0;   // value bits start at this bit of the field (with a mask)
    Behaviour behaviour = Behaviour::kConstant;
    int64_t low = 0;
    int64_t high = 0;
    uint32_t periodMs = 1000;
    uint32_t step = 1;                 // kSteps
    std::vector<ProfilePoint> points;  // kProfile: in time order; equal times make a jump
};

// The answer to readDataByLocalIdentifier <localId>: `size` data bytes after 61 <localId>,
// initially `fill`, with the values written over them.
struct RecordModel {
    uint8_t localId = 0;
    uint32_t size = 0;
    uint8_t fill = 0;
    std::vector<ValueModel> values;
    // A freeze frame: data bytes 0-1 hold its DTC code, byte 2 the status. Clearing that DTC's
    // group blanks the record (every data byte 0: a frame without a DTC).
    bool freezeFrame = false;
};

struct DtcModel {
    uint16_t code = 0;
    uint8_t status = 0;
};

// A control of the control service 0xA5 (control number = first parameter byte).
// `release` holds the value bytes that hand the actuator back to the ECU. Each control
// request is first refused `busy` times with 0x23 routineNotComplete, then carried out.
struct ControlModel {
    uint8_t number = 0;
    uint8_t release[4] = {};
    uint32_t busy = 0;
};

struct IdentificationModel {
    uint8_t option = 0;          // readEcuIdentification option, e.g. 0x9A
    std::vector<uint8_t> bytes;  // the answer after 5A <option>
};

// A mode 0x01 PID whose data the ECU holds: `size` bytes, initially `fill`, with the values
// written over them (offsets count from the first data byte after 41 <pid>).
struct ObdPidModel {
    uint8_t pid = 0;
    uint32_t size = 1;
    uint8_t fill = 0;
    std::vector<ValueModel> values;
};

// What an ECU answers to the legislated OBD-II services (SAE J1979). DTCs are the two-byte
// J1979 codes (bits 15-14: P/C/B/U). The supported-PID bitmaps (0x00, 0x20, ...) and the
// monitor status (0x01) are computed from this, the other PIDs come from `pids`.
struct ObdModel {
    bool enabled = false;
    uint16_t canId = 0;  // ISO 15765-4 response id; the physical request id is canId - 8
    bool mil = false;
    uint8_t monitors[3] = {0x07, 0x65, 0x00};  // PID 0x01 bytes B, C, D
    std::vector<ObdPidModel> pids;
    std::vector<uint16_t> stored;     // service 0x03 (confirmed)
    std::vector<uint16_t> pending;    // service 0x07
    std::vector<uint16_t> permanent;  // service 0x0A; a clear (0x04) keeps them
    // Freeze frame 0: stored by freezeDtc (0 = none stored), holding the values the PIDs in
    // freezePids had at simulation time freezeAtMs.
    uint16_t freezeDtc = 0;
    uint32_t freezeAtMs = 0;
    std::vector<uint8_t> freezePids;
    std::string vin;                  // 17 characters, or empty: no VIN
    std::vector<std::string> calIds;  // up to 16 characters each, padded with NUL
    std::vector<uint32_t> cvns;       // one per calibration id
};

struct EcuModel {
    std::string name;  // the description's module/variant name, for messages
    uint8_t address = 0;
    uint8_t tester = 0xF1;  // the only tester address the ECU answers
    uint8_t keyByte1 = 0xEF;
    uint8_t keyByte2 = 0x8F;
    uint32_t p2Ms = 25;  // delay before each answer
    // A woken ECU ends its session when no request reached it for longer than this after its
    // last answer (ISO 14230-2 P3max) while session time-outs are on (VehicleSim).
    uint32_t p3MaxMs = 5000;
    uint32_t dtcsPerFrame = 4;  // DTC records per frame of a readDiagnosticTroubleCodesByStatus answer
    std::vector<IdentificationModel> identifications;
    std::vector<RecordModel> records;
    std::vector<DtcModel> dtcs;  // the stored DTCs, in answer order
    std::vector<ControlModel> controls;
    ObdModel obd;
};

struct VehicleModel {
    std::string name;
    uint8_t tester = 0xF1;      // the only tester address the ECUs answer
    uint8_t functional = 0x33;  // functional target address all woken ECUs take
    // Key bytes a five-baud initialisation of the functional address answers after 0x55
    // (ISO 9141-2: 08 08 or 94 94; ISO 14230-4: E9 8F, 6B 8F, 6D 8F or EF 8F).
    uint8_t obdKeyByte1 = 0x08;
    uint8_t obdKeyByte2 = 0x08;
    std::vector<EcuModel> ecus;
};

}  // namespace ecusim
