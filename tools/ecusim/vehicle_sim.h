// Simulated K-line vehicle: the KWP2000 (ISO 14230) ECUs a vehicle file names, answering
// complete K-line messages (format byte, target, source, optional length byte, data, checksum).
// ECUs with OBD-II also answer the J1979 services (obd_sim.h): on the K-line here, on CAN
// through ObdRequest.
//
// Threads: every public operation takes an internal lock, so calls from several threads are
// serialised; the box simulator normally calls from one thread.
//
// Time: the simulation has its own clock in milliseconds, started at 0 and moved only by
// Advance(). Value behaviour over time depends on that clock alone, so tests are deterministic;
// a live box simulator advances it by the real time that passed.
// Error rule: loading answers null with an error text naming the file and line, which ecusim prints
// on stderr before exiting 1 (2 for bad usage); nothing is thrown.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/ecusim/obd_sim.h"
#include "tools/ecusim/vehicle_model.h"

namespace ecusim {

// One K-line message with its checksum, to be sent delayMs after the previous event
// (the request's end for the first answer, the previous answer's end for the others).
struct SimAnswer {
    std::vector<uint8_t> message;
    uint32_t delayMs = 0;
};

enum class FaultKind : uint8_t {
    kNegative,     // 7F <sid> <code> instead of the answer
    kPending,      // n times 7F <sid> 78, then the real answer (all in the same answer list)
    kSilence,      // no answer at all: the ECU did not hear the request (it keeps no session alive)
    kWrongSource,  // the real answer, but sent with source byte `wrongSource`
};

// A scripted fault. It applies to requests of `serviceId` (0 = any service) sent to the ECU
// at `ecuAddress` (0 = any ECU), optionally only when the first parameter byte equals
// `parameter` (local identifier, identification option, control number).
// The rule hits the next `times` matching requests (0: every matching request, for ever);
// later requests are answered normally. Rules are tried in the order they were added; the
// first one that matches is used. The startCommunication of a fast initialisation is hit only
// by rules that name service 0x81; a silence or a negative answer there leaves the ECU asleep.
struct ScriptRule {
    uint8_t ecuAddress = 0;
    uint8_t serviceId = 0;
    std::optional<uint8_t> parameter;
    FaultKind kind = FaultKind::kNegative;
    uint8_t code = 0x22;           // kNegative: the negative response code
    uint32_t times = 1;            // see above
    uint32_t pendingCount = 1;     // kPending: pending answers before the real one
    uint32_t pendingDelayMs = 40;  // kPending: delay of the second and later answers
    uint8_t wrongSource = 0x55;    // kWrongSource: the source byte used
};

// The state of an actuator driven through the control service.
struct ActuatorState {
    bool active = false;         // driven by the tester, not released
    uint8_t valueBytes[4] = {};  // the four value bytes of the last control request
    uint32_t controls = 0;       // control requests accepted (release included)
};

// An ECU that ended its session because no request came within its P3max.
struct SessionTimeout {
    uint8_t address = 0;
    uint64_t atMs = 0;    // simulation time at which P3max ran out
    uint64_t idleMs = 0;  // how long the ECU had heard nothing when it was found ended
};

class VehicleSim {
public:
    // Reads the vehicle file and the vehicle descriptions it names from descriptionsDir.
    // On failure returns null and a message naming the file and line in `error`.
    static std::unique_ptr<VehicleSim> Load(const std::string& vehicleFile,
                                            const std::string& descriptionsDir, std::string& error);
    // Builds a vehicle from an in-memory model (tests, tools).
    static std::unique_ptr<VehicleSim> FromModel(VehicleModel model);
    ~VehicleSim();

    // Fast initialisation: the wake-up pattern followed by this startCommunication request.
    // The ECU addressed physically (or every ECU, for the functional address) wakes and
    // answers C1 <key byte 1> <key byte 2>; nobody answers a request for an address without an
    // ECU, from another tester, or a malformed one.
    std::vector<SimAnswer> FastInit(const std::vector<uint8_t>& startCommunication);

    // Five-baud initialisation of `address`: {0x55, key byte 1, key byte 2}, or empty when no
    // ECU has that address. The ECU is woken. For the functional address every OBD-II ECU
    // wakes and the answer carries the vehicle's OBD key bytes (empty without OBD-II ECUs).
    std::vector<uint8_t> FiveBaudInit(uint8_t address);

