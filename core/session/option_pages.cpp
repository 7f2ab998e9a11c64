/*
 * Builds the lists behind three option pages, finds the entry that matches the current setting and
 * takes over what was selected. Each model fills its list in the constructor, so list positions
 * stay valid until Apply turns them back into a face, height, weight, unit choice or language id.
 * The font and language pages write to the settings store themselves, while the unit page only
 * changes its own rows, which the caller fetches with Units().
 */
#include "core/session/option_pages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/items/ctrl_item.h"
#include "core/text/language_table.h"
#include "platform/settings_store.h"

namespace {

// Changes ASCII letters only, independent of the locale; the bytes of a multi-byte character pass
// through unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The order of a sorted list box: letters without regard to case, ties by bytes.
bool ListOrder(const std::string& a, const std::string& b) {
    // The first differing byte decides, compared as unsigned so that bytes from 0x80 up sort after
    // ASCII. If one name begins with the other, the shorter comes first. The final byte comparison
    // puts "Arial" before "arial" and leaves only identical names equal.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = Lower(a[i]);
        const char y = Lower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// At least one character must stand before the extension, so a file named just ".csv" is refused.
bool EndsWithCsv(const std::string& name) {
    if (name.size() <= 4) return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && Lower(tail[1]) == 'c' && Lower(tail[2]) == 's' && Lower(tail[3]) == 'v';
}

// The first match wins, and -1 is the "no selection" value that the Selection methods pass on.
int FindIndex(std::size_t count, const std::function<bool(std::size_t)>& match) {
    for (std::size_t i = 0; i < count; ++i)
        if (match(i)) return static_cast<int>(i);
    return -1;
}

bool InRange(int selection, std::size_t count) {
    return selection >= 0 && static_cast<std::size_t>(selection) < count;
}

}  // namespace

// Works on absolute values and puts the sign back last, so halves round away from zero on both
// sides. Doubling both terms lets half the divisor be added without losing a fraction: 11 * 96 /
// 72 gives (2112 + 72) / 144 = 15, and -3 * 1 / 2 gives -2.
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return 0;
    const std::int64_t p = std::int64_t{a} * b;
    const std::int64_t q = (std::llabs(p) * 2 + std::llabs(c)) / (std::int64_t{std::llabs(c)} * 2);
    return static_cast<std::int32_t>((p < 0) != (c < 0) ? -q : q);
}

// Font page

CFontPageModel::CFontPageModel(const VIEW_FONT& font, const std::vector<std::string>& faces,
                               int pixelsPerInch)
    : m_Font(font), m_nPixelsPerInch(pixelsPerInch) {
    for (const std::string& face : faces) {
        if (face.empty() || face[0] == '@' || face.size() > kMaxFaceBytes) continue;
        m_Faces.push_back(face);
    }
    std::sort(m_Faces.begin(), m_Faces.end(), ListOrder);
    // Removes neighbours only, so it relies on the sort above. Names that differ just in case both
    // stay.
    m_Faces.erase(std::unique(m_Faces.begin(), m_Faces.end()), m_Faces.end());
}

std::vector<std::string> CFontPageModel::SizeTexts() const {
    std::vector<std::string> texts;
    for (int points : kSizePoints) texts.push_back(std::to_string(points));
    return texts;
}

std::int32_t CFontPageModel::SizeHeight(std::size_t index) const {
    // A point is 1/72 inch: 10 points at 96 pixels per inch are 13.33 pixels, stored as -13. An
    // index past the size list throws std::out_of_range.
    return -MulDivRound(kSizePoints.at(index), m_nPixelsPerInch, 72);
}

int CFontPageModel::FaceSelection() const {
    return FindIndex(m_Faces.size(), [this](std::size_t i) { return m_Faces[i] == m_Font.FaceName; });
}

int CFontPageModel::SizeSelection() const {
    // Compares pixel heights, not points, so a height stored for another resolution may match no
    // entry; Apply then keeps it unless a size is selected.
    return FindIndex(kSizePoints.size(), [this](std::size_t i) { return SizeHeight(i) == m_Font.Height; });
}

int CFontPageModel::StyleSelection() const {
    return FindIndex(kStyles.size(), [this](std::size_t i) { return kStyles[i].Weight == m_Font.Weight; });
}

bool CFontPageModel::Apply(int face, int size, int style, platform::CSettingsStore& user) {
    if (!WasShown()) return true;
    // Changes go into a copy, so m_Font still holds the old values when the store refuses a write.
    VIEW_FONT font = m_Font;
    if (InRange(face, m_Faces.size())) font.FaceName = m_Faces[static_cast<std::size_t>(face)];
    if (InRange(size, kSizePoints.size())) font.Height = SizeHeight(static_cast<std::size_t>(size));
    if (InRange(style, kStyles.size())) font.Weight = kStyles[static_cast<std::size_t>(style)].Weight;
    // The height is negative and is stored as its unsigned 32-bit pattern, -13 as 4294967283, so a
    // reader has to cast it back to signed.
    if (!user.SetString(kSettingsKey, "ViewFont FaceName", font.FaceName) ||
        !user.SetU32(kSettingsKey, "ViewFont Height", static_cast<std::uint32_t>(font.Height)) ||
        !user.SetU32(kSettingsKey, "ViewFont Weight", static_cast<std::uint32_t>(font.Weight)))
        return false;
    m_Font = font;
    return true;
}

