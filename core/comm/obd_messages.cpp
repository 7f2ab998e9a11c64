#include "core/comm/obd_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr std::uint8_t kIso9141RequestHeader[3] = {0x68, 0x6A, kObdTesterAddress};
constexpr std::uint8_t kIso9141AnswerFormat = 0x48;
constexpr std::uint8_t kIso9141AnswerTarget = 0x6B;
constexpr std::uint8_t kPositiveBit = 0x40;
constexpr unsigned kKLineInfoBytes = 4;
constexpr unsigned kCalIdLength = 16;
constexpr unsigned kCvnLength = 4;
constexpr unsigned kVinLength = 17;

std::uint8_t Sum(const std::uint8_t* bytes, unsigned n) {
    std::uint8_t sum = 0;
    for (unsigned i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return sum;
}

// Header length and source of a K-line answer to the tester; 0 when it is none.
unsigned KLineHeader(const PASSTHRU_MSG& msg, ObdBus bus, std::uint32_t* source) {
    if (msg.DataSize < 4) return 0;
    const std::uint8_t* d = msg.Data;
    if (bus == ObdBus::kIso9141) {
        if (d[0] != kIso9141AnswerFormat || d[1] != kIso9141AnswerTarget) return 0;
        *source = d[2];
        return 3;
    }
    // ISO 14230-4 answers use physical addressing with the length in the format byte.
    if ((d[0] & 0xC0) != 0x80 || (d[0] & 0x3F) == 0 || d[1] != kObdTesterAddress) return 0;
    *source = d[2];
    return 3;
}

}  // namespace

ObdBus ObdBusOfProtocol(unsigned long protocolId) {
    if (protocolId == ISO9141) return ObdBus::kIso9141;
    if (protocolId == ISO15765) return ObdBus::kIso15765;
    return ObdBus::kIso14230;
}

bool BuildObdRequest(PASSTHRU_MSG* msg, ObdBus bus, const std::uint8_t* data, unsigned length) {
    if (msg == nullptr) return false;
    std::memset(msg, 0, sizeof(*msg));
    if (data == nullptr || length == 0 || length > 7) return false;
    unsigned n = 0;
    switch (bus) {
        case ObdBus::kIso14230:
            msg->ProtocolID = ISO14230;
            msg->Data[n++] = static_cast<std::uint8_t>(0xC0 | length);
            msg->Data[n++] = kObdFunctionalAddress;
            msg->Data[n++] = kObdTesterAddress;
            break;
        case ObdBus::kIso9141:
            msg->ProtocolID = ISO9141;
            for (std::uint8_t b : kIso9141RequestHeader) msg->Data[n++] = b;
            break;
        case ObdBus::kIso15765:
            msg->ProtocolID = ISO15765;
            msg->Data[n++] = 0;
            msg->Data[n++] = 0;
            msg->Data[n++] = static_cast<std::uint8_t>(kObdCanFunctionalId >> 8);
            msg->Data[n++] = static_cast<std::uint8_t>(kObdCanFunctionalId & 0xFF);
            break;
    }
    std::memcpy(msg->Data + n, data, length);
    n += length;
    if (bus != ObdBus::kIso15765) {
        msg->Data[n] = Sum(msg->Data, n);
        msg->ExtraDataIndex = n;
        ++n;
    }
    msg->DataSize = n;
    return true;
}

