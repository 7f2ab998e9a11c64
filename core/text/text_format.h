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

    FormatArg(int v) : kind_(Kind::kSigned), s_(v) {}
    FormatArg(long v) : kind_(Kind::kSigned), s_(v) {}
    FormatArg(long long v) : kind_(Kind::kSigned), s_(v) {}
    FormatArg(unsigned v) : kind_(Kind::kUnsigned), u_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::kUnsigned), u_(v) {}
    FormatArg(unsigned long long v) : kind_(Kind::kUnsigned), u_(v) {}
    FormatArg(double v) : kind_(Kind::kDouble), d_(v) {}
    FormatArg(const char* v) : kind_(Kind::kString), str_(v ? v : "") {}
    FormatArg(const std::string& v) : kind_(Kind::kString), str_(v) {}
    FormatArg(std::string_view v) : kind_(Kind::kString), str_(v) {}

    Kind kind() const { return kind_; }
    long long AsSigned() const { return kind_ == Kind::kUnsigned ? static_cast<long long>(u_) : s_; }
    unsigned long long AsUnsigned() const {
        return kind_ == Kind::kSigned ? static_cast<unsigned long long>(s_) : u_;
    }
    double AsDouble() const { return d_; }
    std::string_view AsString() const { return str_; }

private:
    Kind kind_;
    long long s_ = 0;
    unsigned long long u_ = 0;
    double d_ = 0;
    std::string_view str_;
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