// Unit page

CUnitPageModel::CUnitPageModel(const std::array<UNIT_SETTING, 4>& units, std::uint32_t systemLangId)
    : m_Units(units) {
    const std::uint32_t(*codes)[UNIT_CHOICES_PER_CATEGORY] = nullptr;
    std::uint32_t rows = 0;
    CCtrlItem::GetUnitCodeTable(&codes, &rows);
    // Row c of the code table belongs to category c + 1. A row ends at its first zero code or when
    // all its places are used, and the position in it is what nChoice stores.
    for (std::uint32_t c = 0; c < m_Entries.size() && c < rows; ++c) {
        for (std::uint32_t i = 0; i < UNIT_CHOICES_PER_CATEGORY && codes[c][i] != 0; ++i)
            m_Entries[c].push_back({codes[c][i], CCtrlItem::GetUnitKeyOfCode(codes[c][i], systemLangId)});
    }
}

const std::vector<CUnitPageModel::ENTRY>& CUnitPageModel::Entries(std::uint32_t category) const {
    // The method returns a reference, so a category outside the list needs an empty vector that
    // outlives the call.
    static const std::vector<ENTRY> kNone;
    return category >= 1 && category <= m_Entries.size() ? m_Entries[category - 1] : kNone;
}

// Searches by category number, so the order of the rows in m_Units does not matter. Null when no
// row has the category.
UNIT_SETTING* CUnitPageModel::RowOf(std::uint32_t category) {
    for (UNIT_SETTING& row : m_Units)
        if (row.nCategory == category) return &row;
    return nullptr;
}

const UNIT_SETTING* CUnitPageModel::RowOf(std::uint32_t category) const {
    for (const UNIT_SETTING& row : m_Units)
        if (row.nCategory == category) return &row;
    return nullptr;
}

int CUnitPageModel::Selection(std::uint32_t category) const {
    const UNIT_SETTING* row = RowOf(category);
    // A stored choice is only a number: one beyond the list selects nothing.
    if (row == nullptr || row->nChoice >= Entries(category).size()) return -1;
    return static_cast<int>(row->nChoice);
}

// selections[0] belongs to category 1. A category without a row, or with -1 selected, keeps its
// old choice.
void CUnitPageModel::Apply(const std::array<int, 4>& selections) {
    if (!WasShown()) return;
    for (std::uint32_t category = 1; category <= selections.size(); ++category) {
        const int selection = selections[category - 1];
        UNIT_SETTING* row = RowOf(category);
        if (row == nullptr || !InRange(selection, Entries(category).size())) continue;
        row->nChoice = static_cast<std::uint32_t>(selection);
    }
}

// Language page

std::vector<std::string> CLanguagePageModel::ListDictionaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives no names; an error while moving on ends the loop but
    // keeps the names found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so that an entry whose type cannot be read is skipped without
        // ending the loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (EndsWithCsv(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Only the low 16 bits of a stored id are kept, as that is the width the entries are compared in.
CLanguagePageModel::CLanguagePageModel(const std::vector<std::string>& fileNames, std::uint32_t stored,
                                       std::uint16_t running, const TextLookup& lookup)
    : m_nCurrent(stored == 0 ? running : static_cast<std::uint16_t>(stored)) {
    for (const std::string& name : fileNames) {
        if (!EndsWithCsv(name) || name.size() < 3) continue;
        const LANGUAGE_INFO* row = FindLanguageByCode(std::string_view(name).substr(0, 3));
        if (row == nullptr) continue;
        std::string text = lookup ? lookup(row->nameKey) : std::string();
        // A language without a name text could not be shown in the list; with no lookup at all the
        // list stays empty.
        if (text.empty()) continue;
        // One entry per language, as a folder that ignores case would give.
        const bool known = std::any_of(m_Entries.begin(), m_Entries.end(),
                                       [row](const ENTRY& e) { return e.LangId == row->langId; });
        if (!known) m_Entries.push_back({std::move(text), row->langId});
    }
    std::stable_sort(m_Entries.begin(), m_Entries.end(),
                     [](const ENTRY& a, const ENTRY& b) { return ListOrder(a.Text, b.Text); });
}

int CLanguagePageModel::Selection() const {
    return FindIndex(m_Entries.size(), [this](std::size_t i) { return m_Entries[i].LangId == m_nCurrent; });
}

bool CLanguagePageModel::Apply(int selection, platform::CSettingsStore& user) {
    if (!WasShown() || !InRange(selection, m_Entries.size())) return true;
    const std::uint16_t langId = m_Entries[static_cast<std::size_t>(selection)].LangId;
    if (!user.SetU32(kSettingsKey, "LanguageId", langId)) return false;
    // Updated only after the store took the value, so Selection() keeps naming the old language
    // after a refusal.
    m_nCurrent = langId;
    return true;
}
