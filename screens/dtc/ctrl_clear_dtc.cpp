#include "screens/dtc/ctrl_clear_dtc.h"

#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/dtc/dtc_forms.h"

namespace {

const bool kRegistered =
    RegisterFormFactory(kClearDtcScreen, [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
        return static_cast<CFuncWnd*>(new CCtrlClearDtc(formId));
    });

}  // namespace

CCtrlClearDtc::CCtrlClearDtc(std::uint32_t formId) : CDiagScreenWnd(kTypeClearDtc, formId), m_Logic(*this) {
    m_bTransparent = true;
}

bool CCtrlClearDtc::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    (void)kRegistered;
    if (!CFuncWnd::Create(rect, parent, id)) return false;
    Hide();
    const DB_FUNC_CLEARDTC* record = parent->GetBridge().GetClearDtcFunc(m_nFormId);
    if (!m_Logic.Attach(record)) return false;
    SetTitleAndHelp(record->title, record->helpContextId);
    return true;
}

void CCtrlClearDtc::OnActivateForm(int reason) {
    if (IsClosePosted()) return;
    m_Logic.OnActivate(reason);
}

void CCtrlClearDtc::OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) {
    if (testhook::Enabled()) testhook::Report(testevent::ClearDtcReply(result));
    m_Logic.OnTransactionDone(request, result);
}
