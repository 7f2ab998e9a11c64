// The KWP2000 transaction engine of the communication thread.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/comm/pass_thru_thread.h"
#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "platform/byte_order.h"

namespace {

constexpr std::uint8_t kNegativeResponse = 0x7F;
constexpr std::uint8_t kResponsePending = 0x78;
constexpr std::uint8_t kDtcByStatusAnswer = 0x58;
constexpr std::uint8_t kTesterPresentAnswer = 0x7E;

std::uint32_t Status(long status) {
    return static_cast<std::uint32_t>(status);
}

// Drops a trailing checksum that the library marked with ExtraDataIndex.
void CutChecksum(PASSTHRU_MSG& msg) {
    if (msg.ExtraDataIndex != 0 && msg.ExtraDataIndex <= msg.DataSize) {
        msg.DataSize = msg.ExtraDataIndex;
        msg.ExtraDataIndex = 0;
    }
}

}  // namespace

std::uint32_t MapBoxStatus(const PASSTHRU_MSG& status, bool* readAgain) {
    *readAgain = false;
    if (status.DataSize < 2) return ERR_FAILED;
    const std::uint8_t b0 = status.Data[0];
    const std::uint8_t b1 = status.Data[1];
    if ((b1 & 7) != 0) {
        *readAgain = true;
        return 0;
    }
    if (b0 & 0x01) return ERR_EXT_STATUS_BIT0;
    if (b0 & 0x02) return ERR_EXT_STATUS_BIT1;
    if (b0 & 0x04) return ERR_EXT_STATUS_BIT2;
    if (b0 & 0x08) return ERR_EXT_STATUS_BIT3;
    if (b0 & 0x10) return ERR_EXT_STATUS_BIT4;
    if (b0 & 0x20) return ERR_EXT_STATUS_BIT5;
    return ERR_FAILED;
}

std::uint32_t CPassThruThread::OnTransact(PT_TRANSACTION* transaction) {
    if (transaction == nullptr) return ERR_NULL_PARAMETER;
    if (transaction->MsgCount == 0) return 0;
    if (transaction->Requests == nullptr || transaction->Responses == nullptr) return ERR_NULL_PARAMETER;

    // One failure count for the whole transaction; successes never reset it.
    std::uint64_t failures = 0;
    for (std::uint32_t i = 0; i < transaction->MsgCount; ++i) {
        for (;;) {
            const std::uint32_t result =
                TransactMessage(transaction->Requests[i], transaction->Responses[i], *transaction);
            if (result == 0) break;
            if (++failures > transaction->RetryLimit) return result;
        }
    }
    return 0;
}

std::uint32_t CPassThruThread::TransactMessage(PASSTHRU_MSG& request, PASSTHRU_MSG& response,
                                               const PT_TRANSACTION& transaction) {
    // The echo count lives one byte past the data, so the data must leave room for it.
    if (request.DataSize == 0 || request.DataSize >= PASSTHRU_MSG_DATA_SIZE) return ERR_INVALID_MSG;
    const Clock::time_point deadline = Clock::now() + m_AnswerDeadline;
    unsigned long count = 1;
    const long status = m_Library.PassThruWriteMsgs(m_ChannelId, &request, &count, transaction.WriteTimeout);
    if (status != STATUS_NOERROR) return Status(status);
    const std::uint32_t result = ReadAnswer(request, response, transaction.ReadTimeout, deadline);
    // Answers left behind by other ECUs would be taken for the next request's.
    if (result == 0 && (transaction.MoreAnswers != nullptr || IsFunctionalRequest(request)))
        CollectMoreAnswers(request, response, transaction);
    return result;
}

namespace {

// How many ECUs are known to answer `request`, one of the transaction's requests; 0 when not known.
unsigned ExpectedAnswers(const PASSTHRU_MSG& request, const PT_TRANSACTION& transaction) {
    if (transaction.ExpectedAnswers == nullptr || transaction.Requests == nullptr) return 0;
    const std::ptrdiff_t index = &request - transaction.Requests;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(transaction.MsgCount) ||
        static_cast<std::size_t>(index) >= transaction.ExpectedAnswers->size())
        return 0;
    return (*transaction.ExpectedAnswers)[static_cast<std::size_t>(index)];
}

// The sender of an answer: the CAN id, or the K-line source address.
std::uint32_t AnswerSource(const PASSTHRU_MSG& request, const PASSTHRU_MSG& answer) {
    if (request.ProtocolID == ISO15765) return answer.DataSize >= 4 ? platform::ReadU32BE(answer.Data) : 0;
    return answer.DataSize >= 3 ? answer.Data[2] : 0;
}

