#include "launcher/launcher_dlg.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/ffile.h>
#include <wx/filesys.h>
#include <wx/html/htmlwin.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <filesystem>

#include "launcher/icon_button.h"
#include "launcher/launcher_app.h"
#include "launcher/launcher_layout.h"
#include "launcher/launcher_rules.h"
#include "launcher/lumora_test_hook.h"

namespace {

wxString Text(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// The page view: local pages only; a web address goes to the desktop's
// browser and nothing is fetched from the network here.
class CPageView : public wxHtmlWindow {
public:
    CPageView(CLauncherDlg* owner)
        : wxHtmlWindow(owner, ID_LUMORA_PAGE, wxDefaultPosition, wxDefaultSize,
                       wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN | wxTAB_TRAVERSAL),
          m_pOwner(owner) {
        DragAcceptFiles(false);
    }

    // Shows a local page read here: the view's own loading takes the MIME
    // type from the desktop's database and may show a page as plain text.
    bool ShowFile(const std::string& path) {
        wxFFile file(wxString::FromUTF8(path), "rb");
        wxString html;
        if (!file.IsOpened() || !file.ReadAll(&html, wxConvUTF8)) {
            if (!file.IsOpened()) return false;
            file.Seek(0);
            if (!file.ReadAll(&html, wxConvISO8859_1)) return false;
        }
        m_strFolder = std::filesystem::path(path).parent_path().string();
        m_FS->ChangePathTo(wxString::FromUTF8(path));
        SetPage(html);
        return true;
    }

    void OnLinkClicked(const wxHtmlLinkInfo& link) override {
        const std::string href = link.GetHref().ToStdString(wxConvUTF8);
        if (ResolveStartPage(href, "").isWebAddress) {
            m_pOwner->OpenWebAddress(href);
            return;
        }
        if (href.empty() || href.front() == '#' || href.find("://") != std::string::npos) {
            wxHtmlWindow::OnLinkClicked(link);
            return;
        }
        const std::string target = ResolveStartPage(href.substr(0, href.find('#')), m_strFolder).target;
        if (ShowFile(target)) lumorahook::Report("page ", target);
    }

    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType, const wxString& url, wxString*) const override {
        const wxString scheme = url.BeforeFirst(':').Lower();
        if (url.Contains("://") && scheme != "file") return wxHTML_BLOCK;
        return wxHTML_OPEN;
    }

private:
    CLauncherDlg* m_pOwner;
    std::string m_strFolder;
};

}  // namespace

