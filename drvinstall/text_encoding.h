// Text encodings of the installation files: driver package INFs and the
// action's configuration may be saved as UTF-16LE (with a byte-order mark);
// the readers work on UTF-8.
#ifndef QUENTA_DRVINSTALL_TEXT_ENCODING_H
#define QUENTA_DRVINSTALL_TEXT_ENCODING_H

#include <string>
#include <string_view>

namespace drvinstall {

inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// UTF-16LE bytes (without the mark) as UTF-8; an unpaired surrogate becomes
// U+FFFD, an odd last byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes);
// UTF-8 as UTF-16LE bytes (without the mark); a malformed sequence becomes U+FFFD.
std::string Utf8ToUtf16Le(std::string_view text);

}  // namespace drvinstall

#endif