// Whether the answer's data (from its service byte on) repeats the request's echoed bytes.
bool EchoesRequest(const PASSTHRU_MSG& request, unsigned requestHeader, unsigned requestData,
                   const std::uint8_t* answer, unsigned answerData) {
    const unsigned echo = RequestEchoCount(request);
    for (unsigned k = 1; k < echo; ++k) {
        if (k >= answerData || k >= requestData || answer[k] != request.Data[requestHeader + k]) return false;
    }
    return true;
}

}  // namespace

void CPassThruThread::CollectMoreAnswers(const PASSTHRU_MSG& request, const PASSTHRU_MSG& response,
                                         const PT_TRANSACTION& transaction) {
    unsigned requestHeader = 0;
    unsigned requestData = 0;
    if (!ParseHeader(&request, &requestHeader, &requestData) || requestData < 1) return;
    const auto positive = static_cast<std::uint8_t>(request.Data[requestHeader] | 0x40);
    // Once every ECU known to answer has given its answer to this request there is nothing to wait for.
    const unsigned expected = ExpectedAnswers(request, transaction);
    std::vector<std::uint32_t> answered = {AnswerSource(request, response)};
    if (expected != 0 && answered.size() >= expected) return;
    std::vector<PASSTHRU_MSG> dropped;
    std::vector<PASSTHRU_MSG>& answers =
        transaction.MoreAnswers != nullptr ? *transaction.MoreAnswers : dropped;
    const std::uint32_t timeout =
        transaction.CollectTimeout != 0 ? transaction.CollectTimeout : kCollectTimeoutMs;
    PASSTHRU_MSG msg;
    // Every read counts, so neither echoes nor stray frames can hold the thread.
    for (std::size_t reads = 0; reads < 2 * kMaxMoreAnswers; ++reads) {
        if (answers.size() >= kMaxMoreAnswers) return;
        std::memset(&msg, 0, offsetof(PASSTHRU_MSG, Data));
        unsigned long count = 1;
        const long status = m_Library.PassThruReadMsgs(m_ChannelId, &msg, &count, timeout);
        if (status != STATUS_NOERROR || count == 0 || msg.DataSize > PASSTHRU_MSG_DATA_SIZE) return;
        if ((msg.RxStatus & (TX_MSG_TYPE | RX_STATUS_BOX_READ_AGAIN | RX_STATUS_BOX_STATUS)) != 0) continue;
        unsigned header = 0;
        unsigned data = 0;
        if (!ParseHeader(&msg, &header, &data) || data < 1) continue;
        if (!AnswerAddressedToRequest(request, msg) || msg.Data[header] != positive) continue;
        answers.push_back(msg);
        if (expected == 0 || !EchoesRequest(request, requestHeader, requestData, msg.Data + header, data))
            continue;
        const std::uint32_t source = AnswerSource(request, msg);
        if (std::find(answered.begin(), answered.end(), source) == answered.end()) answered.push_back(source);
        if (answered.size() >= expected) return;
    }
}

