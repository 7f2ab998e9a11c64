// The box commands of the device engine: builders on the command thread, and the ioctl and vendor
// operations that callers run through them.
#include <cstring>

#include "passthru/box_commands.h"
#include "passthru/device_operations.h"
#include "passthru/msg_checks.h"
#include "passthru/pass_thru_device.h"
#include "passthru/zeph32_vendor.h"

namespace {

// Caller records are laid out in the machine's byte order, packed (zeph32_vendor.h).
std::uint32_t RecordU32(const void* record, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof value);
    return value;
}

std::uint8_t RecordU8(const void* record, std::size_t offset) {
    return static_cast<const std::uint8_t*>(record)[offset];
}

void PutRecordU32(void* record, std::size_t offset, std::uint32_t value) {
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof value);
}

void PutRecordU16(void* record, std::size_t offset, std::uint16_t value) {
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof value);
}

// A reply of [u32], or with16 [u32][u16], into the caller's output record; nothing is
// written when the reply is short.
std::uint32_t CopyReply(const CLinkFrame& reply, bool with16, void* output) {
    std::uint32_t value;
    std::uint16_t value16 = 0;
    if (!reply.ReadU32(0, &value) || (with16 && !reply.ReadU16(4, &value16))) return ERR_ORG_LINK_ERROR;
    PutRecordU32(output, 0, value);
    if (with16) PutRecordU16(output, 4, value16);
    return 0;
}

// 0x25 and 0x3D: [a][b][u8 n] -> [u32][n bytes].
std::uint32_t ReadCounted(const CLinkFrame& reply, std::uint8_t n, void* output) {
    std::uint32_t value;
    if (!reply.ReadU32(0, &value) || static_cast<std::uint64_t>(n) + 4 > reply.Length)
        return ERR_ORG_LINK_ERROR;
    PutRecordU32(output, 0, value);
    std::memcpy(static_cast<std::uint8_t*>(output) + 4, reply.Data + 4, n);
    return 0;
}

}  // namespace

std::uint32_t CPassThruDevice::Command(CLinkFrame& frame, CLinkFrame* reply, CRequest& request) {
    frame.Sequence = ++m_nCommandCounter;
    return Transact(frame, reply, &request, true);
}

std::uint32_t CPassThruDevice::OnConnect(CConnectRequest& request) {
    CLinkFrame frame;
    frame.Start(box::kCmdConnect);
    frame.AppendU32(request.ProtocolId);
    frame.AppendU32(request.Flags);
    return Command(frame, nullptr, request);
}

std::uint32_t CPassThruDevice::OnCheckLink(CLinkCheckRequest& request) {
    CLinkFrame frame, reply;
    box::BuildCheckLink(frame);
    std::uint32_t status = Command(frame, &reply, request);
    if (status != 0) return status;
    return box::CheckLinkReply(reply);
}

std::uint32_t CPassThruDevice::OnTransmit(CTransmitRequest& request) {
    PASSTHRU_MSG msg;
    if (!m_pTxQueue || !m_pTxQueue->Pop(&msg)) return ERR_ORG_TXMSGBUFFER_EMPTY;
    CLinkFrame frame;
    if (!box::BuildTransmit(frame, msg)) return ERR_INVALID_MSG;
    return Command(frame, nullptr, request);
}

std::uint32_t CPassThruDevice::OnTransmitPeriodic(CPeriodicTransmitRequest& request) {
    PASSTHRU_MSG msg;
    if (!m_pPeriodic) return ERR_INVALID_MSG_ID;
    std::uint32_t status = m_pPeriodic->GetMessage(request.MsgId, &msg);
    if (status != 0) return status;
    CLinkFrame frame;
    if (!box::BuildTransmit(frame, msg)) return ERR_INVALID_MSG;
    return Command(frame, nullptr, request);
}

std::uint32_t CPassThruDevice::OnSetProgVoltage(CProgVoltageRequest& request) {
    CLinkFrame frame;
    box::BuildSetProgVoltage(frame, request.Pin, request.Millivolts);
    return Command(frame, nullptr, request);
}

