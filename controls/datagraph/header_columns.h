// The header control of the list controls, filled from their column objects.
#ifndef QUENTA_CONTROLS_DATAGRAPH_HEADER_COLUMNS_H
#define QUENTA_CONTROLS_DATAGRAPH_HEADER_COLUMNS_H

#include <wx/headerctrl.h>

#include <cstdint>
#include <vector>

#include "controls/control_column.h"

// One resizable header item per column at the given widths, in the columns'
// header alignment; nothing is rebuilt while `shown` already holds these
// widths for as many items (shown takes the widths).
void FillHeaderColumns(wxHeaderCtrlSimple* header, const std::vector<CControlColumn>& columns,
                       const std::vector<std::int32_t>& widths, std::vector<std::int32_t>& shown);

#endif
