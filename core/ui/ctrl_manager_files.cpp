// The manager's data files, settings files, frame number and print commands:
// the window side of CDataFileManager, the settings files and CPrintCommands.
#include <wx/dcps.h>
#include <wx/printdlg.h>
#include <wx/stdpaths.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "controls/win_names.h"
#include "core/db/diag_system_table.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/files/data_file_manager.h"
#include "core/files/frame_number_list.h"
#include "core/files/settings_files.h"
#include "core/session/command_ids.h"
#include "core/text/dictionary.h"
#include "core/ui/ctrl_file_dialog.h"
#include "core/ui/ctrl_load.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/ctrl_manager_catalog.h"
#include "core/ui/frame_no_dlg.h"
#include "core/ui/print_form.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

// Context-menu commands 32807 and 32808 load comparison sets 1 and 2.
constexpr std::uint32_t kLoadCompareCommand = 32806;

// A window test's print dialog answered with a PostScript file.
PRINT_DIALOG_RESULT PrintToTestFile(const std::string& path) {
    // Success is taken from the device context's own check, so a context that could not be set up
    // is handed back with ok false.
    PRINT_DIALOG_RESULT result;
    wxPrintData data;
    data.SetFilename(wxString::FromUTF8(path));
    data.SetPrintMode(wxPRINT_MODE_FILE);
    result.dc = std::make_unique<wxPostScriptDC>(data);
    result.ok = result.dc->IsOk();
    return result;
}

// Adapter that lets the frame number logic run its dialog without knowing about windows. It
// borrows the manager and the parent, so it must not outlive them; AskFrameNumber keeps it on its
// stack for one call.
class CFrameNumberHost : public IFrameNumberHost {
public:
    CFrameNumberHost(CCtrlManager& manager, wxWindow* parent) : m_Manager(manager), m_pParent(parent) {}
    void BeginModal() override { m_Manager.BeginModal(); }
    bool EndModal() override { return m_Manager.EndModal(); }
    bool RunFrameNumberDialog(const FRAME_NUMBER_CHOICES& choices, std::string& text) override {
        return RunFrameNoDialog(m_pParent, choices, text);
    }

private:
    CCtrlManager& m_Manager;
    wxWindow* m_pParent;
};

}  // namespace

// Defined here so that the manager's header needs neither the data file nor the print headers.
// DataFiles exists from construction, while Printing stays null until GetPrintCommands first needs
// it.
struct CCtrlManager::FilesHolder {
    explicit FilesHolder(IFileSession& session) : DataFiles(session) {}
    CDataFileManager DataFiles;
    std::unique_ptr<CPrintCommands> Printing;
};

// Out of line because FilesHolder is a complete type only in this source file. The default deleter
// would need the full definition wherever the manager's destructor is compiled.
void CCtrlManager::FilesDeleter::operator()(FilesHolder* files) const {
    delete files;
}

CDataFileManager& CCtrlManager::GetFiles() {
    // Created on first use and kept from then on. The manager passes itself as the IFileSession,
    // through which the file logic asks for dialogs, session data and screens.
    if (!m_pFiles) m_pFiles.reset(new FilesHolder(*this));
    return m_pFiles->DataFiles;
}

CPrintCommands& CCtrlManager::GetPrintCommands() {
    // Called for its side effect: it makes sure m_pFiles is set before the dereference below.
    GetFiles();
    if (!m_pFiles->Printing) {
        m_pFiles->Printing = std::make_unique<CPrintCommands>(*this, m_pFrame);
        if (testhook::Enabled()) {
            if (const testhook::PrintAnswer* target = testhook::PrintTarget();
                target && !target->file.empty()) {
                // Copied because the lambda below keeps the name and runs later, when a print is
                // started.
                const std::string file = target->file;
                if (target->native) {
                    m_pFiles->Printing->SetNativeFileTarget(file, target->from, target->to);
                } else {
                    m_pFiles->Printing->SetDialogRunner([file](wxWindow*) { return PrintToTestFile(file); });
                }
            }
            m_pFiles->Printing->SetFailureReporter(
                [](const std::string& text) { testhook::Report(testevent::PrintFailed(text)); });
        }
    }
    return *m_pFiles->Printing;
}

