// What the option sheet's font, unit and language pages list, select and
// write, without windows. Every page writes only when the technician opened
// it (MarkShown) and the sheet was confirmed; a list without selection
// writes nothing. Selections are list positions, -1 for none.
#ifndef QUENTA_CORE_SESSION_OPTION_PAGES_H
#define QUENTA_CORE_SESSION_OPTION_PAGES_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/items/unit_setting.h"
#include "core/session/manager_settings.h"

namespace platform {
class CSettingsStore;
}

class COptionPageModel {
public:
    void MarkShown() { m_bShown = true; }
    bool WasShown() const { return m_bShown; }

private:
    bool m_bShown = false;
};

// Windows' MulDiv: a * b / c rounded half away from zero; 0 when c is 0.
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c);

class CFontPageModel : public COptionPageModel {
public:
    static constexpr std::array<int, 14> kSizePoints = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36};
    struct STYLE {
        const char* Key;
        std::int32_t Weight;
    };
    static constexpr std::array<STYLE, 2> kStyles = {
        {{"IDL_RES_FONT_NOMAL", 400}, {"IDL_RES_FONT_BOLD", 700}}};
    // Longest face name the view font keeps (its face field holds 32 bytes with the end mark).
    static constexpr std::size_t kMaxFaceBytes = 31;

    // `faces`: the installed faces; vertical-writing faces (a leading '@'),
    // empty names and names too long to be kept are left out, the rest
    // sorted without regard to case, each once. `pixelsPerInch`: vertical
    // resolution of the display the sizes are meant for.
    CFontPageModel(const VIEW_FONT& font, const std::vector<std::string>& faces, int pixelsPerInch);

    const std::vector<std::string>& Faces() const { return m_Faces; }
    // "%d" of each size in points.
    std::vector<std::string> SizeTexts() const;
    // The height stored for a size: minus its pixel height.
    std::int32_t SizeHeight(std::size_t index) const;

    // The entries that match the page's font (exact face, height, weight).
    int FaceSelection() const;
    int SizeSelection() const;
    int StyleSelection() const;

    // The selected entries replace the font's values (none keeps them); the
    // three values are then written. False, with nothing changed in the
    // store, when it refuses the writes. True without writing when the page
    // was never shown.
    bool Apply(int face, int size, int style, platform::CSettingsStore& user);
    const VIEW_FONT& Font() const { return m_Font; }

private:
    VIEW_FONT m_Font;
    std::vector<std::string> m_Faces;
    int m_nPixelsPerInch;
};

class CUnitPageModel : public COptionPageModel {
public:
    struct ENTRY {
        std::uint32_t Code;
        const char* Key;
    };
    // `systemLangId`: the system's default language; 0x411 shows the "_J" temperature texts.
    CUnitPageModel(const std::array<UNIT_SETTING, 4>& units, std::uint32_t systemLangId);

    // The units of category 1 to 4 in list order.
    const std::vector<ENTRY>& Entries(std::uint32_t category) const;
    // The entry of the category's current choice; -1 when the choice names no entry.
    int Selection(std::uint32_t category) const;
    // Each category with a selection takes its position as the choice; the
    // SI flags stay. Positions outside the list change nothing.
    void Apply(const std::array<int, 4>& selections);
    const std::array<UNIT_SETTING, 4>& Units() const { return m_Units; }

private:
    UNIT_SETTING* RowOf(std::uint32_t category);
    const UNIT_SETTING* RowOf(std::uint32_t category) const;

    std::array<UNIT_SETTING, 4> m_Units;
    std::array<std::vector<ENTRY>, 4> m_Entries;
};

class CLanguagePageModel : public COptionPageModel {
public:
    struct ENTRY {
        std::string Text;
        std::uint16_t LangId;
    };
    using TextLookup = std::function<std::string(const std::string& key)>;

    // The names of the dictionary files ("*.csv", the extension in any case)
    // in `folder`, sorted; empty when the folder cannot be read.
    static std::vector<std::string> ListDictionaryFiles(const std::string& folder);

    // `fileNames` as above; a name's first three characters are the language
    // code (exact case). `stored`: the profile's LanguageId, 0 meaning
    // `running`, the language the program runs in.
    CLanguagePageModel(const std::vector<std::string>& fileNames, std::uint32_t stored, std::uint16_t running,
                       const TextLookup& lookup);

    // Known languages with a name text, sorted by the text, each once.
    const std::vector<ENTRY>& Entries() const { return m_Entries; }
    int Selection() const;
    // Writes the selected language as the profile's LanguageId. True without
    // writing when the page was never shown or nothing is selected; false
    // when the store refuses.
    bool Apply(int selection, platform::CSettingsStore& user);

private:
    std::vector<ENTRY> m_Entries;
    std::uint16_t m_nCurrent;
};

#endif
