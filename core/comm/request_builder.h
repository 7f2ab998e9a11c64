// KWP2000 (ISO 14230) request messages built from request codes, and the
// header rules of received messages.
#ifndef QUENTA_CORE_COMM_REQUEST_BUILDER_H
#define QUENTA_CORE_COMM_REQUEST_BUILDER_H

#include <cstdint>

#include "core/comm/pass_thru_requests.h"
#include "platform/j2534.h"

// Request code: 0x400000 | (service id << 11).
inline constexpr std::uint32_t REQ_CLEAR_DIAGNOSTIC_INFORMATION = 0x40A000;  // 0x14
inline constexpr std::uint32_t REQ_READ_DTC_BY_STATUS = 0x40C000;            // 0x18
inline constexpr std::uint32_t REQ_READ_ECU_IDENTIFICATION = 0x40D000;       // 0x1A
inline constexpr std::uint32_t REQ_READ_DATA_BY_LOCAL_ID = 0x410800;         // 0x21
inline constexpr std::uint32_t REQ_TESTER_PRESENT = 0x41F000;                // 0x3E
inline constexpr std::uint32_t REQ_START_COMMUNICATION = 0x440800;           // 0x81
inline constexpr std::uint32_t REQ_STOP_COMMUNICATION = 0x441000;            // 0x82
inline constexpr std::uint32_t REQ_MAKER_CONTROL = 0x452800;                 // 0xA5
// Generic OBD-II services (SAE J1979), functional requests to every ECU.
inline constexpr std::uint32_t REQ_OBD_CURRENT_DATA = 0x400800;   // 0x01 PID
inline constexpr std::uint32_t REQ_OBD_FREEZE_FRAME = 0x401000;   // 0x02 PID frame
inline constexpr std::uint32_t REQ_OBD_STORED_DTC = 0x401800;     // 0x03
inline constexpr std::uint32_t REQ_OBD_CLEAR_DTC = 0x402000;      // 0x04
inline constexpr std::uint32_t REQ_OBD_PENDING_DTC = 0x403800;    // 0x07
inline constexpr std::uint32_t REQ_OBD_VEHICLE_INFO = 0x404800;   // 0x09 info type
inline constexpr std::uint32_t REQ_OBD_PERMANENT_DTC = 0x405000;  // 0x0A

// Header flags bit 0: the length goes into the format byte (3-byte header);
// clear: a separate length byte (4-byte header).
inline constexpr std::uint16_t HEADER_LENGTH_IN_FORMAT = 0x0001;
// Bit 12: functional addressing, format byte 0xC0 (ISO 14230-4 OBD requests to 0x33).
inline constexpr std::uint16_t HEADER_FUNCTIONAL = 0x1000;
// Bit 13: the ISO 9141-2 OBD header 0x68 0x6A <tester>, no length; answers come as 0x48 0x6B <ecu>.
inline constexpr std::uint16_t HEADER_ISO9141 = 0x2000;

// Service id carried by a request code: (code >> 11) & 0xFF.
constexpr std::uint8_t RequestServiceId(std::uint32_t code) {
    return static_cast<std::uint8_t>((code >> 11) & 0xFF);
}

// What BuildRequest knows of a request code.
struct REQUEST_INFO {
    bool Known = false;          // false: header and checksum only
    std::uint8_t ServiceId = 0;  // valid when Known
    unsigned ParamCount = 0;     // parameter bytes copied after the service id
    std::uint8_t EchoCount = 0;  // response data bytes that must echo the request
};
REQUEST_INFO LookupRequest(std::uint32_t code);

// The session's defaults for the zero arguments of BuildRequest, and the
// protocol the channel was connected with.
struct REQUEST_SESSION {
    std::uint8_t TesterAddress = 0;
    std::uint8_t EcuAddress = 0;
    std::uint16_t HeaderFlags = 0;
    std::uint32_t ProtocolId = 0;
};

// Fills msg with the request: header, service id and parameters (params may be
// null when the code takes none; read only for ParamCount bytes), the additive
// checksum, ExtraDataIndex = checksum index, DataSize including the checksum,
// and the echo count at Data[DataSize] (not sent). A source, target or header
// flags of 0 takes the session's value. TxFlags = 0x10000. A session on ISO15765
// (generic OBD-II on CAN) gets the functional id 0x7DF and the service, no checksum.
void BuildRequest(PASSTHRU_MSG* msg, std::uint32_t code, const std::uint8_t* params, std::uint8_t source,
                  std::uint8_t target, std::uint16_t headerFlags, const REQUEST_SESSION& session);

// Header and data lengths of a message from its format byte (data length: the
// bytes between the header and the checksum). Returns false (outputs 0) when
// the message is too short for the header it announces or the lengths pass DataSize.
// An ISO15765 message's header is its four-byte CAN id.
bool ParseHeader(const PASSTHRU_MSG* msg, unsigned* headerLength, unsigned* dataLength);

// Whether the response is addressed as an answer to the request: a physical
// request's ECU answers the tester; any ECU may answer a functional or an
// ISO 9141-2 OBD request; 0x7E8-0x7EF answer CAN's 0x7DF, 0x7E8 + n the ECU 0x7E0 + n.
// Messages without addresses always pass.
bool AnswerAddressedToRequest(const PASSTHRU_MSG& request, const PASSTHRU_MSG& response);

// Whether the request goes to every ECU (functional header, ISO 9141-2 OBD header), so
// that several answers may follow it.
bool IsFunctionalRequest(const PASSTHRU_MSG& request);

// Whether a transaction's requests include stopCommunication (service 0x82): the end of an
// ECU session.
bool HoldsStopCommunication(const PT_TRANSACTION& transaction);

// The echo count BuildRequest stored one past the request's data; 0 when there is no room for it.
std::uint8_t RequestEchoCount(const PASSTHRU_MSG& request);

// Negative response codes the screens act on.
inline constexpr std::uint8_t NRC_ROUTINE_NOT_COMPLETE = 0x23;

// The code of the ECU's negative answer 7F <service> <code> to the request, or
// 0 when the transaction did not end with one: only the thread's negative-answer
// status (0xC0030000) says that the response holds a fresh answer.
std::uint8_t NegativeResponseCode(std::uint32_t status, const PASSTHRU_MSG& request,
                                  const PASSTHRU_MSG& response);

#endif  // QUENTA_CORE_COMM_REQUEST_BUILDER_H
