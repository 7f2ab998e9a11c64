// ISO 15765-4 on the adapter (CAN, 11-bit identifiers): the protocol numbers, the header command,
// the frames of a segmented message (ISO-TP single, first and consecutive frames) and their answer
// lines as the adapter prints them with headers on ("7E8 10 14 49 02 01 31 44 34"), and the
// reassembly of those lines into whole messages per CAN id. Shared by the library and the simulated
// adapter.
#ifndef QUENTA_ELMLINK_ELM_CAN_H
#define QUENTA_ELMLINK_ELM_CAN_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace elm {

// ATSP numbers of ISO 15765-4 with 11-bit identifiers.
inline constexpr unsigned kProtocolCan11At500 = 6;
inline constexpr unsigned kProtocolCan11At250 = 8;
inline constexpr std::uint32_t kCanFunctionalId = 0x7DF;
inline constexpr std::uint32_t kCanFirstAnswerId = 0x7E8;
inline constexpr std::uint32_t kCanLastAnswerId = 0x7EF;
// A physical answer id is its request id plus this (ISO 15765-4's 11-bit pairs, 7E0 -> 7E8).
inline constexpr std::uint32_t kCanAnswerOffset = 8;
inline constexpr std::uint32_t kCanMaxId = 0x7FF;
inline constexpr std::size_t kCanFrameBytes = 8;
inline constexpr std::size_t kCanSingleFrameData = 7;  // what one request line can carry
inline constexpr std::size_t kIsoTpMaxLength = 4095;
inline constexpr const char* kCanError = "CAN ERROR";

struct CanMessage {
    std::uint32_t Id = 0;
    std::vector<std::uint8_t> Data;
    bool operator==(const CanMessage&) const = default;
};

// "ATSH7DF": the adapter takes three hex digits as an 11-bit header.
std::string CanHeaderLine(std::uint32_t id);

// The frames a sender puts on the bus for data (1 to 4095 bytes), each kCanFrameBytes long and
// padded with `pad`: a single frame, or a first frame and consecutive frames numbered from 1.
std::vector<std::vector<std::uint8_t>> SegmentIsoTp(const std::vector<std::uint8_t>& data, std::uint8_t pad);

// An answer line with headers on: three hex digits of id, then the frame's bytes (1 to 8), with or
// without spaces. False for anything else.
bool ParseCanLine(std::string_view line, std::uint32_t* id, std::vector<std::uint8_t>& frame);
std::string FormatCanLine(std::uint32_t id, const std::vector<std::uint8_t>& frame, bool spaces);

// Reassembles the answer lines of one request (headers on) into messages, each ECU's apart, in the
// order they were completed. Frames of an ECU that break the sequence lose that message only.
class CIsoTpAssembler {
public:
    void Feed(std::string_view line);
    std::vector<CanMessage> Take();
    // After the last line, as a J2534 status: 0 when messages came (also when a line after them was
    // spoiled); ERR_TIMEOUT for NO DATA or no answer; ERR_BUFFER_OVERFLOW for BUFFER FULL (the
    // messages completed before it are kept); ERR_NOT_SUPPORTED for "?"; the extended ECU-init code
    // for UNABLE TO CONNECT; ERR_FAILED for CAN ERROR, garbage or a message left incomplete
    // without any whole one.
    std::uint32_t Status() const;
    // Whether a message was lost (broken sequence, a frame missing, an answer cut off).
    bool LostMessage() const { return m_bLost || !m_Partial.empty(); }
    bool CanError() const { return m_bCanError; }

private:
    struct Partial {
        std::size_t Length = 0;
        std::uint8_t NextSn = 1;
        std::vector<std::uint8_t> Data;
    };
    void Frame(std::uint32_t id, const std::vector<std::uint8_t>& frame);

    std::vector<CanMessage> m_Done;
    std::size_t m_nMessages = 0;
    std::map<std::uint32_t, Partial> m_Partial;
    bool m_bLost = false;
    bool m_bNoData = false;
    bool m_bOverflow = false;
    bool m_bUnknown = false;
    bool m_bUnable = false;
    bool m_bCanError = false;
    bool m_bGarbage = false;
};

// The flow-control filters of an ISO 15765 channel as SAE J2534-1 has them: each names the CAN id
// of answers to receive (mask and pattern) and the id the tester sends to that node (the flow
// control's id). The adapter sends its own flow control to an answer's id minus 8, so a filter must
// name that pair. Not thread-safe.
class CFlowFilters {
public:
    static constexpr std::uint32_t kFirstId = 0x100;  // apart from the pass and block filters
    static constexpr std::uint32_t kSlots = 10;

    // 0 with the filter's id; ERR_NOT_SUPPORTED for what the adapter cannot do (29-bit or extended
    // addresses, a partial mask, another flow-control partner); ERR_INVALID_MSG for a malformed or
    // repeated filter; ERR_EXCEEDED_LIMIT when every slot is used.
    std::uint32_t Start(std::uint32_t maskId, std::uint32_t patternId, std::uint32_t flowId,
                        std::uint32_t* filterId);
    // 0 or ERR_INVALID_MSG_ID.
    std::uint32_t Stop(std::uint32_t filterId);
    void Clear();
    // A request may go to a filter's flow-control id, or to the functional id once any filter waits
    // for answers.
    bool AllowsRequest(std::uint32_t txId) const;
    bool AcceptsAnswer(std::uint32_t rxId) const;

private:
    struct Slot {
        std::uint32_t Id = 0;  // 0: free
        std::uint32_t Mask = 0;
        std::uint32_t Pattern = 0;
        std::uint32_t FlowId = 0;
    };
    Slot m_Slots[kSlots];
};

}  // namespace elm

#endif  // QUENTA_ELMLINK_ELM_CAN_H
