// The two screens that wake and identify ECUs: CCtrlInitEcu (one system)
// and CCtrlStartDiag (every system with a module). Both are transparent, so
// the menu below stays visible, and show CInitEcuDlg while they work.
#ifndef QUENTA_SCREENS_INITECU_CTRL_INIT_ECU_H
#define QUENTA_SCREENS_INITECU_CTRL_INIT_ECU_H

#include <wx/timer.h>
#include <wx/weakref.h>

#include <memory>

#include "core/ui/func_wnd.h"
#include "screens/initecu/init_ecu_logic.h"

class CInitEcuDlg;

// Common body of both screens. The On...Done overrides carry the results of posted requests into
// the logic, and the IInitEcuServices overrides are what the logic calls in return; the two
// derived classes differ only in the flag they pass.
class CEcuInitScreen : public CFuncWnd, public IInitEcuServices {
public:
    CEcuInitScreen(std::uint32_t formId, bool startDiag);
    ~CEcuInitScreen() override;
    bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY) override;

    // CFormBase
    bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags) override;
    void OnActivateForm(int reason) override;
    bool RequestClose() override;
    void ShowForm(bool) override;
    // The handlers drop the structure pointer and pass on only the result: the logic posted its
    // own member structures and reads the answers there.
    void OnConnectDone(PT_CONNECT*, std::uint32_t result) override { m_pLogic->OnConnectDone(result); }
    void OnDisconnectDone(std::uint32_t result) override { m_pLogic->OnDisconnectDone(result); }
    void OnSetConfigDone(SCONFIG_LIST*, std::uint32_t result) override { m_pLogic->OnSetConfigDone(result); }
    void OnFastInitDone(PT_FASTINIT*, std::uint32_t result) override { m_pLogic->OnFastInitDone(result); }
    void OnFiveBaudInitDone(PT_FIVEBAUD*, std::uint32_t result) override {
        m_pLogic->OnFiveBaudInitDone(result);
    }
    void OnTransactionDone(PT_TRANSACTION*, std::uint32_t result) override {
        m_pLogic->OnTransactionDone(result);
    }

    // IInitEcuServices
    CSessionBridge& Bridge() override;
    void SetSessionActive(bool active) override;
    void StartTimer(unsigned ms) override;
    void KillTimer() override;
    std::uint64_t NowMs() override;
    // May be called repeatedly; calls after the first find no dialog and return.
    void CloseDialog() override;
    void SetProgressRange(int total) override;
    void SetProgress(int position) override;
    bool OpenEcu(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) override;
    void AskFrameNumber() override;
    bool HasSystem(std::uint32_t systemId) override;
    void ReportNoDatabase() override;
    bool LoadDatabase(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) override;
    void BuildSystemMenu() override;
    bool EnableSystemMenuItem(std::uint32_t systemId) override;
    std::uint32_t GetAvailableItems() override;
    void SaveSystemSettings() override;
    void OfferVin(const std::string& vin) override;

    // Null before Create, after CloseDialog, and once the frame has destroyed the dialog.
    CInitEcuDlg* GetDialog() const { return m_Dialog.get(); }

private:
    void OnTimer(wxTimerEvent& event);
    void OnCancelled();
    wxWindow* MainWindow() const;

    // Must keep its constructed value: it tells which class m_pLogic holds, and Create casts by
    // it.
    bool m_bStartDiag;
    // Set in the constructor for either kind of screen, so the handlers above use it without a
    // null check.
    std::unique_ptr<CEcuInitCommon> m_pLogic;
    // Weak: the frame takes its owned dialogs down with it.
    wxWeakRef<CInitEcuDlg> m_Dialog;
    // Gets its owner in Create, so StartTimer has to come after that for the ticks to reach
    // OnTimer.
    wxTimer m_Timer;
};

// The form id must be that of a known system, or Create returns false.
class CCtrlInitEcu : public CEcuInitScreen {
public:
    explicit CCtrlInitEcu(std::uint32_t formId) : CEcuInitScreen(formId, false) {}
};

// Its form id is not looked up as a system, so Create cannot refuse it for that reason.
class CCtrlStartDiag : public CEcuInitScreen {
public:
    explicit CCtrlStartDiag(std::uint32_t formId) : CEcuInitScreen(formId, true) {}
};

#endif
