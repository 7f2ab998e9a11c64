#include "launcher/launcher_config.h"

#include <filesystem>
#include <system_error>

#include "launcher/launcher_rules.h"

LauncherConfig LoadLauncherConfig(const std::string& programFolder, std::uint16_t userLangId) {
    LauncherConfig config;
    config.programFolder = programFolder;
    if (!config.programFolder.empty() && config.programFolder.back() != '/') config.programFolder += '/';
    config.userLangId = userLangId;

    config.ini.Load(config.programFolder + LanguageFileName(0), 1252);
    const auto fileExists = [&](std::uint16_t id) {
        std::error_code error;
        return std::filesystem::is_regular_file(config.programFolder + LanguageFileName(id), error);
    };
    config.effectiveLangId = ChooseLanguage(userLangId, config.ini.GetInt("Lumora", "DefaultLangID"), fileExists);
    config.langIdVariable = std::to_string(config.effectiveLangId);
    config.localeName = PosixLocaleName(config.effectiveLangId);
    config.languageFile = config.programFolder + LanguageFileName(config.effectiveLangId);
    config.ini.Load(config.languageFile, LanguageCodePage(config.effectiveLangId));
    config.title = config.ini.GetString("MainDialog", "TITLE");
    return config;
}
