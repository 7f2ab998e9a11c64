#include "launcher/launcher_config.h"

#include <filesystem>
#include <system_error>

#include "launcher/launcher_rules.h"

namespace {

void LoadIni(LauncherConfig& config, const std::string& path, std::uint32_t codePage) {
    std::string error;
    if (config.ini.Load(path, codePage, &error)) return;
    std::error_code missing;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, missing)) ||
        !config.unreadableFile.empty())
        return;
    config.unreadableFile = path;
    config.unreadableReason = error;
}

}  // namespace

LauncherConfig LoadLauncherConfig(const std::string& programFolder, std::uint16_t userLangId) {
    LauncherConfig config;
    config.programFolder = programFolder;
    if (!config.programFolder.empty() && config.programFolder.back() != '/') config.programFolder += '/';
    config.userLangId = userLangId;

    LoadIni(config, config.programFolder + LanguageFileName(0), 1252);
    const auto fileExists = [&](std::uint16_t id) {
        std::error_code error;
        return std::filesystem::is_regular_file(config.programFolder + LanguageFileName(id), error);
    };
    config.effectiveLangId =
        ChooseLanguage(userLangId, config.ini.GetInt("Lumora", "DefaultLangID"), fileExists);
    config.langIdVariable = std::to_string(config.effectiveLangId);
    config.localeName = PosixLocaleName(config.effectiveLangId);
    config.languageFile = config.programFolder + LanguageFileName(config.effectiveLangId);
    LoadIni(config, config.languageFile, LanguageCodePage(config.effectiveLangId));
    config.title = config.ini.GetString("MainDialog", "TITLE");
    return config;
}
