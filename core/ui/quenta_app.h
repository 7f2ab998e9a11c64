// The application object: single instance, folders, language and dictionary,
// version text, the main frame; help and the mouse-wheel sum.
// Error rule of the window layer: nothing is thrown; what can fail answers bool (false: it did not
// happen) after the user was told in a message box with the dictionary's text, or leaves the telling
// to its caller where the comment says so; result codes from the session layer pass through unchanged.
#ifndef QUENTA_CORE_UI_QUENTA_APP_H
#define QUENTA_CORE_UI_QUENTA_APP_H

#include <wx/wx.h>

#include <cstdint>
#include <memory>
#include <string>

class wxSingleInstanceChecker;
class wxHtmlHelpController;

// Help commands of WinHelp.
constexpr unsigned HH_DISPLAY_TOPIC = 0x0000;
constexpr unsigned HH_HELP_CONTEXT = 0x000F;

class CQuentaApp : public wxApp {
public:
    CQuentaApp();
    ~CQuentaApp() override;
    bool OnInit() override { return InitInstance(); }
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;

    bool InitInstance();
    int ExitInstance();
    void WinHelp(std::uint32_t data, unsigned command);

    std::string LookupText(const std::string& key) const;
    bool LoadDictionary(const std::string& path);
    void FreeDictionary();
    bool LoadFormDll();
    void FreeFormDll();

    std::string m_strProgramDir;
    std::string m_strDatabaseDir;
    std::string m_strLocaleDir;
    std::string m_strParamDir;
    std::string m_strHelpFile;
    std::string m_strManualDir;
    std::string m_strModelDir;
    std::uint16_t m_nLanguageId = 0;
    std::uint32_t m_nAnsiCodePage = 1252;
    int m_nWheelDelta = 0;
    wxPoint m_WheelPoint;
    std::string m_strVersionText;
    // Dialog layouts read from Locale/FORM.txt, when present (none yet).
    bool m_bFormLoaded = false;

private:
    // F1 in a dialog: a help event from the focused window. True when it was one.
    static bool HelpKeyInDialog(const wxKeyEvent& key);

    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceMutex;
    std::unique_ptr<wxHtmlHelpController> m_pHelp;
    bool m_bExitDone = false;
};

wxDECLARE_APP(CQuentaApp);

// Shows a message box with the main frame's caption: text, Windows-style box
// type (MB_OK 0, MB_OKCANCEL 1, MB_YESNOCANCEL 3, MB_YESNO 4), Windows-style
// result (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7).
int QuentaMessageBox(const std::string& text, const std::string& caption, unsigned type);

#endif
