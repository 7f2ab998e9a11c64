#include "tools/ecusim/vehicle_sim.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/byte_order.h"
#include "tools/ecusim/value_wave.h"

namespace ecusim {

namespace {

constexpr uint8_t kNegativeSid = 0x7F;
constexpr uint8_t kServiceNotSupported = 0x11;
constexpr uint8_t kInvalidFormat = 0x12;
constexpr uint8_t kOutOfRange = 0x31;
constexpr uint8_t kRoutineNotComplete = 0x23;
constexpr uint8_t kPendingCode = 0x78;
constexpr uint8_t kMaxShortLength = 0x3F;
constexpr size_t kMaxDataLength = 255;
constexpr uint8_t kIso9141Request[2] = {0x68, 0x6A};
constexpr uint8_t kIso9141Answer[2] = {0x48, 0x6B};
constexpr size_t kIso9141MaxData = 7;

// A request as it came over the K-line, header taken apart.
struct Parsed {
    bool functional = false;
    bool lengthByte = false;
    bool iso9141 = false;  // 68 6A <source>: ISO 9141-2, answered 48 6B <address>
    uint8_t target = 0;
    uint8_t source = 0;
    std::vector<uint8_t> data;
};

// The answers' delays added up: a lower bound of when the last answer ends, so an ECU times
// out no later than a real one would.
template <typename Answer>
uint64_t AnswerTime(const std::vector<Answer>& answers) {
    uint64_t ms = 0;
    for (const Answer& a : answers) ms += a.delayMs;
    return ms;
}

uint8_t Checksum(const uint8_t* bytes, size_t count) {
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

// Only messages with address bytes can reach one ECU on a shared line; a message that is
// short, inconsistent or fails its checksum is line noise to every ECU.
bool Parse(const std::vector<uint8_t>& msg, Parsed& out) {
    if (msg.size() < 4) return false;
    if (Checksum(msg.data(), msg.size() - 1) != msg.back()) return false;
    if (msg[0] == kIso9141Request[0] && msg[1] == kIso9141Request[1]) {
        // No length in the header: the message is what came before the inter-byte pause.
        if (msg.size() < 5 || msg.size() > 4 + kIso9141MaxData) return false;
        out.functional = true;
        out.iso9141 = true;
        out.target = msg[1];
        out.source = msg[2];
        out.data.assign(msg.begin() + 3, msg.end() - 1);
        return true;
    }
    const uint8_t mode = msg[0] >> 6;
    if (mode < 2) return false;
    size_t header = 3;
    size_t length = msg[0] & 0x3F;
    if (length == 0) {
        header = 4;
        if (msg.size() < 5) return false;
        length = msg[3];
    }
    if (msg.size() != header + length + 1 || length == 0) return false;
    out.functional = mode == 3;
    out.lengthByte = header == 4;
    out.target = msg[1];
    out.source = msg[2];
    out.data.assign(msg.begin() + static_cast<std::ptrdiff_t>(header), msg.end() - 1);
    return true;
}

// The service byte of a message built by Frame().
uint8_t FirstDataByte(const std::vector<uint8_t>& msg) {
    const size_t header = (msg[0] & 0x3F) != 0 ? 3 : 4;
    return msg.size() > header ? msg[header] : 0;
}

std::vector<uint8_t> Negative(uint8_t sid, uint8_t code) {
    return {kNegativeSid, sid, code};
}

// The value of the stored DTCs' kinds (count, one DTC).
int64_t DtcValue(const ValueModel& v, const std::vector<DtcModel>& dtcs) {
    if (v.behaviour == Behaviour::kDtcCount) return static_cast<int64_t>(std::min<size_t>(dtcs.size(), 255));
    if (v.low < 0 || static_cast<uint64_t>(v.low) >= dtcs.size()) return 0;
    const DtcModel& d = dtcs[static_cast<size_t>(v.low)];
    return static_cast<int64_t>(d.code) << 8 | d.status;
}

bool InGroup(uint16_t code, uint16_t group) {
    if (group == 0xFF00) return true;
    return (code & 0xC000) == (group & 0xC000);
}

}  // namespace

struct VehicleSim::EcuState {
    explicit EcuState(const EcuModel& m) : model(m), obd(m.obd), dtcs(m.dtcs) {}
    EcuModel model;
    ObdEcu obd;
    bool awake = false;
    uint64_t lastExchangeMs = 0;  // when the last answer to the tester ended (or the request, unanswered)
    std::vector<DtcModel> dtcs;
    std::set<uint8_t> blankFrames;  // freeze frames cleared with their DTC
    std::map<uint8_t, ActuatorState> actuators;
    std::map<uint8_t, uint32_t> busy;  // refusals given to the control request in progress
};

VehicleSim::VehicleSim(VehicleModel model) : m_Model(std::move(model)) {
    for (const EcuModel& m : m_Model.ecus) {
        if (Find(m.address) != nullptr) continue;
        m_Ecus.push_back(std::make_unique<EcuState>(m));
    }
}

VehicleSim::~VehicleSim() = default;

std::unique_ptr<VehicleSim> VehicleSim::FromModel(VehicleModel model) {
    return std::unique_ptr<VehicleSim>(new VehicleSim(std::move(model)));
}

VehicleSim::EcuState* VehicleSim::Find(uint8_t address) const {
    for (const auto& e : m_Ecus)
        if (e->model.address == address) return e.get();
    return nullptr;
}

std::vector<uint8_t> VehicleSim::Frame(uint8_t target, uint8_t source, const std::vector<uint8_t>& data,
                                       bool lengthByte) {
    const size_t n = std::min(data.size(), kMaxDataLength);
    std::vector<uint8_t> msg;
    msg.reserve(n + 5);
    if (lengthByte || n > kMaxShortLength) {
        msg = {0x80, target, source, static_cast<uint8_t>(n)};
    } else {
        msg = {static_cast<uint8_t>(0x80 | n), target, source};
    }
    msg.insert(msg.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    msg.push_back(Checksum(msg.data(), msg.size()));
    return msg;
}

std::vector<SimAnswer> VehicleSim::FastInit(const std::vector<uint8_t>& startCommunication) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Parsed req;
    if (!Parse(startCommunication, req)) return {};
    if (req.data.size() != 1 || req.data[0] != 0x81) return {};
    std::vector<SimAnswer> out;
    for (const auto& e : m_Ecus) {
        const bool addressed =
            req.functional ? req.target == m_Model.functional : req.target == e->model.address;
        if (!addressed || req.source != e->model.tester) continue;
        e->awake = true;
        bool heard = true;
        std::vector<SimAnswer> answers;
        for (const Reply& r : Replies(*e, req.data, true, ObdBus::kKLine, heard))
            answers.push_back({Frame(e->model.tester, r.source, r.data, req.lengthByte), r.delayMs});
        // A scripted silence or refusal of the initialisation leaves the ECU asleep.
        e->awake = !answers.empty() && FirstDataByte(answers.back().message) == 0xC1;
        e->lastExchangeMs = m_nNow + AnswerTime(answers);
        out.insert(out.end(), answers.begin(), answers.end());
    }
    return out;
}

std::vector<uint8_t> VehicleSim::FiveBaudInit(uint8_t address) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (address == m_Model.functional) {
        // The OBD-II ECUs wake together; the vehicle answers with one set of key bytes.
        bool any = false;
        for (const auto& e : m_Ecus) {
            if (!e->obd.Enabled()) continue;
            e->awake = true;
            e->lastExchangeMs = m_nNow;
            any = true;
        }
        if (!any) return {};
        return {0x55, m_Model.obdKeyByte1, m_Model.obdKeyByte2};
    }
    EcuState* ecu = Find(address);
    if (ecu == nullptr) return {};
    ecu->awake = true;
    ecu->lastExchangeMs = m_nNow;
    return {0x55, ecu->model.keyByte1, ecu->model.keyByte2};
}

std::vector<SimAnswer> VehicleSim::Request(const std::vector<uint8_t>& message) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Parsed req;
    if (!Parse(message, req)) return {};
    ExpireSessions();
    const bool obdService = IsObdService(req.data[0]);
    std::vector<SimAnswer> out;
    for (const auto& e : m_Ecus) {
        if (!e->awake || req.source != e->model.tester) continue;
        bool addressed =
            req.target == e->model.address || (req.functional && req.target == m_Model.functional);
        // Only OBD-II ECUs take a functional OBD request; ISO 9141-2 carries nothing else.
        if (req.iso9141) {
            addressed = obdService && e->obd.Enabled();
        } else if (obdService && req.functional && req.target == m_Model.functional) {
            addressed = e->obd.Enabled();
        }
        if (!addressed) continue;
        bool heard = true;
        const std::vector<Reply> replies = Replies(*e, req.data, false, ObdBus::kKLine, heard);
        std::vector<SimAnswer> answers;
        for (const Reply& r : replies) {
            answers.push_back({req.iso9141 ? Frame9141(r.source, r.data)
                                           : Frame(e->model.tester, r.source, r.data, req.lengthByte),
                               r.delayMs});
        }
        // A scripted silence is a request the ECU never heard: it does not keep the session.
        if (heard) e->lastExchangeMs = m_nNow + AnswerTime(answers);
        out.insert(out.end(), answers.begin(), answers.end());
    }
    return out;
}

