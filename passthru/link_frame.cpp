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
    m_Candidate.reserve(m_maxData + kLinkOverhead);
    m_Input.reserve(kLinkMaxWireSize * 2);
}

void CLinkFrameParser::Feed(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return;
    if (m_inputPos > 0) {
        m_Input.erase(m_Input.begin(), m_Input.begin() + static_cast<std::ptrdiff_t>(m_inputPos));
        m_inputPos = 0;
    }
    m_Input.insert(m_Input.end(), data, data + size);
}

void CLinkFrameParser::Reset() {
    m_State = State::Command;
    m_nPos = 0;
    m_nSum = 0;
    m_Candidate.clear();
    m_Input.clear();
    m_inputPos = 0;
}

bool CLinkFrameParser::Next(CLinkFrame* frame) {
    while (m_inputPos < m_Input.size()) {
        std::uint8_t byte = m_Input[m_inputPos++];
        if (Step(byte)) {
            if (frame != nullptr) *frame = m_Work;
            if (m_inputPos == m_Input.size()) {
                m_Input.clear();
                m_inputPos = 0;
            }
            return true;
        }
    }
    m_Input.clear();
    m_inputPos = 0;
    return false;
}

void CLinkFrameParser::Reject(bool rescan) {
    ++m_nDropped;
    // An oversize header that failed its checksum was noise: the next frame may start at any of the
    // bytes taken for it. A frame of a receivable length that failed its checksum is dropped whole.
    if (rescan && m_Candidate.size() > 1) {
        m_Input.insert(m_Input.begin() + static_cast<std::ptrdiff_t>(m_inputPos), m_Candidate.begin() + 1,
                       m_Candidate.end());
    }
    m_Candidate.clear();
    m_State = State::Command;
    m_nPos = 0;
    m_nSum = 0;
}

bool CLinkFrameParser::Step(std::uint8_t byte) {
    m_Candidate.push_back(byte);
    switch (m_State) {
        case State::Command:
            m_Work.Command = byte;
            m_nSum = byte;
            m_State = State::Header;
            return false;
        case State::Header:
            m_Work.Sequence = static_cast<std::uint8_t>(byte >> 5);
            m_Work.Length = static_cast<std::uint16_t>((byte & 0x1Fu) << 8);
            m_nSum = static_cast<std::uint8_t>(m_nSum + byte);
            m_State = State::LengthLow;
            return false;
        case State::LengthLow:
            m_Work.Length = static_cast<std::uint16_t>(m_Work.Length + byte);
            m_nSum = static_cast<std::uint8_t>(m_nSum + byte);
            m_nPos = 0;
            m_State = m_Work.Length > m_maxData ? State::Oversize : State::Data;
            return false;
        case State::Oversize:
            // Too long to receive. Its checksum tells a real frame, dropped whole so that the frame
            // after it is read cleanly, from a noise header, whose bytes are scanned again.
            if (m_nPos < m_Work.Length) {
                ++m_nPos;
                m_nSum = static_cast<std::uint8_t>(m_nSum + byte);
                return false;
            }
            if (byte == m_nSum) {
                ++m_nDropped;
                m_Candidate.clear();
                m_State = State::Command;
                m_nPos = 0;
                m_nSum = 0;
            } else {
                Reject(true);
            }
            return false;
        case State::Data:
            if (m_nPos < m_Work.Length) {
                m_Work.Data[m_nPos++] = byte;
                m_nSum = static_cast<std::uint8_t>(m_nSum + byte);
                return false;
            }
            if (byte != m_nSum) {
                Reject(false);
                return false;
            }
            m_Work.Checksum = byte;
            m_Candidate.clear();
            m_State = State::Command;
            m_nPos = 0;
            return true;
    }
    return false;
}