void CCtrlManager::BindFileCommands() {
    // The system's saved item settings go into the arrays before the loaders merge into them.
    m_Bridge.SetSystemSettingsLoader([this](std::uint32_t linkId) {
        if (!HasSystemSettings(linkId)) return;
        std::string error;
        // The leading :: picks the free function; without it the member of the same name would
        // hide it.
        const SettingsResult r =
            ::SerializeSystemSettings(wxGetApp().m_strParamDir, linkId, m_Bridge.DataItems(),
                                      m_Bridge.FreezeFrameItems(), true, &error);
        if (r == SettingsResult::kBadFile) testhook::Report(testevent::SystemSettingsRefused(error));
    });
    // Four commands share one handler pair, which tells them apart by id. A command added here
    // also needs a case in OnFileCommand, or it is merely skipped.
    for (int id : {ID_TOOL_FRAMENO, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP}) {
        Bind(wxEVT_MENU, &CCtrlManager::OnFileCommand, this, id);
        Bind(wxEVT_UPDATE_UI, &CCtrlManager::OnUpdateFileCommand, this, id);
    }
    // The data screens' "load comparison data into set 1 / 2" commands, when
    // the screen leaves them to the manager.
    for (int set : {1, 2}) {
        // wxWidgets ids are limited to 16-bit signed values, so the command number is masked to 15
        // bits: set 1 gives 32807, bound as 39, and set 2 gives 32808, bound as 40.
        Bind(
            wxEVT_MENU,
            [this, set](wxCommandEvent&) {
                if (GetActiveDataScreen() != nullptr) CompareDataFile(set);
            },
            static_cast<int>(kLoadCompareCommand + set) & 0x7FFF);
    }
}

void CCtrlManager::OnFileCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
        case ID_TOOL_FRAMENO:
            AskFrameNumber();
            break;
        case ID_FILE_PRINT:
            PrintForm(GetActiveForm());
            break;
        case ID_FILE_PRINT_PREVIEW:
            PrintPreviewForm(GetActiveForm());
            break;
        case ID_FILE_PRINT_SETUP:
            GetPrintCommands().PrintSetup();
            break;
        default:
            // Skip lets the event travel on to other handlers.
            event.Skip();
            break;
    }
}

void CCtrlManager::OnUpdateFileCommand(wxUpdateUIEvent& event) {
    switch (event.GetId()) {
        case ID_FILE_PRINT:
        case ID_FILE_PRINT_PREVIEW: {
            CFuncWnd* top = GetActiveForm();
            // The null test must come first, since there may be no active screen. Both print and
            // preview need a printer to be present.
            event.Enable(top != nullptr && top->CanPrint() && HasPrinter());
            break;
        }
        case ID_FILE_PRINT_SETUP:
            event.Enable(HasPrinter());
            break;
        default:
            event.Enable(true);
            break;
    }
}

bool CCtrlManager::CloseAll() {
    if (m_Forms.CloseAll()) return true;
    // m_pFiles and Printing are tested directly instead of through GetPrintCommands, which would
    // create them just to cancel nothing. The result stays false after the cancel, because the
    // close is completed only once the dialog has returned.
    if (m_Forms.IsCloseWaitingForModal() && m_pFiles && m_pFiles->Printing)
        m_pFiles->Printing->CancelOpenDialog();
    return false;
}

bool CCtrlManager::LoadDataFile(std::uint32_t formId) {
    const bool loaded = GetFiles().LoadDataFile(formId);
    // The outcome is only reported to the test hook here; the caller gets it as the return value.
    testhook::Report(loaded ? testevent::kDataFileLoaded : testevent::kDataFileNotLoaded);
    return loaded;
}

bool CCtrlManager::CompareDataFile(int set) {
    const bool loaded = GetFiles().CompareDataFile(set);
    testhook::Report(testevent::ComparisonData(loaded, set));
    return loaded;
}

bool CCtrlManager::AskFrameNumber() {
    CFrameNumberHost host(*this, m_pFrame);
    // The dialog starts from the session's number and the remembered list in the settings. False
    // means that the number was kept, and only the success case reports the text.
    const bool ok = ::AskFrameNumber(host, m_strSessionFrameNumber, Settings().m_FrameNo);
    testhook::Report(ok ? testevent::FrameNumber(m_strSessionFrameNumber)
                        : std::string(testevent::kFrameNumberKept));
    return ok;
}

void CCtrlManager::SetFrameNumber(const std::string& text, bool remember) {
    ::SetFrameNumber(m_strSessionFrameNumber, Settings().m_FrameNo, text, remember);
}

bool CCtrlManager::PrintForm(CFuncWnd* form) {
    // A screen without print operations would never end its page loop.
    const bool printed = form != nullptr && form->CanPrint() && GetPrintCommands().PrintForm(form);
    testhook::Report(printed ? testevent::kPrinted : testevent::kNotPrinted);
    return printed;
}

