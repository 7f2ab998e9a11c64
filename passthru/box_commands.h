// The commands of the interface box: command bytes, the frames the library sends and the replies it
// accepts. Shared by the library and by the simulated box, so both sides read one layout.
//
// A command 0x01..0x3F is answered by the command + 0x80 (data as below) or by the refusal
// 0xFF [command][u32 code], code not 0. The box's own frames (command below 0x80, 0x40 = a received
// vehicle message) are answered by the library with command + 0x80 and no data, or with a refusal.
// Every multi-byte field is big-endian.
//
// Data layouts (sent -> reply):
//   0x01 connect          [ProtocolID][Flags][link baud]            -> none
//   0x02 check link       [0x55][0xAA]                              -> begins 55 AA
//   0x03 transmit         [message block]                           -> none
//   0x04 prog. voltage    [pin][millivolts]                         -> none
//   0x05 get config       [parameter]                               -> [value]
//   0x06 set config       [parameter][value]                        -> none
//   0x07 read vbatt       -                                         -> [millivolts]
//   0x08 five-baud init   [u32 0][u8 address]                       -> [4 bytes][key 1][key 2]
//   0x09 fast init        [message block]                           -> [message block]
//   0x0A funct. table     - (clear), [01][u8 address] (add), [02][u8 address] (delete) -> none
//   0x20 box session      [Flags][link baud]                        -> none
//   0x21                  [a][b][c]                                 -> [u32]
//   0x22                  [a][b][u8 n][n bytes]                     -> [u32]
//   0x23                  [a][u16 b]                                -> [u32][u16]
//   0x24                  [a][b]                                    -> [u32][u16]
//   0x25, 0x3D            [a][b][u8 n]                              -> [u32][n bytes]
//   0x2F close session    [a]                                       -> none
//   0x30, 0x31            [a]                                       -> [u32]
//   0x32                  [u8 a][b][bytes]                          -> [u8][u32][bytes]
//   0x3E read version     -                                         -> firmware text
//   0x3F disconnect       -                                         -> none
//   0x40 (box to library) [message block]                           -> ack 0xC0, or 0xFF [0x40][code]
//
// Message block: [u32 0][ProtocolID][RxStatus][TxFlags][DataSize][ExtraDataIndex][DataSize bytes].
#ifndef QUENTA_PASSTHRU_BOX_COMMANDS_H
#define QUENTA_PASSTHRU_BOX_COMMANDS_H

#include <cstddef>
#include <cstdint>

#include "passthru/link_frame.h"
#include "platform/j2534.h"

