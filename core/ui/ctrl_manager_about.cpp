// The manager's informational commands: the about box, the model list and the manual.
#include <cstdlib>

#include "core/session/about_info.h"
#include "core/session/app_startup.h"
#include "core/session/settings_keys.h"
#include "core/text/dictionary.h"
#include "core/ui/about_dlg.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/model_list_dlg.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "platform/child_process.h"
#include "platform/settings_store.h"

// The frame is the parent when there is one, else the manager window itself. The vendor and device
// paths come from the loaded settings, so the settings object must exist before this command runs.
void CCtrlManager::OnAbout(wxCommandEvent&) {
    CAboutDlg dialog(m_pFrame ? static_cast<wxWindow*>(m_pFrame) : this, m_pSettingsData->m_strVendorPath,
                     m_pSettingsData->m_strDevicePath);
    // The form stack is told that a dialog is open for as long as ShowModal runs, because a close
    // requested meanwhile has to wait for it. Every BeginModal needs its EndModal.
    BeginModal();
    dialog.ShowModal();
    EndModal();
}

bool CCtrlManager::ShowModelList() {
    // The file is picked by folder and program language. With an empty path the dialog still
    // opens, only without any CSV loaded, and the function returns true either way.
    const ModelListFile file = FindModelListFile(wxGetApp().m_strModelDir, wxGetApp().m_nLanguageId);
    CModelListDlg dialog(m_pFrame ? static_cast<wxWindow*>(m_pFrame) : this);
    if (!file.Path.empty()) dialog.LoadCsv(file.Path, file.CodePage);
    testhook::Report(testevent::ModelListFile(file.Path));
    BeginModal();
    dialog.ShowModal();
    EndModal();
    return true;
}

bool CCtrlManager::OpenManual() {
    // Starts at 0 so that the lookup below has a defined value if GetU32 writes none.
    std::uint32_t stored = 0;
    platform::CSettingsStore::User().GetU32(kSettingsKey, "LanguageId", stored);
    // The three variables are passed in the POSIX order of precedence for messages. getenv gives
    // null for one that is not set.
    const std::uint16_t systemLanguage =
        SystemDefaultLanguageId(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    const std::string path =
        FindManualFile(wxGetApp().m_strManualDir, static_cast<std::uint16_t>(stored), systemLanguage);
    if (path.empty()) {
        testhook::Report(testevent::kManualNotFound);
        return false;
    }
    // The desktop's viewer, given the path as one argument: no shell reads it.
    std::string error;
    if (!platform::StartDetached({"xdg-open", path}, error)) {
        testhook::Report(testevent::ManualNotOpened(error));
        // Without the desktop's opener the technician would see nothing at all.
        ShowWarning(LookupText("IDL_RES_MANUAL_NO_VIEWER"));
        return false;
    }
    testhook::Report(testevent::ManualOpened(path));
    return true;
}