bool CCtrlManager::PrintPreviewForm(CFuncWnd* form) {
    // Tested from left to right: a null form or one that cannot print ends the test before the
    // print commands are created.
    const bool shown = form != nullptr && form->CanPrint() && GetPrintCommands().PrintPreviewForm(form);
    testhook::Report(shown ? testevent::kPrintPreviewShown : testevent::kPrintPreviewNotShown);
    return shown;
}

bool CCtrlManager::SerializeFormSettings(CFormBase* form, bool load) {
    // A cross-cast: only screens that also implement IFormSettings have settings to store. For
    // others, and for null, nothing is read or written.
    auto* settings = dynamic_cast<IFormSettings*>(form);
    if (settings == nullptr) return false;
    std::string error;
    const SettingsResult r = ::SerializeFormSettings(wxGetApp().m_strParamDir, *settings, load, &error);
    // Only a bad file or a failed write is reported. Other unsuccessful results return false
    // quietly, so a caller cannot tell the reasons apart.
    if (r == SettingsResult::kBadFile || r == SettingsResult::kWriteFailed)
        testhook::Report(testevent::ScreenSettingsNot(load, error));
    return r == SettingsResult::kDone;
}

bool CCtrlManager::SerializeSystemSettings(bool load) {
    // Link id 0 stands for no ECU link. The header promises false for a link id without a settings
    // file, so callers may call this without checking first.
    const std::uint32_t linkId = m_Bridge.GetEcuLink() ? m_Bridge.GetEcuLink()->id : 0;
    std::string error;
    const SettingsResult r = ::SerializeSystemSettings(wxGetApp().m_strParamDir, linkId, m_Bridge.DataItems(),
                                                       m_Bridge.FreezeFrameItems(), load, &error);
    if (r == SettingsResult::kBadFile || r == SettingsResult::kWriteFailed)
        testhook::Report(testevent::SystemSettingsNot(load, error));
    return r == SettingsResult::kDone;
}

bool CCtrlManager::RunFileDialog(bool save, const std::string& initialDir, FILE_DIALOG_TEXTS& texts) {
    std::vector<std::string> typed;
    // A test can answer in place of the dialog. The answers are read by position: path, frame
    // number, comment. An empty list means cancelled, and when loading only the path is used, so
    // three answers given to a load leave frame number and comment untouched.
    if (testhook::AnswerFileChooser({save, DataFileDialogTitle(save), initialDir, {}}, typed)) {
        if (typed.empty()) return false;
        texts.path = typed[0];
        if (save && typed.size() > 1) texts.frameNumber = typed[1];
        if (save && typed.size() > 2) texts.comment = typed[2];
        return true;
    }
    return RunDataFileDialog(m_pFrame, &GetFiles(), Settings().m_FrameNo, save, initialDir, texts);
}

std::string CCtrlManager::GetDocDir() const {
    // The null check matters because the settings object may not exist yet. A remembered folder is
    // returned as stored, without testing that it still exists.
    if (m_pSettingsData && !m_pSettingsData->m_strDocDir.empty()) return m_pSettingsData->m_strDocDir;
    // Never the folder the program happened to be started from: the user's
    // documents folder (XDG), else the home folder.
    wxString dir = wxStandardPaths::Get().GetDocumentsDir();
    // A documents folder can be configured but absent on disk, hence the existence test as well as
    // the empty one.
    if (dir.empty() || !wxDirExists(dir)) dir = wxGetHomeDir();
    return dir.utf8_string();
}

void CCtrlManager::SetDocDir(const std::string& dir) {
    // Changes the settings in memory only; nothing is written to disk here.
    if (m_pSettingsData) m_pSettingsData->m_strDocDir = dir;
}

SESSION_RECORD CCtrlManager::GetSession() const {
    SESSION_RECORD r;
    // The record mirrors GetSessionHeader field by field, so a field added to one probably belongs
    // in the other too. Link id 0 again means no ECU link.
    r.nEcuLinkId = m_Bridge.GetEcuLink() ? m_Bridge.GetEcuLink()->id : 0;
    m_Bridge.GetEcuIdents(r.Ident1, r.Ident2);
    r.nEcuAddress = m_Bridge.EcuAddress();
    r.strFrameNumber = m_strSessionFrameNumber;
    r.nSystemId = m_Bridge.SystemId();
    r.strVehicleInfo = SessionVehicleInfo();
    return r;
}

