#include "controls/control_column.h"

std::uint32_t CControlColumn::TextFormatOf(std::uint32_t align) {
    std::uint32_t format = win::DT_LEFT | win::DT_NOPREFIX;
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
    Title = def.text ? def.text : "";
    Width = def.width;
    Content = def.content;
    Align = def.align;
    TextFormat = TextFormatOf(def.align);
    HeaderFormat = HeaderFormatOf(def.align);
}
