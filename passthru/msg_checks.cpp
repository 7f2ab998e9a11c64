#include "passthru/msg_checks.h"

#include "passthru/box_commands.h"

namespace zeph {

namespace {

// ISO 14230 header: format byte (address mode in bits 7-6, length in bits 5-0), the target and
// source addresses unless the mode is 0, and a length byte when the format's length is 0. Mode 1
// carries no length at all.
bool KwpLengthAgrees(const PASSTHRU_MSG& msg) {
    const unsigned long size = msg.DataSize;
    const std::uint8_t format = msg.Data[0];
    const unsigned mode = format >> 6;
    unsigned long header = mode == 0 ? 1 : 3;
    if (mode == 1) return size >= header;
    unsigned long length = format & 0x3F;
    if (length == 0) {
        ++header;
        if (size < header) return false;
        length = msg.Data[header - 1];
    }
    return size == header + length || size == header + length + 1;
}

struct Range {
    std::uint32_t Parameter;
    std::uint32_t Min;
    std::uint32_t Max;
};

constexpr Range kRanges[] = {
    {DATA_RATE, 5, 500000},
    {LOOPBACK, 0, 1},
    {NODE_ADDRESS, 0, 0xFF},
    {NETWORK_LINE, 0, 2},
    {P1_MIN, 0, 0xFFFF},
    {P1_MAX, 1, 0xFFFF},
    {P2_MIN, 0, 0xFFFF},
    {P2_MAX, 0, 0xFFFF},
    {P3_MIN, 0, 0xFFFF},
    {P3_MAX, 0, 0xFFFF},
    {P4_MIN, 0, 0xFFFF},
    {P4_MAX, 0, 0xFFFF},
    {W1, 0, 0xFFFF},
    {W2, 0, 0xFFFF},
    {W3, 0, 0xFFFF},
    {W4, 0, 0xFFFF},
    {W5, 0, 0xFFFF},
    {TIDLE, 0, 0xFFFF},
    {TINIL, 0, 0xFFFF},
    {TWUP, 0, 0xFFFF},
    {PARITY, 0, 2},
    {BIT_SAMPLE_POINT, 0, 100},
    {SYNC_JUMP_WIDTH, 0, 100},
    {W0, 0, 0xFFFF},
    {T1_MAX, 0, 0xFFFF},
    {T2_MAX, 0, 0xFFFF},
    {T4_MAX, 0, 0xFFFF},
    {T5_MAX, 0, 0xFFFF},
    {ISO15765_BS, 0, 0xFF},
    {ISO15765_STMIN, 0, 0xFF},
};

constexpr std::uint32_t kConnectFlags =
    CAN_29BIT_ID | ISO9141_NO_CHECKSUM | CAN_ID_BOTH | ISO9141_K_LINE_ONLY;

}  // namespace

std::uint32_t CheckTxMessage(std::uint32_t channelProtocol, const PASSTHRU_MSG& msg) {
    if (msg.ProtocolID != channelProtocol) return ERR_MSG_PROTOCOL_ID;
    if (msg.DataSize == 0 || msg.DataSize > box::kMaxTxBlockData) return ERR_INVALID_MSG;
    if (channelProtocol == ISO14230 && !KwpLengthAgrees(msg)) return ERR_INVALID_MSG;
    return 0;
}

std::uint32_t CheckPeriodicMessage(std::uint32_t channelProtocol, const PASSTHRU_MSG& msg) {
    if (msg.ProtocolID == channelProtocol && msg.DataSize > kMaxPeriodicData) return ERR_INVALID_MSG;
    return CheckTxMessage(channelProtocol, msg);
}

std::uint32_t CheckFilter(std::uint32_t channelProtocol, const PASSTHRU_MSG& mask,
                          const PASSTHRU_MSG& pattern, const PASSTHRU_MSG* flowControl) {
    if (flowControl != nullptr) return ERR_INVALID_MSG;
    if (mask.ProtocolID != channelProtocol || pattern.ProtocolID != channelProtocol)
        return ERR_MSG_PROTOCOL_ID;
    if (mask.DataSize != pattern.DataSize || mask.TxFlags != pattern.TxFlags) return ERR_INVALID_MSG;
    if (mask.DataSize == 0 || mask.DataSize > kMaxFilterData) return ERR_INVALID_MSG;
    return 0;
}

std::uint32_t CheckConnectFlags(std::uint32_t flags) {
    return (flags & ~kConnectFlags) != 0 ? ERR_INVALID_FLAGS : 0;
}

std::uint32_t CheckConfigValue(std::uint32_t parameter, std::uint32_t value) {
    for (const Range& r : kRanges) {
        if (r.Parameter == parameter) return value < r.Min || value > r.Max ? ERR_INVALID_IOCTL_VALUE : 0;
    }
    return 0;
}

}  // namespace zeph