std::string CCtrlManager::SessionVehicleInfo() const {
    // Tests whether a text is set, not whether it has content: a recording with an empty text
    // yields an empty string and never falls back to the live session's lines.
    if (m_ReviewVehicleInfo) return *m_ReviewVehicleInfo;
    return VehicleInfoText(m_Bridge.VehicleInfo([](const char* key) { return LookupText(key); }));
}

std::vector<std::string>& CCtrlManager::RememberedFrameNumbers() {
    // A reference into the settings, so edits to the list are edits to the settings. It is valid
    // only while the settings object exists.
    return Settings().m_FrameNo;
}

std::string CCtrlManager::GetSystemName() const {
    std::string name;
    m_Bridge.GetSystemName(name);
    return name;
}

std::uint32_t CCtrlManager::FindSystem(std::uint32_t linkId, std::uint8_t address, const std::uint8_t* ident1,
                                       const std::uint8_t*) const {
    // The second identification is accepted for the interface but takes no part in the search.
    // Without a catalogue the answer is 0, which SystemNameOf turns into an empty name.
    return m_pCatalog ? m_pCatalog->Catalog.FindSystem(linkId, address, ident1) : 0;
}

std::string CCtrlManager::SystemNameOf(std::uint32_t systemId) const {
    if (systemId == 0) return {};
    const DIAG_SYSTEM* row = FindDiagSystem(systemId);
    // The table holds a dictionary key, not the display text, so the name follows the current
    // language. An unknown id or a row without a key gives an empty string.
    return row != nullptr && row->pszName != nullptr ? LookupText(row->pszName) : std::string();
}

bool CCtrlManager::OpenDatabase(const std::uint8_t* ident1, const std::uint8_t* ident2) {
    return LoadDatabase(ident1, ident2) != nullptr;
}

bool CCtrlManager::SelectSystem(std::uint32_t linkId) {
    std::uint32_t first = 0;
    // For callers that need only the selection: the first form id that the two-argument overload
    // fills in is dropped.
    return SelectSystem(linkId, first);
}

CCtrlLoadLogic* CCtrlManager::PushLoadPlaceholder(std::uint32_t formId) {
    // Until PushForm the placeholder belongs to this function, so a failed Create has to delete it
    // here. Afterwards the form stack holds it.
    auto* placeholder = new CCtrlLoad(formId, GetFiles());
    if (!placeholder->Create(wxRect(wxPoint(0, 0), GetClientSize()), this)) {
        delete placeholder;
        return nullptr;
    }
    // Services and pin are set before PushForm, which activates the placeholder, so it is fully
    // equipped when it becomes the active screen.
    placeholder->AttachServices(this);
    m_Bridge.Pin(placeholder->GetFormSerial());
    m_Forms.PushForm(placeholder, kActivateNew);
    testhook::Report(testevent::kReviewPlaceholderPushed);
    // Points into the placeholder itself, so it must not be used once that screen is popped.
    return &placeholder->Logic();
}

bool CCtrlManager::OpenReviewForm(std::uint32_t formId, platform::CArchiveReader& ar,
                                  const std::string& path) {
    // The screen reads the name while it is being created; it is not kept beyond that.
    m_strReviewPath = path;
    // GetReviewPath returns the path only during this call. The clearing runs for a failed open
    // too, so a later live screen does not pick up an old name.
    const bool opened = OpenForm(formId, &ar);
    m_strReviewPath.clear();
    return opened;
}

IDataFileScreen* CCtrlManager::GetActiveDataScreen() {
    // Null both when no screen is open and when the active one is not a data screen; callers need
    // not tell the two apart.
    return dynamic_cast<IDataFileScreen*>(GetActiveForm());
}

void CCtrlManager::ShowErrorCode(std::uint32_t code) {
    // Bracketed as modal so that a close requested while the box is up waits for it. The button
    // the user pressed is ignored.
    BeginModal();
    ShowErrorBox(code, 0);
    EndModal();
}

void CCtrlManager::ShowWarning(const std::string& text) {
    // Same bracket as for error codes, around a text that is already translated; only the caption
    // is looked up here.
    BeginModal();
    QuentaMessageBox(text, LookupText("IDL_RES_MAINFRAME"), win::MB_ICONEXCLAMATION);
    EndModal();
}

void CCtrlManager::ReportFileError(const std::string& text) {
    // Differs from ShowWarning only in the icon, which marks a failure rather than a notice.
    BeginModal();
    QuentaMessageBox(text, LookupText("IDL_RES_MAINFRAME"), win::MB_ICONERROR);
    EndModal();
}
