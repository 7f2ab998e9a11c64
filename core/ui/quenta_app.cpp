#include "core/ui/quenta_app.h"

#include <wx/bookctrl.h>
#include <wx/generic/msgdlgg.h>
#include <wx/html/helpctrl.h>
#include <wx/propdlg.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "controls/win_names.h"
#include "core/comm/result_code.h"
#include "core/db/packed_db.h"
#include "core/items/ctrl_item.h"
#include "core/session/app_startup.h"
#include "core/session/form_id.h"
#include "core/session/settings_keys.h"
#include "core/text/dictionary.h"
#include "core/text/language_table.h"
#include "core/ui/main_frame.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"
#include "platform/stream_io.h"

#ifndef QUENTA_VERSION
#define QUENTA_VERSION ""
#endif

namespace {

constexpr const char* kInstanceName = "QuentaSystem.NorvaneWorks";

// Before any dictionary exists: fixed English texts.
void LoaderMessage(const std::string& text) {
    if (testhook::Enabled() && testhook::MessageBoxAnswer() != testhook::BoxAnswer::kShow) {
        testhook::Report(testevent::MessageBox(text));
        return;
    }
    wxMessageBox(wxString::FromUTF8(text), "Quenta", wxOK | wxICON_EXCLAMATION);
}

std::mutex settingsNoticeMutex;
std::vector<std::string> settingsNotices;

// What the settings store had to tell: each notice once, in a message box.
void ShowSettingsNotices() {
    std::vector<std::string> notices;
    {
        std::lock_guard<std::mutex> lock(settingsNoticeMutex);
        notices.swap(settingsNotices);
    }
    for (const std::string& text : notices) {
        const std::string caption = ::LookupText("IDL_RES_MAINFRAME");
        QuentaMessageBox(text, caption.empty() ? "Quenta" : caption, win::MB_ICONEXCLAMATION);
    }
}

void QueueSettingsNotice(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(settingsNoticeMutex);
        settingsNotices.push_back(text);
    }
    if (wxTheApp) wxTheApp->CallAfter([] { ShowSettingsNotices(); });
}

}  // namespace

int QuentaMessageBox(const std::string& text, const std::string& caption, unsigned type) {
    const unsigned kind = type & 0xF;
    const bool shown = testhook::Enabled() && testhook::MessageBoxAnswer() == testhook::BoxAnswer::kShow;
    if (testhook::Enabled() && !shown) {
        // The window test answers as a user would, without a box it could not reach.
        testhook::Report(testevent::MessageBox(text));
        const bool no = testhook::MessageBoxAnswer() == testhook::BoxAnswer::kNo;
        return kind == 3 || kind == 4 ? (no ? 7 : 6) : 1;
    }
    long style = wxOK;
    if (kind == 1) style = wxOK | wxCANCEL;
    if (kind == 3) style = wxYES_NO | wxCANCEL;
    if (kind == 4) style = wxYES_NO;
    int r = 0;
    if (shown) {
        // A window test looks at the box: one the test hook can find and close.
        testhook::Report(testevent::MessageBox(text));
        wxGenericMessageDialog box(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString::FromUTF8(text),
                                   wxString::FromUTF8(caption), style | wxICON_EXCLAMATION);
        switch (box.ShowModal()) {
            case wxID_YES:
                r = wxYES;
                break;
            case wxID_NO:
                r = wxNO;
                break;
            case wxID_CANCEL:
                r = wxCANCEL;
                break;
            default:
                r = wxOK;
        }
    } else {
        r = wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style,
                         wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    }
    switch (r) {
        case wxYES:
            return 6;
        case wxNO:
            return 7;
        case wxCANCEL:
            return 2;
        default:
            return 1;
    }
}

CQuentaApp::CQuentaApp() = default;
CQuentaApp::~CQuentaApp() = default;

