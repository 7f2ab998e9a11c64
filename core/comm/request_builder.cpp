#include "core/comm/request_builder.h"

#include <cstring>

#include "core/comm/obd_messages.h"
#include "core/comm/pass_thru_requests.h"
#include "core/comm/result_code.h"
#include "platform/byte_order.h"

namespace {

constexpr std::uint8_t kIso9141RequestFormat = 0x68;
constexpr std::uint8_t kIso9141RequestTarget = 0x6A;
constexpr std::uint8_t kIso9141AnswerFormat = 0x48;
constexpr std::uint8_t kIso9141AnswerTarget = 0x6B;
constexpr std::uint32_t kCanFunctionalId = kObdCanFunctionalId;
constexpr std::uint32_t kCanFirstAnswerId = kObdCanFirstAnswerId;
constexpr std::uint32_t kCanLastAnswerId = kObdCanLastAnswerId;
// ISO 15765-4: the ECU at 0x7E0 + n answers from 0x7E8 + n.
constexpr std::uint32_t kCanAnswerOffset = 8;

}  // namespace

REQUEST_INFO LookupRequest(std::uint32_t code) {
    struct Row {
        std::uint32_t Code;
        unsigned ParamCount;
        std::uint8_t EchoCount;
    };
    static constexpr Row kRows[] = {
        {REQ_CLEAR_DIAGNOSTIC_INFORMATION, 2, 3},
        {REQ_READ_DTC_BY_STATUS, 3, 1},
        {REQ_READ_ECU_IDENTIFICATION, 1, 2},
        {REQ_READ_DATA_BY_LOCAL_ID, 1, 2},
        {REQ_TESTER_PRESENT, 0, 1},
        {REQ_START_COMMUNICATION, 0, 1},
        {REQ_STOP_COMMUNICATION, 0, 1},
        {REQ_MAKER_CONTROL, 5, 2},
        {REQ_OBD_CURRENT_DATA, 1, 2},
        {REQ_OBD_FREEZE_FRAME, 2, 3},
        {REQ_OBD_STORED_DTC, 0, 1},
        {REQ_OBD_CLEAR_DTC, 0, 1},
        {REQ_OBD_PENDING_DTC, 0, 1},
        {REQ_OBD_VEHICLE_INFO, 1, 2},
        {REQ_OBD_PERMANENT_DTC, 0, 1},
    };
    for (const Row& row : kRows) {
        if (row.Code == code) {
            return REQUEST_INFO{true, RequestServiceId(code), row.ParamCount, row.EchoCount};
        }
    }
    return REQUEST_INFO{};
}

namespace {

// Generic OBD-II on CAN: the functional id, then the service; no checksum.
void BuildCanRequest(PASSTHRU_MSG* msg, std::uint32_t code, const std::uint8_t* params) {
    unsigned n = 0;
    platform::WriteU32BE(msg->Data, kCanFunctionalId);
    n += 4;
    const REQUEST_INFO info = LookupRequest(code);
    if (info.Known) {
        msg->Data[n++] = info.ServiceId;
        for (unsigned i = 0; i < info.ParamCount; ++i) msg->Data[n++] = params != nullptr ? params[i] : 0;
    }
    msg->DataSize = n;
    msg->ExtraDataIndex = n;
    msg->Data[n] = info.EchoCount;
    msg->ProtocolID = ISO15765;
    msg->TxFlags = ISO15765_FRAME_PAD | TX_FLAG_WAIT_BOX;
}

std::uint32_t CanId(const PASSTHRU_MSG& msg) {
    return platform::ReadU32BE(msg.Data);
}

bool IsCanMessage(const PASSTHRU_MSG& msg) {
    return msg.ProtocolID == ISO15765 && msg.DataSize >= 4 && msg.DataSize <= PASSTHRU_MSG_DATA_SIZE;
}

}  // namespace

void BuildRequest(PASSTHRU_MSG* msg, std::uint32_t code, const std::uint8_t* params, std::uint8_t source,
                  std::uint8_t target, std::uint16_t headerFlags, const REQUEST_SESSION& session) {
    if (msg == nullptr) {
        return;
    }
    if (source == 0) source = session.TesterAddress;
    if (target == 0) target = session.EcuAddress;
    if (headerFlags == 0) headerFlags = session.HeaderFlags;

    std::memset(msg, 0, sizeof(*msg));
    if (session.ProtocolId == ISO15765) return BuildCanRequest(msg, code, params);
    const bool iso9141 = (headerFlags & HEADER_ISO9141) != 0;
    const bool lengthInFormat = iso9141 || (headerFlags & HEADER_LENGTH_IN_FORMAT) != 0;
    unsigned n = 0;
    if (iso9141) {
        msg->Data[n++] = kIso9141RequestFormat;
        msg->Data[n++] = kIso9141RequestTarget;
    } else {
        msg->Data[n++] = (headerFlags & HEADER_FUNCTIONAL) != 0 ? 0xC0 : 0x80;
        msg->Data[n++] = target;
    }
    msg->Data[n++] = source;
    if (!lengthInFormat) {
        msg->Data[n++] = 0;
    }
    const unsigned headerLength = n;

    const REQUEST_INFO info = LookupRequest(code);
    if (info.Known) {
        msg->Data[n++] = info.ServiceId;
        for (unsigned i = 0; i < info.ParamCount; ++i) {
            msg->Data[n++] = params != nullptr ? params[i] : 0;
        }
    }
    const auto dataLength = static_cast<std::uint8_t>(n - headerLength);
    if (iso9141) {
        // The ISO 9141-2 header carries no length.
    } else if (lengthInFormat) {
        msg->Data[0] = static_cast<std::uint8_t>(msg->Data[0] | dataLength);
    } else {
        msg->Data[3] = dataLength;
    }

    std::uint8_t sum = 0;
    for (unsigned i = 0; i < n; ++i) {
        sum = static_cast<std::uint8_t>(sum + msg->Data[i]);
    }
    msg->Data[n] = sum;
    msg->ExtraDataIndex = n;
    msg->DataSize = n + 1;
    msg->Data[msg->DataSize] = info.EchoCount;

    msg->ProtocolID = session.ProtocolId;
    msg->RxStatus = 0;
    msg->TxFlags = TX_FLAG_WAIT_BOX;
    msg->Timestamp = 0;
}