CLauncherDlg::CLauncherDlg(CLauncherApp& app)
    : wxDialog(nullptr, wxID_ANY, Text(app.Title()), wxDefaultPosition, wxDefaultSize,
               wxRESIZE_BORDER | wxBORDER_NONE),
      m_App(app),
      m_Sequence(*this, *this) {
    const CIniFile& ini = m_App.GetIniFile();
    SetIcon(wxArtProvider::GetIcon(wxART_CDROM, wxART_FRAME_ICON));

    const long fontSize = ini.GetInt("MainDialog", "FontSize");
    m_Font = GetFont();
    if (fontSize > 0 && fontSize < 1000) m_Font.SetFractionalPointSize(static_cast<double>(fontSize) / 10.0);
    const std::string face = ini.GetString("MainDialog", "FontName");
    if (!face.empty()) m_Font.SetFaceName(Text(face));
    if (!m_Font.IsOk()) m_Font = GetFont();

    wxMemoryDC measure;
    measure.SetFont(m_Font);
    wxCoord alphabet = 0, textHeight = 0;
    measure.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &alphabet, &textHeight);
    const int average = AverageCharWidth(alphabet);
    m_ButtonSize = wxSize(DialogUnitsToPixelsX(75, average), DialogUnitsToPixelsY(20, textHeight));
    m_nButtonTop = ConvertDialogToPixels(wxPoint(170, 5)).y;

    const struct {
        CIconButton** button;
        int id;
        const char* key;
        wxArtID art;
    } buttons[] = {
        {&m_pInstall, ID_LUMORA_INSTALL, "BTN_INSTALL", wxART_HARDDISK},
        {&m_pRemove, ID_LUMORA_REMOVE, "BTN_REMOVE", wxART_DELETE},
        {&m_pExit, wxID_CANCEL, "BTN_EXIT", wxART_QUIT},
    };
    const LauncherButtons state = ButtonsForState(0, ini);
    for (const auto& b : buttons) {
        auto* button = new CIconButton(this, b.id, Text(ini.GetString("MainDialog\\Strings", b.key)));
        button->SetSize(m_ButtonSize);
        button->SetIconId(b.art);
        button->SetFont(m_Font);
        *b.button = button;
    }
    m_pInstall->Enable(state.installEnabled);
    m_pRemove->Enable(state.removeEnabled);
    m_pRemove->Hide();

    const std::string version = m_App.GetProductVersion();
    m_pVersion = new wxStaticText(
        this, ID_LUMORA_VERSION, Text(ini.GetFormatted("MainDialog\\Strings", "MSG_VERSION", {version})),
        wxDefaultPosition, m_ButtonSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_pVersion->SetFont(m_Font);
    lumorahook::Report("version ", m_pVersion->GetLabel().ToStdString(wxConvUTF8));

    m_pPage = new CPageView(this);
    ShowStartPage();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnInstall(); }, ID_LUMORA_INSTALL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, ID_LUMORA_REMOVE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndLauncher(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // While a command runs the launcher waits for it.
        if (m_Sequence.Running() && event.CanVeto()) {
            event.Veto();
            return;
        }
        EndLauncher();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            EndLauncher();
            return;
        }
        event.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        UpdateLayout();
    });
    m_Poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        m_Sequence.Poll();
        if (!m_Sequence.Running()) m_Poll.Stop();
    });

    SetSize(wxDisplay(0u).GetClientArea());
    UpdateLayout();
    ReportButtons();
    m_pPage->SetFocus();
}

void CLauncherDlg::ReportButtons() {
    std::string text = m_pInstall->IsShown() ? "install=shown" : "install=hidden";
    text += m_pRemove->IsShown() ? " remove=shown" : " remove=hidden";
    lumorahook::Report("buttons ", text);
}

CLauncherDlg::~CLauncherDlg() {
    m_Poll.Stop();
}

void CLauncherDlg::ShowStartPage() {
    const std::string url = m_App.GetIniFile().GetString("Html", "URL");
    const StartPageTarget target = ResolveStartPage(url, m_App.Config().programFolder);
    if (target.isWebAddress) {
        // Offline: the view shows the address and fetches nothing; nothing is
        // started before the window is up, so no error box can precede it.
        const wxString escaped = wxString::FromUTF8(target.target);
        wxString html = "<html><body><p><a href=\"";
        html << escaped << "\">" << escaped << "</a></p></body></html>";
        m_pPage->SetPage(html);
        lumorahook::Report("page web ", target.target);
        return;
    }
    std::error_code error;
    const bool exists = !url.empty() && std::filesystem::is_regular_file(target.target, error);
    if (exists && static_cast<CPageView*>(m_pPage)->ShowFile(target.target)) {
        lumorahook::Report("page ", target.target);
    } else {
        m_pPage->SetPage("<html><body></body></html>");
        lumorahook::Report("page missing ", target.target);
    }
}

void CLauncherDlg::OpenWebAddress(const std::string& address) {
    std::string error;
    if (!platform::StartDetached({"xdg-open", address}, error)) {
        ReportStartFailure(address, error);
        return;
    }
    lumorahook::Report("browser ", address);
}

void CLauncherDlg::UpdateLayout() {
    if (!m_pInstall || !m_pPage) return;
    const wxSize client = GetClientSize();
    const DialogLayout layout =
        LayoutDialog(client.x, client.y, m_nButtonTop, m_ButtonSize.x, m_ButtonSize.y);
    const auto place = [](wxWindow* window, const LayoutRect& r) {
        window->SetSize(r.x, r.y, r.width, r.height);
    };
    place(m_pPage, layout.page);
    place(m_pInstall, layout.install);
    place(m_pRemove, layout.install);
    place(m_pExit, layout.exit);
    place(m_pVersion, layout.version);
    const LauncherButtons buttons = ButtonsForState(m_App.GetInstallState(false), m_App.GetIniFile());
    m_pInstall->Show(buttons.installShown);
    m_pRemove->Show(buttons.removeShown);
    Refresh();
}

