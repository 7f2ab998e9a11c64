#include "launcher/ini_file.h"

#include <iconv.h>

#include <cctype>
#include <cstdlib>

namespace {

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

bool ConvertToUtf8(std::string_view in, std::uint32_t codePage, std::string& out) {
    const std::string charset = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string buffer(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) && srcLeft == 0;
    if (ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) ok = false;
    iconv_close(cd);
    if (!ok) return false;
    buffer.resize(buffer.size() - dstLeft);
    out = std::move(buffer);
    return true;
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool CIniFile::Load(const std::string& path, std::uint32_t codePage, std::string* error,
                    platform::ReadFault* fault) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, kMaxFileBytes, bytes, error, fault)) return false;
    if (LoadText(bytes, codePage)) return true;
    if (error) *error = "'" + path + "' is neither UTF-8 nor text of code page " + std::to_string(codePage);
    return false;
}

bool CIniFile::LoadText(std::string_view bytes, std::uint32_t codePage) {
    std::string text;
    // A byte-order mark does not make the rest UTF-8: it is checked like any file.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (IsValidUtf8(bytes)) {
        text = bytes;
    } else if (!ConvertToUtf8(bytes, codePage, text)) {
        return false;
    }

    std::string section;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first == line.size() || line[first] == ';') continue;
        if (line[first] == '[') {
            std::string_view name = line.substr(first + 1);
            name = name.substr(0, name.find(']'));
            section = Upper(name);
            m_Sections[section];
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            m_Sections[section][Upper(TrimBlanks(line))].clear();
        } else {
            m_Sections[section][Upper(TrimBlanks(line.substr(0, eq)))] =
                std::string(TrimBlanks(line.substr(eq + 1)));
        }
    }
    return true;
}

const std::string* CIniFile::Find(std::string_view section, std::string_view key) const {
    const auto s = m_Sections.find(Upper(section));
    if (s == m_Sections.end()) return nullptr;
    const auto k = s->second.find(Upper(key));
    return k == s->second.end() ? nullptr : &k->second;
}

std::string CIniFile::GetRaw(std::string_view section, std::string_view key) const {
    const std::string* value = Find(section, key);
    return value ? *value : std::string();
}

std::string CIniFile::GetString(std::string_view section, std::string_view key) const {
    const std::string* value = Find(section, key);
    return value ? FormatIniMessage(*value, nullptr) : std::string();
}

std::string CIniFile::GetFormatted(std::string_view section, std::string_view key,
                                   const std::vector<std::string>& inserts) const {
    const std::string* value = Find(section, key);
    return value ? FormatIniMessage(*value, &inserts) : std::string();
}

long CIniFile::GetInt(std::string_view section, std::string_view key) const {
    const std::string* value = Find(section, key);
    if (!value) return 0;
    return std::strtol(value->c_str(), nullptr, 0);
}

bool CIniFile::HasKey(std::string_view section, std::string_view key) const {
    return Find(section, key) != nullptr;
}

std::string FormatIniMessage(std::string_view text, const std::vector<std::string>* inserts) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char e = text[i + 1];
        if (e == 'n') {
            out += "\r\n";
            ++i;
        } else if (e == 't') {
            out += '\t';
            ++i;
        } else if (e == '%') {
            out += '%';
            ++i;
        } else if (e == '0') {
            break;
        } else if (e >= '1' && e <= '9') {
            std::size_t end = i + 2;
            unsigned index = static_cast<unsigned>(e - '0');
            if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
                index = index * 10 + static_cast<unsigned>(text[end] - '0');
                ++end;
            }
            // A printf-like "!s!" after the number belongs to the insert.
            if (end < text.size() && text[end] == '!') {
                const std::size_t close = text.find('!', end + 1);
                if (close != std::string_view::npos) end = close + 1;
            }
            if (inserts && index <= inserts->size()) {
                out += (*inserts)[index - 1];
            } else {
                out.append(text.substr(i, end - i));
            }
            i = end - 1;
        } else {
            out += c;
        }
    }
    return out;
}
