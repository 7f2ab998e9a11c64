// What the about box lists, and where the model list and the manual of a language are.
#ifndef QUENTA_CORE_SESSION_ABOUT_INFO_H
#define QUENTA_CORE_SESSION_ABOUT_INFO_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AboutRow {
    std::string FileName;
    std::string FileType;
    std::string Version;
};

struct AboutFiles {
    std::string ProgramPath;
    // FunctionLibrary of the chosen interface when its registration is complete, else empty.
    std::string PassThruLibraryPath;
    std::string DatabaseDir;
    std::string LocaleDir;
};

using AboutTextLookup = std::function<std::string(const std::string&)>;

// The rows in order: the program, the pass-thru library, every "KRMX*.so" of the database folder,
// every "*.csv" of the Locale folder (both matched without regard to case, in name order).
std::vector<AboutRow> BuildAboutRows(const AboutFiles& files, const AboutTextLookup& text);

// The dictionary key of a database module's system by the fifth character of its name; nullptr
// for a character that names no system.
const char* DatabaseSystemKey(char digit);

// The "IDL_RES_FILEVERSION" text of a dictionary file read as the dictionary of `code`; empty when
// the file cannot be read as a dictionary or has no such line.
std::string ReadDictionaryVersion(const std::string& path, const std::string& code);

namespace platform {
class CSettingsStore;
}

// The FunctionLibrary of a complete registration (in `machine`; null: the machine root), else empty.
std::string RegisteredLibraryPath(const std::string& vendorPath, const std::string& devicePath,
                                  const platform::CSettingsStore* machine = nullptr);

// The model list of a language: its own file, else the English one, else empty.
struct ModelListFile {
    std::string Path;
    std::uint32_t CodePage = 1252;
};
ModelListFile FindModelListFile(const std::string& modelDir, std::uint16_t languageId);

// The manual for the stored language id (0: the system's default): its own file; for any language
// but English (0x409) the English one; else empty. Empty too for an id the language table lacks.
std::string FindManualFile(const std::string& manualDir, std::uint16_t storedLanguageId,
                           std::uint16_t systemLanguageId);

#endif
