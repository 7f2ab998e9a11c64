// The rows of the channel's ioctls (elm_operations.h states their contract).
#include "elmlink/elm_operations.h"

#include <algorithm>
#include <iterator>

#include "elmlink/elm_device.h"

namespace elm {

// A friend of CElmDevice: the rows reach the ioctl handlers, which callers do not.
struct ElmOperationRows {
    using D = CElmDevice;

    template <auto kMethod>
    static std::uint32_t Call(D& device, void*, void*) {
        return (device.*kMethod)();
    }
    template <class TIn, std::uint32_t (D::*kMethod)(TIn*)>
    static std::uint32_t CallIn(D& device, void* in, void*) {
        return (device.*kMethod)(static_cast<TIn*>(in));
    }
    template <class TOut, std::uint32_t (D::*kMethod)(TOut*)>
    static std::uint32_t CallOut(D& device, void*, void* out) {
        return (device.*kMethod)(static_cast<TOut*>(out));
    }
    template <class TIn, class TOut, std::uint32_t (D::*kMethod)(TIn*, TOut*)>
    static std::uint32_t CallInOut(D& device, void* in, void* out) {
        return (device.*kMethod)(static_cast<TIn*>(in), static_cast<TOut*>(out));
    }
    // What an ELM327 has no means for.
    static std::uint32_t NotSupported(D&, void*, void*) { return ERR_NOT_SUPPORTED; }

    // clang-format off
    static constexpr IoctlOperation kIoctl[] = {
        // A parameter the channel does not keep ends the list with ERR_NOT_SUPPORTED.
        {GET_CONFIG, "GET_CONFIG", "SCONFIG_LIST", nullptr, false, Locks::kAdapter, false,
         {ERR_NULL_PARAMETER, ERR_NOT_SUPPORTED}, CallIn<SCONFIG_LIST, &D::GetConfig>},
        // Every value is checked before any is kept; P2max goes to the adapter (ATST), a CAN rate
        // to its protocol.
        {SET_CONFIG, "SET_CONFIG", "SCONFIG_LIST", nullptr, true, Locks::kAdapter, false,
         {ERR_NULL_PARAMETER, ERR_NOT_SUPPORTED, ERR_INVALID_IOCTL_VALUE},
         CallIn<const SCONFIG_LIST, &D::SetConfig>},
        {READ_VBATT, "READ_VBATT", nullptr, "unsigned long (millivolts)", true, Locks::kAdapter, true,
         {ERR_NULL_PARAMETER}, CallOut<unsigned long, &D::ReadVbatt>},
        // Without ATIIA only the adapter's default address can be woken.
        {FIVE_BAUD_INIT, "FIVE_BAUD_INIT", "SBYTE_ARRAY (address)", "SBYTE_ARRAY (two key bytes)", true,
         Locks::kAdapter, false,
         {ERR_NULL_PARAMETER, ERR_INVALID_IOCTL_VALUE},
         CallInOut<const SBYTE_ARRAY, SBYTE_ARRAY, &D::FiveBaudInit>},
        // ISO 14230 channels only; the input is startCommunication to one ECU.
        {FAST_INIT, "FAST_INIT", "PASSTHRU_MSG", "PASSTHRU_MSG", true, Locks::kAdapter, false,
         {ERR_NULL_PARAMETER, ERR_INVALID_IOCTL_ID, ERR_MSG_PROTOCOL_ID, ERR_INVALID_MSG},
         CallInOut<const PASSTHRU_MSG, PASSTHRU_MSG, &D::FastInit>},
        {CLEAR_TX_BUFFER, "CLEAR_TX_BUFFER", nullptr, nullptr, false, Locks::kAdapter, false,
         {}, Call<&D::ClearTxBuffer>},
        {CLEAR_RX_BUFFER, "CLEAR_RX_BUFFER", nullptr, nullptr, false, Locks::kAdapterThenState, false,
         {}, Call<&D::ClearRxBuffer>},
        {CLEAR_PERIODIC_MSGS, "CLEAR_PERIODIC_MSGS", nullptr, nullptr, false, Locks::kAdapterThenState, false,
         {}, Call<&D::ClearPeriodicMsgs>},
        {CLEAR_MSG_FILTERS, "CLEAR_MSG_FILTERS", nullptr, nullptr, false, Locks::kAdapterThenState, false,
         {}, Call<&D::ClearMsgFilters>},
        // No pins to switch, no functional lookup table on the K-line, no programming voltage.
        {SET_PIN_USE, "SET_PIN_USE", nullptr, nullptr, false, Locks::kAdapter, false,
         {ERR_NOT_SUPPORTED}, NotSupported},
        {CLEAR_FUNCT_MSG_LOOKUP_TABLE, "CLEAR_FUNCT_MSG_LOOKUP_TABLE", nullptr, nullptr, false, Locks::kAdapter,
         false, {ERR_NOT_SUPPORTED}, NotSupported},
        {ADD_TO_FUNCT_MSG_LOOKUP_TABLE, "ADD_TO_FUNCT_MSG_LOOKUP_TABLE", nullptr, nullptr, false,
         Locks::kAdapter, false, {ERR_NOT_SUPPORTED}, NotSupported},
        {DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE, "DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE", nullptr, nullptr, false,
         Locks::kAdapter, false, {ERR_NOT_SUPPORTED}, NotSupported},
        {READ_PROG_VOLTAGE, "READ_PROG_VOLTAGE", nullptr, nullptr, false, Locks::kAdapter, false,
         {ERR_NOT_SUPPORTED}, NotSupported},
    };
    // clang-format on
};

const IoctlOperation* FindIoctl(std::uint32_t ioctlId) {
    const auto& rows = ElmOperationRows::kIoctl;
    const auto* row = std::find_if(std::begin(rows), std::end(rows),
                                   [ioctlId](const IoctlOperation& r) { return r.IoctlId == ioctlId; });
    return row == std::end(rows) ? nullptr : row;
}

const IoctlOperation* IoctlOperations(std::size_t* count) {
    *count = std::size(ElmOperationRows::kIoctl);
    return ElmOperationRows::kIoctl;
}

}  // namespace elm
