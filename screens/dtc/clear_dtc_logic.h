// The decisions of the clear-DTC screen without a window: the confirmation,
// the clear request, its repetition while the ECU answers that the routine is
// not complete (bounded), and the outcome.
#ifndef QUENTA_SCREENS_DTC_CLEAR_DTC_LOGIC_H
#define QUENTA_SCREENS_DTC_CLEAR_DTC_LOGIC_H

#include <cstdint>

#include "screens/dtc/dtc_screen_host.h"

extern const FUNCKEY_DEF kClearDtcFuncKeys[kFuncKeyCount];

// Repeats of the clear request on "routine not complete" before the
// technician is told it failed.
constexpr std::uint32_t kClearDtcRepeatLimit = 50;

// Whether a failed transaction's answer is the ECU's negative answer
// 7F <service> 23 (routineNotComplete) to the request.
bool IsRoutineNotComplete(std::uint32_t status, const PASSTHRU_MSG& request, const PASSTHRU_MSG& response);

class CClearDtcLogic {
public:
    enum class State { kNew, kConfirming, kClearing, kDone };

    explicit CClearDtcLogic(IDiagScreenHost& host);

    bool Attach(const DB_FUNC_CLEARDTC* record);
    void OnActivate(int reason);
    void OnTransactionDone(PT_TRANSACTION* transaction, std::uint32_t status);

    State GetState() const { return m_State; }
    std::uint32_t Repeats() const { return m_nRepeats; }
    const PT_TRANSACTION& Transaction() const { return m_Transaction; }

private:
    IDiagScreenHost& m_Host;
    const DB_FUNC_CLEARDTC* m_pRecord = nullptr;
    PT_TRANSACTION m_Transaction;
    PASSTHRU_MSG m_Request{};
    PASSTHRU_MSG m_Response{};
    State m_State = State::kNew;
    std::uint32_t m_nRepeats = 0;
};

#endif
