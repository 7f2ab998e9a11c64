/*
 * Turns a column definition into a stored column whose text and header formats are worked out
 * once, in Assign.
 */
#include "controls/control_column.h"

std::uint32_t CControlColumn::TextFormatOf(std::uint32_t align) {
    std::uint32_t format = win::DT_LEFT | win::DT_NOPREFIX;
    // Centre wins when both align bits are set, as in HeaderFormatOf. Example: 0x80000001 gives
    // DT_CENTER, DT_NOPREFIX and DT_WORDBREAK here and HDF_CENTER there.
    if (align & COLUMN_ALIGN_CENTER)
        format = win::DT_CENTER | win::DT_NOPREFIX;
    else if (align & COLUMN_ALIGN_RIGHT)
        format = win::DT_RIGHT | win::DT_NOPREFIX;
    format |= (align & COLUMN_WORDWRAP) ? win::DT_WORDBREAK : win::DT_SINGLELINE;
    return format;
}

std::uint32_t CControlColumn::HeaderFormatOf(std::uint32_t align) {
    if (align & COLUMN_ALIGN_CENTER) return HDF_CENTER;
    if (align & COLUMN_ALIGN_RIGHT) return HDF_RIGHT;
    return HDF_LEFT;
}

void CControlColumn::Assign(const COLUMN_DEF& def) {
    m_strTitle = def.text ? def.text : "";
    m_nWidth = def.width;
    m_nContent = def.content;
    m_nAlign = def.align;
    m_nTextFormat = TextFormatOf(def.align);
    m_nHeaderFormat = HeaderFormatOf(def.align);
}
