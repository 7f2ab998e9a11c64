#include "passthru/box_commands.h"

#include <cstring>
#include <iterator>

#include "passthru/zeph32_vendor.h"

namespace box {

namespace {

bool AppendBlock(CLinkFrame& frame, const PASSTHRU_MSG& msg, std::size_t limit) {
    std::uint64_t dataSize = msg.DataSize;
    if (dataSize > PASSTHRU_MSG_DATA_SIZE) return false;
    if (static_cast<std::uint64_t>(frame.Length) + kBlockHeaderSize + dataSize > limit) return false;
    frame.AppendU32(0);
    frame.AppendU32(static_cast<std::uint32_t>(msg.ProtocolID));
    frame.AppendU32(static_cast<std::uint32_t>(msg.RxStatus));
    frame.AppendU32(static_cast<std::uint32_t>(msg.TxFlags));
    frame.AppendU32(static_cast<std::uint32_t>(msg.DataSize));
    frame.AppendU32(static_cast<std::uint32_t>(msg.ExtraDataIndex));
    frame.AppendBytes(msg.Data, static_cast<std::size_t>(dataSize));
    return true;
}

}  // namespace

bool AppendMsgBlock(CLinkFrame& frame, const PASSTHRU_MSG& msg) {
    return AppendBlock(frame, msg, kLinkMaxData);
}

bool ReadMsgBlockHeader(const CLinkFrame& frame, MsgBlockHeader* header) {
    if (header == nullptr || frame.Length < kBlockHeaderSize || frame.Length > kLinkMaxData) return false;
    header->ProtocolID = GetU32BE(frame.Data + kBlockProtocolId);
    header->RxStatus = GetU32BE(frame.Data + kBlockRxStatus);
    header->TxFlags = GetU32BE(frame.Data + kBlockTxFlags);
    header->DataSize = GetU32BE(frame.Data + kBlockDataSize);
    header->ExtraDataIndex = GetU32BE(frame.Data + kBlockExtraDataIndex);
    return true;
}

bool ReadMsgBlock(const CLinkFrame& frame, PASSTHRU_MSG* msg) {
    MsgBlockHeader header;
    if (msg == nullptr || !ReadMsgBlockHeader(frame, &header)) return false;
    std::uint64_t need = static_cast<std::uint64_t>(header.DataSize) + kBlockHeaderSize;
    if (need > frame.Length || header.DataSize > PASSTHRU_MSG_DATA_SIZE) return false;
    msg->ProtocolID = header.ProtocolID;
    msg->RxStatus = header.RxStatus;
    msg->TxFlags = header.TxFlags;
    msg->DataSize = header.DataSize;
    msg->ExtraDataIndex = header.ExtraDataIndex;
    std::memcpy(msg->Data, frame.Data + kBlockHeaderSize, header.DataSize);
    return true;
}

void BuildConnect(CLinkFrame& frame, std::uint32_t protocolId, std::uint32_t flags, std::uint32_t baud) {
    frame.Start(kCmdConnect);
    frame.AppendU32(protocolId);
    frame.AppendU32(flags);
    frame.AppendU32(baud);
}

void BuildCheckLink(CLinkFrame& frame) {
    frame.Start(kCmdCheckLink);
    frame.AppendU8(kLinkCheck1);
    frame.AppendU8(kLinkCheck2);
}

bool BuildTransmit(CLinkFrame& frame, const PASSTHRU_MSG& msg) {
    frame.Start(kCmdTransmit);
    return AppendMsgBlock(frame, msg);
}

void BuildSetProgVoltage(CLinkFrame& frame, std::uint32_t pin, std::uint32_t millivolts) {
    frame.Start(kCmdSetProgVoltage);
    frame.AppendU32(pin);
    frame.AppendU32(millivolts);
}

void BuildGetConfig(CLinkFrame& frame, std::uint32_t parameter) {
    frame.Start(kCmdGetConfig);
    frame.AppendU32(parameter);
}

void BuildSetConfig(CLinkFrame& frame, std::uint32_t parameter, std::uint32_t value) {
    frame.Start(kCmdSetConfig);
    frame.AppendU32(parameter);
    frame.AppendU32(value);
}

void BuildReadVbatt(CLinkFrame& frame) {
    frame.Start(kCmdReadVbatt);
}

void BuildFiveBaudInit(CLinkFrame& frame, std::uint8_t address) {
    frame.Start(kCmdFiveBaudInit);
    frame.AppendU32(0);
    frame.AppendU8(address);
}

bool BuildFastInit(CLinkFrame& frame, const PASSTHRU_MSG& msg) {
    frame.Start(kCmdFastInit);
    return AppendMsgBlock(frame, msg);
}

void BuildClearFunctTable(CLinkFrame& frame) {
    frame.Start(kCmdFunctTable);
}

void BuildFunctTableEntry(CLinkFrame& frame, std::uint8_t op, std::uint8_t address) {
    frame.Start(kCmdFunctTable);
    frame.AppendU8(op);
    frame.AppendU8(address);
}

void BuildOpenSession(CLinkFrame& frame, std::uint32_t flags, std::uint32_t baud) {
    frame.Start(kCmdOpenSession);
    frame.AppendU32(flags);
    frame.AppendU32(baud);
}

void BuildCloseSession(CLinkFrame& frame, std::uint32_t a) {
    frame.Start(kCmdCloseSession);
    frame.AppendU32(a);
}

void BuildReadVersion(CLinkFrame& frame) {
    frame.Start(kCmdReadVersion);
}

void BuildDisconnect(CLinkFrame& frame) {
    frame.Start(kCmdDisconnect);
}

void BuildBox21(CLinkFrame& frame, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    frame.Start(kCmdBox21);
    frame.AppendU32(a);
    frame.AppendU32(b);
    frame.AppendU32(c);
}

void BuildBox22(CLinkFrame& frame, std::uint32_t a, std::uint32_t b, std::uint8_t n,
                const std::uint8_t* bytes) {
    frame.Start(kCmdBox22);
    frame.AppendU32(a);
    frame.AppendU32(b);
    frame.AppendU8(n);
    frame.AppendBytes(bytes, n);
}

void BuildBox23(CLinkFrame& frame, std::uint32_t a, std::uint16_t b) {
    frame.Start(kCmdBox23);
    frame.AppendU32(a);
    frame.AppendU16(b);
}

void BuildBox24(CLinkFrame& frame, std::uint32_t a, std::uint32_t b) {
    frame.Start(kCmdBox24);
    frame.AppendU32(a);
    frame.AppendU32(b);
}

void BuildBox25(CLinkFrame& frame, std::uint8_t command, std::uint32_t a, std::uint32_t b, std::uint8_t n) {
    frame.Start(command);
    frame.AppendU32(a);
    frame.AppendU32(b);
    frame.AppendU8(n);
}

void BuildBox3x(CLinkFrame& frame, std::uint8_t command, std::uint32_t a) {
    frame.Start(command);
    frame.AppendU32(a);
}

bool BuildBox32(CLinkFrame& frame, std::uint8_t a, std::uint32_t b, const std::uint8_t* bytes,
                std::size_t n) {
    frame.Start(kCmdBox32);
    if (static_cast<std::uint64_t>(n) + 5 > kLinkMaxData || (n > 0 && bytes == nullptr)) return false;
    frame.AppendU8(a);
    frame.AppendU32(b);
    frame.AppendBytes(bytes, n);
    return true;
}

void BuildAck(CLinkFrame& frame, std::uint8_t command) {
    frame.Start(static_cast<std::uint8_t>(command | kReplyBit));
    frame.Sequence = 0;
}

void BuildRefusal(CLinkFrame& frame, std::uint8_t command, std::uint32_t code) {
    frame.Start(kCmdRefusal);
    frame.Sequence = 0;
    frame.AppendU8(command);
    frame.AppendU32(code);
}

void BuildLineErrorRefusal(CLinkFrame& frame) {
    BuildRefusal(frame, kCmdRefusal, kLineErrorStatus);
}

void BuildAnswer(CLinkFrame& frame, std::uint8_t command, std::uint32_t status) {
    if (status == 0) {
        BuildAck(frame, command);
    } else {
        BuildRefusal(frame, command, status);
    }
}

void BuildReply(CLinkFrame& frame, std::uint8_t command) {
    frame.Start(static_cast<std::uint8_t>(command | kReplyBit));
}

bool BuildRxMessage(CLinkFrame& frame, const PASSTHRU_MSG& msg) {
    frame.Start(kCmdRxMessage);
    return AppendBlock(frame, msg, kLinkMaxRxData);
}

ReplyKind ClassifyReply(std::uint8_t sentCommand, const CLinkFrame& frame, std::uint32_t* code) {
    if (frame.Command == static_cast<std::uint8_t>(sentCommand | kReplyBit) && sentCommand < kReplyBit) {
        return ReplyKind::Reply;
    }
    if (frame.Command == kCmdRefusal && frame.Length >= 5 && frame.Data[0] == sentCommand) {
        std::uint32_t value = GetU32BE(frame.Data + 1);
        if (value != 0) {
            if (code != nullptr) *code = value;
            return ReplyKind::Refusal;
        }
    }
    return ReplyKind::Other;
}

std::uint32_t CheckLinkReply(const CLinkFrame& reply) {
    if (reply.Length < 2 || reply.Data[0] != kLinkCheck1 || reply.Data[1] != kLinkCheck2)
        return ERR_ORG_LINK_ERROR;
    return 0;
}

std::uint32_t ReadU32Reply(const CLinkFrame& reply, std::uint32_t* value) {
    if (!reply.ReadU32(0, value)) return ERR_ORG_LINK_ERROR;
    return 0;
}

std::uint32_t ReadFiveBaudReply(const CLinkFrame& reply, std::uint8_t* key1, std::uint8_t* key2) {
    if (reply.Length < 6 || reply.Length > kLinkMaxData) return ERR_ORG_LINK_ERROR;
    *key1 = reply.Data[4];
    *key2 = reply.Data[5];
    return 0;
}

void ReadVersionReply(const CLinkFrame& reply, char* text) {
    std::memset(text, 0, kFirmwareTextSize);
    std::size_t n = reply.Length < kFirmwareTextSize - 1 ? reply.Length : kFirmwareTextSize - 1;
    std::memcpy(text, reply.Data, n);
}

namespace {

constexpr CommandRow kCommands[] = {
    {kCmdConnect, "connect", false},
    {kCmdCheckLink, "check link", false},
    {kCmdTransmit, "transmit", true},
    {kCmdSetProgVoltage, "set programming voltage", false},
    {kCmdGetConfig, "get config", true},
    {kCmdSetConfig, "set config", true},
    {kCmdReadVbatt, "read battery voltage", false},
    {kCmdFiveBaudInit, "five-baud init", true},
    {kCmdFastInit, "fast init", true},
    {kCmdFunctTable, "functional table", true},
    {kCmdOpenSession, "open box session", false},
    {kCmdBox21, "box command 0x21", false},
    {kCmdBox22, "box command 0x22", false},
    {kCmdBox23, "box command 0x23", false},
    {kCmdBox24, "box command 0x24", false},
    {kCmdBox25, "box command 0x25", false},
    {kCmdCloseSession, "close box session", false},
    {kCmdBox30, "box command 0x30", false},
    {kCmdBox31, "box command 0x31", false},
    {kCmdBox32, "box command 0x32", false},
    {kCmdBox3D, "box command 0x3D", false},
    {kCmdReadVersion, "read version", false},
    {kCmdDisconnect, "disconnect", false},
};

}  // namespace

const CommandRow* FindCommand(std::uint8_t command) {
    for (const CommandRow& row : kCommands) {
        if (row.command == command) return &row;
    }
    return nullptr;
}

const CommandRow* Commands(std::size_t* count) {
    *count = std::size(kCommands);
    return kCommands;
}

}  // namespace box
