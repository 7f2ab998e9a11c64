/*
 * Rebuilds a header control from column objects, skipping the work when the widths and the item
 * count are unchanged.
 */
#include "controls/datagraph/header_columns.h"

void FillHeaderColumns(wxHeaderCtrlSimple* header, const std::vector<CControlColumn>& columns,
                       const std::vector<std::int32_t>& widths, std::vector<std::int32_t>& shown) {
    if (widths == shown && header->GetColumnCount() == columns.size()) return;
    shown = widths;
    header->DeleteAllColumns();
    // The shorter list sets the number of items: five columns with three widths give three items.
    for (std::size_t i = 0; i < columns.size() && i < widths.size(); ++i) {
        const std::uint32_t format = columns[i].GetHeaderFormat();
        const wxAlignment align =
            format == HDF_CENTER ? wxALIGN_CENTRE : (format == HDF_RIGHT ? wxALIGN_RIGHT : wxALIGN_LEFT);
        header->AppendColumn(wxHeaderColumnSimple(wxString::FromUTF8(columns[i].GetTitle()), widths[i], align,
                                                  wxCOL_RESIZABLE));
    }
}
