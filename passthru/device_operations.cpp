// The rows of the device's operations (device_operations.h states their contract).
#include "passthru/device_operations.h"

#include <iterator>

#include "passthru/box_commands.h"
#include "passthru/pass_thru_device.h"

namespace zeph {

// A friend of CPassThruDevice: the rows reach the command-thread handlers, which callers do not.
struct DeviceOperationRows {
    template <class TRequest, std::uint32_t (CPassThruDevice::*kHandler)(TRequest&)>
    static std::uint32_t Run(CPassThruDevice& device, CRequest& request) {
        return (device.*kHandler)(static_cast<TRequest&>(request));
    }
    template <std::uint32_t kMessage>
    static std::uint32_t FunctTable(CPassThruDevice& device, CRequest& request) {
        return device.OnFunctTable(kMessage, request);
    }

    // clang-format off
    static constexpr ThreadOperation kThread[] = {
        {PTM_CONNECT, "connect", "CConnectRequest", box::kCmdConnect,
         {}, Run<CConnectRequest, &CPassThruDevice::OnConnect>},
        {PTM_CHECK_LINK, "check link", "CLinkCheckRequest", box::kCmdCheckLink,
         {}, Run<CLinkCheckRequest, &CPassThruDevice::OnCheckLink>},
        // The message is the oldest one of the transmit queue.
        {PTM_TRANSMIT, "transmit", "CTransmitRequest", box::kCmdTransmit,
         {ERR_ORG_TXMSGBUFFER_EMPTY, ERR_INVALID_MSG}, Run<CTransmitRequest, &CPassThruDevice::OnTransmit>},
        {PTM_TRANSMIT_PERIODIC, "transmit periodic", "CPeriodicTransmitRequest", box::kCmdTransmit,
         {ERR_INVALID_MSG_ID, ERR_INVALID_MSG},
         Run<CPeriodicTransmitRequest, &CPassThruDevice::OnTransmitPeriodic>},
        {PTM_SET_PROG_VOLTAGE, "set programming voltage", "CProgVoltageRequest", box::kCmdSetProgVoltage,
         {}, Run<CProgVoltageRequest, &CPassThruDevice::OnSetProgVoltage>},
        {PTM_GET_CONFIG, "get config", "CGetConfigRequest", box::kCmdGetConfig,
         {}, Run<CGetConfigRequest, &CPassThruDevice::OnGetConfig>},
        {PTM_SET_CONFIG, "set config", "CSetConfigRequest", box::kCmdSetConfig,
         {}, Run<CSetConfigRequest, &CPassThruDevice::OnSetConfig>},
        {PTM_READ_VBATT, "read battery voltage", "CReadVbattRequest", box::kCmdReadVbatt,
         {}, Run<CReadVbattRequest, &CPassThruDevice::OnReadVbatt>},
        {PTM_FIVE_BAUD_INIT, "five-baud init", "CFiveBaudInitRequest", box::kCmdFiveBaudInit,
         {}, Run<CFiveBaudInitRequest, &CPassThruDevice::OnFiveBaudInit>},
        {PTM_FAST_INIT, "fast init", "CFastInitRequest", box::kCmdFastInit,
         {ERR_INVALID_MSG}, Run<CFastInitRequest, &CPassThruDevice::OnFastInit>},
        {PTM_CLEAR_FUNCT_TABLE, "clear functional table", "CClearFunctTableRequest", box::kCmdFunctTable,
         {}, FunctTable<PTM_CLEAR_FUNCT_TABLE>},
        {PTM_ADD_FUNCT_TABLE, "add to functional table", "CAddFunctTableRequest", box::kCmdFunctTable,
         {}, FunctTable<PTM_ADD_FUNCT_TABLE>},
        {PTM_DELETE_FUNCT_TABLE, "delete from functional table", "CDeleteFunctTableRequest",
         box::kCmdFunctTable,
         {}, FunctTable<PTM_DELETE_FUNCT_TABLE>},
        {PTM_DISCONNECT, "disconnect", "CDisconnectRequest", box::kCmdDisconnect,
         {}, Run<CDisconnectRequest, &CPassThruDevice::OnDisconnect>},
        {PTM_READ_VERSION, "read version", "CReadVersionRequest", box::kCmdReadVersion,
         {}, Run<CReadVersionRequest, &CPassThruDevice::OnReadVersion>},
        // The vendor commands and the box session's own frames.
        {PTM_RAW_COMMAND, "raw command", "CRawCommandRequest", kCallersFrame,
         {}, Run<CRawCommandRequest, &CPassThruDevice::OnRawCommand>},
    };
    // clang-format on
};

namespace {

// An ioctl's run: its input and output records handed to the device method as its own types.
std::uint32_t Invoke(CPassThruDevice& device, std::uint32_t (CPassThruDevice::*method)(), void*, void*) {
    return (device.*method)();
}
template <class TIn, class TOut>
std::uint32_t Invoke(CPassThruDevice& device, std::uint32_t (CPassThruDevice::*method)(TIn*, TOut*), void* in,
                     void* out) {
    return (device.*method)(static_cast<TIn*>(in), static_cast<TOut*>(out));
}
template <auto kMethod>
std::uint32_t Call(CPassThruDevice& device, void* in, void* out) {
    return Invoke(device, kMethod, in, out);
}
template <class TIn, std::uint32_t (CPassThruDevice::*kMethod)(TIn*)>
std::uint32_t CallIn(CPassThruDevice& device, void* in, void*) {
    return (device.*kMethod)(static_cast<TIn*>(in));
}
template <class TOut, std::uint32_t (CPassThruDevice::*kMethod)(TOut*)>
std::uint32_t CallOut(CPassThruDevice& device, void*, void* out) {
    return (device.*kMethod)(static_cast<TOut*>(out));
}

using D = CPassThruDevice;

// clang-format off
constexpr IoctlOperation kIoctl[] = {
    {GET_CONFIG, "GET_CONFIG", "SCONFIG_LIST", nullptr, PTM_GET_CONFIG, box::kCmdGetConfig,
     {ERR_NULL_PARAMETER}, CallIn<SCONFIG_LIST, &D::GetConfig>},
    // Every value is checked before the first one is sent.
    {SET_CONFIG, "SET_CONFIG", "SCONFIG_LIST", nullptr, PTM_SET_CONFIG, box::kCmdSetConfig,
     {ERR_NULL_PARAMETER, ERR_INVALID_IOCTL_VALUE}, CallIn<SCONFIG_LIST, &D::SetConfig>},
    {READ_VBATT, "READ_VBATT", nullptr, "unsigned long (millivolts)", PTM_READ_VBATT, box::kCmdReadVbatt,
     {ERR_NULL_PARAMETER}, CallOut<unsigned long, &D::ReadVbatt>},
    {FIVE_BAUD_INIT, "FIVE_BAUD_INIT", "SBYTE_ARRAY (address)", "SBYTE_ARRAY (two key bytes)",
     PTM_FIVE_BAUD_INIT, box::kCmdFiveBaudInit,
     {ERR_NULL_PARAMETER, ERR_INVALID_IOCTL_VALUE}, Call<&D::FiveBaudInit>},
    {FAST_INIT, "FAST_INIT", "PASSTHRU_MSG", "PASSTHRU_MSG", PTM_FAST_INIT, box::kCmdFastInit,
     {ERR_NULL_PARAMETER, ERR_INVALID_MSG, ERR_MSG_PROTOCOL_ID, ERR_INVALID_FLAGS}, Call<&D::FastInit>},
    {CLEAR_TX_BUFFER, "CLEAR_TX_BUFFER", nullptr, nullptr, kLocal, 0,
     {}, Call<&D::ClearTxBuffer>},
    {CLEAR_RX_BUFFER, "CLEAR_RX_BUFFER", nullptr, nullptr, kLocal, 0,
     {}, Call<&D::ClearRxBuffer>},
    {CLEAR_PERIODIC_MSGS, "CLEAR_PERIODIC_MSGS", nullptr, nullptr, kLocal, 0,
     {ERR_DEVICE_NOT_CONNECTED}, Call<&D::ClearPeriodicMsgs>},
    {CLEAR_MSG_FILTERS, "CLEAR_MSG_FILTERS", nullptr, nullptr, kLocal, 0,
     {ERR_DEVICE_NOT_CONNECTED}, Call<&D::ClearMsgFilters>},
    {CLEAR_FUNCT_MSG_LOOKUP_TABLE, "CLEAR_FUNCT_MSG_LOOKUP_TABLE", nullptr, nullptr,
     PTM_CLEAR_FUNCT_TABLE, box::kCmdFunctTable,
     {}, Call<&D::ClearFunctMsgLookupTable>},
    // One transaction per address; the first refusal ends the list.
    {ADD_TO_FUNCT_MSG_LOOKUP_TABLE, "ADD_TO_FUNCT_MSG_LOOKUP_TABLE", "SBYTE_ARRAY (addresses)", nullptr,
     PTM_ADD_FUNCT_TABLE, box::kCmdFunctTable,
     {ERR_NULL_PARAMETER}, CallIn<SBYTE_ARRAY, &D::AddToFunctMsgLookupTable>},
    {DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE, "DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE", "SBYTE_ARRAY (addresses)",
     nullptr,
     PTM_DELETE_FUNCT_TABLE, box::kCmdFunctTable,
     {ERR_NULL_PARAMETER}, CallIn<SBYTE_ARRAY, &D::DeleteFromFunctMsgLookupTable>},
    {IOCTL_SET_RXSTATUS_MASK, "IOCTL_SET_RXSTATUS_MASK", "SBYTE_ARRAY (4 bytes, big-endian)", nullptr,
     kLocal, 0,
     {ERR_NULL_PARAMETER, ERR_INVALID_IOCTL_VALUE}, CallIn<SBYTE_ARRAY, &D::SetRxStatusMask>},
    // The vendor commands: the records of zeph32_vendor.h, sent as the caller's frame.
    {IOCTL_BOX_COMMAND_3D, "IOCTL_BOX_COMMAND_3D", "record 0x10010", "record 0x10010", PTM_RAW_COMMAND,
     box::kCmdBox3D, {ERR_NULL_PARAMETER}, Call<&D::BoxCommand3D>},
    {IOCTL_BOX_COMMAND_21, "IOCTL_BOX_COMMAND_21", "record 0x20021", "record 0x20021", PTM_RAW_COMMAND,
     box::kCmdBox21, {ERR_NULL_PARAMETER}, Call<&D::BoxCommand21>},
    {IOCTL_BOX_COMMAND_22, "IOCTL_BOX_COMMAND_22", "record 0x20022", "record 0x20022", PTM_RAW_COMMAND,
     box::kCmdBox22, {ERR_NULL_PARAMETER}, Call<&D::BoxCommand22>},
    {IOCTL_BOX_COMMAND_23, "IOCTL_BOX_COMMAND_23", "record 0x20023", "record 0x20023", PTM_RAW_COMMAND,
     box::kCmdBox23, {ERR_NULL_PARAMETER}, Call<&D::BoxCommand23>},
    {IOCTL_BOX_COMMAND_24, "IOCTL_BOX_COMMAND_24", "record 0x20024", "record 0x20024", PTM_RAW_COMMAND,
     box::kCmdBox24, {ERR_NULL_PARAMETER}, Call<&D::BoxCommand24>},
    {IOCTL_BOX_COMMAND_25, "IOCTL_BOX_COMMAND_25", "record 0x20025", "record 0x20025", PTM_RAW_COMMAND,
     box::kCmdBox25, {ERR_NULL_PARAMETER}, Call<&D::BoxCommand25>},
    {IOCTL_BOX_COMMAND_30, "IOCTL_BOX_COMMAND_30", "record 0x20030", "record 0x20030", PTM_RAW_COMMAND,
     box::kCmdBox30, {ERR_NULL_PARAMETER}, Call<&D::BoxCommand30>},
    {IOCTL_BOX_COMMAND_31, "IOCTL_BOX_COMMAND_31", "record 0x20031", "record 0x20031", PTM_RAW_COMMAND,
     box::kCmdBox31, {ERR_NULL_PARAMETER}, Call<&D::BoxCommand31>},
    // More than ZEPH32_BOX32_MAX_SEND bytes is refused before anything is sent.
    {IOCTL_BOX_COMMAND_32, "IOCTL_BOX_COMMAND_32", "record 0x20032", "record 0x20032", PTM_RAW_COMMAND,
     box::kCmdBox32, {ERR_NULL_PARAMETER, ERR_INVALID_IOCTL_VALUE}, Call<&D::BoxCommand32>},
};
// clang-format on

template <class TRow, std::size_t kCount>
const TRow* Find(const TRow (&rows)[kCount], std::uint32_t id, std::uint32_t TRow::*key) {
    for (const TRow& row : rows) {
        if (row.*key == id) return &row;
    }
    return nullptr;
}

}  // namespace

const IoctlOperation* FindIoctl(std::uint32_t ioctlId) {
    return Find(kIoctl, ioctlId, &IoctlOperation::ioctlId);
}

const ThreadOperation* FindThreadOperation(std::uint32_t message) {
    return Find(DeviceOperationRows::kThread, message, &ThreadOperation::message);
}

const IoctlOperation* IoctlOperations(std::size_t* count) {
    *count = std::size(kIoctl);
    return kIoctl;
}

const ThreadOperation* ThreadOperations(std::size_t* count) {
    *count = std::size(DeviceOperationRows::kThread);
    return DeviceOperationRows::kThread;
}

}  // namespace zeph
