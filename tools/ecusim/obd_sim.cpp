#include "tools/ecusim/obd_sim.h"

#include <algorithm>

#include "tools/ecusim/value_wave.h"

namespace ecusim {

namespace {

constexpr uint8_t kAnswerBit = 0x40;
constexpr size_t kCanMaxPids = 6;
constexpr size_t kCanMaxFramePairs = 3;
constexpr size_t kKLineCodesPerMessage = 3;
constexpr size_t kKLineInfoBytes = 4;
constexpr size_t kVinLength = 17;
constexpr size_t kCalIdLength = 16;

bool IsBitmapPid(uint8_t pid) {
    return pid % 0x20 == 0;
}

// Four bitmap bytes for PIDs base+1 .. base+0x20 from a supported test.
template <typename Fn>
std::vector<uint8_t> Bitmap(uint8_t base, Fn supported) {
    std::vector<uint8_t> out(4, 0);
    for (unsigned i = 1; i <= 0x20; ++i) {
        const unsigned pid = base + i;
        if (pid > 0xFF || !supported(static_cast<uint8_t>(pid))) continue;
        out[(i - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((i - 1) % 8));
    }
    return out;
}

// The counters a clear sets to 0: warm-ups, distance and time since the clear, distance and
// time with the MIL on (off from then on).
bool IsResetByClear(uint8_t pid) {
    return pid == 0x21 || pid == 0x30 || pid == 0x31 || pid == 0x4D || pid == 0x4E;
}

void PushCode(std::vector<uint8_t>& out, uint16_t code) {
    out.push_back(static_cast<uint8_t>(code >> 8));
    out.push_back(static_cast<uint8_t>(code));
}

}  // namespace

bool IsObdService(uint8_t sid) {
    return sid >= 0x01 && sid <= 0x0A;
}

ObdEcu::ObdEcu(const ObdModel& model) : m_Model(model) {}

const std::vector<uint16_t>& ObdEcu::Codes(uint8_t service) const {
    if (service == 0x07) return m_Model.pending;
    if (service == 0x0A) return m_Model.permanent;
    return m_Model.stored;
}

bool ObdEcu::Supported(uint8_t pid) const {
    if (pid == 0x00 || pid == 0x01) return true;
    if (IsBitmapPid(pid))
        return std::any_of(m_Model.pids.begin(), m_Model.pids.end(),
                           [pid](const ObdPidModel& p) { return p.pid > pid; });
    return std::any_of(m_Model.pids.begin(), m_Model.pids.end(),
                       [pid](const ObdPidModel& p) { return p.pid == pid; });
}

bool ObdEcu::FreezeSupported(uint8_t pid) const {
    // The bitmap and the DTC that stored the frame answer even while no frame is stored.
    if (pid == 0x00 || pid == 0x02) return true;
    if (m_Model.freezeDtc == 0) return false;
    const auto& pids = m_Model.freezePids;
    if (IsBitmapPid(pid)) return std::any_of(pids.begin(), pids.end(), [pid](uint8_t p) { return p > pid; });
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

bool ObdEcu::PidData(uint8_t pid, uint64_t nowMs, std::vector<uint8_t>& out) const {
    if (!Supported(pid)) return false;
    if (IsBitmapPid(pid)) {
        out = Bitmap(pid, [this](uint8_t p) { return Supported(p); });
        return true;
    }
    if (pid == 0x01) {
        const size_t count = std::min<size_t>(m_Model.stored.size(), 0x7F);
        out = {static_cast<uint8_t>((m_Model.mil ? 0x80 : 0x00) | count), m_Model.monitors[0],
               m_Model.monitors[1], m_Model.monitors[2]};
        return true;
    }
    for (const ObdPidModel& p : m_Model.pids) {
        if (p.pid != pid) continue;
        out.assign(p.size, p.fill);
        if (m_bCleared && IsResetByClear(pid)) {
            std::fill(out.begin(), out.end(), 0);
            return true;
        }
        for (const ValueModel& v : p.values) WriteValue(out, 0, v, ValueAt(v, nowMs));
        return true;
    }
    return false;
}

bool ObdEcu::FreezeData(uint8_t pid, std::vector<uint8_t>& out) const {
    if (!FreezeSupported(pid)) return false;
    if (IsBitmapPid(pid)) {
        out = Bitmap(pid, [this](uint8_t p) { return FreezeSupported(p); });
        return true;
    }
    if (pid == 0x02) {
        out.clear();
        PushCode(out, m_Model.freezeDtc);
        return true;
    }
    return PidData(pid, m_Model.freezeAtMs, out);
}

std::vector<std::vector<uint8_t>> ObdEcu::Answer(ObdBus bus, const std::vector<uint8_t>& request,
                                                 uint64_t nowMs) {
    if (!m_Model.enabled || request.empty()) return {};
    const uint8_t sid = request[0];
    const size_t params = request.size() - 1;
    switch (sid) {
        case 0x01:
            return CurrentData(bus, request, nowMs);
        case 0x02:
            return FreezeFrame(bus, request);
        case 0x03:
        case 0x07:
        case 0x0A:
            if (params != 0) return {};
            return TroubleCodes(bus, sid);
        case 0x04:
            if (params != 0) return {};
            m_Model.stored.clear();
            m_Model.pending.clear();
            m_Model.freezeDtc = 0;
            m_Model.mil = false;
            m_bCleared = true;
            return {{0x44}};
        case 0x09:
            if (params != 1) return {};
            return VehicleInfo(bus, request[1]);
        default:
            return {};
    }
}

std::vector<std::vector<uint8_t>> ObdEcu::CurrentData(ObdBus bus, const std::vector<uint8_t>& request,
                                                      uint64_t nowMs) {
    const size_t count = request.size() - 1;
    if (count == 0 || count > (bus == ObdBus::kCan ? kCanMaxPids : 1)) return {};
    std::vector<uint8_t> answer = {static_cast<uint8_t>(0x01 | kAnswerBit)};
    for (size_t i = 1; i < request.size(); ++i) {
        std::vector<uint8_t> data;
        if (!PidData(request[i], nowMs, data)) continue;
        answer.push_back(request[i]);
        answer.insert(answer.end(), data.begin(), data.end());
    }
    if (answer.size() == 1) return {};
    return {answer};
}

std::vector<std::vector<uint8_t>> ObdEcu::FreezeFrame(ObdBus bus, const std::vector<uint8_t>& request) {
    const size_t params = request.size() - 1;
    const size_t pairs = params / 2;
    if (params == 0 || params % 2 != 0 || pairs > (bus == ObdBus::kCan ? kCanMaxFramePairs : 1)) return {};
    std::vector<uint8_t> answer = {static_cast<uint8_t>(0x02 | kAnswerBit)};
    for (size_t i = 1; i < request.size(); i += 2) {
        std::vector<uint8_t> data;
        if (request[i + 1] != 0 || !FreezeData(request[i], data)) continue;
        answer.push_back(request[i]);
        answer.push_back(request[i + 1]);
        answer.insert(answer.end(), data.begin(), data.end());
    }
    if (answer.size() == 1) return {};
    return {answer};
}

std::vector<std::vector<uint8_t>> ObdEcu::TroubleCodes(ObdBus bus, uint8_t service) const {
    const std::vector<uint16_t>& codes = Codes(service);
    const auto head = static_cast<uint8_t>(service | kAnswerBit);
    if (bus == ObdBus::kCan) {
        std::vector<uint8_t> answer = {head, static_cast<uint8_t>(std::min<size_t>(codes.size(), 0xFF))};
        for (size_t i = 0; i < codes.size() && i < 0xFF; ++i) PushCode(answer, codes[i]);
        return {answer};
    }
    std::vector<std::vector<uint8_t>> out;
    size_t next = 0;
    do {
        std::vector<uint8_t> message = {head};
        for (size_t k = 0; k < kKLineCodesPerMessage; ++k, ++next)
            PushCode(message, next < codes.size() ? codes[next] : 0);
        out.push_back(message);
    } while (next < codes.size());
    return out;
}

bool ObdEcu::InfoSupported(ObdBus bus, uint8_t infoType) const {
    switch (infoType) {
        case 0x00:
            return true;
        case 0x01:
        case 0x02:
            return !m_Model.vin.empty() && (infoType == 0x02 || bus == ObdBus::kKLine);
        case 0x03:
        case 0x04:
            return !m_Model.calIds.empty() && (infoType == 0x04 || bus == ObdBus::kKLine);
        case 0x05:
        case 0x06:
            return !m_Model.cvns.empty() && (infoType == 0x06 || bus == ObdBus::kKLine);
        default:
            return false;
    }
}

std::vector<std::vector<uint8_t>> ObdEcu::VehicleInfo(ObdBus bus, uint8_t infoType) const {
    if (!InfoSupported(bus, infoType)) return {};
    // The items of the infotype, each as its bytes.
    std::vector<std::vector<uint8_t>> items;
    switch (infoType) {
        case 0x00:
            items.push_back(Bitmap(0x00, [this, bus](uint8_t t) { return InfoSupported(bus, t); }));
            break;
        case 0x02: {
            std::vector<uint8_t> vin(m_Model.vin.begin(), m_Model.vin.end());
            vin.resize(kVinLength, 0);
            items.push_back(vin);
            break;
        }
        case 0x04:
            for (const std::string& id : m_Model.calIds) {
                std::vector<uint8_t> bytes(id.begin(), id.end());
                bytes.resize(kCalIdLength, 0);
                items.push_back(bytes);
            }
            break;
        case 0x06:
            for (uint32_t cvn : m_Model.cvns)
                items.push_back({static_cast<uint8_t>(cvn >> 24), static_cast<uint8_t>(cvn >> 16),
                                 static_cast<uint8_t>(cvn >> 8), static_cast<uint8_t>(cvn)});
            break;
        default:
            break;
    }
    const std::vector<uint8_t> head = {static_cast<uint8_t>(0x09 | kAnswerBit), infoType};
    if (bus == ObdBus::kKLine && (infoType == 0x01 || infoType == 0x03 || infoType == 0x05)) {
        // The number of messages the next infotype answers with.
        const std::vector<std::vector<uint8_t>> messages =
            VehicleInfo(bus, static_cast<uint8_t>(infoType + 1));
        std::vector<uint8_t> answer = head;
        answer.push_back(static_cast<uint8_t>(messages.size()));
        return {answer};
    }
    if (bus == ObdBus::kCan) {
        std::vector<uint8_t> answer = head;
        // The bitmap carries no item count on CAN.
        if (infoType != 0x00) answer.push_back(static_cast<uint8_t>(items.size()));
        for (const auto& item : items) answer.insert(answer.end(), item.begin(), item.end());
        return {answer};
    }
    // K-line: four bytes per message, the data right-aligned (the VIN's first message is
    // padded with zeros in front).
    std::vector<uint8_t> bytes;
    for (const auto& item : items) {
        const size_t pad = (kKLineInfoBytes - item.size() % kKLineInfoBytes) % kKLineInfoBytes;
        bytes.insert(bytes.end(), pad, 0);
        bytes.insert(bytes.end(), item.begin(), item.end());
    }
    std::vector<std::vector<uint8_t>> out;
    for (size_t at = 0; at < bytes.size(); at += kKLineInfoBytes) {
        std::vector<uint8_t> message = head;
        message.push_back(static_cast<uint8_t>(out.size() + 1));
        message.insert(message.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + kKLineInfoBytes));
        out.push_back(message);
    }
    return out;
}

}  // namespace ecusim
