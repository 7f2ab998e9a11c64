// The INF reader of the driver installation action.
//
// A driver package INF is read as text (UTF-8, optionally with a byte-order
// mark; UTF-16LE with its mark is converted):
//
//   [Version]                      ; a section header; names ignore case
//   DriverVer = 06/21/2006, 1.2.3.4
//   [Manufacturer]
//   %Mfg% = Models, NTamd64.6.1    ; a key, then fields
//   [Strings]
//   Mfg = "ACME ""Tools"""         ; quotes keep "," ";" and blanks; "" is one quote
//
// A line is an optional key before the first "=" outside quotes, then
// fields separated by "," outside quotes; unquoted text is trimmed. ";"
// outside quotes starts a comment; a "\" ending a line joins the next. %key% in unquoted text of any section
// but [Strings] is replaced by that key's value from [Strings] (keys
// ignore case); "%%" is one "%"; an unknown key stays as written. The values
// inserted into one file total at most four times its size and 64 KiB: past
// that a reference stays as written and Load refuses the file. Sections of
// the same name are merged; lines before the first section are ignored.
#ifndef QUENTA_DRVINSTALL_INF_FILE_H
#define QUENTA_DRVINSTALL_INF_FILE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace drvinstall {

struct InfLine {
    std::string strKey;               // empty when the line has no "="
    std::vector<std::string> fields;  // the values, field 1 first
};

class CInfFile {
public:
    // Reads `path`; false with `error` set when it cannot be read or is too
    // large for a driver package INF, before or after its %strings% expand. Text that is not INF syntax is
    // read as well as it can be, never refused.
    bool Load(const std::string& path, std::string* error = nullptr);
    void Parse(std::string_view text);

    // The lines of a section, or nullptr when the INF has no such section.
    const std::vector<InfLine>* FindSection(std::string_view name) const;

    // Field `index` of a line as the INF field numbering has it: 0 is the
    // key, 1 and following the values. False when the line has no such field.
    static bool GetField(const InfLine& line, std::size_t index, std::string& out);

private:
    // Keyed by the section name folded to lower case.
    std::unordered_map<std::string, std::vector<InfLine>> m_Sections;
    bool m_bExpansionCut = false;
};

// ASCII case-insensitive equality, as INF names and hardware ids compare.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace drvinstall

#endif
