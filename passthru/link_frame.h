// The unit of traffic between the pass-thru library and the interface box.
//
// Wire form (Length + 4 bytes):
//   [Command][Sequence & 7 in bits 7-5 | Length >> 8 in bits 4-0][Length & 0xFF][Data...][Checksum]
// Checksum is the 8-bit sum of every byte before it. Multi-byte fields inside Data are big-endian.
#ifndef QUENTA_PASSTHRU_LINK_FRAME_H
#define QUENTA_PASSTHRU_LINK_FRAME_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest data part the library sends; a frame carries at most one byte less on receive.
constexpr std::size_t kLinkMaxData = 512;
constexpr std::size_t kLinkMaxRxData = 511;
constexpr std::size_t kLinkHeaderSize = 3;
constexpr std::size_t kLinkOverhead = 4;  // header and checksum
constexpr std::size_t kLinkMaxWireSize = kLinkMaxData + kLinkOverhead;

void PutU32BE(std::uint8_t* p, std::uint32_t value);
std::uint32_t GetU32BE(const std::uint8_t* p);
void PutU16BE(std::uint8_t* p, std::uint16_t value);
std::uint16_t GetU16BE(const std::uint8_t* p);

class CLinkFrame {
public:
    CLinkFrame() = default;
    CLinkFrame(const CLinkFrame&) = default;
    CLinkFrame& operator=(const CLinkFrame&) = default;
    virtual ~CLinkFrame() = default;

    // Copies Command, Length, Data and Checksum; keeps this frame's Sequence.
    void CopyFrom(const CLinkFrame& other);

    // Empties the data part and sets the command; Sequence is left alone.
    void Start(std::uint8_t command);
    // Appending refuses (false, frame unchanged) what would pass kLinkMaxData.
    bool AppendU8(std::uint8_t value);
    bool AppendU16(std::uint16_t value);
    bool AppendU32(std::uint32_t value);
    bool AppendBytes(const std::uint8_t* bytes, std::size_t count);

    // Reads inside the data part; false when the field would pass Length.
    bool ReadU8(std::size_t offset, std::uint8_t* value) const;
    bool ReadU16(std::size_t offset, std::uint16_t* value) const;
    bool ReadU32(std::size_t offset, std::uint32_t* value) const;

    std::uint8_t ComputeChecksum() const;

    // Writes the wire bytes (Sequence & 7 on the wire) and sets Checksum. Returns the byte count,
    // 0 when Length passes kLinkMaxData or out is too small.
    std::size_t Encode(std::uint8_t* out, std::size_t outSize);
    std::vector<std::uint8_t> Encode();

    std::uint8_t Command = 0;
    std::uint8_t Sequence = 0;
    std::uint16_t Length = 0;
    std::uint8_t Data[kLinkMaxData] = {};
    std::uint8_t Checksum = 0;
};

// Incremental receiver of link frames from a byte stream delivered in arbitrary chunks.
// A frame with a wrong checksum is dropped whole and the parser starts again after it. A frame
// declaring more than kLinkMaxRxData data bytes is never delivered: with a correct checksum it is
// skipped whole, so the frame after it is found; with a wrong one its header was noise and the bytes
// after its first byte are scanned again.
class CLinkFrameParser {
public:
    // The library receives at most kLinkMaxRxData data bytes; the box, which receives the library's
    // frames of up to kLinkMaxData, passes that.
    explicit CLinkFrameParser(std::size_t maxData = kLinkMaxRxData);

    // Queues received bytes; frames are taken with Next.
    void Feed(const std::uint8_t* data, std::size_t size);
    // Takes the next complete frame; false when the queued bytes hold none (yet).
    bool Next(CLinkFrame* frame);
    // Forgets the frame being assembled and every queued byte.
    void Reset();

    // Frames dropped so far for a wrong checksum or an oversize length.
    std::uint32_t DroppedFrames() const { return m_nDropped; }
    // True while part of a frame has been received.
    bool InFrame() const { return !m_Candidate.empty(); }

private:
    enum class State { Command, Header, LengthLow, Data, Oversize };
    // Returns true when the byte completed a frame in m_Work.
    bool Step(std::uint8_t byte);
    void Reject(bool rescan);

    State m_State = State::Command;
    std::uint8_t m_nSum = 0;
    std::size_t m_nPos = 0;
    CLinkFrame m_Work;
    std::vector<std::uint8_t> m_Candidate;  // bytes of the frame being assembled
    std::vector<std::uint8_t> m_Input;      // bytes queued, not yet parsed
    std::size_t m_inputPos = 0;
    std::uint32_t m_nDropped = 0;
    std::size_t m_maxData;
};

#endif  // QUENTA_PASSTHRU_LINK_FRAME_H
