#include "core/text/text_format.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Conversion {
    std::string flags;
    std::string width;
    std::string precision;  // without the '.'; "-" when there is a '.' alone
    bool hasPrecision = false;
    std::string length;
    char letter = 0;
};

// Splits a printf format into literal text and conversions. nullopt when the
// format holds anything this formatter does not accept.
struct Piece {
    std::string text;  // literal text (with %% already reduced) when !conv
    std::optional<Conversion> conv;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<std::vector<Piece>> Parse(std::string_view f) {
    std::vector<Piece> pieces;
    std::string literal;
    for (std::size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            literal += f[i++];
            continue;
        }
        ++i;
        if (i < f.size() && f[i] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        Conversion c;
        while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' || f[i] == '0')) {
            if (c.flags.size() >= 5) return std::nullopt;
            c.flags += f[i++];
        }
        while (i < f.size() && IsDigit(f[i])) c.width += f[i++];
        if (c.width.size() > 2) return std::nullopt;
        if (i < f.size() && f[i] == '.') {
            c.hasPrecision = true;
            ++i;
            while (i < f.size() && IsDigit(f[i])) c.precision += f[i++];
            if (c.precision.size() > 2) return std::nullopt;
        }
        while (i < f.size() && (f[i] == 'h' || f[i] == 'l')) {
            if (c.length.size() >= 2) return std::nullopt;
            c.length += f[i++];
        }
        if (i >= f.size()) return std::nullopt;
        const char letter = f[i++];
        switch (letter) {
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
            case 'o':
            case 'c':
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 's':
                break;
            default:  // '*', '$' (positional), 'n', 'p' and anything unknown
                return std::nullopt;
        }
        if (letter == 's' && !c.length.empty()) return std::nullopt;  // no wide strings
        c.letter = letter == 'i' ? 'd' : letter;
        if (!literal.empty()) pieces.push_back({std::move(literal), std::nullopt});
        literal.clear();
        pieces.push_back({{}, c});
    }
    if (!literal.empty()) pieces.push_back({std::move(literal), std::nullopt});
    return pieces;
}

std::vector<const Conversion*> Conversions(const std::vector<Piece>& pieces) {
    std::vector<const Conversion*> out;
    for (const auto& p : pieces) {
        if (p.conv) out.push_back(&*p.conv);
    }
    return out;
}

bool Same(const std::vector<Piece>& a, const std::vector<Piece>& b) {
    const auto ca = Conversions(a);
    const auto cb = Conversions(b);
    if (ca.size() != cb.size()) return false;
    for (std::size_t i = 0; i < ca.size(); ++i) {
        if (ca[i]->letter != cb[i]->letter || ca[i]->length != cb[i]->length) return false;
    }
    return true;
}

bool IsInteger(char letter) {
    return letter == 'd' || letter == 'u' || letter == 'x' || letter == 'X' || letter == 'o' || letter == 'c';
}

// Renders with our own length modifiers so that the argument width is known.
std::optional<std::string> Render(const std::vector<Piece>& pieces, std::initializer_list<FormatArg> args) {
    if (Conversions(pieces).size() != args.size()) return std::nullopt;
    std::string out;
    auto arg = args.begin();
    for (const auto& p : pieces) {
        if (!p.conv) {
            out += p.text;
            continue;
        }
        const Conversion& c = *p.conv;
        std::string conversion = "%" + c.flags + c.width;
        if (c.hasPrecision) conversion += "." + c.precision;
        int n = 0;
        char buf[512];
        if (c.letter == 's') {
            if (arg->kind() != FormatArg::Kind::kString) return std::nullopt;
            // Width and precision of %s are applied here, byte-wise as printf does.
            std::string s(arg->AsString());
            if (c.hasPrecision) {
                const std::size_t prec = c.precision.empty() ? 0 : std::stoul(c.precision);
                if (s.size() > prec) s.resize(prec);
            }
            const std::size_t width = c.width.empty() ? 0 : std::stoul(c.width);
            if (s.size() < width) {
                const std::string pad(width - s.size(), ' ');
                s = c.flags.find('-') != std::string::npos ? s + pad : pad + s;
            }
            out += s;
            ++arg;
            continue;
        }
        if (IsInteger(c.letter)) {
            if (arg->kind() == FormatArg::Kind::kString || arg->kind() == FormatArg::Kind::kDouble)
                return std::nullopt;
            if (c.letter == 'c') {
                conversion += 'c';
                n = std::snprintf(buf, sizeof buf, conversion.c_str(),
                                  static_cast<int>(arg->AsUnsigned() & 0xFF));
            } else if (c.letter == 'd') {
                conversion += "lld";
                n = std::snprintf(buf, sizeof buf, conversion.c_str(), arg->AsSigned());
            } else {
                conversion += "ll";
                conversion += c.letter;
                unsigned long long v = arg->AsUnsigned();
                // Keep the caller's width: a 32-bit value printed with %X stays 8 digits.
                if (c.length.empty() && arg->kind() == FormatArg::Kind::kSigned) v &= 0xFFFFFFFFull;
                n = std::snprintf(buf, sizeof buf, conversion.c_str(), v);
            }
        } else {
            if (arg->kind() == FormatArg::Kind::kString) return std::nullopt;
            const double v = arg->kind() == FormatArg::Kind::kDouble ? arg->AsDouble()
                             : arg->kind() == FormatArg::Kind::kSigned
                                 ? static_cast<double>(arg->AsSigned())
                                 : static_cast<double>(arg->AsUnsigned());
            conversion += c.letter;
            n = std::snprintf(buf, sizeof buf, conversion.c_str(), v);
        }
        if (n < 0) return std::nullopt;
        out.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
        ++arg;
    }
    return out;
}

}  // namespace

bool FormatMatches(std::string_view format, std::string_view expected) {
    const auto f = Parse(format);
    const auto e = Parse(expected);
    return f && e && Same(*f, *e);
}

std::string FormatText(std::string_view format, std::string_view expected,
                       std::initializer_list<FormatArg> args) {
    const auto e = Parse(expected);
    if (!e) return {};
    const auto f = Parse(format);
    if (f && Same(*f, *e)) {
        if (auto out = Render(*f, args)) return *out;
        return {};
    }
    if (auto out = Render(*e, args)) return *out;
    return {};
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t cut = maxBytes;
    // Step back over continuation bytes to the start of the cut sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}
