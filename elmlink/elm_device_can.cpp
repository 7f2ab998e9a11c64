// The CAN side of the channel: ISO 15765 messages (four bytes of CAN id, then the data) to and
// from the adapter's ISO 15765-4 protocol with its own segmentation and flow control.
#include <algorithm>
#include <cstring>

#include "elmlink/elm_device.h"
#include "platform/event.h"

namespace elm {

namespace {

constexpr int kCanRequestTimeoutMs = 5000;
// Learnt answer counts are used this often, then one request goes without to find a change.
constexpr unsigned kLearntUses = 32;

std::uint32_t CanId(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           bytes[3];
}

}  // namespace

bool IsRepeatableRead(const std::vector<std::uint8_t>& data) {
    return !data.empty() && (data[0] == 0x01 || data[0] == 0x02 || data[0] == 0x09);
}

std::uint32_t CElmDevice::ConnectCan(std::uint32_t /*flags*/) {
    std::uint32_t status = SelectProtocol(kProtocolCan11At500);
    // The adapter adds the PCI bytes and padding and answers first frames with flow control.
    if (status == 0) status = Alive(m_Adapter.Command(Line(Cmd::kCanAutoFormat, 1)));
    return status;
}

std::uint32_t CElmDevice::SetCanRate(std::uint32_t rate) {
    return SelectProtocol(rate == 250000 ? kProtocolCan11At250 : kProtocolCan11At500);
}

std::uint32_t CElmDevice::CheckCanMessage(const PASSTHRU_MSG& msg, std::uint32_t* id,
                                          std::vector<std::uint8_t>& data) {
    const std::size_t size = std::min<std::size_t>(msg.DataSize, sizeof msg.Data);
    if (msg.TxFlags & (ISO15765_ADDR_TYPE | CAN_29BIT_ID)) return ERR_NOT_SUPPORTED;
    if (size < 5) return ERR_INVALID_MSG;
    *id = CanId(msg.Data);
    if (*id > kCanMaxId) return ERR_INVALID_MSG;
    // The adapter sends single frames only: what it cannot segment it cannot send.
    if (size - 4 > kCanSingleFrameData) return ERR_NOT_SUPPORTED;
    data.assign(msg.Data + 4, msg.Data + size);
    return 0;
}

std::uint32_t CElmDevice::StartFlowFilter(const PASSTHRU_MSG* mask, const PASSTHRU_MSG* pattern,
                                          const PASSTHRU_MSG* flowControl, unsigned long* filterId) {
    if (flowControl == nullptr) return ERR_NULL_PARAMETER;
    for (const PASSTHRU_MSG* m : {mask, pattern, flowControl}) {
        if (m->ProtocolID != ISO15765) return ERR_MSG_PROTOCOL_ID;
        if (m->DataSize != 4) return ERR_INVALID_MSG;
        if (m->TxFlags & (ISO15765_ADDR_TYPE | CAN_29BIT_ID)) return ERR_NOT_SUPPORTED;
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    std::uint32_t id = 0;
    const std::uint32_t status =
        m_flowFilters.Start(CanId(mask->Data), CanId(pattern->Data), CanId(flowControl->Data), &id);
    if (status == 0) *filterId = id;
    return status;
}

void CElmDevice::QueueCan(const CanMessage& message, std::uint32_t rxStatus) {
    PASSTHRU_MSG msg;
    std::memset(&msg, 0, sizeof msg);
    msg.ProtocolID = ISO15765;
    msg.RxStatus = rxStatus;
    msg.Timestamp = static_cast<unsigned long>(platform::MonotonicMs() * 1000);
    msg.Data[0] = static_cast<std::uint8_t>(message.Id >> 24);
    msg.Data[1] = static_cast<std::uint8_t>(message.Id >> 16);
    msg.Data[2] = static_cast<std::uint8_t>(message.Id >> 8);
    msg.Data[3] = static_cast<std::uint8_t>(message.Id);
    const std::size_t n = std::min(message.Data.size(), sizeof msg.Data - 4);
    std::memcpy(msg.Data + 4, message.Data.data(), n);
    msg.DataSize = 4 + n;
    msg.ExtraDataIndex = msg.DataSize;  // no checksum on CAN
    // An answer comes in when a flow-control filter names its id (an echo when it names the request's
    // partner); the pass and block filters then have their say as on any channel.
    if (rxStatus == 0) {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!m_flowFilters.AcceptsAnswer(message.Id)) return;
    }
    Push(msg);
}

std::vector<std::uint8_t> CElmDevice::RequestKey(const std::vector<std::uint8_t>& header,
                                                 const std::vector<std::uint8_t>& data) {
    // Sized once: growing a short header by insert trips GCC 12's -Warray-bounds at -O3.
    std::vector<std::uint8_t> key(header.size() + data.size());
    std::copy(header.begin(), header.end(), key.begin());
    std::copy(data.begin(), data.end(), key.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return key;
}

unsigned CElmDevice::ExpectedLines(const std::vector<std::uint8_t>& key) const {
    const auto it = m_AnswerLines.find(key);
    return it == m_AnswerLines.end() ? 0 : it->second.Lines;
}

void CElmDevice::LearnLines(const std::vector<std::uint8_t>& key, std::size_t lines, bool whole) {
    if (!whole) {
        const auto it = m_AnswerLines.find(key);
        if (it != m_AnswerLines.end() && ++it->second.Uses >= kLearntUses) m_AnswerLines.erase(it);
        return;
    }
    if (lines == 0 || lines > kMaxAnswerCount) {
        m_AnswerLines.erase(key);
        return;
    }
    m_AnswerLines[key] = LearntLines{static_cast<unsigned>(lines), 0};
}

std::uint32_t CElmDevice::TransmitCan(const PASSTHRU_MSG& msg, bool periodic) {
    std::uint32_t id = 0;
    std::vector<std::uint8_t> data;
    if (const std::uint32_t bad = CheckCanMessage(msg, &id, data)) return bad;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!m_flowFilters.AllowsRequest(id)) return kErrNoFlowControl;
    }
    const std::vector<std::uint8_t> header = {static_cast<std::uint8_t>(id >> 8),
                                              static_cast<std::uint8_t>(id & 0xFF)};
    if (header != m_Header) {
        if (const std::uint32_t status = Alive(m_Adapter.Command(CanHeaderLine(id)))) return status;
        m_Header = header;
    }
    const std::vector<std::uint8_t> key = RequestKey(header, data);
    const bool repeatable = IsRepeatableRead(data);
    unsigned learnt = repeatable ? ExpectedLines(key) : 0;
    if (m_Config[LOOPBACK] != 0 && !periodic) QueueCan(CanMessage{id, data}, TX_MSG_TYPE);
    CIsoTpAssembler assembler;
    for (;;) {
        std::vector<std::string> lines;
        const std::uint32_t sent =
            Alive(m_Adapter.Lines(RequestLine(data, learnt), lines, kCanRequestTimeoutMs));
        if (sent != 0) return sent == ERR_TIMEOUT ? 0 : sent;
        assembler = CIsoTpAssembler();
        std::size_t frames = 0;
        for (const std::string& l : lines) {
            std::uint32_t frameId = 0;
            std::vector<std::uint8_t> frame;
            if (ParseCanLine(l, &frameId, frame)) ++frames;
            assembler.Feed(l);
        }
        if (!repeatable) break;
        if (assembler.LostMessage() && learnt != 0) {
            // The learnt count cut an answer short: a read can be asked again, without the count.
            m_AnswerLines.erase(key);
            learnt = 0;
            continue;
        }
        const std::uint32_t s = assembler.Status();
        if (assembler.LostMessage()) {
            m_AnswerLines.erase(key);
        } else if (s == 0 || s == ERR_TIMEOUT) {
            LearnLines(key, frames, learnt == 0);
        }
        break;
    }
    for (const CanMessage& m : assembler.Take()) QueueCan(m, 0);
    const std::uint32_t status = assembler.Status();
    // NO DATA is no failure of the write: the read finds nothing.
    if (status == ERR_TIMEOUT) return 0;
    if (status == ERR_FAILED || assembler.LostMessage()) {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_strFailure = assembler.CanError()
                           ? "CAN ERROR: the adapter cannot work on this CAN bus (no CAN, or "
                             "another rate)."
                           : "The adapter's answer could not be read whole (a disturbed line?).";
    }
    return status;
}

}  // namespace elm
