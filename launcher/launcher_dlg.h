// The launcher's only window: the start page on the left, the column of
// Install or Remove, Exit and the version line on the right. Install and
// Remove run the command their INI section names; the window hides while it
// runs and comes back with the state read again.
#ifndef QUENTA_LAUNCHER_LAUNCHER_DLG_H
#define QUENTA_LAUNCHER_LAUNCHER_DLG_H

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

#include "launcher/run_entry.h"
#include "platform/child_process.h"

class CLauncherApp;
class CIconButton;
class wxHtmlWindow;
class wxStaticText;

enum {
    ID_LUMORA_INSTALL = 1000,
    ID_LUMORA_REMOVE = 1001,
    ID_LUMORA_PAGE = 1002,
    ID_LUMORA_VERSION = 1004,
};

class CLauncherDlg : public wxDialog, private CRunEntrySequence::Host, private CRunEntrySequence::Runner {
public:
    explicit CLauncherDlg(CLauncherApp& app);
    ~CLauncherDlg() override;

    void UpdateLayout();
    void OnInstall();
    void OnRemove();
    // Starts the section's command; false when it could not start.
    bool RunEntry(const char* section);
    bool CommandRunning() const { return m_Sequence.Running(); }

    CIconButton* InstallButton() const { return m_pInstall; }
    CIconButton* RemoveButton() const { return m_pRemove; }
    CIconButton* ExitButton() const { return m_pExit; }
    // Themes switched on or off for every button.
    void SetThemed(bool themed);
    // Hands a web address to the desktop's browser (a link the user follows).
    void OpenWebAddress(const std::string& address);
    // A setup file that start-up could not read, told as a start failure.
    void ReportUnreadableSetupFile(const std::string& file, const std::string& reason) {
        ReportStartFailure(file, reason);
    }

private:
    // CRunEntrySequence::Host
    void HideDialog() override;
    void ShowDialog() override;
    void RefreshState() override;
    void ReportStartFailure(const std::string& file, const std::string& reason) override;
    void ReportCommandFailure(const std::string& file, int exitCode) override;
    // CRunEntrySequence::Runner
    bool Start(const LaunchPlan& plan, std::string& error) override;
    std::optional<int> Poll() override;

    void ShowMessage(const std::string& text);
    // The [MainDialog\Strings] text of `key` with its inserts, or `fallback` when it is empty.
    void ShowIniMessage(const char* key, const std::vector<std::string>& inserts,
                        const std::string& fallback);
    void ReportButtons();
    void ShowStartPage();
    void EndLauncher();
    LaunchContext Context() const;

    CLauncherApp& m_App;
    wxFont m_Font;
    CIconButton* m_pInstall = nullptr;
    CIconButton* m_pRemove = nullptr;
    CIconButton* m_pExit = nullptr;
    wxStaticText* m_pVersion = nullptr;
    wxHtmlWindow* m_pPage = nullptr;
    int m_nButtonTop = 0;
    wxSize m_ButtonSize;
    std::unique_ptr<platform::CChildProcess> m_pChild;
    CRunEntrySequence m_Sequence;
    wxTimer m_Poll;
};

#endif