std::uint32_t CPassThruDevice::OnGetConfig(CGetConfigRequest& request) {
    CLinkFrame frame, reply;
    box::BuildGetConfig(frame, request.Parameter);
    std::uint32_t status = Command(frame, &reply, request);
    if (status != 0) return status;
    return box::ReadU32Reply(reply, &request.Value);
}

std::uint32_t CPassThruDevice::OnSetConfig(CSetConfigRequest& request) {
    CLinkFrame frame;
    box::BuildSetConfig(frame, request.Parameter, request.Value);
    return Command(frame, nullptr, request);
}

std::uint32_t CPassThruDevice::OnReadVbatt(CReadVbattRequest& request) {
    CLinkFrame frame, reply;
    box::BuildReadVbatt(frame);
    std::uint32_t status = Command(frame, &reply, request);
    if (status != 0) return status;
    return box::ReadU32Reply(reply, &request.Millivolts);
}

std::uint32_t CPassThruDevice::OnFiveBaudInit(CFiveBaudInitRequest& request) {
    CLinkFrame frame, reply;
    box::BuildFiveBaudInit(frame, request.Address);
    std::uint32_t status = Command(frame, &reply, request);
    if (status != 0) return status;
    return box::ReadFiveBaudReply(reply, &request.Key1, &request.Key2);
}

std::uint32_t CPassThruDevice::OnFastInit(CFastInitRequest& request) {
    CLinkFrame frame, reply;
    if (!box::BuildFastInit(frame, request.Input)) return ERR_INVALID_MSG;
    std::uint32_t status = Command(frame, &reply, request);
    if (status != 0) return status;
    box::MsgBlockHeader header;
    if (!box::ReadMsgBlockHeader(reply, &header)) return ERR_ORG_LINK_ERROR;
    PASSTHRU_MSG& out = request.Output;
    out.ProtocolID = header.ProtocolID;
    out.RxStatus = header.RxStatus;
    out.TxFlags = header.TxFlags;
    out.DataSize = header.DataSize;
    out.ExtraDataIndex = header.ExtraDataIndex;
    out.Timestamp = static_cast<unsigned long>(platform::MonotonicMs() & 0xFFFFFFFFu);
    if (static_cast<std::uint64_t>(header.DataSize) + box::kBlockHeaderSize > reply.Length) {
        out.DataSize = 0;
        return ERR_ORG_LINK_ERROR;
    }
    std::memcpy(out.Data, reply.Data + box::kBlockHeaderSize, header.DataSize);
    return 0;
}

std::uint32_t CPassThruDevice::OnFunctTable(std::uint32_t message, CRequest& request) {
    CLinkFrame frame;
    if (message == PTM_CLEAR_FUNCT_TABLE) {
        box::BuildClearFunctTable(frame);
    } else if (message == PTM_ADD_FUNCT_TABLE) {
        box::BuildFunctTableEntry(frame, box::kFunctTableAdd,
                                  static_cast<CAddFunctTableRequest&>(request).Address);
    } else {
        box::BuildFunctTableEntry(frame, box::kFunctTableDelete,
                                  static_cast<CDeleteFunctTableRequest&>(request).Address);
    }
    return Command(frame, nullptr, request);
}

std::uint32_t CPassThruDevice::OnReadVersion(CReadVersionRequest& request) {
    CLinkFrame frame, reply;
    box::BuildReadVersion(frame);
    std::uint32_t status = Command(frame, &reply, request);
    if (status != 0) return status;
    box::ReadVersionReply(reply, request.Text);
    return 0;
}

std::uint32_t CPassThruDevice::OnDisconnect(CDisconnectRequest& request) {
    CLinkFrame frame;
    box::BuildDisconnect(frame);
    return Command(frame, nullptr, request);
}

std::uint32_t CPassThruDevice::OnRawCommand(CRawCommandRequest& request) {
    CLinkFrame frame;
    frame.CopyFrom(request.Command);
    CLinkFrame reply;
    std::uint32_t status = Command(frame, &reply, request);
    if (status == 0) request.Reply.CopyFrom(reply);
    return status;
}

void CPassThruDevice::OnAckBoxFrame(std::uint8_t command, std::uint32_t status) {
    CLinkFrame frame;
    box::BuildAnswer(frame, command, status);
    WriteRaw(frame);
}

