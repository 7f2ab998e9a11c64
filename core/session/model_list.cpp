#include "core/session/model_list.h"

#include "core/text/dictionary.h"
#include "platform/atomic_file.h"

namespace {

constexpr std::size_t kMaxFileBytes = 32u << 20;

// The longest prefix of at most `maxChars` UTF-8 characters.
void CutToCharacters(std::string& text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (chars++ == maxChars) {
            text.resize(i);
            return;
        }
    }
}

class CsvReader {
public:
    explicit CsvReader(std::string_view text) : m_Text(text) {}

    // The next line's fields; false at the end of the text.
    bool NextLine(std::vector<std::string>& fields) {
        fields.clear();
        if (m_nPos >= m_Text.size()) return false;
        std::string field;
        bool quoted = false;  // inside quotes
        bool fieldStarted = false;
        while (m_nPos < m_Text.size()) {
            const char c = m_Text[m_nPos++];
            if (quoted) {
                if (c != '"') {
                    field += c;
                } else if (m_nPos < m_Text.size() && m_Text[m_nPos] == '"') {
                    field += '"';
                    ++m_nPos;
                } else {
                    quoted = false;
                }
                continue;
            }
            if (c == '"' && !fieldStarted) {
                quoted = true;
                fieldStarted = true;
            } else if (c == ',') {
                Finish(fields, field);
                fieldStarted = false;
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && m_nPos < m_Text.size() && m_Text[m_nPos] == '\n') ++m_nPos;
                break;
            } else {
                field += c;
                fieldStarted = true;
            }
        }
        Finish(fields, field);
        return true;
    }

private:
    static void Finish(std::vector<std::string>& fields, std::string& field) {
        CutToCharacters(field, kModelListMaxFieldChars);
        fields.push_back(std::move(field));
        field.clear();
    }

    std::string_view m_Text;
    std::size_t m_nPos = 0;
};

long long Clamp(long long v, long long lo, long long hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

std::string ModelListCellText(std::string_view field) {
    std::string line;
    line.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\r' || field[i] == '\n') {
            if (field[i] == '\r' && i + 1 < field.size() && field[i + 1] == '\n') ++i;
            line += ' ';
        } else {
            line += field[i];
        }
    }
    return line;
}

ModelListTable ParseModelListCsv(std::string_view text) {
    ModelListTable table;
    CsvReader reader(text);
    std::vector<std::string> fields;
    if (!reader.NextLine(fields)) return table;
    if (fields.size() > kModelListMaxColumns) fields.resize(kModelListMaxColumns);
    table.Columns = std::move(fields);
    while (table.Rows.size() < kModelListMaxRows && reader.NextLine(fields)) {
        if (fields.size() > table.Columns.size()) fields.resize(table.Columns.size());
        table.Rows.push_back(std::move(fields));
    }
    return table;
}

bool LoadModelListCsv(const std::string& path, std::uint32_t codePage, ModelListTable& table) {
    table = {};
    std::string raw;
    if (!platform::ReadWholeFile(path, kMaxFileBytes, raw)) return false;
    std::string text;
    std::size_t badOffset = 0;
    if (!CodePageToUtf8(codePage, raw, text, badOffset)) return false;
    table = ParseModelListCsv(text);
    return true;
}

WindowBox PlaceModelListWindow(long long storedWidth, long long storedHeight, const WindowBox& templateBox,
                               const WindowBox* parent, const WindowBox& desktop) {
    WindowBox box;
    box.width = storedWidth >= 1 ? storedWidth : templateBox.width;
    box.height = storedHeight >= 1 ? storedHeight : templateBox.height;
    if (parent) {
        box.x = parent->x + (parent->width - box.width) / 2;
        box.y = parent->y + (parent->height - box.height) / 2;
    } else {
        box.x = templateBox.x;
        box.y = templateBox.y;
    }
    const long long right = desktop.x + desktop.width;
    const long long bottom = desktop.y + desktop.height;
    if (box.x + box.width > right) box.x = right - box.width;
    if (box.y + box.height > bottom) box.y = bottom - box.height;
    if (box.x < desktop.x) box.x = desktop.x;
    if (box.y < desktop.y) box.y = desktop.y;
    box.width = Clamp(box.width, 0, right - box.x);
    box.height = Clamp(box.height, 0, bottom - box.y);
    return box;
}
