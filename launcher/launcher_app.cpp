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
    commandLine_.Parse(static_cast<int>(raw.size()), raw.data());

    config_ = LoadLauncherConfig(folder, LangIdFromPosixLocale(UserLocale()));
    platform::SetEnvironmentVariable("LangID", config_.langIdVariable);
    // A locale that is not installed leaves the current one.
    if (!config_.localeName.empty()) std::setlocale(LC_ALL, config_.localeName.c_str());
    SetAppDisplayName(wxString::FromUTF8(config_.title));
    lumorahook::Report("language ", config_.langIdVariable);

    GetInstallState(true);
    auto* dialog = new CLauncherDlg(*this);
    dialog->Show();
    if (!config_.unreadableFile.empty())
        dialog->ReportUnreadableSetupFile(config_.unreadableFile, config_.unreadableReason);
    lumorahook::RunActions(dialog);
    return true;
}

std::vector<ProductIdentitySource> CLauncherApp::IdentitySources() const {
    const CIniFile& ini = config_.ini;
    const std::string folder = config_.programFolder;
    return {
        [&ini, folder] { return ReadProductInfoFromSetupFile(ini, folder, ReadFileVersion); },
        [&ini, folder] { return ReadProductInfoFromPackage(ini, folder, ReadPackageIdentity); },
        [&ini] { return ReadProductInfoFromIni(ini); },
    };
}

std::uint32_t CLauncherApp::GetInstallState(bool refresh) {
    if (!refresh) return installState_;
    const std::string adminDir = PackageAdminDir();
    const InstallStateResult result = EvaluateInstallState(
        IdentitySources(), [&adminDir](const std::string& code) { return QueryRelatedPackages(code, adminDir); });
    identity_ = result.identity;
    installState_ = result.flags;
    lumorahook::Report("state ", std::to_string(installState_));
    return installState_;
}

std::string CLauncherApp::GetProductVersion() {
    std::optional<ProductIdentity> identity = ReadProductInfo(IdentitySources());
    if (!identity || !IsBracedGuid(identity->upgradeCode)) return std::string();
    return identity->productVersion;
}
