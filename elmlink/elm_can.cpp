#include "elmlink/elm_can.h"

#include <algorithm>
#include <cstdio>

#include "elmlink/elm_commands.h"
#include "passthru/zeph32_vendor.h"
#include "platform/j2534.h"

namespace elm {

namespace {

constexpr std::uint8_t kSingleFrame = 0x0;
constexpr std::uint8_t kFirstFrame = 0x1;
constexpr std::uint8_t kConsecutiveFrame = 0x2;
constexpr std::size_t kFirstFrameData = 6;
constexpr std::size_t kConsecutiveFrameData = 7;

}  // namespace

std::string CanHeaderLine(std::uint32_t id) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%03X", Row(Cmd::kSetHeader).Text, id & kCanMaxId);
    return buffer;
}

std::vector<std::vector<std::uint8_t>> SegmentIsoTp(const std::vector<std::uint8_t>& data, std::uint8_t pad) {
    std::vector<std::vector<std::uint8_t>> frames;
    if (data.empty() || data.size() > kIsoTpMaxLength) return frames;
    if (data.size() <= kCanSingleFrameData) {
        std::vector<std::uint8_t> f = {static_cast<std::uint8_t>(kSingleFrame << 4 | data.size())};
        f.insert(f.end(), data.begin(), data.end());
        f.resize(kCanFrameBytes, pad);
        frames.push_back(std::move(f));
        return frames;
    }
    std::vector<std::uint8_t> f = {static_cast<std::uint8_t>(kFirstFrame << 4 | (data.size() >> 8)),
                                   static_cast<std::uint8_t>(data.size() & 0xFF)};
    f.insert(f.end(), data.begin(), data.begin() + kFirstFrameData);
    frames.push_back(std::move(f));
    std::uint8_t sn = 1;
    for (std::size_t at = kFirstFrameData; at < data.size(); at += kConsecutiveFrameData) {
        const std::size_t n = std::min(kConsecutiveFrameData, data.size() - at);
        std::vector<std::uint8_t> c = {static_cast<std::uint8_t>(kConsecutiveFrame << 4 | sn)};
        c.insert(c.end(), data.begin() + at, data.begin() + at + n);
        c.resize(kCanFrameBytes, pad);
        frames.push_back(std::move(c));
        sn = static_cast<std::uint8_t>((sn + 1) & 0xF);
    }
    return frames;
}

bool ParseCanLine(std::string_view line, std::uint32_t* id, std::vector<std::uint8_t>& frame) {
    std::string digits;
    for (char c : line) {
        if (c == ' ' || c == '\r' || c == '\n') continue;
        if (HexValue(c) < 0) return false;
        digits.push_back(c);
    }
    // Three digits of id, then whole bytes.
    if (digits.size() < 5 || (digits.size() - 3) % 2 != 0 || (digits.size() - 3) / 2 > kCanFrameBytes)
        return false;
    std::uint32_t value = 0;
    for (int i = 0; i < 3; ++i) value = value << 4 | static_cast<std::uint32_t>(HexValue(digits[i]));
    if (value > kCanMaxId) return false;
    frame.clear();
    for (std::size_t i = 3; i < digits.size(); i += 2)
        frame.push_back(static_cast<std::uint8_t>(HexValue(digits[i]) << 4 | HexValue(digits[i + 1])));
    *id = value;
    return true;
}

std::string FormatCanLine(std::uint32_t id, const std::vector<std::uint8_t>& frame, bool spaces) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%03X", id & kCanMaxId);
    std::string line = buffer;
    if (spaces) line.push_back(' ');
    return line + FormatHex(frame, spaces);
}

void CIsoTpAssembler::Feed(std::string_view line) {
    std::uint32_t id = 0;
    std::vector<std::uint8_t> frame;
    if (ParseCanLine(line, &id, frame)) {
        Frame(id, frame);
        return;
    }
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
    if (line == kCanError) {
        m_bCanError = true;
        return;
    }
    switch (Classify(line)) {
        case LineKind::kBlank:
        case LineKind::kSearching:
        case LineKind::kOk:
            break;
        case LineKind::kNoData:
            m_bNoData = true;
            break;
        case LineKind::kBufferFull:
            m_bOverflow = true;
            break;
        case LineKind::kUnknown:
            m_bUnknown = true;
            break;
        case LineKind::kUnableToConnect:
        case LineKind::kBusInitError:
            m_bUnable = true;
            break;
        default:
            m_bGarbage = true;
            break;
    }
}

