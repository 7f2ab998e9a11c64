// The launcher's configuration as start-up reads it: the neutral file, the
// language choice, then the language file, all into one store.
#ifndef QUENTA_LAUNCHER_LAUNCHER_CONFIG_H
#define QUENTA_LAUNCHER_LAUNCHER_CONFIG_H

#include <cstdint>
#include <string>

#include "launcher/ini_file.h"

struct LauncherConfig {
    CIniFile ini;
    std::string programFolder;  // with a trailing slash
    std::string languageFile;   // the effective language's file (may not exist)
    std::uint16_t userLangId = 0;
    std::uint16_t effectiveLangId = 0;
    std::string langIdVariable;  // LangID for the started programs, in decimal
    std::string localeName;      // POSIX locale to try; empty when not known
    std::string title;           // [MainDialog] TITLE
    // A file that is there but could not be read (too large, not a regular
    // file, not convertible): start-up reports it as a start failure.
    std::string unreadableFile;
    std::string unreadableReason;
};

// Reads "Locale/0x0000.ini" (windows-1252 when not UTF-8), chooses the
// language and reads its file in its code page. Missing files only leave
// their keys empty; the first file that is there but refused is named in
// unreadableFile.
LauncherConfig LoadLauncherConfig(const std::string& programFolder, std::uint16_t userLangId);

#endif
