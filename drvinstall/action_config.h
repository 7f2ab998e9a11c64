// The driver action's configuration file: an INI file read and changed as
// the profile functions of the installer's platform do, keeping every line
// it does not change.
//
//   [Installer]                 ; section and key names ignore case
//   Directory = /media/driver   ; values trimmed; one pair of enclosing
//   File = "install-driver"     ; quotes (" or ') is removed
//
// The first section of a name and the first key of a name in it count.
// UTF-8 with or without a byte-order mark, or UTF-16LE with its mark (as the
// wide-character profile functions read it); a file is written back in the
// form it was read. LF or CR LF line ends (a changed or added line takes the
// file's style).
#ifndef QUENTA_DRVINSTALL_ACTION_CONFIG_H
#define QUENTA_DRVINSTALL_ACTION_CONFIG_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace drvinstall {

class CActionConfig {
public:
    // Reads `path`; false with `error` set when it cannot be read.
    bool Load(const std::string& path, std::string* error = nullptr);
    // The file's bytes, in any of the forms above.
    void SetText(std::string_view text);
    // The content as UTF-8, without a byte-order mark.
    std::string Text() const;
    // The bytes Save writes: the mark and encoding the text came with.
    std::string FileBytes() const;

    bool HasKey(std::string_view section, std::string_view key) const;
    // The value, or empty when missing.
    std::string GetString(std::string_view section, std::string_view key) const;
    // The value's leading decimal number (optional sign) as the profile
    // functions read it; `fallback` when the key is missing; 0 when the value
    // does not start with a number; LONG_MAX or LONG_MIN when it does not fit.
    long GetInt(std::string_view section, std::string_view key, long fallback) const;
    // The same number, taken only when it lies within [low, high]: false
    // (and `value` = `fallback`) when it lies outside, however long its digits
    // run. A missing key gives `fallback` and true.
    bool GetIntInRange(std::string_view section, std::string_view key, long fallback, long low, long high,
                       long& value) const;

    // Replaces the key's line, or adds the key at the end of the section, or
    // the section at the end of the file.
    void SetString(std::string_view section, std::string_view key, std::string_view value);

    // Writes the text back atomically; false with `error` set on failure.
    bool Save(const std::string& path, std::string* error = nullptr) const;

private:
    enum class LineEnd { kNone, kLf, kCrLf };  // kNone: a last line without end
    struct Line {
        std::string text;
        LineEnd end = LineEnd::kNone;
    };
    // Index of the section's header line, or npos.
    std::size_t FindSection(std::string_view section) const;
    // Index of the key's line in the section starting after `header`, or npos.
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    LineEnd FileLineEnd() const;

    std::string m_strBom;
    std::vector<Line> m_Lines;
};

}  // namespace drvinstall

#endif