std::uint32_t CPassThruThread::ReadAnswer(const PASSTHRU_MSG& request, PASSTHRU_MSG& response,
                                          std::uint32_t readTimeout, Clock::time_point deadline) {
    unsigned requestHeader = 0;
    unsigned requestData = 0;
    if (!ParseHeader(&request, &requestHeader, &requestData)) {
        // A request without a service (an unknown code: format byte 0x80 and the
        // checksum) still carries its addresses.
        requestHeader = request.DataSize >= 3 && (request.Data[0] & 0x80) != 0 ? 3 : 0;
        requestData = 0;
    }
    const std::uint8_t echoCount = RequestEchoCount(request);
    const bool hasService = requestData >= 1;
    const std::uint8_t serviceId = hasService ? request.Data[requestHeader] : 0;

    for (;;) {
        // Echoes, box indications and pending answers may repeat; the deadline ends them.
        if (Clock::now() >= deadline) return ERR_TIMEOUT;
        unsigned long count = 1;
        const long status = m_Library.PassThruReadMsgs(m_ChannelId, &response, &count, readTimeout);
        if (status != STATUS_NOERROR) return Status(status);
        // Without a message the response holds nothing fresh: not an answer.
        if (count == 0) return ERR_BUFFER_EMPTY;
        if (response.DataSize > PASSTHRU_MSG_DATA_SIZE) return ERR_APP_UNEXPECTED_RESPONSE;

        if ((response.RxStatus & (TX_MSG_TYPE | RX_STATUS_BOX_READ_AGAIN)) != 0) continue;
        if ((response.RxStatus & RX_STATUS_BOX_STATUS) != 0) {
            bool readAgain = false;
            const std::uint32_t mapped = MapBoxStatus(response, &readAgain);
            if (readAgain) continue;
            return mapped;
        }

        unsigned header = 0;
        unsigned data = 0;
        if (!ParseHeader(&response, &header, &data)) return ERR_APP_UNEXPECTED_RESPONSE;
        if (!AnswerAddressedToRequest(request, response)) return ERR_APP_ADDRESS_MISMATCH;
        const unsigned char* answer = response.Data + header;
        // A keep-alive's answer that came after its own read gave up is no answer to this request.
        if (data >= 1 && answer[0] == kTesterPresentAnswer &&
            serviceId != RequestServiceId(REQ_TESTER_PRESENT))
            continue;
        if (data >= 2 && answer[0] == kNegativeResponse && hasService && answer[1] == serviceId) {
            if (data < 3) return ERR_APP_UNEXPECTED_RESPONSE;
            if (answer[2] == kResponsePending) continue;
            return ERR_APP_NEGATIVE_RESPONSE;
        }
        if (echoCount != 0) {
            const bool echoed = hasService && data >= 1 && answer[0] == (serviceId | 0x40) &&
                                EchoesRequest(request, requestHeader, requestData, answer, data);
            // After a functional request an ECU may still send a late answer to an earlier one:
            // it is no answer to this request, and the deadline ends a stream of them.
            if (!echoed && IsFunctionalRequest(request)) continue;
            if (!echoed) return ERR_APP_UNEXPECTED_RESPONSE;
        }
        // Reached only after a passed echo check: a continuation never hides a wrong answer.
        if (data >= 1 && answer[0] == kDtcByStatusAnswer) {
            return ReadDtcContinuation(response, header, readTimeout, deadline);
        }
        return 0;
    }
}

std::uint32_t CPassThruThread::ReadDtcContinuation(PASSTHRU_MSG& response, unsigned headerLength,
                                                   std::uint32_t readTimeout, Clock::time_point deadline) {
    CutChecksum(response);
    if (response.DataSize < headerLength + 2) return ERR_APP_UNEXPECTED_RESPONSE;
    const unsigned count = response.Data[headerLength + 1];
    const unsigned long needed = 3ul * count + 2;

    PASSTHRU_MSG frame;
    while (response.DataSize - headerLength < needed) {
        if (Clock::now() >= deadline) return ERR_TIMEOUT;
        std::memset(&frame, 0, offsetof(PASSTHRU_MSG, Data));
        frame.DataSize = 0;
        unsigned long got = 1;
        const long status = m_Library.PassThruReadMsgs(m_ChannelId, &frame, &got, readTimeout);
        if (status != STATUS_NOERROR) return Status(status);
        if (got == 0) return ERR_APP_UNEXPECTED_RESPONSE;
        if (frame.DataSize > PASSTHRU_MSG_DATA_SIZE) return ERR_APP_UNEXPECTED_RESPONSE;
        if ((frame.RxStatus & TX_MSG_TYPE) != 0) continue;
        if ((frame.RxStatus & RX_STATUS_BOX_READ_AGAIN) != 0) return ERR_TIMEOUT;
        if ((frame.RxStatus & RX_STATUS_BOX_STATUS) != 0) {
            bool readAgain = false;
            const std::uint32_t mapped = MapBoxStatus(frame, &readAgain);
            if (readAgain) continue;
            return mapped;
        }
        unsigned header = 0;
        unsigned data = 0;
        if (!ParseHeader(&frame, &header, &data)) return ERR_APP_UNEXPECTED_RESPONSE;
        CutChecksum(frame);
        if (frame.DataSize < header + 1 || frame.Data[header] != kDtcByStatusAnswer) {
            return ERR_APP_UNEXPECTED_RESPONSE;
        }
        const unsigned long appended = frame.DataSize - header - 1;
        // The completed answer must still fit the message.
        if (response.DataSize + appended > PASSTHRU_MSG_DATA_SIZE) return ERR_APP_UNEXPECTED_RESPONSE;
        std::memcpy(response.Data + response.DataSize, frame.Data + header + 1, appended);
        response.DataSize += appended;
    }
    return 0;
}