bool ParseHeader(const PASSTHRU_MSG* msg, unsigned* headerLength, unsigned* dataLength) {
    unsigned header = 0;
    unsigned data = 0;
    bool ok = false;
    if (msg != nullptr && msg->ProtocolID == ISO15765) {
        // CAN: the four-byte identifier, then the data; the bus checks its own frames.
        ok = IsCanMessage(*msg);
        header = 4;
        data = ok ? static_cast<unsigned>(msg->DataSize) - 4 : 0;
    } else if (msg != nullptr && msg->DataSize >= 1 && msg->DataSize <= PASSTHRU_MSG_DATA_SIZE) {
        const unsigned size = static_cast<unsigned>(msg->DataSize);
        const std::uint8_t format = msg->Data[0];
        const unsigned mode = format >> 6;
        const unsigned length = format & 0x3F;
        ok = true;
        if (mode == 1) {
            // Exception mode: the length is whatever lies between header and checksum.
            header = 3;
            if (size >= 4) {
                data = size - 4;
            } else {
                ok = false;
            }
        } else if (mode == 0) {
            header = length != 0 ? 1 : 2;
            if (length != 0) {
                data = length;
            } else if (size >= 2) {
                data = msg->Data[1];
            } else {
                ok = false;
            }
        } else {
            header = length != 0 ? 3 : 4;
            if (length != 0) {
                data = length;
            } else if (size >= 4) {
                data = msg->Data[3];
            } else {
                ok = false;
            }
        }
        if (ok && header + data > size) {
            ok = false;
        }
    }
    if (!ok) {
        header = 0;
        data = 0;
    }
    if (headerLength != nullptr) *headerLength = header;
    if (dataLength != nullptr) *dataLength = data;
    return ok;
}

std::uint8_t RequestEchoCount(const PASSTHRU_MSG& request) {
    if (request.DataSize >= PASSTHRU_MSG_DATA_SIZE) {
        return 0;
    }
    return request.Data[request.DataSize];
}

std::uint8_t NegativeResponseCode(std::uint32_t status, const PASSTHRU_MSG& request,
                                  const PASSTHRU_MSG& response) {
    if (status != ERR_APP_NEGATIVE_RESPONSE) return 0;
    unsigned header = 0, data = 0, requestHeader = 0, requestData = 0;
    if (!ParseHeader(&response, &header, &data) || data < 3) return 0;
    if (!ParseHeader(&request, &requestHeader, &requestData) || requestData < 1) return 0;
    const unsigned char* answer = response.Data + header;
    if (answer[0] != 0x7F || answer[1] != request.Data[requestHeader]) return 0;
    return answer[2];
}

bool AnswerAddressedToRequest(const PASSTHRU_MSG& request, const PASSTHRU_MSG& response) {
    if (IsCanMessage(request)) {
        if (!IsCanMessage(response)) return false;
        const std::uint32_t id = CanId(response);
        if (CanId(request) == kCanFunctionalId) return id >= kCanFirstAnswerId && id <= kCanLastAnswerId;
        return id == CanId(request) + kCanAnswerOffset;
    }
    unsigned requestHeader = 0, requestData = 0, header = 0, data = 0;
    const bool requestParsed = ParseHeader(&request, &requestHeader, &requestData);
    if (!requestParsed) requestHeader = request.DataSize >= 3 && (request.Data[0] & 0x80) != 0 ? 3 : 0;
    if (!ParseHeader(&response, &header, &data)) return false;
    if (requestHeader < 3 || header < 3) return true;
    if (request.Data[0] == kIso9141RequestFormat && request.Data[1] == kIso9141RequestTarget) {
        return response.Data[0] == kIso9141AnswerFormat && response.Data[1] == kIso9141AnswerTarget;
    }
    if ((request.Data[0] & 0xC0) == 0xC0) return response.Data[1] == request.Data[2];
    return response.Data[1] == request.Data[2] && response.Data[2] == request.Data[1];
}

bool IsFunctionalRequest(const PASSTHRU_MSG& request) {
    if (IsCanMessage(request)) return CanId(request) == kCanFunctionalId;
    if (request.DataSize < 3 || request.DataSize > PASSTHRU_MSG_DATA_SIZE) return false;
    if ((request.Data[0] & 0xC0) == 0xC0) return true;
    return request.Data[0] == kIso9141RequestFormat && request.Data[1] == kIso9141RequestTarget;
}

bool HoldsStopCommunication(const PT_TRANSACTION& transaction) {
    if (transaction.Requests == nullptr) return false;
    for (std::uint32_t i = 0; i < transaction.MsgCount; ++i) {
        const PASSTHRU_MSG& request = transaction.Requests[i];
        unsigned header = 0;
        unsigned data = 0;
        if (ParseHeader(&request, &header, &data) && data >= 1 &&
            request.Data[header] == RequestServiceId(REQ_STOP_COMMUNICATION))
            return true;
    }
    return false;
}