std::uint32_t CPassThruDevice::RunRaw(CLinkFrame& command, CLinkFrame* reply) {
    auto request = std::make_shared<CRawCommandRequest>();
    request->Command.CopyFrom(command);
    std::uint32_t status = Run(PTM_RAW_COMMAND, request);
    if (status == 0 && reply != nullptr) reply->CopyFrom(request->Reply);
    return status;
}

std::uint32_t CPassThruDevice::Ioctl(std::uint32_t channelId, std::uint32_t ioctlId, void* input,
                                     void* output) {
    // Closing the session ends the device, so it leaves the gate before it closes.
    if (ioctlId == IOCTL_CLOSE_BOX_SESSION) return CloseBoxSession(channelId, input, output);
    CCallScope call(m_Gate);
    std::uint32_t status = CheckChannel(call, channelId);
    if (status != 0) return status;
    return DispatchIoctl(ioctlId, input, output);
}

std::uint32_t CPassThruDevice::DispatchIoctl(std::uint32_t ioctlId, void* input, void* output) {
    const zeph::IoctlOperation* row = zeph::FindIoctl(ioctlId);
    if (row == nullptr) return ERR_INVALID_IOCTL_ID;
    return row->run(*this, input, output);
}

std::uint32_t CPassThruDevice::GetConfig(SCONFIG_LIST* list) {
    if (list == nullptr) return ERR_NULL_PARAMETER;
    if (list->NumOfParams > 0 && list->ConfigPtr == nullptr) return ERR_NULL_PARAMETER;
    for (unsigned long i = 0; i < list->NumOfParams; ++i) {
        auto request = std::make_shared<CGetConfigRequest>();
        request->Parameter = static_cast<std::uint32_t>(list->ConfigPtr[i].Parameter);
        std::uint32_t status = Run(PTM_GET_CONFIG, request);
        if (status != 0) return status;
        list->ConfigPtr[i].Value = request->Value;
    }
    return 0;
}

std::uint32_t CPassThruDevice::SetConfig(SCONFIG_LIST* list) {
    if (list == nullptr) return ERR_NULL_PARAMETER;
    if (list->NumOfParams > 0 && list->ConfigPtr == nullptr) return ERR_NULL_PARAMETER;
    // A value out of its range refuses the list before any value changes.
    for (unsigned long i = 0; i < list->NumOfParams; ++i) {
        std::uint32_t status =
            zeph::CheckConfigValue(static_cast<std::uint32_t>(list->ConfigPtr[i].Parameter),
                                   static_cast<std::uint32_t>(list->ConfigPtr[i].Value));
        if (status != 0) return status;
    }
    for (unsigned long i = 0; i < list->NumOfParams; ++i) {
        auto request = std::make_shared<CSetConfigRequest>();
        request->Parameter = static_cast<std::uint32_t>(list->ConfigPtr[i].Parameter);
        request->Value = static_cast<std::uint32_t>(list->ConfigPtr[i].Value);
        std::uint32_t status = Run(PTM_SET_CONFIG, request);
        if (status != 0) return status;
    }
    return 0;
}

std::uint32_t CPassThruDevice::ReadVbatt(unsigned long* millivolts) {
    if (millivolts == nullptr) return ERR_NULL_PARAMETER;
    auto request = std::make_shared<CReadVbattRequest>();
    std::uint32_t status = Run(PTM_READ_VBATT, request);
    if (status == 0) *millivolts = request->Millivolts;
    return status;
}

std::uint32_t CPassThruDevice::FiveBaudInit(SBYTE_ARRAY* input, SBYTE_ARRAY* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    if (input->NumOfBytes == 0) return ERR_INVALID_IOCTL_VALUE;
    if (input->BytePtr == nullptr) return ERR_NULL_PARAMETER;
    if (output->NumOfBytes < 2) return ERR_INVALID_IOCTL_VALUE;
    if (output->BytePtr == nullptr) return ERR_NULL_PARAMETER;
    auto request = std::make_shared<CFiveBaudInitRequest>();
    request->Address = input->BytePtr[0];
    std::uint32_t status = Run(PTM_FIVE_BAUD_INIT, request);
    if (status != 0) return status;
    output->BytePtr[0] = request->Key1;
    output->BytePtr[1] = request->Key2;
    output->NumOfBytes = 2;
    return 0;
}

