/*
 * Registers the two data-dump screens with the form factory and runs their dialog. An activation
 * queues RunDialog, which shows the dialog modally, deletes it and then leaves the screen.
 * Meanwhile finished transactions of the session are routed to it, and the host calls pass its
 * news on to the dialog. Either the screen or the dialog can end first, so m_pDialog is set only
 * while the dialog is in use and the flag behind m_pAlive can outlast the screen.
 */
#include "screens/datadump/ctrl_data_dump.h"

#include <chrono>

#include "core/items/item_text.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/datadump/data_dump_dlg.h"

namespace {

const bool kRegistered =
    RegisterFormFactory(kDataDumpScreen, [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
        return static_cast<CFuncWnd*>(new CCtrlDataDump(formId));
    });
const bool kRegisteredAc = RegisterFormFactory(
    kDataDumpAcScreen, [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
        return static_cast<CFuncWnd*>(new CCtrlDataDumpAc(formId));
    });

}  // namespace

// RunDialog may still be on the stack. It reads the flag through its own copy, and Abandon ends
// the modal loop so that it gets to delete the dialog.
CCtrlDataDumpBase::~CCtrlDataDumpBase() {
    *m_pAlive = false;
    if (m_pDialog) m_pDialog->Abandon();
}

void CCtrlDataDumpBase::StartDialogOnce() {
    (void)kRegistered;
    (void)kRegisteredAc;
    if (IsClosePosted() || m_bDialogStarted) return;
    m_bDialogStarted = true;
    CallAfter([this] { RunDialog(); });
}

void CCtrlDataDumpBase::RunDialog() {
    // A close may have been requested between the queueing and this call.
    if (IsClosePosted() || IsClosePending()) return;
    testhook::Report(testevent::DumpDialogOpened(GetTypeId()));
    // The manager may destroy this screen while the dialog runs (the frame
    // closes and the last reply completes the close): the dialog belongs to
    // the frame, and nothing of the screen is touched after a destruction.
    const std::shared_ptr<bool> alive = m_pAlive;
    CDataDumpDlg* dialog = MakeDialog();
    m_pDialog = dialog;
    dialog->ShowModal();
    delete dialog;
    testhook::Report(testevent::kDumpDialogClosed);
    if (!*alive) return;
    m_pDialog = nullptr;
    // An answer still outstanding completes the close when it arrives.
    if (!IsClosePosted()) ChangeForm(0, 0);
}

void CCtrlDataDumpBase::OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) {
    if (m_Session.OwnsRequest(request)) {
        m_Session.OnTransactionDone(request, result);
    } else {
        CFormBase::OnTransactionDone(request, result);
    }
}

bool CCtrlDataDumpBase::RequestClose() {
    if (m_bClosePending || m_bClosePosted) return true;
    if (!m_Session.RequestExit()) {
        // RequestExit returned false, so the close has to wait; a repeated request then returns at
        // the first test.
        m_bClosePending = true;
        return true;
    }
    return CFuncWnd::RequestClose();
}

wxWindow* CCtrlDataDumpBase::DialogParent() {
    return wxGetTopLevelParent(this);
}

void CCtrlDataDumpBase::ShowText(const std::string& text) {
    ShowMessage(text, 0);
}

REQUEST_SESSION CCtrlDataDumpBase::RequestSession() {
    return GetManager() ? GetManager()->GetBridge().GetRequestSession() : REQUEST_SESSION{};
}

std::uint64_t CCtrlDataDumpBase::NowMs() {
    // The steady clock does not jump when the system time is set.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void CCtrlDataDumpBase::OnNewAnswer() {
    // Without a dialog, before RunDialog or after the deletion, the news is dropped.
    if (m_pDialog) m_pDialog->OnNewAnswer();
}

void CCtrlDataDumpBase::OnErrorHold() {
    if (m_pDialog) m_pDialog->OnErrorHold();
}

void CCtrlDataDumpBase::OnExitReady() {
    if (m_pDialog) m_pDialog->OnExitReady();
}

void CCtrlDataDump::OnActivateForm(int) {
    StartDialogOnce();
}

CDataDumpDlg* CCtrlDataDump::MakeDialog() {
    return new CDataDumpDlg(this, Session());
}

void CCtrlDataDumpAc::OnActivateForm(int reason) {
    // The base goes first, so that StartDialogOnce sees a close it may have posted.
    CFuncWnd::OnActivateForm(reason);
    StartDialogOnce();
}

CDataDumpDlg* CCtrlDataDumpAc::MakeDialog() {
    return new CDataDumpAcDlg(this, Session());
}
