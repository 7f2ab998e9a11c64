#include "drvinstall/action_config.h"

#include <cctype>
#include <climits>

#include "drvinstall/inf_file.h"
#include "drvinstall/text_encoding.h"
#include "platform/atomic_file.h"

namespace drvinstall {

namespace {

constexpr std::size_t kMaxConfigBytes = 1 << 20;
constexpr std::size_t npos = std::string::npos;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The section name of a header line, or false when the line is not one.
bool HeaderName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    const std::size_t close = line.find(']');
    name = Trim(close == npos ? line : line.substr(0, close));
    return true;
}

bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') return false;
    const std::size_t equals = trimmed.find('=');
    if (equals == npos) return false;
    key = Trim(trimmed.substr(0, equals));
    value = Trim(trimmed.substr(equals + 1));
    return true;
}

// The text's leading decimal number with its optional sign; 0 without one;
// saturated at LONG_MAX or LONG_MIN when it does not fit.
long LeadingNumber(std::string_view value) {
    std::size_t at = 0;
    bool negative = false;
    if (at < value.size() && (value[at] == '-' || value[at] == '+')) negative = value[at++] == '-';
    long number = 0;
    for (; at < value.size() && std::isdigit(static_cast<unsigned char>(value[at])); ++at) {
        const int digit = value[at] - '0';
        if (number > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
        number = number * 10 + digit;
    }
    return negative ? -number : number;
}

}  // namespace

bool CActionConfig::Load(const std::string& path, std::string* error) {
    std::string text;
    if (!platform::ReadWholeFile(path, kMaxConfigBytes, text, error)) return false;
    SetText(text);
    return true;
}

void CActionConfig::SetText(std::string_view text) {
    m_strBom.clear();
    m_Lines.clear();
    std::string converted;
    if (text.starts_with(kUtf16LeMark)) {
        m_strBom = kUtf16LeMark;
        converted = Utf16LeToUtf8(text.substr(kUtf16LeMark.size()));
        text = converted;
    } else if (text.starts_with(kUtf8Mark)) {
        m_strBom = kUtf8Mark;
        text.remove_prefix(kUtf8Mark.size());
    }
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        Line line;
        if (lf == npos) {
            line.text = text;
            text = {};
        } else {
            line.text = text.substr(0, lf);
            line.end = LineEnd::kLf;
            text.remove_prefix(lf + 1);
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = LineEnd::kCrLf;
            }
        }
        m_Lines.push_back(std::move(line));
    }
}

std::string CActionConfig::Text() const {
    std::string text;
    for (const Line& line : m_Lines) {
        text += line.text;
        if (line.end == LineEnd::kCrLf) text += '\r';
        if (line.end != LineEnd::kNone) text += '\n';
    }
    return text;
}

std::string CActionConfig::FileBytes() const {
    if (m_strBom == kUtf16LeMark) return m_strBom + Utf8ToUtf16Le(Text());
    return m_strBom + Text();
}

std::size_t CActionConfig::FindSection(std::string_view section) const {
    for (std::size_t n = 0; n < m_Lines.size(); ++n) {
        std::string_view name;
        if (HeaderName(m_Lines[n].text, name) && EqualNoCase(name, Trim(section))) return n;
    }
    return npos;
}

std::size_t CActionConfig::FindKey(std::size_t header, std::string_view key) const {
    for (std::size_t n = header + 1; n < m_Lines.size(); ++n) {
        std::string_view name;
        if (HeaderName(m_Lines[n].text, name)) break;
        std::string_view lineKey;
        std::string_view value;
        if (KeyOf(m_Lines[n].text, lineKey, value) && EqualNoCase(lineKey, Trim(key))) return n;
    }
    return npos;
}

bool CActionConfig::HasKey(std::string_view section, std::string_view key) const {
    const std::size_t header = FindSection(section);
    return header != npos && FindKey(header, key) != npos;
}

std::string CActionConfig::GetString(std::string_view section, std::string_view key) const {
    const std::size_t header = FindSection(section);
    if (header == npos) return {};
    const std::size_t at = FindKey(header, key);
    if (at == npos) return {};
    std::string_view name;
    std::string_view value;
    KeyOf(m_Lines[at].text, name, value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

long CActionConfig::GetInt(std::string_view section, std::string_view key, long fallback) const {
    if (!HasKey(section, key)) return fallback;
    return LeadingNumber(GetString(section, key));
}

bool CActionConfig::GetIntInRange(std::string_view section, std::string_view key, long fallback, long low,
                                  long high, long& value) const {
    value = fallback;
    if (!HasKey(section, key)) return true;
    const long number = LeadingNumber(GetString(section, key));
    if (number < low || number > high) return false;
    value = number;
    return true;
}

CActionConfig::LineEnd CActionConfig::FileLineEnd() const {
    for (const Line& line : m_Lines)
        if (line.end != LineEnd::kNone) return line.end;
    return LineEnd::kLf;
}

void CActionConfig::SetString(std::string_view section, std::string_view key, std::string_view value) {
    std::string text(Trim(key));
    text += '=';
    text += value;
    const LineEnd end = FileLineEnd();
    std::size_t header = FindSection(section);
    if (header == npos) {
        if (!m_Lines.empty() && m_Lines.back().end == LineEnd::kNone) m_Lines.back().end = end;
        std::string headerText = "[";
        headerText += Trim(section);
        headerText += ']';
        m_Lines.push_back({headerText, end});
        m_Lines.push_back({text, end});
        return;
    }
    const std::size_t at = FindKey(header, key);
    if (at != npos) {
        m_Lines[at].text = text;
        return;
    }
    // After the section's last line that is not blank.
    std::size_t last = header;
    for (std::size_t n = header + 1; n < m_Lines.size(); ++n) {
        std::string_view name;
        if (HeaderName(m_Lines[n].text, name)) break;
        if (!Trim(m_Lines[n].text).empty()) last = n;
    }
    if (m_Lines[last].end == LineEnd::kNone) m_Lines[last].end = end;
    m_Lines.insert(m_Lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, Line{text, end});
}

bool CActionConfig::Save(const std::string& path, std::string* error) const {
    return platform::WriteFileAtomic(path, std::string_view(FileBytes()), error);
}

}  // namespace drvinstall
