// Start-up decisions of the application that need no window: folders,
// language and dictionary paths, the version text.
#ifndef QUENTA_CORE_SESSION_APP_STARTUP_H
#define QUENTA_CORE_SESSION_APP_STARTUP_H

#include <cstdint>
#include <string>

struct LANGUAGE_INFO;

struct AppFolders {
    std::string ProgramDir;  // no trailing slash
    std::string DatabaseDir;
    std::string LocaleDir;
    std::string ParamDir;
    std::string ManualDir;
    std::string ModelDir;
    std::string HelpDir;
};

// Folders beside the program, and the per-user Param folder:
// $XDG_DATA_HOME/quenta/Param, else $HOME/.local/share/quenta/Param, else
// <program>/Param. The per-user folders are created; failures are ignored.
AppFolders DeriveAppFolders(const std::string& programPath, const char* xdgDataHome, const char* home);

// The language the program runs in, and where its files are.
struct LanguageChoice {
    std::uint16_t LanguageId = 0x409;
    std::string Code = "ENU";
    std::string LocaleName = "english";
    std::uint32_t CodePage = 1252;
    std::string DictionaryPath;
    std::string HelpFile;
};

// The row for a stored LanguageId (0: the system default); nullptr when the
// id is not in the table.
const LANGUAGE_INFO* ChooseLanguage(std::uint16_t storedId, std::uint16_t systemDefaultId);
LanguageChoice LanguageFiles(const LANGUAGE_INFO* row, const AppFolders& folders);
// English, the fallback of every failed choice.
LanguageChoice EnglishLanguage(const AppFolders& folders);

// The help book of a language code, or the English one when it is missing.
std::string HelpFileFor(const std::string& code, const AppFolders& folders);

// A version text cut before its second '.' when the first is past position 0.
std::string CutVersionText(const std::string& version);

// The system's default language id, from the POSIX locale variables
// (LC_ALL, LC_MESSAGES, LANG); 0x409 when none names a known language.
std::uint16_t SystemDefaultLanguageId(const char* lcAll, const char* lcMessages, const char* lang);

#endif
