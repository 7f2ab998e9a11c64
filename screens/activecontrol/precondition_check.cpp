/*
 * Tests a control's conditions on the answers polled for them. A caller first gets the requests to
 * poll from PreconditionRequests and later hands the messages that came back to
 * EvaluatePreconditions. That strips each message to its service bytes through PreconditionData,
 * runs the conditions over them and notes which requests were answered. Nothing is kept between
 * calls.
 */
#include "screens/activecontrol/precondition_check.h"

#include <algorithm>
#include <cstring>

#include "core/comm/request_builder.h"

namespace {

constexpr std::uint8_t kReadDtcService = 0x18;

std::uint8_t ServiceOf(const DB_REQUEST& request) {
    // The service byte sits in bits 11 to 18 of the code: 0xC000 >> 11 gives 0x18.
    return static_cast<std::uint8_t>((request.code >> 11) & 0xFF);
}

// Whether the answer is the one the precondition's request asks for.
bool IsAnswerTo(const DB_REQUEST& request, const std::uint8_t* data, std::size_t length) {
    const std::uint8_t service = ServiceOf(request);
    if (length < 1 || data[0] != (service | 0x40)) return false;
    // The byte after 0x58 is a record count, not an echo of the parameter, so only its presence is
    // required.
    if (service == kReadDtcService) return length >= 2;
    return length >= 2 && data[1] == request.params[0];
}

}  // namespace

std::vector<DB_REQUEST> PreconditionRequests(const CCtrlAcItem& item) {
    std::vector<DB_REQUEST> blocks;
    for (std::uint32_t i = 0; i < AC_MAX_CONDITIONS; ++i) {
        const CCtrlCond* cond = item.GetCondition(i);
        if (cond == nullptr) break;
        DB_REQUEST request{};
        if (!cond->GetRequest(&request)) continue;
        // Whole blocks are compared byte by byte, so conditions that share a request add it to the
        // list once.
        const bool seen = std::any_of(blocks.begin(), blocks.end(), [&](const DB_REQUEST& b) {
            return std::memcmp(&b, &request, sizeof(DB_REQUEST)) == 0;
        });
        if (!seen) blocks.push_back(request);
    }
    return blocks;
}

bool PreconditionData(const PASSTHRU_MSG& msg, const std::uint8_t** data, std::size_t* length) {
    unsigned header = 0;
    unsigned size = 0;
    // Without the length test the subtraction below would wrap to a huge size.
    if (!ParseHeader(&msg, &header, &size) || msg.DataSize < header) return false;
    const std::size_t held = msg.DataSize - header;
    const std::uint8_t* d = msg.Data + header;
    std::size_t n = std::min<std::size_t>(size, held);
    // The communication thread appends the follow-up frames of a DTC answer
    // behind the first frame, whose header counts only its own bytes.
    if (held >= 2 && d[0] == 0x58) n = std::min<std::size_t>(held, 2 + 3 * std::size_t{d[1]});
    *data = d;
    *length = n;
    return true;
}

PRECONDITION_VERDICT EvaluatePreconditions(const CCtrlAcItem& item, const PASSTHRU_MSG* responses,
                                           std::size_t count) {
    PRECONDITION_VERDICT verdict;
    std::uint32_t used = 0;
    while (used < AC_MAX_CONDITIONS && item.GetCondition(used) != nullptr) ++used;
    std::vector<bool> answered(used, false);
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t* data = nullptr;
        std::size_t length = 0;
        if (!PreconditionData(responses[r], &data, &length)) continue;
        for (std::uint32_t i = 0; i < used; ++i) {
            const CCtrlCond* cond = item.GetCondition(i);
            // One false on any usable answer ends the check, even when other answers are missing.
            if (!cond->Evaluate(data, length)) {
                verdict.result = PreconditionResult::kFail;
                verdict.failed = cond;
                return verdict;
            }
            DB_REQUEST request{};
            if (cond->GetRequest(&request) && IsAnswerTo(request, data, length)) answered[i] = true;
        }
    }
    for (std::uint32_t i = 0; i < used; ++i) {
        DB_REQUEST request{};
        // A condition that yields no request needs no answer. An item without conditions passes as
        // well.
        if (item.GetCondition(i)->GetRequest(&request) && !answered[i]) return verdict;
    }
    verdict.result = PreconditionResult::kPass;
    return verdict;
}
