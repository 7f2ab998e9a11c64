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

// Converts one line from the language's code page to UTF-8.
class CLineConverter {
public:
    explicit CLineConverter(const char* charset) : cd_(iconv_open("UTF-8", charset)) {}
    ~CLineConverter() {
        if (Ok()) iconv_close(cd_);
    }
    CLineConverter(const CLineConverter&) = delete;
    CLineConverter& operator=(const CLineConverter&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    bool Convert(std::string_view in, std::string& out) {
        out.clear();
        bool ascii = true;
        for (const char c : in) {
            if (c == '\0') return false;
            if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        }
        if (ascii) {
            out.assign(in);
            return true;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        while (srcLeft > 0) {
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
                if (errno != E2BIG) return false;  // EILSEQ, or EINVAL for a cut sequence
                const std::size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
            }
        }
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
        out.resize(out.size() - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
};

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

bool CDictionary::Load(const std::string& path, const DictionaryMessageBox& messageBox) {
    Free();
    auto fail = [&](const std::string& text) {
        entries_.clear();
        index_.clear();
        if (messageBox) messageBox(text);
        return false;
    };

    std::string bytes;
    if (!platform::ReadWholeFile(path, kMaxFileBytes, bytes)) return fail(OpenMessage(path));

    const std::string code = path.size() >= 7 ? path.substr(path.size() - 7, 3) : std::string();
    const LANGUAGE_INFO* language = FindLanguageByCode(code);
    // A code the table does not know is read as Western European text.
    CLineConverter converter(CodePageCharset(language ? language->codePage : 1252));
    if (!converter.Ok()) return fail(OpenMessage(path));

    std::vector<Entry> entries;
    std::vector<std::string> fields;
    std::string line;
    std::size_t headerCommas = 0;
    std::size_t keyColumn = 0;
    std::size_t textColumn = 0;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        std::string_view raw(bytes.data() + pos, end - pos);
        pos = next;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        ++lineNumber;

        if (!converter.Convert(raw, line)) return fail(kEncodingMessage + std::to_string(lineNumber));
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

    entries_ = std::move(entries);
    index_.resize(entries_.size());
    for (std::size_t i = 0; i < index_.size(); ++i) index_[i] = i;
    // Stable, so that among equal keys the first line in the file comes first.
    std::stable_sort(index_.begin(), index_.end(),
                     [this](std::size_t a, std::size_t b) { return entries_[a].key < entries_[b].key; });
    return true;
}

std::string CDictionary::Lookup(const std::string& key) const {
    if (key.empty()) return {};
    const auto it =
        std::lower_bound(index_.begin(), index_.end(), key,
                         [this](std::size_t i, const std::string& k) { return entries_[i].key < k; });
    if (it == index_.end() || entries_[*it].key != key) return {};
    return entries_[*it].text;
}

void CDictionary::Free() {
    entries_.clear();
    entries_.shrink_to_fit();
    index_.clear();
    index_.shrink_to_fit();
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
