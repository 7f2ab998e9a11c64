#include "core/session/app_startup.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/text/language_table.h"

namespace fs = std::filesystem;

AppFolders DeriveAppFolders(const std::string& programPath, const char* xdgDataHome, const char* home) {
    AppFolders f;
    f.ProgramDir = fs::path(programPath).parent_path().string();
    while (f.ProgramDir.size() > 1 && f.ProgramDir.back() == '/') f.ProgramDir.pop_back();
    f.DatabaseDir = f.ProgramDir + "/Database";
    f.LocaleDir = f.ProgramDir + "/Locale";
    f.ManualDir = f.ProgramDir + "/Manual";
    f.ModelDir = f.ProgramDir + "/Model";
    f.HelpDir = f.ProgramDir + "/Help";

    std::string base;
    if (xdgDataHome && *xdgDataHome == '/') {
        base = xdgDataHome;
    } else if (home && *home == '/') {
        base = std::string(home) + "/.local/share";
    }
    std::error_code ec;
    if (!base.empty()) {
        base += "/quenta";
        fs::create_directories(base, ec);
        if (ec) base.clear();
    }
    if (base.empty()) base = f.ProgramDir;
    f.ParamDir = base + "/Param";
    fs::create_directories(f.ParamDir, ec);
    return f;
}

const LANGUAGE_INFO* ChooseLanguage(std::uint16_t storedId, std::uint16_t systemDefaultId) {
    return FindLanguageById(storedId == 0 ? systemDefaultId : storedId);
}

std::string HelpFileFor(const std::string& code, const AppFolders& folders) {
    const std::string path = folders.HelpDir + "/Quenta_" + code + ".hhp";
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    return folders.HelpDir + "/Quenta_ENU.hhp";
}

LanguageChoice LanguageFiles(const LANGUAGE_INFO* row, const AppFolders& folders) {
    if (!row) return EnglishLanguage(folders);
    LanguageChoice c;
    c.LanguageId = row->langId;
    c.Code = row->code;
    c.LocaleName = row->localeName;
    c.CodePage = row->codePage;
    c.DictionaryPath = folders.LocaleDir + "/" + c.Code + ".csv";
    c.HelpFile = HelpFileFor(c.Code, folders);
    return c;
}

LanguageChoice EnglishLanguage(const AppFolders& folders) {
    LanguageChoice c;
    c.DictionaryPath = folders.LocaleDir + "/ENU.csv";
    c.HelpFile = folders.HelpDir + "/Quenta_ENU.hhp";
    return c;
}

std::string CutVersionText(const std::string& version) {
    const std::size_t first = version.find('.');
    if (first == std::string::npos || first == 0) return version;
    const std::size_t second = version.find('.', first + 1);
    if (second == std::string::npos) return version;
    return version.substr(0, second);
}

std::uint16_t SystemDefaultLanguageId(const char* lcAll, const char* lcMessages, const char* lang) {
    // Primary language ids of the ISO 639-1 codes; sublanguage 1 (the main country).
    static constexpr struct {
        std::string_view iso;
        std::uint16_t langId;
    } kMap[] = {{"en", 0x409}, {"de", 0x407}, {"fr", 0x40C}, {"es", 0x40A}, {"it", 0x410}, {"ja", 0x411},
                {"ko", 0x412}, {"nl", 0x413}, {"pt", 0x416}, {"sv", 0x41D}, {"fi", 0x40B}, {"da", 0x406},
                {"nb", 0x414}, {"pl", 0x415}, {"cs", 0x405}, {"hu", 0x40E}, {"ru", 0x419}, {"el", 0x408},
                {"tr", 0x41F}, {"zh", 0x804}, {"th", 0x41E}};
    for (const char* v : {lcAll, lcMessages, lang}) {
        if (!v || !*v) continue;
        const std::string_view s(v);
        if (s == "C" || s == "POSIX" || s.starts_with("C.")) return 0x409;
        const std::string_view iso = s.substr(0, 2);
        for (const auto& m : kMap) {
            if (m.iso == iso && FindLanguageById(m.langId)) return m.langId;
        }
        return 0x409;
    }
    return 0x409;
}
