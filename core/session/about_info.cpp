#include "core/session/about_info.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "core/comm/pass_thru_library.h"
#include "core/text/dictionary.h"
#include "core/text/language_table.h"
#include "platform/atomic_file.h"
#include "platform/version_note.h"

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// Regular files of a folder whose names start with `prefix` and end with `suffix`, any case.
std::vector<std::string> MatchingFiles(const std::string& folder, std::string_view prefix,
                                       std::string_view suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < prefix.size() + suffix.size()) continue;
        if (!EqualNoCase(std::string_view(name).substr(0, prefix.size()), prefix)) continue;
        if (!EqualNoCase(std::string_view(name).substr(name.size() - suffix.size()), suffix)) continue;
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), LessNoCase);
    return names;
}

std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The existing file of that name, found without regard to case; empty when there is none.
std::string ExistingFile(const std::string& path) {
    const std::string found = platform::FindFileNoCase(path);
    std::error_code ec;
    return std::filesystem::is_regular_file(found, ec) ? found : std::string();
}

}  // namespace

const char* DatabaseSystemKey(char digit) {
    switch (digit) {
        case '0':
            return "IDL_RES_SYSTEM_ENGINE";
        case '1':
            return "IDL_RES_SYSTEM_TRANSMISSION";
        case '2':
            return "IDL_RES_SYSTEM_ABS";
        case '3':
            return "IDL_RES_SYSTEM_EPI_AT";
        case '4':
            return "IDL_RES_MENUITEM_EPS";
        case '5':
            return "IDL_RES_MENUITEM_EV";
        case '9':
            return "IDL_RES_MENUITEM_OBD";
        default:
            return nullptr;
    }
}

std::string ReadDictionaryVersion(const std::string& path, const std::string& code) {
    // The program's own dictionary loader reads it; it takes the three-letter language code from
    // the file name, so only a file named by its code has a version.
    const std::string name = FileNamePart(path);
    if (code.size() != 3 || name.size() != 7 || name.compare(0, 3, code) != 0) return {};
    CDictionary dictionary;
    if (!dictionary.Load(path, nullptr)) return {};
    return dictionary.Lookup("IDL_RES_FILEVERSION");
}

std::vector<AboutRow> BuildAboutRows(const AboutFiles& files, const AboutTextLookup& text) {
    std::vector<AboutRow> rows;
    rows.push_back({FileNamePart(files.ProgramPath), text("IDL_FILETYPE_EXE"),
                    platform::GetFileVersionText(files.ProgramPath)});
    if (!files.PassThruLibraryPath.empty())
        rows.push_back({FileNamePart(files.PassThruLibraryPath), text("IDL_FILETYPE_COMMLIB"),
                        platform::GetFileVersionText(files.PassThruLibraryPath)});
    for (const std::string& name : MatchingFiles(files.DatabaseDir, "KRMX", ".so")) {
        std::string type = text("IDL_FILETYPE_DATABASE");
        const char* systemKey = name.size() > 4 ? DatabaseSystemKey(name[4]) : nullptr;
        const std::string system = systemKey ? text(systemKey) : std::string();
        if (!system.empty()) {
            type += '(';
            type += system;
            type += ')';
        }
        rows.push_back({name, type, platform::GetFileVersionText(files.DatabaseDir + "/" + name)});
    }
    for (const std::string& name : MatchingFiles(files.LocaleDir, "", ".csv")) {
        const std::string title = name.substr(0, name.size() - 4);
        std::string type = text("IDL_FILETYPE_LANGDICT");
        if (const LANGUAGE_INFO* language = FindLanguageByCode(title)) {
            type += '(';
            type += text(language->nameKey);
            type += ')';
        }
        rows.push_back({name, type, ReadDictionaryVersion(files.LocaleDir + "/" + name, title)});
    }
    return rows;
}

std::string RegisteredLibraryPath(const std::string& vendorPath, const std::string& devicePath,
                                  const platform::CSettingsStore* machine) {
    if (vendorPath.empty() || devicePath.empty()) return {};
    CPassThruLibrary registration;
    registration.SetMachineStore(machine);
    return registration.ReadRegistry(vendorPath, devicePath) ? registration.FunctionLibrary() : std::string();
}

ModelListFile FindModelListFile(const std::string& modelDir, std::uint16_t languageId) {
    static constexpr const char* kPrefix = "/VMQ MODEL APPLICATION LIST_";
    if (const LANGUAGE_INFO* language = FindLanguageById(languageId)) {
        std::string own = ExistingFile(modelDir + kPrefix + language->code + ".CSV");
        if (!own.empty()) return {std::move(own), language->codePage};
    }
    return {ExistingFile(modelDir + kPrefix + "ENU.CSV"), 1252};
}

std::string FindManualFile(const std::string& manualDir, std::uint16_t storedLanguageId,
                           std::uint16_t systemLanguageId) {
    const std::uint16_t id = storedLanguageId != 0 ? storedLanguageId : systemLanguageId;
    const LANGUAGE_INFO* language = FindLanguageById(id);
    if (!language) return {};
    std::string own = ExistingFile(manualDir + "/VMQ_Manual_" + language->code + ".pdf");
    if (!own.empty() || id == 0x409) return own;
    return ExistingFile(manualDir + "/VMQ_Manual_ENU.pdf");
}
