// The INF reader of the driver installation action.
#include "drvinstall/inf_file.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "drvinstall/text_encoding.h"
#include "platform/atomic_file.h"

namespace drvinstall {

namespace {

constexpr std::size_t kMaxInfBytes = 16u * 1024u * 1024u;
// What the %strings% of one file may insert in all: four times the file and
// 64 KiB. A driver package's INF inserts a few kilobytes.
constexpr std::size_t kMinInfExpansionBytes = 64u * 1024u;
constexpr std::size_t kInfExpansionFactor = 4;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string FoldCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

struct RawLine {
    std::string strSection;
    std::string strText;  // one logical line, comment removed
};

// Removes a comment and reports whether the line ends in a continuation "\".
std::string_view StripComment(std::string_view line, bool& continued) {
    bool inQuote = false;
    std::size_t end = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            inQuote = !inQuote;
        else if (line[i] == ';' && !inQuote) {
            end = i;
            break;
        }
    }
    std::string_view text = line.substr(0, end);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    continued = !text.empty() && text.back() == '\\';
    if (continued) text.remove_suffix(1);
    return text;
}

std::vector<RawLine> SplitLogicalLines(std::string_view text) {
    std::vector<RawLine> lines;
    std::string section;
    std::string pending;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        bool continued = false;
        std::string_view physical = StripComment(text.substr(pos, nl - pos), continued);
        pending.append(physical);
        pos = nl + 1;
        if (continued && pos <= text.size()) continue;
        std::string_view logical = Trim(pending);
        if (!logical.empty() && logical.front() == '[') {
            std::size_t close = logical.find(']');
            section = std::string(Trim(
                logical.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            lines.push_back({section, {}});  // marks the section as present even when empty
        } else if (!logical.empty() && !section.empty()) {
            lines.push_back({section, std::string(logical)});
        }
        pending.clear();
    }
    return lines;
}

// Keys folded to lower case; a large INF must not make lookups quadratic.
using StringTable = std::unordered_map<std::string, std::string>;

// The %key% references of the sections other than [Strings]. Every value
// inserted counts against one budget per file, so a short INF cannot expand
// without bound; past it a reference stays as written and the file is marked.
struct Expander {
    StringTable strings;
    std::size_t budget = 0;
    bool cut = false;
};

std::string Substitute(std::string_view text, Expander* expander) {
    if (expander == nullptr) return std::string(text);
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find('%', pos);
        if (open == std::string_view::npos) break;
        std::size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        std::string_view key = text.substr(open + 1, close - open - 1);
        if (key.empty()) {
            out += '%';
        } else {
            auto found = expander->strings.find(FoldCase(key));
            const std::string* value = found == expander->strings.end() ? nullptr : &found->second;
            if (value != nullptr && value->size() > expander->budget) {
                expander->cut = true;
                value = nullptr;
            }
            if (value != nullptr) {
                out += *value;
                expander->budget -= value->size();
            } else {
                out.append(text.substr(open, close - open + 1));
            }
        }
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}

struct Piece {
    std::string strText;
    bool bQuoted;
};

std::string JoinField(std::vector<Piece>& pieces, Expander* expander) {
    if (!pieces.empty() && !pieces.front().bQuoted) {
        std::string_view s = pieces.front().strText;
        while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
        pieces.front().strText = std::string(s);
    }
    if (!pieces.empty() && !pieces.back().bQuoted) {
        std::string_view s = pieces.back().strText;
        while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
        pieces.back().strText = std::string(s);
    }
    std::string out;
    for (const Piece& p : pieces) out += p.bQuoted ? p.strText : Substitute(p.strText, expander);
    pieces.clear();
    return out;
}

InfLine ParseLine(std::string_view text, Expander* expander) {
    InfLine line;
    std::vector<Piece> pieces;
    std::vector<std::string> fields;
    bool keyPossible = true;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            std::string quoted;
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        quoted += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += text[i++];
            }
            pieces.push_back({std::move(quoted), true});
            continue;
        }
        if (c == '=' && keyPossible) {
            line.strKey = JoinField(pieces, expander);
            keyPossible = false;
            ++i;
            continue;
        }
        if (c == ',') {
            fields.push_back(JoinField(pieces, expander));
            keyPossible = false;
            ++i;
            continue;
        }
        std::size_t end = text.find_first_of("\",=", i);
        if (end == std::string_view::npos) end = text.size();
        if (end == i) end = i + 1;  // an "=" after the key is ordinary text
        if (!pieces.empty() && !pieces.back().bQuoted)
            pieces.back().strText.append(text.substr(i, end - i));
        else
            pieces.push_back({std::string(text.substr(i, end - i)), false});
        i = end;
    }
    fields.push_back(JoinField(pieces, expander));
    line.fields = std::move(fields);
    return line;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

bool CInfFile::Load(const std::string& path, std::string* error) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, kMaxInfBytes, bytes, error)) return false;
    Parse(bytes);
    if (m_bExpansionCut) {
        if (error) *error = "'" + path + "': its %strings% expand to more than an INF may hold";
        return false;
    }
    return true;
}

void CInfFile::Parse(std::string_view text) {
    m_Sections.clear();
    std::string converted;
    if (text.starts_with(kUtf16LeMark)) {
        converted = Utf16LeToUtf8(text.substr(kUtf16LeMark.size()));
        text = converted;
    } else if (text.starts_with(kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
    }
    std::vector<RawLine> raw = SplitLogicalLines(text);

    Expander expander;
    expander.budget = kMinInfExpansionBytes + kInfExpansionFactor * text.size();
    for (const RawLine& r : raw) {
        if (!EqualNoCase(r.strSection, "Strings") || r.strText.empty()) continue;
        InfLine line = ParseLine(r.strText, nullptr);
        if (!line.strKey.empty() && !line.fields.empty())
            expander.strings[FoldCase(line.strKey)] = line.fields.front();  // the last definition wins
    }
    for (const RawLine& r : raw) {
        std::vector<InfLine>& section = m_Sections[FoldCase(r.strSection)];
        if (r.strText.empty()) continue;
        bool isStrings = EqualNoCase(r.strSection, "Strings");
        section.push_back(ParseLine(r.strText, isStrings ? nullptr : &expander));
    }
    m_bExpansionCut = expander.cut;
}

const std::vector<InfLine>* CInfFile::FindSection(std::string_view name) const {
    auto found = m_Sections.find(FoldCase(name));
    return found == m_Sections.end() ? nullptr : &found->second;
}

bool CInfFile::GetField(const InfLine& line, std::size_t index, std::string& out) {
    if (index == 0) {
        out = line.strKey;
        return true;
    }
    if (index > line.fields.size()) return false;
    out = line.fields[index - 1];
    return true;
}

}  // namespace drvinstall