bool CQuentaApp::InitInstance() {
    // A pass-thru library's line that hangs up under a write must fail the write, not end the program.
    platform::IgnoreBrokenPipe();
    testhook::Report(testevent::kStart);
    if (testhook::Enabled()) {
        // A failed check must never wait for a click in a test run.
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
                testhook::Report(
                    testevent::Assert(file.utf8_string(), line, cond.utf8_string(), msg.utf8_string()));
            });
    }
    // One program per settings root: a run with private roots (tests, the demo) leaves the user's
    // own Quenta alone, and two starts on one root still end the second.
    const std::string instanceFolder = platform::CSettingsStore::UserFolder();
    platform::MakeDirectories(instanceFolder);
    m_pInstanceMutex = std::make_unique<wxSingleInstanceChecker>();
    if (!m_pInstanceMutex->Create(kInstanceName, wxString::FromUTF8(instanceFolder)) ||
        m_pInstanceMutex->IsAnotherRunning()) {
        // The second instance ends silently and leaves the first alone.
        m_pInstanceMutex.reset();
        testhook::Report(testevent::kAnotherInstanceRuns);
        return false;
    }

    const std::string program = wxStandardPaths::Get().GetExecutablePath().utf8_string();
    const AppFolders folders = DeriveAppFolders(program, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    m_strProgramDir = folders.ProgramDir;
    m_strParamDir = folders.ParamDir;
    m_strDatabaseDir = folders.DatabaseDir;
    m_strLocaleDir = folders.LocaleDir;
    m_strManualDir = folders.ManualDir;
    m_strModelDir = folders.ModelDir;

    platform::CSettingsStore::SetNoticeHandler(QueueSettingsNotice);
    platform::CSettingsStore& user = platform::CSettingsStore::User();
    // A settings file with unreadable lines is kept aside and written again
    // before anything is read from it; the technician hears of it at once.
    user.Repair();
    ShowSettingsNotices();
    std::uint32_t stored = 0;
    user.GetU32(kSettingsKey, "LanguageId", stored);
    const std::uint16_t systemLanguage =
        SystemDefaultLanguageId(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    const LANGUAGE_INFO* row = ChooseLanguage(static_cast<std::uint16_t>(stored), systemLanguage);
    if (const LANGUAGE_INFO* sys = FindLanguageById(systemLanguage)) m_nAnsiCodePage = sys->codePage;

    testhook::Report(testevent::kFolders);
    LanguageChoice choice = LanguageFiles(row, folders);
    if (!row || !LoadDictionary(choice.DictionaryPath)) {
        choice = EnglishLanguage(folders);
        if (!LoadDictionary(choice.DictionaryPath)) {
            testhook::Report(testevent::kNoUsableDictionary);
            return false;
        }
    }
    testhook::Report(testevent::kDictionary);
    m_nLanguageId = choice.LanguageId;
    // Unit texts follow both languages: the "_J" keys the system's, the packed degree sign the program's.
    CCtrlItem::SetSystemLanguageId(systemLanguage);
    CPackedDb::SetProgramLanguageId(m_nLanguageId);
    m_strHelpFile = choice.HelpFile;
    // Texts are UTF-8 whatever the language; only the messages follow it.
    std::setlocale(LC_ALL, "C");
    LoadFormDll();
    if (stored != m_nLanguageId ||
        user.GetType(kSettingsKey, "LanguageId") != platform::CSettingsStore::ValueType::kU32)
        user.SetU32(kSettingsKey, "LanguageId", m_nLanguageId);

    m_strVersionText = CutVersionText(QUENTA_VERSION);

    SetMessageServices([](const std::string& key) { return ::LookupText(key); }, QuentaMessageBox);
    SetAppDisplayName(wxString::FromUTF8(LookupText("IDL_RES_MAINFRAME")));

    RegisterHookForms();
    // Two families claiming the same ids is a fault of the build: the first claim stays, and this says which.
    for (const std::string& refusal : FormRegistry().Refusals())
        std::fprintf(stderr, "quenta: screen ids not registered: %s\n", refusal.c_str());
    auto* frame = new CMainFrame();
    if (!frame->CreateFrame()) {
        testhook::Report(testevent::kFrameNotCreated);
        frame->Destroy();
        ShowSettingsNotices();
        return false;
    }
    SetTopWindow(frame);
    frame->ShowSaved();
    testhook::Report(testevent::kFrameShown);
    testhook::RunActions(frame);
    return true;
}

int CQuentaApp::OnExit() {
    ExitInstance();
    return wxApp::OnExit();
}

int CQuentaApp::ExitInstance() {
    if (m_bExitDone) return 0;
    m_bExitDone = true;
    m_pHelp.reset();
    FreeFormDll();
    std::setlocale(LC_ALL, "");
    m_pInstanceMutex.reset();
    platform::CSettingsStore::SetNoticeHandler({});
    testhook::Report(testevent::kExit);
    return 0;
}

int CQuentaApp::FilterEvent(wxEvent& event) {
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_KEY_DOWN && HelpKeyInDialog(static_cast<wxKeyEvent&>(event))) return Event_Processed;
    if (t == wxEVT_MOUSEWHEEL) {
        auto& wheel = static_cast<wxMouseEvent&>(event);
        m_nWheelDelta += wheel.GetWheelRotation();
        if (auto* w = dynamic_cast<wxWindow*>(event.GetEventObject()))
            m_WheelPoint = w->ClientToScreen(wheel.GetPosition());
    } else if (t == wxEVT_KEY_DOWN || t == wxEVT_KEY_UP || t == wxEVT_CHAR || t == wxEVT_MOTION ||
               t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_UP || t == wxEVT_RIGHT_DOWN || t == wxEVT_RIGHT_UP ||
               t == wxEVT_MIDDLE_DOWN || t == wxEVT_MIDDLE_UP || t == wxEVT_LEFT_DCLICK) {
        m_nWheelDelta = 0;
    }
    return Event_Skip;
}

