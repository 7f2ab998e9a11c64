// The data-dump dialogs: identifier entry, start/hold, the 16x16 grid of
// the answer's bytes, scrolling through the held answers, the save-range
// question and the CSV export; the command variant adds the five command
// fields and Execute. The ECU work is the screen's CDataDumpSession.
#ifndef QUENTA_SCREENS_DATADUMP_DATA_DUMP_DLG_H
#define QUENTA_SCREENS_DATADUMP_DATA_DUMP_DLG_H

#include <wx/dialog.h>

#include <string>

#include "screens/datadump/data_dump_ring.h"

class wxButton;
class wxListCtrl;
class wxRadioButton;
class wxScrollBar;
class wxScrollEvent;
class wxStaticText;
class wxTextCtrl;
class CDataDumpSession;
class CCtrlDataDumpBase;

class CDataDumpDlg : public wxDialog {
public:
    CDataDumpDlg(CCtrlDataDumpBase* owner, CDataDumpSession& session) : CDataDumpDlg(owner, session, false) {}
    ~CDataDumpDlg() override;

    // A new answer is stored.
    void OnNewAnswer();
    // An exchange error stopped the reading.
    void OnErrorHold();
    // The last outstanding reply after Exit has arrived.
    void OnExitReady();
    // The screen is going away: nothing of it is used any more; the dialog ends.
    void Abandon();

protected:
    CDataDumpDlg(CCtrlDataDumpBase* owner, CDataDumpSession& session, bool withCommand);

private:
    void BuildControls();
    void SetRunState(std::uint32_t state);
    bool ValidateLid(std::string& error);
    void RefreshGrid();
    void UpdateStatus(bool keepCursor);
    void ShowHeldAnswer();
    void StartFromInput(bool holdOnError);
    void OnStartHold(wxCommandEvent&);
    void OnSave(wxCommandEvent&);
    void OnExit(wxCommandEvent&);
    void OnExecute(wxCommandEvent&);
    void OnClose(wxCloseEvent&);
    void OnCharHook(wxKeyEvent& event);
    void OnUpperCase(wxCommandEvent& event);
    void OnScroll(wxScrollEvent& event);
    void Execute();
    void Leave();
    void ExportCsv(int option);
    int AskSaveRange();
    void EnableCommand(bool enable);
    std::string Tr(const char* key) const;

    CCtrlDataDumpBase* m_pOwner;
    CDataDumpSession& m_Session;
    const bool m_bCommand;
    std::vector<std::uint8_t> m_Current;
    DUMP_VIEW m_View;
    bool m_bKeepCursor = false;
    bool m_bNoRunYet = true;
    bool m_bStarted = false;
    bool m_bLeaving = false;
    bool m_bRefreshQueued = false;
    wxTextCtrl* m_pLid = nullptr;
    wxTextCtrl* m_pFields[5] = {};  // CPID, CO1-CO4
    wxButton* m_pStartHold = nullptr;
    wxButton* m_pSave = nullptr;
    wxButton* m_pExit = nullptr;
    wxButton* m_pExecute = nullptr;
    wxScrollBar* m_pScroll = nullptr;
    wxStaticText* m_pStatus1 = nullptr;
    wxStaticText* m_pStatus2 = nullptr;
    wxListCtrl* m_pList = nullptr;
};

class CDataDumpAcDlg : public CDataDumpDlg {
public:
    CDataDumpAcDlg(CCtrlDataDumpBase* owner, CDataDumpSession& session)
        : CDataDumpDlg(owner, session, true) {}
};

// Which answers to save: 0 the answer under the cursor, 1 all retained answers.
class CDumpSaveDlg : public wxDialog {
public:
    explicit CDumpSaveDlg(wxWindow* parent);
    int m_nOption = 0;

private:
    void OnOK(wxCommandEvent&);
    wxRadioButton* m_pValue = nullptr;
    wxRadioButton* m_pAll = nullptr;
};

// The export's file work: default name, file dialog, write, remembered name.
class CDumpCsvFile {
public:
    // The save dialog opens in `folder` (the documents folder). False when the
    // chosen file could not be written (nothing is left of it).
    static bool ExportCsv(wxWindow* parent, const std::string& folder, const std::string& text,
                          std::string* error);
};

#endif
