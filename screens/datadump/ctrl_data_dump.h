// The data-dump screens (type 9, and type 10 with a control command): an
// empty host screen that runs its dialog on the first activation and does
// the ECU work for it through CDataDumpSession; when the dialog ends the
// screen leaves. A reply still outstanding then completes the close.
#ifndef QUENTA_SCREENS_DATADUMP_CTRL_DATA_DUMP_H
#define QUENTA_SCREENS_DATADUMP_CTRL_DATA_DUMP_H

#include <memory>

#include "core/ui/func_wnd.h"
#include "screens/datadump/data_dump_forms.h"
#include "screens/datadump/data_dump_session.h"

class CDataDumpDlg;

class CCtrlDataDumpBase : public CFuncWnd, private IDataDumpHost {
public:
    CCtrlDataDumpBase(std::uint32_t typeId, std::uint32_t formId) : CFuncWnd(typeId, formId) {}
    ~CCtrlDataDumpBase() override;

    void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) override;
    // Hands back what a command drove before the screen closes; the last reply completes the close.
    bool RequestClose() override;
    CDataDumpSession& Session() { return m_Session; }
    // A message box of the dialog (input errors), bracketed as a screen's box.
    void ShowText(const std::string& text);
    // The frame: the dialog must not die with this screen while its loop runs.
    wxWindow* DialogParent();

protected:
    // Runs the dialog once the manager has finished pushing this screen, so
    // that leaving it closes this screen and never the menu below.
    void StartDialogOnce();
    virtual CDataDumpDlg* MakeDialog() = 0;

private:
    void RunDialog();

    // IDataDumpHost
    REQUEST_SESSION RequestSession() override;
    void PostTransaction(PT_TRANSACTION* transaction) override { CFuncWnd::PostTransaction(transaction); }
    bool CheckPendingClose() override { return CFormBase::CheckPendingClose(); }
    void ShowError(std::uint32_t code) override { CFormBase::ShowError(code, 0); }
    std::uint64_t NowMs() override;
    void OnNewAnswer() override;
    void OnErrorHold() override;
    void OnExitReady() override;

    CDataDumpSession m_Session{*this};
    CDataDumpDlg* m_pDialog = nullptr;
    bool m_bDialogStarted = false;
    // False once the screen is destroyed: the dialog's loop may outlive it.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};

class CCtrlDataDump : public CCtrlDataDumpBase {
public:
    explicit CCtrlDataDump(std::uint32_t formId) : CCtrlDataDumpBase(kTypeDataDump, formId) {}
    // The screen stays even after the connection reported an error.
    void OnActivateForm(int reason) override;

private:
    CDataDumpDlg* MakeDialog() override;
};

class CCtrlDataDumpAc : public CCtrlDataDumpBase {
public:
    explicit CCtrlDataDumpAc(std::uint32_t formId) : CCtrlDataDumpBase(kTypeDataDumpAc, formId) {}
    void OnActivateForm(int reason) override;

private:
    CDataDumpDlg* MakeDialog() override;
};

#endif