bool CQuentaApp::HelpKeyInDialog(const wxKeyEvent& key) {
    // GTK never turns F1 into a help event: a dialog, its page or its control
    // with the focus gets it here, and the help event climbs to the one that
    // knows its context. The main window's F1 is its function key.
    if (key.GetKeyCode() != WXK_F1 || key.HasAnyModifiers()) return false;
    wxWindow* focus = wxWindow::FindFocus();
    auto* dialog = focus ? dynamic_cast<wxDialog*>(wxGetTopLevelParent(focus)) : nullptr;
    if (dialog == nullptr) return false;
    // On a sheet's tabs or buttons the shown page is meant.
    wxWindow* target = focus;
    if (auto* sheet = dynamic_cast<wxPropertySheetDialog*>(dialog); sheet && sheet->GetBookCtrl()) {
        wxWindow* page = sheet->GetBookCtrl()->GetCurrentPage();
        if (page != nullptr && focus != page && !page->IsDescendant(focus)) target = page;
    }
    wxHelpEvent help(wxEVT_HELP, target->GetId(), wxDefaultPosition, wxHelpEvent::Origin_Keyboard);
    help.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(help);
    return true;
}

void CQuentaApp::WinHelp(std::uint32_t data, unsigned command) {
    wxBusyCursor wait;
    if (wxWindow* capture = wxWindow::GetCapture()) capture->ReleaseMouse();
    if (testhook::Enabled()) testhook::Report(testevent::Help(data));
    if (!m_pHelp) {
        m_pHelp = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
        if (!m_pHelp->AddBook(wxString::FromUTF8(m_strHelpFile))) return;  // a missing book is not reported
    }
    const bool shown =
        command == HH_HELP_CONTEXT ? m_pHelp->Display(static_cast<int>(data)) : m_pHelp->DisplayContents();
    testhook::Report(shown ? testevent::kHelpShown : testevent::kHelpPageMissing);
}

std::string CQuentaApp::LookupText(const std::string& key) const {
    return ::LookupText(key);
}

bool CQuentaApp::LoadDictionary(const std::string& path) {
    return ::LoadDictionary(path, LoaderMessage);
}

void CQuentaApp::FreeDictionary() {
    ::FreeDictionary();
}

bool CQuentaApp::LoadFormDll() {
    // Dialog layouts as data would live in Locale/FORM.txt; the program's own
    // layouts serve when it is missing, which is the only case so far.
    m_bFormLoaded = false;
    return true;
}

void CQuentaApp::FreeFormDll() {
    m_bFormLoaded = false;
}