std::vector<ObdAnswer> VehicleSim::ObdRequest(ObdBus bus, const std::vector<uint8_t>& request,
                                              uint16_t requestId) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (request.empty() || !IsObdService(request[0])) return {};
    std::vector<ObdAnswer> out;
    for (const auto& e : m_Ecus) {
        if (!e->obd.Enabled()) continue;
        if (bus == ObdBus::kCan && requestId != kObdFunctionalCanId && requestId + 8 != e->obd.CanId())
            continue;
        bool heard = true;
        for (const Reply& r : Replies(*e, request, false, bus, heard))
            out.push_back({r.source, e->obd.CanId(), r.data, r.delayMs});
    }
    return out;
}

std::vector<uint8_t> VehicleSim::Frame9141(uint8_t source, const std::vector<uint8_t>& data) {
    // Sized once: growing a three-byte vector by insert trips GCC 12's -Warray-bounds at -O3.
    std::vector<uint8_t> msg(3 + data.size());
    msg[0] = kIso9141Answer[0];
    msg[1] = kIso9141Answer[1];
    msg[2] = source;
    std::copy(data.begin(), data.end(), msg.begin() + 3);
    msg.push_back(Checksum(msg.data(), msg.size()));
    return msg;
}

std::vector<VehicleSim::Reply> VehicleSim::Replies(EcuState& ecu, const std::vector<uint8_t>& data, bool init,
                                                   ObdBus bus, bool& heard) {
    const uint8_t sid = data[0];
    bool hit = false;
    ScriptRule rule;
    for (size_t i = 0; i < m_Rules.size(); ++i) {
        const ScriptRule& r = m_Rules[i];
        if (r.ecuAddress != 0 && r.ecuAddress != ecu.model.address) continue;
        if (r.serviceId != 0 && r.serviceId != sid) continue;
        if (init && r.serviceId != sid) continue;  // an initialisation is scripted only by name
        if (r.parameter && (data.size() < 2 || data[1] != *r.parameter)) continue;
        hit = true;
        rule = r;
        if (m_Rules[i].times > 0 && --m_Rules[i].times == 0)
            m_Rules.erase(m_Rules.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    const uint8_t self = ecu.model.address;
    std::vector<Reply> out;
    heard = !(hit && rule.kind == FaultKind::kSilence);
    if (!heard) return out;
    if (hit && rule.kind == FaultKind::kNegative) {
        out.push_back({Negative(sid, rule.code), ecu.model.p2Ms, self});
        return out;
    }
    if (hit && rule.kind == FaultKind::kPending) {
        for (uint32_t i = 0; i < rule.pendingCount; ++i)
            out.push_back({Negative(sid, kPendingCode), i == 0 ? ecu.model.p2Ms : rule.pendingDelayMs, self});
    }
    const uint8_t source = hit && rule.kind == FaultKind::kWrongSource ? rule.wrongSource : self;
    const bool afterPending = !out.empty();
    const std::vector<std::vector<uint8_t>> frames =
        IsObdService(sid) && ecu.obd.Enabled() ? ecu.obd.Answer(bus, data, m_nNow) : Service(ecu, data);
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint32_t delay = (i == 0 && afterPending) ? rule.pendingDelayMs : ecu.model.p2Ms;
        out.push_back({frames[i], delay, source});
    }
    return out;
}

std::vector<std::vector<uint8_t>> VehicleSim::Service(EcuState& ecu, const std::vector<uint8_t>& data) {
    const uint8_t sid = data[0];
    const size_t params = data.size() - 1;
    switch (sid) {
        case 0x81:  // startCommunication
            if (params != 0) return {Negative(sid, kInvalidFormat)};
            return {{0xC1, ecu.model.keyByte1, ecu.model.keyByte2}};
        case 0x82:  // stopCommunication
            if (params != 0) return {Negative(sid, kInvalidFormat)};
            ecu.awake = false;
            return {{0xC2}};
        case 0x3E:  // testerPresent
            return {{0x7E}};
        case 0x1A: {  // readEcuIdentification
            if (params != 1) return {Negative(sid, kInvalidFormat)};
            for (const IdentificationModel& id : ecu.model.identifications) {
                if (id.option != data[1]) continue;
                std::vector<uint8_t> answer = {0x5A, id.option};
                answer.insert(answer.end(), id.bytes.begin(), id.bytes.end());
                return {answer};
            }
            return {Negative(sid, kOutOfRange)};
        }
        case 0x21: {  // readDataByLocalIdentifier
            if (params != 1) return {Negative(sid, kInvalidFormat)};
            for (const RecordModel& r : ecu.model.records) {
                if (r.localId != data[1]) continue;
                if (ecu.blankFrames.count(r.localId) != 0) {
                    std::vector<uint8_t> answer(2 + r.size, 0);
                    answer[0] = 0x61;
                    answer[1] = r.localId;
                    return {answer};
                }
                return {RecordAnswer(ecu, r)};
            }
            return {Negative(sid, kOutOfRange)};
        }
        case 0x18: {  // readDiagnosticTroubleCodesByStatus
            if (params != 3) return {Negative(sid, kInvalidFormat)};
            const uint8_t status = data[1];
            const uint16_t group = platform::ReadU16BE(data.data() + 2);
            std::vector<DtcModel> found;
            for (const DtcModel& d : ecu.dtcs)
                if (InGroup(d.code, group) && (status == 0 || (d.status & status) != 0)) found.push_back(d);
            if (found.size() > 255) found.resize(255);
            // The first frame carries the count; every follow-up repeats 0x58 and goes on.
            const size_t perFrame = std::max<uint32_t>(1, std::min<uint32_t>(ecu.model.dtcsPerFrame, 84));
            std::vector<std::vector<uint8_t>> frames;
            std::vector<uint8_t> frame = {0x58, static_cast<uint8_t>(found.size())};
            size_t inFrame = 0;
            for (const DtcModel& d : found) {
                if (inFrame == perFrame) {
                    frames.push_back(frame);
                    frame = {0x58};
                    inFrame = 0;
                }
                frame.push_back(static_cast<uint8_t>(d.code >> 8));
                frame.push_back(static_cast<uint8_t>(d.code));
                frame.push_back(d.status);
                ++inFrame;
            }
            frames.push_back(frame);
            return frames;
        }
        case 0x14: {  // clearDiagnosticInformation
            if (params != 2) return {Negative(sid, kInvalidFormat)};
            const uint16_t group = platform::ReadU16BE(data.data() + 1);
            std::erase_if(ecu.dtcs, [group](const DtcModel& d) { return InGroup(d.code, group); });
            for (const RecordModel& r : ecu.model.records) {
                if (!r.freezeFrame || r.size < 2) continue;
                const std::vector<uint8_t> frame = RecordAnswer(ecu, r);
                const uint16_t code = platform::ReadU16BE(frame.data() + 2);
                if (code != 0 && code != 0xFFFF && InGroup(code, group)) ecu.blankFrames.insert(r.localId);
            }
            return {{0x54, data[1], data[2]}};
        }
        case 0xA5: {  // the maker's control service
            if (params != 5) return {Negative(sid, kInvalidFormat)};
            const ControlModel* control = nullptr;
            for (const ControlModel& c : ecu.model.controls)
                if (c.number == data[1]) control = &c;
            if (control == nullptr) return {Negative(sid, kOutOfRange)};
            uint32_t& busy = ecu.busy[data[1]];
            if (busy < control->busy) {
                ++busy;
                return {Negative(sid, kRoutineNotComplete)};
            }
            busy = 0;
            ActuatorState& state = ecu.actuators[data[1]];
            std::copy(data.begin() + 2, data.end(), state.valueBytes);
            state.active = !std::equal(data.begin() + 2, data.end(), control->release);
            ++state.controls;
            return {{0xE5, data[1]}};
        }
        default:
            return {Negative(sid, kServiceNotSupported)};
    }
}

std::vector<uint8_t> VehicleSim::RecordAnswer(const EcuState& ecu, const RecordModel& record) const {
    std::vector<uint8_t> answer(2 + record.size, record.fill);
    answer[0] = 0x61;
    answer[1] = record.localId;
    for (const ValueModel& v : record.values) {
        const bool stored = v.behaviour == Behaviour::kDtcCount || v.behaviour == Behaviour::kDtc;
        WriteValue(answer, 2, v, stored ? DtcValue(v, ecu.dtcs) : ValueAt(v, m_nNow));
    }
    return answer;
}

void VehicleSim::SleepAll() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const auto& e : m_Ecus) e->awake = false;
}

