#include "launcher/launcher_rules.h"

#include <cctype>
#include <cstdio>

namespace {

struct LanguageRow {
    std::uint16_t langId;
    std::uint32_t codePage;
    const char* locale;
};

// The languages a medium is likely to carry.
constexpr LanguageRow kLanguages[] = {
    {0x0405, 1250, "cs_CZ"}, {0x0406, 1252, "da_DK"}, {0x0407, 1252, "de_DE"}, {0x0408, 1253, "el_GR"},
    {0x0409, 1252, "en_US"}, {0x040A, 1252, "es_ES"}, {0x040B, 1252, "fi_FI"}, {0x040C, 1252, "fr_FR"},
    {0x040D, 1255, "he_IL"}, {0x040E, 1250, "hu_HU"}, {0x0410, 1252, "it_IT"}, {0x0411, 932, "ja_JP"},
    {0x0412, 949, "ko_KR"},  {0x0413, 1252, "nl_NL"}, {0x0414, 1252, "nb_NO"}, {0x0415, 1250, "pl_PL"},
    {0x0416, 1252, "pt_BR"}, {0x0418, 1250, "ro_RO"}, {0x0419, 1251, "ru_RU"}, {0x041A, 1250, "hr_HR"},
    {0x041B, 1250, "sk_SK"}, {0x041D, 1252, "sv_SE"}, {0x041E, 874, "th_TH"},  {0x041F, 1254, "tr_TR"},
    {0x0422, 1251, "uk_UA"}, {0x0424, 1250, "sl_SI"}, {0x0425, 1257, "et_EE"}, {0x0426, 1257, "lv_LV"},
    {0x0427, 1257, "lt_LT"}, {0x042A, 1258, "vi_VN"}, {0x0401, 1256, "ar_SA"}, {0x0402, 1251, "bg_BG"},
    {0x0404, 950, "zh_TW"},  {0x0804, 936, "zh_CN"},  {0x0809, 1252, "en_GB"}, {0x0816, 1252, "pt_PT"},
    {0x0C0A, 1252, "es_ES"}, {0x0807, 1252, "de_CH"}, {0x0C07, 1252, "de_AT"}, {0x080C, 1252, "fr_BE"},
};

const LanguageRow* FindRow(std::uint16_t langId) {
    for (const LanguageRow& row : kLanguages) {
        if (row.langId == langId) return &row;
    }
    return nullptr;
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

int Compare(const ProductVersionParts& a, const ProductVersionParts& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace

std::string LanguageFileName(std::uint16_t langId) {
    char name[32];
    std::snprintf(name, sizeof name, "Locale/0x%04X.ini", static_cast<unsigned>(langId));
    return name;
}

std::uint16_t ChooseLanguage(std::uint16_t userLangId, long defaultLangId,
                             const std::function<bool(std::uint16_t)>& fileExists) {
    if (userLangId != 0 && fileExists(userLangId)) return userLangId;
    std::uint16_t id = kLauncherFallbackLangId;
    if (defaultLangId > 0 && defaultLangId <= 0xFFFF) id = static_cast<std::uint16_t>(defaultLangId);
    if (id != kLauncherFallbackLangId && !fileExists(id)) id = kLauncherFallbackLangId;
    return id;
}

std::uint32_t LanguageCodePage(std::uint16_t langId) {
    const LanguageRow* row = FindRow(langId);
    return row ? row->codePage : 1252;
}

std::uint16_t LangIdFromPosixLocale(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    const std::string_view language = locale.substr(0, locale.find('_'));
    if (language.size() < 2) return 0;
    std::uint16_t sameLanguage = 0;
    for (const LanguageRow& row : kLanguages) {
        const std::string_view name(row.locale);
        if (name == locale) return row.langId;
        if (sameLanguage == 0 && name.substr(0, name.find('_')) == language) sameLanguage = row.langId;
    }
    return sameLanguage;
}

std::string PosixLocaleName(std::uint16_t langId) {
    const LanguageRow* row = FindRow(langId);
    return row ? std::string(row->locale) + ".UTF-8" : std::string();
}

bool IsBracedGuid(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !IsHex(text[i])) return false;
    }
    return true;
}

ProductVersionParts ParseProductVersion(std::string_view text) {
    ProductVersionParts parts{};
    std::size_t pos = 0;
    for (std::size_t part = 0; part < parts.size() && pos <= text.size(); ++part) {
        std::uint64_t value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            const auto digit = static_cast<std::uint64_t>(text[pos] - '0');
            value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
            ++pos;
        }
        parts[part] = value;
        const std::size_t dot = text.find('.', pos);
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    return parts;
}

std::uint32_t InstallStateFlags(std::string_view mediumVersion,
                                const std::vector<std::optional<std::string>>& installedVersions) {
    const ProductVersionParts medium = ParseProductVersion(mediumVersion);
    std::uint32_t flags = 0;
    for (const std::optional<std::string>& installed : installedVersions) {
        if (!installed) continue;
        const int order = Compare(ParseProductVersion(*installed), medium);
        flags |= order > 0 ? kInstalledNewer : order < 0 ? kInstalledOlder : kInstalledSame;
    }
    return flags;
}

StartPageTarget ResolveStartPage(std::string_view url, const std::string& programFolder) {
    StartPageTarget result;
    if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
        result.isWebAddress = true;
        result.target = url;
        return result;
    }
    std::string path(url);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (!path.empty() && path.front() == '/') {
        result.target = path;
    } else {
        result.target = programFolder;
        if (!result.target.empty() && result.target.back() != '/') result.target += '/';
        result.target += path;
    }
    return result;
}