void CLauncherDlg::OnInstall() {
    const InstallDecision decision = DecideInstall(m_App.GetInstallState(true), m_App.GetIniFile());
    if (decision.refuse) {
        lumorahook::Report("install refused");
        if (!decision.message.empty()) ShowMessage(decision.message);
        return;
    }
    RunEntry("Lumora\\Install");
}

void CLauncherDlg::OnRemove() {
    RunEntry("Lumora\\Remove");
}

LaunchContext CLauncherDlg::Context() const {
    LaunchContext context;
    context.programFolder = m_App.Config().programFolder;
    context.langId = m_App.Config().langIdVariable;
    context.lookup = [](const std::string& name) -> std::optional<std::string> {
        std::string value;
        if (!platform::GetEnvironmentVariable(name, value)) return std::nullopt;
        return value;
    };
    context.isProgram = platform::IsExecutableFile;
    context.exists = [](const std::string& path) {
        std::error_code error;
        return std::filesystem::exists(path, error);
    };
    return context;
}

bool CLauncherDlg::RunEntry(const char* section) {
    if (!m_Sequence.Begin(m_App.GetIniFile(), section, Context())) return false;
    m_Poll.Start(100);
    return true;
}

bool CLauncherDlg::Start(const LaunchPlan& plan, std::string& error) {
    auto child = std::make_unique<platform::CChildProcess>();
    platform::SpawnOptions options;
    options.workingFolder = plan.workingFolder;
    options.searchPath = plan.searchPath;
    options.captureOutput = false;
    if (!child->Start(plan.argv, options, error)) return false;
    lumorahook::Report("started ", plan.argv.front());
    m_pChild = std::move(child);
    return true;
}

std::optional<int> CLauncherDlg::Poll() {
    if (!m_pChild) return 0;
    if (m_pChild->Running()) return std::nullopt;
    const int status = m_pChild->Wait(0);
    lumorahook::Report("ended ", std::to_string(status));
    m_pChild.reset();
    return status;
}

void CLauncherDlg::HideDialog() {
    Hide();
}

void CLauncherDlg::ShowDialog() {
    Show();
    Raise();
}

void CLauncherDlg::RefreshState() {
    m_App.GetInstallState(true);
    UpdateLayout();
    ReportButtons();
}

void CLauncherDlg::ReportStartFailure(const std::string& file, const std::string& reason) {
    lumorahook::Report("start failed ", file + ": " + reason);
    ShowIniMessage("ERRMSG_START_FAILED", {file, reason}, "Cannot start " + file + ":\n" + reason);
}

void CLauncherDlg::ReportCommandFailure(const std::string& file, int exitCode) {
    const std::string status = std::to_string(exitCode);
    lumorahook::Report("command failed ", file + " " + status);
    ShowIniMessage("ERRMSG_COMMAND_FAILED", {file, status}, file + " ended with exit status " + status + ".");
}

void CLauncherDlg::ShowIniMessage(const char* key, const std::vector<std::string>& inserts,
                                  const std::string& fallback) {
    const std::string text = m_App.GetIniFile().GetFormatted("MainDialog\\Strings", key, inserts);
    ShowMessage(text.empty() ? fallback : text);
}

void CLauncherDlg::ShowMessage(const std::string& text) {
    if (lumorahook::Enabled()) {
        lumorahook::Report("message ", text);
        return;
    }
    wxMessageBox(Text(text), Text(m_App.Title()), wxOK, this);
}

void CLauncherDlg::SetThemed(bool themed) {
    CVisualStyle::SetThemesEnabled(themed);
    for (CIconButton* button : {m_pInstall, m_pRemove, m_pExit}) button->ThemeChanged();
}

void CLauncherDlg::EndLauncher() {
    m_Poll.Stop();
    Destroy();
}
