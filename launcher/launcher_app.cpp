#include "launcher/launcher_app.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "launcher/launcher_dlg.h"
#include "launcher/launcher_rules.h"
#include "launcher/lumora_test_hook.h"
#include "launcher/package_db.h"
#include "platform/child_process.h"
#include "platform/version_note.h"

wxIMPLEMENT_APP(CLauncherApp);

namespace {

std::optional<std::string> ReadFileVersion(const std::string& path) {
    std::string text = platform::GetFileVersionText(path);
    if (text.empty()) return std::nullopt;
    return text;
}

std::string UserLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value;
        if (platform::GetEnvironmentVariable(name, value) && !value.empty()) return value;
    }
    return std::string();
}

}  // namespace

bool CLauncherApp::OnInit() {
    std::string folder = std::filesystem::path(platform::OwnProgramPath()).parent_path().string();
    if (folder.empty()) folder.push_back('.');
    std::error_code error;
    std::filesystem::current_path(folder, error);

    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i].ToStdString(wxConvUTF8));
    std::vector<const char*> raw;
    for (const std::string& a : args) raw.push_back(a.c_str());
    m_CommandLine.Parse(static_cast<int>(raw.size()), raw.data());

    m_Config = LoadLauncherConfig(folder, LangIdFromPosixLocale(UserLocale()));
    platform::SetEnvironmentVariable("LangID", m_Config.langIdVariable);
    // A locale that is not installed leaves the current one.
    if (!m_Config.localeName.empty()) std::setlocale(LC_ALL, m_Config.localeName.c_str());
    SetAppDisplayName(wxString::FromUTF8(m_Config.title));
    lumorahook::Report("language ", m_Config.langIdVariable);

    GetInstallState(true);
    auto* dialog = new CLauncherDlg(*this);
    dialog->Show();
    if (!m_Config.unreadableFile.empty())
        dialog->ReportUnreadableSetupFile(m_Config.unreadableFile, m_Config.unreadableReason);
    lumorahook::RunActions(dialog);
    return true;
}

std::vector<ProductIdentitySource> CLauncherApp::IdentitySources() const {
    const CIniFile& ini = m_Config.ini;
    const std::string folder = m_Config.programFolder;
    return {
        [&ini, folder] { return ReadProductInfoFromSetupFile(ini, folder, ReadFileVersion); },
        [&ini, folder] { return ReadProductInfoFromPackage(ini, folder, ReadPackageIdentity); },
        [&ini] { return ReadProductInfoFromIni(ini); },
    };
}

std::uint32_t CLauncherApp::GetInstallState(bool refresh) {
    if (!refresh) return m_nInstallState;
    const std::string adminDir = PackageAdminDir();
    const InstallStateResult result = EvaluateInstallState(
        IdentitySources(),
        [&adminDir](const std::string& code) { return QueryRelatedPackages(code, adminDir); });
    m_Identity = result.identity;
    m_nInstallState = result.flags;
    lumorahook::Report("state ", std::to_string(m_nInstallState));
    return m_nInstallState;
}

std::string CLauncherApp::GetProductVersion() {
    std::optional<ProductIdentity> identity = ReadProductInfo(IdentitySources());
    if (!identity || !IsBracedGuid(identity->upgradeCode)) return std::string();
    return identity->productVersion;
}