std::uint32_t CPassThruDevice::FastInit(PASSTHRU_MSG* input, PASSTHRU_MSG* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    std::uint32_t check = zeph::CheckTxMessage(m_nProtocolId, *input);
    if (check != 0) return check;
    auto request = std::make_shared<CFastInitRequest>();
    request->Input = *input;
    std::uint32_t status = Run(PTM_FAST_INIT, request);
    if (status == 0) *output = request->Output;
    return status;
}

std::uint32_t CPassThruDevice::ClearTxBuffer() {
    if (m_pTxQueue) m_pTxQueue->Clear();
    return 0;
}

std::uint32_t CPassThruDevice::ClearRxBuffer() {
    if (m_pRxQueue) m_pRxQueue->Clear();
    return 0;
}

std::uint32_t CPassThruDevice::ClearPeriodicMsgs() {
    if (!m_pPeriodic) return ERR_DEVICE_NOT_CONNECTED;
    return m_pPeriodic->Clear();
}

std::uint32_t CPassThruDevice::ClearMsgFilters() {
    if (!m_pFilters) return ERR_DEVICE_NOT_CONNECTED;
    return m_pFilters->Clear();
}

std::uint32_t CPassThruDevice::ClearFunctMsgLookupTable() {
    return Run(PTM_CLEAR_FUNCT_TABLE, std::make_shared<CClearFunctTableRequest>());
}

std::uint32_t CPassThruDevice::AddToFunctMsgLookupTable(SBYTE_ARRAY* input) {
    if (input == nullptr) return ERR_NULL_PARAMETER;
    if (input->NumOfBytes > 0 && input->BytePtr == nullptr) return ERR_NULL_PARAMETER;
    for (unsigned long i = 0; i < input->NumOfBytes; ++i) {
        auto request = std::make_shared<CAddFunctTableRequest>();
        request->Address = input->BytePtr[i];
        std::uint32_t status = Run(PTM_ADD_FUNCT_TABLE, request);
        if (status != 0) return status;
    }
    return 0;
}

std::uint32_t CPassThruDevice::DeleteFromFunctMsgLookupTable(SBYTE_ARRAY* input) {
    if (input == nullptr) return ERR_NULL_PARAMETER;
    if (input->NumOfBytes > 0 && input->BytePtr == nullptr) return ERR_NULL_PARAMETER;
    for (unsigned long i = 0; i < input->NumOfBytes; ++i) {
        auto request = std::make_shared<CDeleteFunctTableRequest>();
        request->Address = input->BytePtr[i];
        std::uint32_t status = Run(PTM_DELETE_FUNCT_TABLE, request);
        if (status != 0) return status;
    }
    return 0;
}

std::uint32_t CPassThruDevice::SetRxStatusMask(SBYTE_ARRAY* input) {
    if (input == nullptr) return ERR_NULL_PARAMETER;
    if (input->NumOfBytes < 4) return ERR_INVALID_IOCTL_VALUE;
    if (input->BytePtr == nullptr) return ERR_NULL_PARAMETER;
    m_nRxStatusMask = GetU32BE(input->BytePtr);
    return 0;
}

std::uint32_t CPassThruDevice::BoxCommand21(const void* input, void* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    CLinkFrame frame, reply;
    box::BuildBox21(frame, RecordU32(input, 0), RecordU32(input, 4), RecordU32(input, 8));
    std::uint32_t status = RunRaw(frame, &reply);
    if (status != 0) return status;
    return CopyReply(reply, false, output);
}

std::uint32_t CPassThruDevice::BoxCommand22(const void* input, void* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    CLinkFrame frame, reply;
    std::uint8_t n = RecordU8(input, 8);
    box::BuildBox22(frame, RecordU32(input, 0), RecordU32(input, 4), n,
                    static_cast<const std::uint8_t*>(input) + 9);
    std::uint32_t status = RunRaw(frame, &reply);
    if (status != 0) return status;
    return CopyReply(reply, false, output);
}