bool ParseObdAnswer(const PASSTHRU_MSG& msg, ObdBus bus, OBD_ANSWER* answer) {
    if (answer == nullptr) return false;
    answer->nEcu = 0;
    answer->data.clear();
    if (msg.DataSize > PASSTHRU_MSG_DATA_SIZE) return false;
    const std::uint8_t* d = msg.Data;
    if (bus == ObdBus::kIso15765) {
        if (msg.DataSize < 5) return false;
        const std::uint32_t id =
            (std::uint32_t{d[0]} << 24) | (std::uint32_t{d[1]} << 16) | (std::uint32_t{d[2]} << 8) | d[3];
        if (id < kObdCanFirstAnswerId || id > kObdCanLastAnswerId) return false;
        answer->nEcu = id;
        answer->data.assign(d + 4, d + msg.DataSize);
        return true;
    }
    std::uint32_t source = 0;
    const unsigned header = KLineHeader(msg, bus, &source);
    if (header == 0) return false;
    unsigned end = static_cast<unsigned>(msg.DataSize) - 1;  // the checksum
    if (bus == ObdBus::kIso14230) {
        const unsigned length = d[0] & 0x3F;
        if (header + length + 1 > msg.DataSize) return false;
        end = header + length;
    }
    if (end <= header || Sum(d, end) != d[end]) return false;
    answer->nEcu = source;
    answer->data.assign(d + header, d + end);
    return true;
}

std::vector<std::vector<OBD_ANSWER>> GroupObdAnswersByEcu(const std::vector<OBD_ANSWER>& answers) {
    std::vector<std::vector<OBD_ANSWER>> groups;
    std::map<std::uint32_t, std::size_t> index;
    for (const OBD_ANSWER& a : answers) {
        if (a.data.empty()) continue;
        auto [it, added] = index.emplace(a.nEcu, groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(a);
    }
    return groups;
}

std::vector<OBD_ANSWER> ObdAnswersOf(ObdBus bus, const PASSTHRU_MSG& response,
                                     const std::vector<PASSTHRU_MSG>& more) {
    std::vector<OBD_ANSWER> answers;
    OBD_ANSWER a;
    if (ParseObdAnswer(response, bus, &a)) answers.push_back(a);
    for (const PASSTHRU_MSG& m : more) {
        if (ParseObdAnswer(m, bus, &a)) answers.push_back(a);
    }
    return answers;
}

std::string ObdEcuLabel(ObdBus bus, std::uint32_t ecu) {
    char text[16];
    std::snprintf(text, sizeof(text), bus == ObdBus::kIso15765 ? "%03X" : "%02X", ecu & 0x7FF);
    return text;
}

std::string ObdEcuLabel(std::uint32_t ecu) {
    return ObdEcuLabel(ecu > 0xFF ? ObdBus::kIso15765 : ObdBus::kIso14230, ecu);
}

void AddSupportedPidsByEcu(std::vector<OBD_ECU_PIDS>& ecus, const std::vector<OBD_ANSWER>& answers) {
    for (const OBD_ANSWER& a : answers) {
        std::bitset<256> named;
        // A freeze frame's bitmaps name what the frame holds, not what the ECU reads now.
        if (a.data.empty() || a.data[0] != (OBD_SID_CURRENT_DATA | kPositiveBit)) continue;
        if (!DecodeSupportedPids(a.data, named)) continue;
        auto it = std::lower_bound(ecus.begin(), ecus.end(), a.nEcu,
                                   [](const OBD_ECU_PIDS& e, std::uint32_t ecu) { return e.nEcu < ecu; });
        if (it == ecus.end() || it->nEcu != a.nEcu) it = ecus.insert(it, OBD_ECU_PIDS{a.nEcu, {}});
        it->Pids |= named;
    }
}

const OBD_ANSWER* FindObdPidAnswer(const std::vector<OBD_ANSWER>& answers, std::uint32_t ecu,
                                   std::uint8_t pid) {
    for (const OBD_ANSWER& a : answers) {
        if (a.nEcu == ecu && a.data.size() >= 2 && a.data[0] == (OBD_SID_CURRENT_DATA | kPositiveBit) &&
            a.data[1] == pid)
            return &a;
    }
    return nullptr;
}

bool DecodeSupportedPids(const std::vector<std::uint8_t>& data, std::bitset<256>& supported) {
    if (data.empty()) return false;
    const std::uint8_t sid = data[0];
    std::size_t at = 0;
    if (sid == (OBD_SID_CURRENT_DATA | kPositiveBit)) {
        at = 2;
    } else if (sid == (OBD_SID_FREEZE_FRAME | kPositiveBit)) {
        at = 3;
    } else {
        return false;
    }
    if (data.size() < at + 4) return false;
    const unsigned base = data[1];
    if ((base & 0x1F) != 0) return false;
    for (unsigned byte = 0; byte < 4; ++byte) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const unsigned pid = base + byte * 8 + bit + 1;
            if (pid < 256 && (data[at + byte] & (0x80 >> bit)) != 0) supported.set(pid);
        }
    }
    return true;
}