namespace box {

constexpr std::uint8_t kCmdConnect = 0x01;
constexpr std::uint8_t kCmdCheckLink = 0x02;
constexpr std::uint8_t kCmdTransmit = 0x03;
constexpr std::uint8_t kCmdSetProgVoltage = 0x04;
constexpr std::uint8_t kCmdGetConfig = 0x05;
constexpr std::uint8_t kCmdSetConfig = 0x06;
constexpr std::uint8_t kCmdReadVbatt = 0x07;
constexpr std::uint8_t kCmdFiveBaudInit = 0x08;
constexpr std::uint8_t kCmdFastInit = 0x09;
constexpr std::uint8_t kCmdFunctTable = 0x0A;
constexpr std::uint8_t kCmdOpenSession = 0x20;
constexpr std::uint8_t kCmdBox21 = 0x21;
constexpr std::uint8_t kCmdBox22 = 0x22;
constexpr std::uint8_t kCmdBox23 = 0x23;
constexpr std::uint8_t kCmdBox24 = 0x24;
constexpr std::uint8_t kCmdBox25 = 0x25;
constexpr std::uint8_t kCmdCloseSession = 0x2F;
constexpr std::uint8_t kCmdBox30 = 0x30;
constexpr std::uint8_t kCmdBox31 = 0x31;
constexpr std::uint8_t kCmdBox32 = 0x32;
constexpr std::uint8_t kCmdBox3D = 0x3D;
constexpr std::uint8_t kCmdReadVersion = 0x3E;
constexpr std::uint8_t kCmdDisconnect = 0x3F;
constexpr std::uint8_t kCmdRxMessage = 0x40;  // unsolicited: a received vehicle message
constexpr std::uint8_t kReplyBit = 0x80;
constexpr std::uint8_t kCmdRefusal = 0xFF;

// The first data byte of a function-table frame: what to do with the address that follows.
constexpr std::uint8_t kFunctTableAdd = 0x01;
constexpr std::uint8_t kFunctTableDelete = 0x02;

constexpr std::uint8_t kLinkCheck1 = 0x55;
constexpr std::uint8_t kLinkCheck2 = 0xAA;
// Status the library refuses a bad line with, and a malformed or unqueued 0x40 frame.
constexpr std::uint32_t kLineErrorStatus = ERR_BUFFER_OVERFLOW;

// Message block offsets.
constexpr std::size_t kBlockProtocolId = 4;
constexpr std::size_t kBlockRxStatus = 8;
constexpr std::size_t kBlockTxFlags = 12;
constexpr std::size_t kBlockDataSize = 16;
constexpr std::size_t kBlockExtraDataIndex = 20;
constexpr std::size_t kBlockHeaderSize = 24;
constexpr std::size_t kMaxTxBlockData = kLinkMaxData - kBlockHeaderSize;    // 488
constexpr std::size_t kMaxRxBlockData = kLinkMaxRxData - kBlockHeaderSize;  // 487
constexpr std::size_t kFirmwareTextSize = 80;

// One row per command the library sends, read by the library's device operations
// (device_operations.h) and by the simulated box. A command outside the table is refused with
// ERR_NOT_SUPPORTED; one that needs a channel is refused with ERR_INVALID_CHANNEL_ID while no
// vehicle protocol is connected.
struct CommandRow {
    std::uint8_t command;
    const char* name;
    bool needsChannel;
};
// nullptr for a command the box does not know.
const CommandRow* FindCommand(std::uint8_t command);
const CommandRow* Commands(std::size_t* count);

// Fixed fields of a message block.
struct MsgBlockHeader {
    std::uint32_t ProtocolID = 0;
    std::uint32_t RxStatus = 0;
    std::uint32_t TxFlags = 0;
    std::uint32_t DataSize = 0;
    std::uint32_t ExtraDataIndex = 0;
};

// Appends a message block (leading u32 0); false, frame unchanged, when it would not fit.
bool AppendMsgBlock(CLinkFrame& frame, const PASSTHRU_MSG& msg);
// Reads the fixed fields; false when the frame has fewer than kBlockHeaderSize data bytes.
bool ReadMsgBlockHeader(const CLinkFrame& frame, MsgBlockHeader* header);
// Reads a whole block into msg (Timestamp left alone); false when the frame is shorter than the
// block it declares or the data would not fit a PASSTHRU_MSG.
bool ReadMsgBlock(const CLinkFrame& frame, PASSTHRU_MSG* msg);

// Command frames, library to box. Sequence is not touched: the sender numbers its frames.
void BuildConnect(CLinkFrame& frame, std::uint32_t protocolId, std::uint32_t flags, std::uint32_t baud);
void BuildCheckLink(CLinkFrame& frame);
bool BuildTransmit(CLinkFrame& frame, const PASSTHRU_MSG& msg);  // false: block does not fit
void BuildSetProgVoltage(CLinkFrame& frame, std::uint32_t pin, std::uint32_t millivolts);
void BuildGetConfig(CLinkFrame& frame, std::uint32_t parameter);
void BuildSetConfig(CLinkFrame& frame, std::uint32_t parameter, std::uint32_t value);
void BuildReadVbatt(CLinkFrame& frame);
void BuildFiveBaudInit(CLinkFrame& frame, std::uint8_t address);
bool BuildFastInit(CLinkFrame& frame, const PASSTHRU_MSG& msg);  // false: block does not fit
void BuildClearFunctTable(CLinkFrame& frame);
// op kFunctTableAdd or kFunctTableDelete.
void BuildFunctTableEntry(CLinkFrame& frame, std::uint8_t op, std::uint8_t address);
void BuildOpenSession(CLinkFrame& frame, std::uint32_t flags, std::uint32_t baud);
void BuildCloseSession(CLinkFrame& frame, std::uint32_t a);
void BuildReadVersion(CLinkFrame& frame);
void BuildDisconnect(CLinkFrame& frame);
void BuildBox21(CLinkFrame& frame, std::uint32_t a, std::uint32_t b, std::uint32_t c);
void BuildBox22(CLinkFrame& frame, std::uint32_t a, std::uint32_t b, std::uint8_t n,
                const std::uint8_t* bytes);
void BuildBox23(CLinkFrame& frame, std::uint32_t a, std::uint16_t b);
void BuildBox24(CLinkFrame& frame, std::uint32_t a, std::uint32_t b);
void BuildBox25(CLinkFrame& frame, std::uint8_t command, std::uint32_t a, std::uint32_t b,
                std::uint8_t n);                                            // 0x25 and 0x3D
void BuildBox3x(CLinkFrame& frame, std::uint8_t command, std::uint32_t a);  // 0x30 and 0x31
// false when the bytes would not fit one frame.
bool BuildBox32(CLinkFrame& frame, std::uint8_t a, std::uint32_t b, const std::uint8_t* bytes, std::size_t n);

// Answers to the box's own frames (and the box's refusals), Sequence 0.
void BuildAck(CLinkFrame& frame, std::uint8_t command);
void BuildRefusal(CLinkFrame& frame, std::uint8_t command, std::uint32_t code);
// Sent by the library after a serial line error: FF 00 05 FF 00 00 00 12 15.
void BuildLineErrorRefusal(CLinkFrame& frame);
// An ack for status 0, else a refusal carrying the status.
void BuildAnswer(CLinkFrame& frame, std::uint8_t command, std::uint32_t status);

// Box side: a reply with data, and a received vehicle message (false: does not fit 511 bytes).
void BuildReply(CLinkFrame& frame, std::uint8_t command);
bool BuildRxMessage(CLinkFrame& frame, const PASSTHRU_MSG& msg);

enum class ReplyKind {
    Reply,    // command + 0x80
    Refusal,  // 0xFF [command][code], code not 0
    Other,    // anything else: not an answer to this command
};
// Sorts a received frame against the command that waits; code receives a refusal's code.
ReplyKind ClassifyReply(std::uint8_t sentCommand, const CLinkFrame& frame, std::uint32_t* code);

// Reply checks, each 0 or ERR_ORG_LINK_ERROR when the reply is too short or wrong.
std::uint32_t CheckLinkReply(const CLinkFrame& reply);
std::uint32_t ReadU32Reply(const CLinkFrame& reply, std::uint32_t* value);  // data 0-3
std::uint32_t ReadFiveBaudReply(const CLinkFrame& reply, std::uint8_t* key1, std::uint8_t* key2);
// Copies the firmware text: at most 79 bytes, zero-filled to kFirmwareTextSize.
void ReadVersionReply(const CLinkFrame& reply, char* text);

}  // namespace box

#endif  // QUENTA_PASSTHRU_BOX_COMMANDS_H
