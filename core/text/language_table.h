// The languages the program knows.
#ifndef QUENTA_CORE_TEXT_LANGUAGE_TABLE_H
#define QUENTA_CORE_TEXT_LANGUAGE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct LANGUAGE_INFO {
    const char* code;        // three letters; names the dictionary, help, manual and model-list files
    const char* nameKey;     // "IDL_RES_LANG_" + code
    std::uint32_t codePage;  // ANSI code page of the language's files
    const char* localeName;  // run-time locale name
    std::uint16_t langId;    // Windows LANGID
};

constexpr std::size_t kLanguageCount = 47;

// The 47 rows in their fixed order.
std::span<const LANGUAGE_INFO> LanguageTable();

// The first row with this LANGID, or nullptr.
const LANGUAGE_INFO* FindLanguageById(std::uint16_t langId);

// The first row with this code (exact, case-sensitive), or nullptr.
const LANGUAGE_INFO* FindLanguageByCode(std::string_view code);

// The iconv name of a Windows code page ("CP1252"); empty for code pages the
// table does not use.
const char* CodePageCharset(std::uint32_t codePage);

#endif