    // A request on the K-line. Only woken ECUs that the header addresses (physically, or the
    // functional address) and whose tester sent it answer; an empty list is silence (nobody
    // addressed, ECU asleep, bad checksum or length, no address bytes, scripted silence).
    // Answers take the request's header form, with a length byte when the data need one.
    // Services: startCommunication 81, stopCommunication 82 (the ECU sleeps afterwards),
    // testerPresent 3E, readEcuIdentification 1A, readDataByLocalIdentifier 21,
    // readDiagnosticTroubleCodesByStatus 18 (status 0 = every status, else any of its bits;
    // group FF00 = all, else the group's two top bits; several frames, each after the first
    // starting with 58 again), clearDiagnosticInformation 14 (by group; the freeze frames
    // whose DTC it clears answer without a DTC from then on), control A5. Refusals:
    // 7F <sid> 11 unknown service, 12 wrong length, 31 unknown option, identifier or control.
    // OBD-II (obd_sim.h): the OBD services 01-0A are answered by the ECUs with OBD-II; a
    // functional OBD request reaches only those, in ISO 14230-4 form (C0|len 33 F1, answers
    // 80|len F1 <address>) or ISO 9141-2 form (68 6A F1, answers 48 6B <address>, at most
    // seven data bytes, no length in the header).
    // A woken ECU that heard no request of its tester for longer than its P3max after its last
    // answer has ended its session (asleep, silent until initialised again), unless session
    // time-outs are off.
    std::vector<SimAnswer> Request(const std::vector<uint8_t>& message);

    // Every OBD-II ECU's answers to one OBD request (service byte first, no header, no
    // checksum) in the message form of `bus`, in ECU order. On CAN, requestId is the
    // functional id 0x7DF or one ECU's physical id (its response id - 8). No initialisation
    // or session is needed: the bus front (the K-line's Request, the ELM327 simulator) keeps
    // those. Scripted faults apply as on the K-line.
    std::vector<ObdAnswer> ObdRequest(ObdBus bus, const std::vector<uint8_t>& request,
                                      uint16_t requestId = kObdFunctionalCanId);

    // Session time-outs (P3max) are on unless switched off here.
    void SetSessionTimeouts(bool on);
    bool SessionTimeoutsOn() const;
    // The sessions that timed out since the last call, in the order they were found.
    std::vector<SessionTimeout> TakeSessionTimeouts();

    // Ends every ECU session (the K-line went quiet: the box disconnected).
    void SleepAll();

    void Script(const ScriptRule& rule);
    void ClearScript();

    void Advance(uint32_t ms);
    uint64_t NowMs() const;

    // Inspection for tests and tools.
    bool IsAwake(uint8_t address) const;
    ActuatorState Actuator(uint8_t address, uint8_t controlNumber) const;
    std::vector<uint8_t> Addresses() const;
    const VehicleModel& Model() const { return m_Model; }

    // Builds a message in the form the ECUs answer with (3-byte header when the data fit in
    // the format byte, else a length byte), checksum appended.
    static std::vector<uint8_t> Frame(uint8_t target, uint8_t source, const std::vector<uint8_t>& data,
                                      bool lengthByte = false);

    // An ISO 9141-2 answer: 48 6B <source>, the data, checksum.
    static std::vector<uint8_t> Frame9141(uint8_t source, const std::vector<uint8_t>& data);

private:
    explicit VehicleSim(VehicleModel model);
    struct EcuState;
    // One answer's data before a bus puts its header around it.
    struct Reply {
        std::vector<uint8_t> data;
        uint32_t delayMs = 0;
        uint8_t source = 0;
    };
    // The ECU's answers with the scripted faults applied; heard is false for a scripted silence.
    std::vector<Reply> Replies(EcuState& ecu, const std::vector<uint8_t>& data, bool init, ObdBus bus,
                               bool& heard);
    std::vector<std::vector<uint8_t>> Service(EcuState& ecu, const std::vector<uint8_t>& data);
    // 61 <lid> and the record's data at the simulation's time.
    std::vector<uint8_t> RecordAnswer(const EcuState& ecu, const RecordModel& record) const;
    EcuState* Find(uint8_t address) const;
    // Ends the sessions whose P3max ran out by m_nNow.
    void ExpireSessions();

    mutable std::mutex m_Mutex;
    VehicleModel m_Model;
    std::vector<std::unique_ptr<EcuState>> m_Ecus;
    std::vector<ScriptRule> m_Rules;
    uint64_t m_nNow = 0;
    bool m_bSessionTimeouts = true;
    std::vector<SessionTimeout> m_Timeouts;
};

}  // namespace ecusim