std::uint32_t CPassThruDevice::BoxCommand23(const void* input, void* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    CLinkFrame frame, reply;
    std::uint16_t b;
    std::memcpy(&b, static_cast<const std::uint8_t*>(input) + 4, sizeof b);
    box::BuildBox23(frame, RecordU32(input, 0), b);
    std::uint32_t status = RunRaw(frame, &reply);
    if (status != 0) return status;
    return CopyReply(reply, true, output);
}

std::uint32_t CPassThruDevice::BoxCommand24(const void* input, void* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    CLinkFrame frame, reply;
    box::BuildBox24(frame, RecordU32(input, 0), RecordU32(input, 4));
    std::uint32_t status = RunRaw(frame, &reply);
    if (status != 0) return status;
    return CopyReply(reply, true, output);
}

std::uint32_t CPassThruDevice::BoxCommand25(const void* input, void* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    CLinkFrame frame, reply;
    std::uint8_t n = RecordU8(input, 8);
    box::BuildBox25(frame, box::kCmdBox25, RecordU32(input, 0), RecordU32(input, 4), n);
    std::uint32_t status = RunRaw(frame, &reply);
    if (status != 0) return status;
    return ReadCounted(reply, n, output);
}

std::uint32_t CPassThruDevice::BoxCommand3D(const void* input, void* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    CLinkFrame frame, reply;
    std::uint8_t n = RecordU8(input, 8);
    box::BuildBox25(frame, box::kCmdBox3D, RecordU32(input, 0), RecordU32(input, 4), n);
    std::uint32_t status = RunRaw(frame, &reply);
    if (status != 0) return status;
    return ReadCounted(reply, n, output);
}

std::uint32_t CPassThruDevice::CloseBoxSession(std::uint32_t channelId, const void* input, void* output) {
    {
        CCallScope call(m_Gate);
        std::uint32_t status = CheckChannel(call, channelId);
        if (status != 0) return status;
        if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
        // From here no new call is admitted; a second closer finds the gate shut.
        if (!m_Gate.Shut()) return ERR_DEVICE_NOT_CONNECTED;
        CLinkFrame frame, reply;
        box::BuildCloseSession(frame, RecordU32(input, 0));
        RunRaw(frame, &reply);
    }
    Close(false);
    m_bConnected = false;
    return 0;
}

std::uint32_t CPassThruDevice::BoxCommand30(const void* input, void* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    CLinkFrame frame, reply;
    box::BuildBox3x(frame, box::kCmdBox30, RecordU32(input, 0));
    std::uint32_t status = RunRaw(frame, &reply);
    if (status != 0) return status;
    return CopyReply(reply, false, output);
}

std::uint32_t CPassThruDevice::BoxCommand31(const void* input, void* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    CLinkFrame frame, reply;
    box::BuildBox3x(frame, box::kCmdBox31, RecordU32(input, 0));
    std::uint32_t status = RunRaw(frame, &reply);
    if (status != 0) return status;
    return CopyReply(reply, false, output);
}

std::uint32_t CPassThruDevice::BoxCommand32(const void* input, void* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    std::uint32_t n = RecordU32(input, 8);
    if (n > ZEPH32_BOX32_MAX_SEND) return ERR_INVALID_IOCTL_VALUE;
    CLinkFrame frame, reply;
    if (!box::BuildBox32(frame, RecordU8(input, 0), RecordU32(input, 4),
                         static_cast<const std::uint8_t*>(input) + 12, n)) {
        return ERR_INVALID_IOCTL_VALUE;
    }
    std::uint32_t status = RunRaw(frame, &reply);
    if (status != 0) return status;
    std::uint32_t value;
    if (reply.Length < 5 || !reply.ReadU32(1, &value)) return ERR_ORG_LINK_ERROR;
    std::uint32_t count = reply.Length - 5u;
    if (count > ZEPH32_BOX32_MAX_REPLY) return ERR_ORG_LINK_ERROR;
    PutRecordU32(output, 0, reply.Data[0]);
    PutRecordU32(output, 4, value);
    PutRecordU32(output, 8, count);
    std::memcpy(static_cast<std::uint8_t*>(output) + 12, reply.Data + 5, count);
    return 0;
}
