// The launcher's INI store: the language-neutral and the language file read
// into one map of sections and keys.
//
// Lines (CR LF or LF ends, any length):
//   blank                  ignored
//   ;comment               first non-blank character ";"
//   [Name]                 section: text after "[" up to the first "]" (or
//                          the rest of the line), upper-cased, not trimmed
//   Key = Value            key trimmed and upper-cased, value trimmed; a line
//                          without "=" is a key with an empty value
// Entries before the first header go to the section with the empty name. A
// key read again (in the same or a later file) replaces the earlier value.
//
// Values are kept in UTF-8: a file that is not valid UTF-8 (after a UTF-8
// byte-order mark, which is dropped) is converted from the Windows code page
// given to Load. A file larger than kMaxFileBytes is refused unread.
//
// Escapes in GetString and GetFormatted, applied in one pass: %n a line
// break (CR LF), %t a tab, %% a percent sign, %0 ends the text, %1 ... %99
// inserts (GetFormatted replaces them, GetString keeps them). Any other "%"
// stays as written, so "%NAME%" reads back unchanged. Insert texts are not
// scanned again.
#ifndef QUENTA_LAUNCHER_INI_FILE_H
#define QUENTA_LAUNCHER_INI_FILE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

using CIniSection = std::map<std::string, std::string>;

class CIniFile {
public:
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    // Reads one file into the store; false (store unchanged) when it cannot
    // be opened, read or converted. `fault` tells why a read was refused.
    bool Load(const std::string& path, std::uint32_t codePage = 1252, std::string* error = nullptr,
              platform::ReadFault* fault = nullptr);
    // The same for text already in memory.
    bool LoadText(std::string_view bytes, std::uint32_t codePage = 1252);

    std::string GetString(std::string_view section, std::string_view key) const;
    std::string GetFormatted(std::string_view section, std::string_view key,
                             const std::vector<std::string>& inserts) const;
    // The raw value read as strtol with base 0 does; 0 when missing.
    long GetInt(std::string_view section, std::string_view key) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // The raw value, no escape pass; empty when missing.
    std::string GetRaw(std::string_view section, std::string_view key) const;

private:
    const std::string* Find(std::string_view section, std::string_view key) const;

    std::map<std::string, CIniSection> m_Sections;
};

// Blanks (space, tab and the other ASCII white space) cut from both ends.
std::string_view TrimBlanks(std::string_view text);
// ASCII letters lower-cased.
std::string LowerAscii(std::string_view text);

// The escape pass on its own. `inserts` null: inserts stay as written.
std::string FormatIniMessage(std::string_view text, const std::vector<std::string>* inserts);

#endif