bool DecodeObdDtcs(ObdBus bus, const std::vector<std::uint8_t>& data, std::vector<std::uint16_t>& codes) {
    codes.clear();
    if (data.empty()) return false;
    const std::uint8_t sid = data[0];
    if (sid != (OBD_SID_STORED_DTC | kPositiveBit) && sid != (OBD_SID_PENDING_DTC | kPositiveBit) &&
        sid != (OBD_SID_PERMANENT_DTC | kPositiveBit)) {
        return false;
    }
    std::size_t at = 1;
    if (bus == ObdBus::kIso15765) {
        if (data.size() < 2 || data.size() != 2 + 2u * data[1]) return false;
        at = 2;
    } else if ((data.size() - 1) % 2 != 0) {
        return false;
    }
    for (; at + 1 < data.size(); at += 2) {
        const auto code = static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
        // A K-line message is filled up to three codes with 0x0000, which is no code.
        if (code != 0) codes.push_back(code);
    }
    return true;
}

bool CollectObdInfo(ObdBus bus, std::uint8_t infoType, const std::vector<OBD_ANSWER>& answers,
                    std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::uint8_t sid = OBD_SID_VEHICLE_INFO | kPositiveBit;
    if (bus == ObdBus::kIso15765) {
        for (const OBD_ANSWER& a : answers) {
            if (a.data.size() < 3 || a.data[0] != sid || a.data[1] != infoType) continue;
            bytes.assign(a.data.begin() + 3, a.data.end());
            return !bytes.empty();
        }
        return false;
    }
    std::map<unsigned, const OBD_ANSWER*> byNumber;
    for (const OBD_ANSWER& a : answers) {
        if (a.data.size() != 3 + kKLineInfoBytes || a.data[0] != sid || a.data[1] != infoType) continue;
        if (a.data[2] == 0 || !byNumber.emplace(a.data[2], &a).second) return false;
    }
    // The messages must run 1, 2, ... without a gap.
    unsigned expected = 1;
    for (const auto& [number, answer] : byNumber) {
        if (number != expected++) {
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), answer->data.begin() + 3, answer->data.end());
    }
    return !bytes.empty();
}

std::string ObdVinText(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < kVinLength) return {};
    const std::size_t fill = bytes.size() - kVinLength;
    for (std::size_t i = 0; i < fill; ++i) {
        if (bytes[i] != 0) return {};
    }
    std::string vin(bytes.begin() + static_cast<std::ptrdiff_t>(fill), bytes.end());
    for (char c : vin) {
        if (c < 0x21 || c > 0x7E) return {};
    }
    return vin;
}

std::vector<std::string> ObdCalibrationIds(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> ids;
    for (std::size_t at = 0; at + kCalIdLength <= bytes.size(); at += kCalIdLength) {
        std::string id;
        for (std::size_t i = 0; i < kCalIdLength; ++i) {
            const std::uint8_t c = bytes[at + i];
            id.push_back(c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : (c == 0 ? '\0' : '.'));
        }
        id.erase(id.find_last_not_of('\0') + 1);
        if (id.find('\0') != std::string::npos) std::replace(id.begin(), id.end(), '\0', '.');
        ids.push_back(id);
    }
    return ids;
}

std::vector<std::string> ObdCvnTexts(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> cvns;
    for (std::size_t at = 0; at + kCvnLength <= bytes.size(); at += kCvnLength) {
        char text[9];
        std::snprintf(text, sizeof(text), "%02X%02X%02X%02X", bytes[at], bytes[at + 1], bytes[at + 2],
                      bytes[at + 3]);
        cvns.emplace_back(text);
    }
    return cvns;
}
