// The launcher's decisions that need no window and no package database: the
// language to use, the product's upgrade code and version, the install state
// and the start page's target.
#ifndef QUENTA_LAUNCHER_LAUNCHER_RULES_H
#define QUENTA_LAUNCHER_LAUNCHER_RULES_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::uint16_t kLauncherFallbackLangId = 1033;

// "Locale/0x0407.ini": the language file's name relative to the program folder.
std::string LanguageFileName(std::uint16_t langId);

// The language whose file is read: the user's when its file exists, else
// DefaultLangID (1033 when 0 or out of range), else 1033. A user language of
// 0 (not known) has no file: 0x0000.ini is the neutral one.
std::uint16_t ChooseLanguage(std::uint16_t userLangId, long defaultLangId,
                             const std::function<bool(std::uint16_t)>& fileExists);

// The Windows code page of a language's INI files (1252 when not listed).
std::uint32_t LanguageCodePage(std::uint16_t langId);

// The user's language id from a POSIX locale ("de_DE.UTF-8", "de_AT", "de"):
// the row with that language and country, else the first with that
// language; 0 when not known ("C", "POSIX", empty).
std::uint16_t LangIdFromPosixLocale(std::string_view locale);

// The POSIX locale for a language ("de_DE.UTF-8"); empty when not listed.
std::string PosixLocaleName(std::uint16_t langId);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits, exactly 38 characters.
bool IsBracedGuid(std::string_view text);

// Up to three numbers separated by "."; missing parts count as 0. Each part
// keeps its full value (no 16-bit truncation); a part too large saturates.
using ProductVersionParts = std::array<std::uint64_t, 3>;
ProductVersionParts ParseProductVersion(std::string_view text);

enum : std::uint32_t {
    kInstalledOlder = 1,
    kInstalledSame = 2,
    kInstalledNewer = 4,
};

// The install-state flags of the medium's version against the installed
// related products; an entry whose version could not be read (nullopt) is
// skipped, so it hides no later product.
std::uint32_t InstallStateFlags(std::string_view mediumVersion,
                                const std::vector<std::optional<std::string>>& installedVersions);

// The start page: a web address ("http://" or "https://", any case) is kept
// as written; anything else is a file relative to the program folder
// (backslashes become slashes; an absolute path stays).
struct StartPageTarget {
    bool isWebAddress = false;
    std::string target;
};
StartPageTarget ResolveStartPage(std::string_view url, const std::string& programFolder);

#endif
