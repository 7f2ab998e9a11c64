#include "core/text/dictionary.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string_view>

#include "core/text/language_table.h"
#include "platform/atomic_file.h"

namespace {

constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr std::size_t kMaxFields = 255;

const char kColumnMessage[] =
    "Since the column name is not right, processing is interrupted.\nPlease check the column name of this "
    "file.";
const char kCommaMessage[] =
    "Since the number of commas is not in agreement, processing is interrupted.\nError Row : ";
const char kNoDataMessage[] = "There are no data in this file.";
const char kEncodingMessage[] =
    "Since the text is not valid in the code page of this language, processing is interrupted.\nError Row : ";

std::string OpenMessage(const std::string& path) {
    return "[" + path + "] file was not able to be opened.";
}

// Converts the whole file from the language's code page to UTF-8. The
// separators (LF, CR, comma, quote) are ASCII and never occur as the trail
// byte of a double-byte character in these code pages, so converting before
// splitting gives the same fields as splitting first. On failure `badOffset`
// is the input offset of the offending sequence.
bool ConvertToUtf8(const char* charset, const std::string& in, std::string& out, std::size_t& badOffset) {
    const auto nul = in.find('\0');
    if (nul != std::string::npos) {
        badOffset = nul;
        return false;
    }
    if (std::all_of(in.begin(), in.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        out = in;
        return true;
    }
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        badOffset = 0;
        return false;
    }
    out.resize(in.size() + in.size() / 2 + 16);  // grown below when a text needs more
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    bool ok = true;
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) continue;
        if (errno != E2BIG) {  // EILSEQ, or EINVAL for a sequence cut by the end of the file
            ok = false;
            break;
        }
        const std::size_t used = out.size() - dstLeft;
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dstLeft = out.size() - used;
    }
    if (ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) ok = false;
    iconv_close(cd);
    if (!ok) {
        badOffset = static_cast<std::size_t>(src - in.data());
        out.clear();
        return false;
    }
    out.resize(out.size() - dstLeft);
    return true;
}

// Splits a line into fields. False for a line that breaks the quoting rules
// or holds more than kMaxFields fields.
bool SplitFields(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        if (fields.size() == kMaxFields) return false;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) return false;  // unterminated
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (i < line.size() && line[i] != ',') return false;  // text after the closing quote
        } else {
            const std::size_t end = std::min(line.find(',', i), line.size());
            field.assign(line.substr(i, end - i));
            if (field.find('"') != std::string::npos) return false;  // quote inside an unquoted field
            i = end;
        }
        fields.push_back(std::move(field));
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

std::mutex g_currentMutex;
std::shared_ptr<const CDictionary> g_current;

}  // namespace

bool CodePageToUtf8(std::uint32_t codePage, const std::string& in, std::string& out, std::size_t& badOffset) {
    return ConvertToUtf8(CodePageCharset(codePage), in, out, badOffset);
}

bool CDictionary::Load(const std::string& path, const DictionaryMessageBox& messageBox) {
    Free();
    auto fail = [&](const std::string& text) {
        m_Entries.clear();
        m_Index.clear();
        if (messageBox) messageBox(text);
        return false;
    };

    std::string raw;
    // Found whatever the case of its name; the language stays the one asked for.
    if (!platform::ReadWholeFile(platform::FindFileNoCase(path), kMaxFileBytes, raw))
        return fail(OpenMessage(path));

    const std::string code = path.size() >= 7 ? path.substr(path.size() - 7, 3) : std::string();
    const LANGUAGE_INFO* language = FindLanguageByCode(code);
    // A code the table does not know is read as Western European text.
    std::string bytes;
    std::size_t badOffset = 0;
    if (!ConvertToUtf8(CodePageCharset(language ? language->codePage : 1252), raw, bytes, badOffset)) {
        const auto line =
            1 + std::count(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(badOffset), '\n');
        return fail(kEncodingMessage + std::to_string(line));
    }
    raw.clear();

    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    std::vector<std::string> fields;
    std::size_t headerCommas = 0;
    std::size_t keyColumn = 0;
    std::size_t textColumn = 0;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + pos, end - pos);
        pos = next;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lineNumber;

        if (!SplitFields(line, fields)) return fail(kCommaMessage + std::to_string(lineNumber));
        if (lineNumber == 1) {
            headerCommas = fields.size() - 1;
            std::size_t keyCount = 0;
            std::size_t textCount = 0;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (fields[f] == "ID1") {
                    keyColumn = f;
                    ++keyCount;
                }
                if (!code.empty() && fields[f] == code) {
                    textColumn = f;
                    ++textCount;
                }
            }
            if (keyCount != 1 || textCount != 1) return fail(kColumnMessage);
            continue;
        }
        if (fields.size() - 1 != headerCommas || fields[keyColumn].empty())
            return fail(kCommaMessage + std::to_string(lineNumber));
        entries.push_back({std::move(fields[keyColumn]), std::move(fields[textColumn])});
    }
    if (entries.empty()) return fail(kNoDataMessage);

    m_Entries = std::move(entries);
    m_Index.resize(m_Entries.size());
    for (std::size_t i = 0; i < m_Index.size(); ++i) m_Index[i] = i;
    // Stable, so that among equal keys the first line in the file comes first.
    std::stable_sort(m_Index.begin(), m_Index.end(),
                     [this](std::size_t a, std::size_t b) { return m_Entries[a].key < m_Entries[b].key; });
    return true;
}

std::string CDictionary::Lookup(const std::string& key) const {
    if (key.empty()) return {};
    const auto it =
        std::lower_bound(m_Index.begin(), m_Index.end(), key,
                         [this](std::size_t i, const std::string& k) { return m_Entries[i].key < k; });
    if (it == m_Index.end() || m_Entries[*it].key != key) return {};
    return m_Entries[*it].text;
}

void CDictionary::Free() {
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    m_Index.clear();
    m_Index.shrink_to_fit();
}

bool LoadDictionary(const std::string& path, const DictionaryMessageBox& messageBox) {
    FreeDictionary();
    auto dictionary = std::make_shared<CDictionary>();
    if (!dictionary->Load(path, messageBox)) return false;
    SetCurrentDictionary(std::move(dictionary));
    return true;
}

void FreeDictionary() {
    SetCurrentDictionary(nullptr);
}

void SetCurrentDictionary(std::shared_ptr<const CDictionary> dictionary) {
    std::shared_ptr<const CDictionary> old;
    {
        std::lock_guard<std::mutex> lock(g_currentMutex);
        old = std::move(g_current);
        g_current = std::move(dictionary);
    }
    // `old` is released outside the lock.
}

std::shared_ptr<const CDictionary> CurrentDictionary() {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    return g_current;
}

std::string LookupText(const std::string& key) {
    const auto dictionary = CurrentDictionary();
    return dictionary ? dictionary->Lookup(key) : std::string();
}
