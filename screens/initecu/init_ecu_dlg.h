// The modeless progress dialog of the initialisation screens: a text, an
// optional progress bar and Cancel. It belongs to its screen, which destroys
// it; while it is open the main window is disabled.
#ifndef QUENTA_SCREENS_INITECU_INIT_ECU_DLG_H
#define QUENTA_SCREENS_INITECU_INIT_ECU_DLG_H

#include <wx/gauge.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include <cstdint>
#include <functional>

class CInitEcuDlg : public wxDialog {
public:
    // `onCancel` runs synchronously when the technician cancels.
    CInitEcuDlg(wxWindow* mainWindow, bool withProgress, std::uint32_t helpContextId,
                std::function<void()> onCancel);
    ~CInitEcuDlg() override;
    void SetProgressRange(int total);
    void SetProgress(int position);
    // The owner screen goes: no further cancel reaches it.
    void DetachOwner() { m_OnCancelOwner = nullptr; }
    bool IsCancelled() const { return m_bCancelled; }
    void Cancel();

private:
    void OnCancel(wxCommandEvent& event);
    void OnHelp(wxHelpEvent& event);
    void OnClose(wxCloseEvent& event);

    wxWeakRef<wxWindow> m_MainWindow;
    wxStaticText* m_pText = nullptr;
    wxButton* m_pCancelButton = nullptr;
    wxGauge* m_pProgress = nullptr;
    std::uint32_t m_nHelpContextId;
    std::function<void()> m_OnCancelOwner;
    bool m_bCancelled = false;
};

#endif
