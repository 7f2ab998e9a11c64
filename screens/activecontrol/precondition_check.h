// The preconditions of an active-test control against polled answers,
// shared by the active-control screen and the ABS air-bleeding wizard.
#ifndef QUENTA_SCREENS_ACTIVECONTROL_PRECONDITION_CHECK_H
#define QUENTA_SCREENS_ACTIVECONTROL_PRECONDITION_CHECK_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/comm/pass_thru_requests.h"
#include "core/items/ctrl_ac_item.h"

// The distinct request blocks of the item's preconditions, in order of first
// appearance, up to the first empty slot.
std::vector<DB_REQUEST> PreconditionRequests(const CCtrlAcItem& item);

// The data bytes of an answer as the preconditions read them: from the
// service byte on; a DTC answer (0x58) as the whole answer joined from its
// frames, up to the records its count announces. False for a broken answer.
bool PreconditionData(const PASSTHRU_MSG& msg, const std::uint8_t** data, std::size_t* length);

enum class PreconditionResult { kPass, kFail, kUnknown };

struct PRECONDITION_VERDICT {
    PreconditionResult result = PreconditionResult::kUnknown;
    const CCtrlCond* failed = nullptr;  // with kFail: the first failing precondition
};

// Every precondition against every answer: the first FALSE fails. A valid
// precondition for which no answer of its request is present makes the
// verdict unknown, never a pass.
PRECONDITION_VERDICT EvaluatePreconditions(const CCtrlAcItem& item, const PASSTHRU_MSG* responses,
                                           std::size_t count);

#endif
