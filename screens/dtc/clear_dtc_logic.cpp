#include "screens/dtc/clear_dtc_logic.h"

#include "controls/win_names.h"
#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "core/session/form.h"

const FUNCKEY_DEF kClearDtcFuncKeys[kFuncKeyCount] = {
    {true, "IDL_RES_FUNCKEY_HELP"}, {false, "IDL_RES_FUNCKEY_F2"},  {false, "IDL_RES_FUNCKEY_F3"},
    {false, "IDL_RES_FUNCKEY_F4"},  {false, "IDL_RES_FUNCKEY_F5"},  {false, "IDL_RES_FUNCKEY_F6"},
    {false, "IDL_RES_FUNCKEY_F7"},  {false, "IDL_RES_FUNCKEY_F8"},  {false, "IDL_RES_FUNCKEY_F9"},
    {false, "IDL_RES_FUNCKEY_F10"}, {false, "IDL_RES_FUNCKEY_F11"}, {false, "IDL_RES_FUNCKEY_F12"},
};

bool IsRoutineNotComplete(std::uint32_t status, const PASSTHRU_MSG& request, const PASSTHRU_MSG& response) {
    return NegativeResponseCode(status, request, response) == NRC_ROUTINE_NOT_COMPLETE;
}

CClearDtcLogic::CClearDtcLogic(IDiagScreenHost& host) : m_Host(host) {
    m_Transaction = {.MsgCount = 1, .Reserved = 1, .Requests = &m_Request, .Responses = &m_Response};
}

bool CClearDtcLogic::Attach(const DB_FUNC_CLEARDTC* record) {
    m_pRecord = record;
    return record != nullptr;
}

void CClearDtcLogic::OnActivate(int reason) {
    for (int i = 0; i < kFuncKeyCount; ++i) m_Host.SetFuncKey(i, kClearDtcFuncKeys[i]);
    if (reason != kActivateNew || m_State != State::kNew) return;
    m_State = State::kConfirming;
    const int answer = m_Host.ShowMessage(m_Host.LookupText("IDL_RES_CLEARDTC_CONFIRM"),
                                          win::MB_YESNO | win::MB_ICONQUESTION);
    // The screen may have been asked to close while the box was open: it
    // then sends nothing.
    if (answer != win::IDYES || m_pRecord == nullptr || m_Host.IsLeaving()) {
        m_State = State::kDone;
        if (!m_Host.IsLeaving()) m_Host.ChangeForm(0);
        return;
    }
    m_State = State::kClearing;
    m_Host.BuildRequest(&m_Request, m_pRecord->request);
    m_Host.PostTransaction(&m_Transaction);
}

void CClearDtcLogic::OnTransactionDone(PT_TRANSACTION*, std::uint32_t status) {
    if (m_Host.CheckPendingClose()) return;
    // A reply the screen no longer waits for is not acted upon.
    if (m_State != State::kClearing) return;
    if (status == 0) {
        m_State = State::kDone;
        m_Host.ShowMessage(m_Host.LookupText("IDL_RES_CLEARDTC_SUCCESS"),
                           win::MB_OK | win::MB_ICONINFORMATION);
        if (!m_Host.IsLeaving()) m_Host.ChangeForm(0);
        return;
    }
    if (IsRoutineNotComplete(status, m_Request, m_Response) && m_nRepeats < kClearDtcRepeatLimit) {
        ++m_nRepeats;
        m_Host.PostTransaction(&m_Transaction);
        return;
    }
    m_State = State::kDone;
    ReportScreenFailure(m_Host, status);
}
