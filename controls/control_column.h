// The column definition of the list controls and the column object each
// control builds from it, with the text and header formats derived once.
#ifndef QUENTA_CONTROLS_CONTROL_COLUMN_H
#define QUENTA_CONTROLS_CONTROL_COLUMN_H

#include <cstdint>
#include <string>

#include "controls/win_names.h"

// Header item format bits.
constexpr std::uint32_t HDF_LEFT = 0x0000;
constexpr std::uint32_t HDF_RIGHT = 0x0001;
constexpr std::uint32_t HDF_CENTER = 0x0002;

// Align flags of a column definition.
constexpr std::uint32_t COLUMN_ALIGN_CENTER = 0x1;
constexpr std::uint32_t COLUMN_ALIGN_RIGHT = 0x2;
constexpr std::uint32_t COLUMN_WORDWRAP = 0x80000000u;

struct COLUMN_DEF {
    const char* text;     // title, already translated
    std::uint32_t align;  // COLUMN_ALIGN_*, COLUMN_WORDWRAP
    std::int32_t width;   // pixels
    std::uint32_t content;
};

class CControlColumn {
public:
    CControlColumn() = default;
    explicit CControlColumn(const COLUMN_DEF& def) { Assign(def); }

    void Assign(const COLUMN_DEF& def);

    const std::string& GetTitle() const { return m_strTitle; }
    std::int32_t GetWidth() const { return m_nWidth; }
    void SetWidth(std::int32_t width) { m_nWidth = width; }
    std::uint32_t GetContent() const { return m_nContent; }
    std::uint32_t GetAlign() const { return m_nAlign; }
    std::uint32_t GetTextFormat() const { return m_nTextFormat; }
    std::uint32_t GetHeaderFormat() const { return m_nHeaderFormat; }

    // The two formats an align word gives.
    static std::uint32_t TextFormatOf(std::uint32_t align);
    static std::uint32_t HeaderFormatOf(std::uint32_t align);

private:
    std::string m_strTitle;
    std::int32_t m_nWidth = 0;
    std::uint32_t m_nContent = 0;
    std::uint32_t m_nAlign = 0;
    std::uint32_t m_nTextFormat = win::DT_NOPREFIX;
    std::uint32_t m_nHeaderFormat = HDF_LEFT;
};

// The data list and graph control and the text list keep columns of one layout.
using CGraphColumn = CControlColumn;
using CListColumn = CControlColumn;

#endif
