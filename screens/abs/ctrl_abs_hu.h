// The ABS air-bleeding screen (screen type 8): an empty host screen that runs
// the wizard CAcABSHUSheet on its first activation and does the ECU work for
// it; when the wizard ends the screen leaves. A circuit the ECU was told to
// bleed is handed back (control state 0) at Finish, Cancel, on an error and
// before the screen closes.
#ifndef QUENTA_SCREENS_ABS_CTRL_ABS_HU_H
#define QUENTA_SCREENS_ABS_CTRL_ABS_HU_H

#include <wx/timer.h>
#include <wx/wizard.h>

#include <map>
#include <memory>

#include "core/ui/func_wnd.h"
#include "screens/abs/abs_hu_forms.h"
#include "screens/abs/abs_hu_logic.h"

class wxRadioButton;
class wxStaticText;
class CCtrlABSHU;

class CAcABSHUSheet : public wxWizard {
public:
    // The sheet belongs to parent (the frame): the host screen may be destroyed while its loop runs.
    CAcABSHUSheet(wxWindow* parent, CCtrlABSHU* host, CAbsHuWizardModel& model);
    // Runs modally from the first page; true when it ended normally (it only ends by Cancel).
    bool Run();
    // The control was answered (0x9103).
    void OnRunAnswered(int how);
    void EndWithCancel();
    // The release asked for by Finish has been answered: the selection page follows.
    void OnReleased();
    // The host screen is being destroyed: the loop ends and nothing of the host or its model is touched
    // again.
    void Abandon();
    wxWizardPageSimple* GetPageAt(int index) const { return m_Pages[static_cast<std::size_t>(index)]; }

private:
    void BuildPage(int index);
    void ApplyState(const ABS_PAGE_STATE& state);
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnCancel(wxWizardEvent& event);
    void OnWheel(wxCommandEvent& event);
    void OnRunTimer(wxTimerEvent& event);
    void OnWaitTimer(wxTimerEvent& event);
    void ShowPageAt(int index);
    int IndexOf(wxWizardPage* page) const;

    CCtrlABSHU* m_pHost;
    CAbsHuWizardModel& m_Model;
    std::vector<wxWizardPageSimple*> m_Pages;
    std::map<int, wxStaticText*> m_Statics;  // by the page's static id, per current page
    std::vector<std::map<int, wxStaticText*>> m_PageStatics;
    wxRadioButton* m_pNoWheel = nullptr;
    wxRadioButton* m_pFront = nullptr;
    wxRadioButton* m_pRear = nullptr;
    wxTimer m_RunTimer;
    wxTimer m_WaitTimer;
    bool m_bCancelEnabled = true;
    bool m_bMovingOn = false;
    bool m_bReleasing = false;
    ABS_PAGE_STATE m_State;
};

class CCtrlABSHU : public CFuncWnd, private IAbsHuHost {
public:
    explicit CCtrlABSHU(std::uint32_t formId) : CFuncWnd(kTypeAbsHu, formId) {}
    ~CCtrlABSHU() override;

    // False (no window kept) without the record or its control item.
    bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY) override;
    void OnActivateForm(int reason) override;
    void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) override;

    bool RequestClose() override;
    // 0x9102 from the run page.
    void StartRun();
    // Hands a driven hydraulic unit back; false when there is nothing to hand back.
    bool ReleaseThen(CAbsHuLogic::Then then);
    CAbsHuWizardModel& Model() { return m_Model; }

private:
    void RunWizard();

    // IAbsHuHost
    void BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) override;
    void PostTransaction(PT_TRANSACTION* transaction) override { CFuncWnd::PostTransaction(transaction); }
    bool CheckPendingClose() override { return CFormBase::CheckPendingClose(); }
    bool IsModal() const override { return CFormBase::IsModal(); }
    std::uint32_t GetLastError() const override;
    void SetLastError(std::uint32_t code) override;
    void DeferError() override { m_bErrorDeferred = true; }
    void ShowError(std::uint32_t code) override { CFormBase::ShowError(code, 0); }
    void ShowText(const std::string& text) override;
    std::string Text(const char* key) override;
    void EndWizard() override;
    void RunAnswered(int how) override;
    void ShowSelectPage() override;

    const DB_ACTIVE_TEST* m_pTest = nullptr;
    std::unique_ptr<CAbsHuLogic> m_pLogic;
    CAbsHuWizardModel m_Model;
    CAcABSHUSheet* m_pSheet = nullptr;
    bool m_bWizardStarted = false;
    // False once the screen is destroyed: the wizard's loop may outlive it.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};

#endif
