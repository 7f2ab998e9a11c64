#include "passthru/link_frame.h"

#include <cstring>

#include "platform/byte_order.h"

void PutU32BE(std::uint8_t* p, std::uint32_t value) {
    platform::WriteU32BE(p, value);
}

std::uint32_t GetU32BE(const std::uint8_t* p) {
    return platform::ReadU32BE(p);
}

void PutU16BE(std::uint8_t* p, std::uint16_t value) {
    platform::WriteU16BE(p, value);
}

std::uint16_t GetU16BE(const std::uint8_t* p) {
    return platform::ReadU16BE(p);
}

void CLinkFrame::CopyFrom(const CLinkFrame& other) {
    if (&other == this) return;
    Command = other.Command;
    Length = other.Length <= kLinkMaxData ? other.Length : static_cast<std::uint16_t>(kLinkMaxData);
    std::memcpy(Data, other.Data, Length);
    Checksum = other.Checksum;
}

void CLinkFrame::Start(std::uint8_t command) {
    Command = command;
    Length = 0;
    Checksum = 0;
}

bool CLinkFrame::AppendBytes(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return true;
    if (bytes == nullptr) return false;
    if (static_cast<std::uint64_t>(Length) + count > kLinkMaxData) return false;
    std::memcpy(Data + Length, bytes, count);
    Length = static_cast<std::uint16_t>(Length + count);
    return true;
}

bool CLinkFrame::AppendU8(std::uint8_t value) {
    return AppendBytes(&value, 1);
}

bool CLinkFrame::AppendU16(std::uint16_t value) {
    std::uint8_t b[2];
    PutU16BE(b, value);
    return AppendBytes(b, 2);
}

bool CLinkFrame::AppendU32(std::uint32_t value) {
    std::uint8_t b[4];
    PutU32BE(b, value);
    return AppendBytes(b, 4);
}

bool CLinkFrame::ReadU8(std::size_t offset, std::uint8_t* value) const {
    if (Length > kLinkMaxData || offset > Length || Length - offset < 1) return false;
    *value = Data[offset];
    return true;
}

bool CLinkFrame::ReadU16(std::size_t offset, std::uint16_t* value) const {
    if (Length > kLinkMaxData || offset > Length || Length - offset < 2) return false;
    *value = GetU16BE(Data + offset);
    return true;
}

bool CLinkFrame::ReadU32(std::size_t offset, std::uint32_t* value) const {
    if (Length > kLinkMaxData || offset > Length || Length - offset < 4) return false;
    *value = GetU32BE(Data + offset);
    return true;
}

std::uint8_t CLinkFrame::ComputeChecksum() const {
    std::size_t length = Length <= kLinkMaxData ? Length : kLinkMaxData;
    unsigned sum = Command;
    sum += static_cast<unsigned>(((Sequence & 7u) << 5) | ((length >> 8) & 0x1Fu));
    sum += static_cast<unsigned>(length & 0xFFu);
    for (std::size_t i = 0; i < length; ++i) sum += Data[i];
    return static_cast<std::uint8_t>(sum);
}

std::size_t CLinkFrame::Encode(std::uint8_t* out, std::size_t outSize) {
    if (Length > kLinkMaxData || out == nullptr) return 0;
    std::size_t total = static_cast<std::size_t>(Length) + kLinkOverhead;
    if (outSize < total) return 0;
    out[0] = Command;
    out[1] = static_cast<std::uint8_t>(((Sequence & 7u) << 5) | ((Length >> 8) & 0x1Fu));
    out[2] = static_cast<std::uint8_t>(Length & 0xFFu);
    std::memcpy(out + kLinkHeaderSize, Data, Length);
    Checksum = ComputeChecksum();
    out[total - 1] = Checksum;
    return total;
}

std::vector<std::uint8_t> CLinkFrame::Encode() {
    std::vector<std::uint8_t> bytes(kLinkMaxWireSize);
    bytes.resize(Encode(bytes.data(), bytes.size()));
    return bytes;
}

CLinkFrameParser::CLinkFrameParser(std::size_t maxData)
    : m_maxData(maxData < kLinkMaxData ? maxData : kLinkMaxData) {
    m_candidate.reserve(m_maxData + kLinkOverhead);
    m_input.reserve(kLinkMaxWireSize * 2);
}

void CLinkFrameParser::Feed(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return;
    if (m_inputPos > 0) {
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(m_inputPos));
        m_inputPos = 0;
    }
    m_input.insert(m_input.end(), data, data + size);
}

void CLinkFrameParser::Reset() {
    m_state = State::Command;
    m_pos = 0;
    m_sum = 0;
    m_candidate.clear();
    m_input.clear();
    m_inputPos = 0;
}

bool CLinkFrameParser::Next(CLinkFrame* frame) {
    while (m_inputPos < m_input.size()) {
        std::uint8_t byte = m_input[m_inputPos++];
        if (Step(byte)) {
            if (frame != nullptr) *frame = m_work;
            if (m_inputPos == m_input.size()) {
                m_input.clear();
                m_inputPos = 0;
            }
            return true;
        }
    }
    m_input.clear();
    m_inputPos = 0;
    return false;
}

void CLinkFrameParser::Reject(bool rescan) {
    ++m_dropped;
    // An oversize header that failed its checksum was noise: the next frame may start at any of the
    // bytes taken for it. A frame of a receivable length that failed its checksum is dropped whole.
    if (rescan && m_candidate.size() > 1) {
        m_input.insert(m_input.begin() + static_cast<std::ptrdiff_t>(m_inputPos), m_candidate.begin() + 1,
                       m_candidate.end());
    }
    m_candidate.clear();
    m_state = State::Command;
    m_pos = 0;
    m_sum = 0;
}

bool CLinkFrameParser::Step(std::uint8_t byte) {
    m_candidate.push_back(byte);
    switch (m_state) {
        case State::Command:
            m_work.Command = byte;
            m_sum = byte;
            m_state = State::Header;
            return false;
        case State::Header:
            m_work.Sequence = static_cast<std::uint8_t>(byte >> 5);
            m_work.Length = static_cast<std::uint16_t>((byte & 0x1Fu) << 8);
            m_sum = static_cast<std::uint8_t>(m_sum + byte);
            m_state = State::LengthLow;
            return false;
        case State::LengthLow:
            m_work.Length = static_cast<std::uint16_t>(m_work.Length + byte);
            m_sum = static_cast<std::uint8_t>(m_sum + byte);
            m_pos = 0;
            m_state = m_work.Length > m_maxData ? State::Oversize : State::Data;
            return false;
        case State::Oversize:
            // Too long to receive. Its checksum tells a real frame, dropped whole so that the frame
            // after it is read cleanly, from a noise header, whose bytes are scanned again.
            if (m_pos < m_work.Length) {
                ++m_pos;
                m_sum = static_cast<std::uint8_t>(m_sum + byte);
                return false;
            }
            if (byte == m_sum) {
                ++m_dropped;
                m_candidate.clear();
                m_state = State::Command;
                m_pos = 0;
                m_sum = 0;
            } else {
                Reject(true);
            }
            return false;
        case State::Data:
            if (m_pos < m_work.Length) {
                m_work.Data[m_pos++] = byte;
                m_sum = static_cast<std::uint8_t>(m_sum + byte);
                return false;
            }
            if (byte != m_sum) {
                Reject(false);
                return false;
            }
            m_work.Checksum = byte;
            m_candidate.clear();
            m_state = State::Command;
            m_pos = 0;
            return true;
    }
    return false;
}
