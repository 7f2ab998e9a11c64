// Checked formatting of dictionary texts and UTF-8 cutting.
#ifndef QUENTA_CORE_TEXT_TEXT_FORMAT_H
#define QUENTA_CORE_TEXT_TEXT_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// One argument of FormatText: an integer, a floating-point number or a text.
class FormatArg {
public:
    enum class Kind { kSigned, kUnsigned, kDouble, kString };

    FormatArg(int v) : m_Kind(Kind::kSigned), m_nSigned(v) {}
    FormatArg(long v) : m_Kind(Kind::kSigned), m_nSigned(v) {}
    FormatArg(long long v) : m_Kind(Kind::kSigned), m_nSigned(v) {}
    FormatArg(unsigned v) : m_Kind(Kind::kUnsigned), m_nUnsigned(v) {}
    FormatArg(unsigned long v) : m_Kind(Kind::kUnsigned), m_nUnsigned(v) {}
    FormatArg(unsigned long long v) : m_Kind(Kind::kUnsigned), m_nUnsigned(v) {}
    FormatArg(double v) : m_Kind(Kind::kDouble), m_dValue(v) {}
    FormatArg(const char* v) : m_Kind(Kind::kString), m_strText(v ? v : "") {}
    FormatArg(const std::string& v) : m_Kind(Kind::kString), m_strText(v) {}
    FormatArg(std::string_view v) : m_Kind(Kind::kString), m_strText(v) {}

    Kind kind() const { return m_Kind; }
    long long AsSigned() const {
        return m_Kind == Kind::kUnsigned ? static_cast<long long>(m_nUnsigned) : m_nSigned;
    }
    unsigned long long AsUnsigned() const {
        return m_Kind == Kind::kSigned ? static_cast<unsigned long long>(m_nSigned) : m_nUnsigned;
    }
    double AsDouble() const { return m_dValue; }
    std::string_view AsString() const { return m_strText; }

private:
    Kind m_Kind;
    long long m_nSigned = 0;
    unsigned long long m_nUnsigned = 0;
    double m_dValue = 0;
    std::string_view m_strText;
};

// Formats a text that comes from outside the program (a dictionary) with
// printf rules, but only when its conversions are the ones the caller
// expects. `expected` is a format written by the caller that holds exactly
// the conversions the caller passes, in order ("%d", "%s of %u", "%08X").
//
// `format` is accepted when it has as many conversions as `expected` and
// each has the same conversion letter (d and i count as one) and the same
// length modifier; flags, width and precision may differ (width and
// precision at most two digits). "%%" is text. Anything else (another or an
// extra or a missing conversion, '*', positional arguments, %n) is refused
// and the result is `expected` formatted with the arguments, so the values
// still show. Arguments that do not suit `expected` (a number for %s, a text
// for %d, a wrong count) give the empty string.
std::string FormatText(std::string_view format, std::string_view expected,
                       std::initializer_list<FormatArg> args);

// True when FormatText would use `format` itself.
bool FormatMatches(std::string_view format, std::string_view expected);

// The longest prefix of `text` of at most `maxBytes` bytes that does not cut
// a UTF-8 sequence in two.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

#endif