void VehicleSim::Script(const ScriptRule& rule) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Rules.push_back(rule);
}

void VehicleSim::ClearScript() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Rules.clear();
}

void VehicleSim::Advance(uint32_t ms) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nNow += ms;
    ExpireSessions();
}

void VehicleSim::ExpireSessions() {
    if (!m_bSessionTimeouts) return;
    for (const auto& e : m_Ecus) {
        if (!e->awake || m_nNow <= e->lastExchangeMs + e->model.p3MaxMs) continue;
        e->awake = false;
        m_Timeouts.push_back(
            {e->model.address, e->lastExchangeMs + e->model.p3MaxMs, m_nNow - e->lastExchangeMs});
    }
}

void VehicleSim::SetSessionTimeouts(bool on) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Switching on never ends a session at once: the ECUs start counting now.
    if (on && !m_bSessionTimeouts)
        for (const auto& e : m_Ecus) e->lastExchangeMs = m_nNow;
    m_bSessionTimeouts = on;
}

bool VehicleSim::SessionTimeoutsOn() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bSessionTimeouts;
}

std::vector<SessionTimeout> VehicleSim::TakeSessionTimeouts() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::exchange(m_Timeouts, {});
}

uint64_t VehicleSim::NowMs() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nNow;
}

bool VehicleSim::IsAwake(uint8_t address) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const EcuState* e = Find(address);
    return e != nullptr && e->awake;
}

ActuatorState VehicleSim::Actuator(uint8_t address, uint8_t controlNumber) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const EcuState* e = Find(address);
    if (e == nullptr) return {};
    auto it = e->actuators.find(controlNumber);
    return it == e->actuators.end() ? ActuatorState{} : it->second;
}

std::vector<uint8_t> VehicleSim::Addresses() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<uint8_t> out;
    for (const auto& e : m_Ecus) out.push_back(e->model.address);
    return out;
}

}  // namespace ecusim