void CIsoTpAssembler::Frame(std::uint32_t id, const std::vector<std::uint8_t>& frame) {
    const std::uint8_t type = frame[0] >> 4;
    if (type == kSingleFrame) {
        const std::size_t n = frame[0] & 0xF;
        if (n == 0 || n > kCanSingleFrameData || frame.size() < 1 + n) {
            m_bGarbage = true;
            return;
        }
        if (m_Partial.erase(id)) m_bLost = true;
        m_Done.push_back(CanMessage{id, std::vector<std::uint8_t>(frame.begin() + 1, frame.begin() + 1 + n)});
        ++m_nMessages;
        return;
    }
    if (type == kFirstFrame) {
        const std::size_t length = static_cast<std::size_t>(frame[0] & 0xF) << 8 | frame[1];
        if (length <= kCanSingleFrameData || frame.size() != kCanFrameBytes) {
            m_bGarbage = true;
            return;
        }
        if (m_Partial.erase(id)) m_bLost = true;
        Partial p;
        p.Length = length;
        p.Data.assign(frame.begin() + 2, frame.end());
        m_Partial[id] = std::move(p);
        return;
    }
    if (type == kConsecutiveFrame) {
        const auto it = m_Partial.find(id);
        if (it == m_Partial.end()) {
            m_bLost = true;
            return;
        }
        Partial& p = it->second;
        if ((frame[0] & 0xF) != p.NextSn) {
            // A frame missing: the rest of this message cannot be trusted.
            m_Partial.erase(it);
            m_bLost = true;
            return;
        }
        p.NextSn = static_cast<std::uint8_t>((p.NextSn + 1) & 0xF);
        const std::size_t n = std::min(p.Length - p.Data.size(), frame.size() - 1);
        p.Data.insert(p.Data.end(), frame.begin() + 1, frame.begin() + 1 + n);
        if (p.Data.size() == p.Length) {
            m_Done.push_back(CanMessage{id, std::move(p.Data)});
            ++m_nMessages;
            m_Partial.erase(it);
        }
        return;
    }
    // Flow control frames of other nodes and unknown frame types carry no answer.
}

std::vector<CanMessage> CIsoTpAssembler::Take() {
    std::vector<CanMessage> out;
    out.swap(m_Done);
    return out;
}

std::uint32_t CIsoTpAssembler::Status() const {
    if (m_bOverflow) return ERR_BUFFER_OVERFLOW;
    if (m_nMessages > 0) return 0;
    if (m_bUnknown) return ERR_NOT_SUPPORTED;
    if (m_bUnable) return ERR_ORG_ECU_INIT_FAILED;
    if (m_bCanError || m_bGarbage || LostMessage()) return ERR_FAILED;
    return ERR_TIMEOUT;
}

std::uint32_t CFlowFilters::Start(std::uint32_t maskId, std::uint32_t patternId, std::uint32_t flowId,
                                  std::uint32_t* filterId) {
    constexpr std::uint32_t kCanMax29BitId = 0x1FFFFFFF;
    if (patternId > kCanMax29BitId || flowId > kCanMax29BitId) return ERR_INVALID_MSG;
    // 29-bit ids are another protocol of the adapter, not this channel's.
    if (patternId > kCanMaxId || flowId > kCanMaxId) return ERR_NOT_SUPPORTED;
    patternId &= maskId;
    if ((maskId & kCanMaxId) != kCanMaxId || flowId + kCanAnswerOffset != patternId) return ERR_NOT_SUPPORTED;
    for (const Slot& s : m_Slots) {
        if (s.Id != 0 && (s.Pattern == patternId || s.FlowId == flowId)) return ERR_INVALID_MSG;
    }
    for (std::uint32_t i = 0; i < kSlots; ++i) {
        if (m_Slots[i].Id != 0) continue;
        m_Slots[i] = Slot{kFirstId + i, maskId, patternId, flowId};
        *filterId = m_Slots[i].Id;
        return 0;
    }
    return ERR_EXCEEDED_LIMIT;
}

std::uint32_t CFlowFilters::Stop(std::uint32_t filterId) {
    const std::uint32_t slot = filterId - kFirstId;
    if (filterId < kFirstId || slot >= kSlots || m_Slots[slot].Id == 0) return ERR_INVALID_MSG_ID;
    m_Slots[slot] = Slot{};
    return 0;
}

void CFlowFilters::Clear() {
    for (Slot& s : m_Slots) s = Slot{};
}

bool CFlowFilters::AllowsRequest(std::uint32_t txId) const {
    bool any = false;
    for (const Slot& s : m_Slots) {
        if (s.Id == 0) continue;
        any = true;
        if (s.FlowId == txId) return true;
    }
    return any && txId == kCanFunctionalId;
}

bool CFlowFilters::AcceptsAnswer(std::uint32_t rxId) const {
    for (const Slot& s : m_Slots) {
        if (s.Id != 0 && (rxId & s.Mask) == s.Pattern) return true;
    }
    return false;
}

}  // namespace elm
