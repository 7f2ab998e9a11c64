#include "passthru/error_texts.h"

namespace zeph {

const char* const kDllVersion = "01.00";
const char* const kApiVersion = "02.02";
const char* const kFilterLimitText = "All filter IDs have been used.";

namespace {

const char* const kStatusTexts[] = {
    "Function call successful.",
    "Function not supported.",
    "Invalid ChannelID value.",
    "Invalid ProtocolID value.",
    "NULL pointer supplied where a valid pointer is required.",
    "Invalid value for Ioctrl parameter.",
    "Invalid flag values.",
    "Undefined error.",
    "Device not connected to PC.",
    "Timeout.",
    "Invalid message structure pointed to by pMsg.",
    "Invalid TimeInterval value.",
    "All periodic message IDs have been used.",
    "Invalid MsgID value.",
    "Invalid ErrorID value.",
    "Invalid IoctlID value.",
    "Protocol message buffer empty.",
    "Protocol message buffer full.",
    "Protocol message buffer overflow.",
    "Invalid pin number.",
    "Channel already in use.",
    "Protocol type does not match the protocol associated with Channel ID.",
};

const char* const kEcuComm = "Failed in communication with ECU.";

const char* const kExtendedTexts[] = {
    "Cannot allocate memory.",
    "Unexpected error (ERR_ORG_RESOUCE_NOT_FOUND)",
    "Unexpected error (ERR_ORG_ERROR_EVENT_OCCURED)",
    "Unexpected error (ERR_ORG_TXMSGBUFFER_EMPTY)",
    "Unexpected error (ERR_ORG_THREAD_CREATE_FAILED)",
    "Unexpected error (ERR_ORG_THREAD_START_FAILED)",
    "Unexpected error (ERR_ORG_THREAD_TERM_FAILED)",
    "Unexpected error (ERR_ORG_EVENT_CREATE_FAILED)",
    "Cannot open communication port.",
    "Cannot write to communication port.",
    "Cannot read from communication port.",
    "Communication error occurred between device and PC.",
    "Failed in initializing ECU.",
    kEcuComm,
    kEcuComm,
    kEcuComm,
    kEcuComm,
    kEcuComm,
    kEcuComm,
    "Cannot find Pass-Thru device.",
};

}  // namespace

const char* StatusText(std::uint32_t status) {
    if (status >= sizeof kStatusTexts / sizeof kStatusTexts[0]) return nullptr;
    return kStatusTexts[status];
}

const char* ExtendedText(std::uint32_t n) {
    if (n >= sizeof kExtendedTexts / sizeof kExtendedTexts[0]) return nullptr;
    return kExtendedTexts[n];
}

const char* LastErrorText(std::uint32_t lastError, bool extendedCodes) {
    std::uint32_t low = lastError & 0xFFFFu;
    std::uint32_t high = lastError >> 16;
    if (low == 7 && high >= 0x8000) return ExtendedText(high - 0x8000);
    if (low == 7) return StatusText(low);
    return StatusText(extendedCodes ? lastError : low);
}

}  // namespace zeph
