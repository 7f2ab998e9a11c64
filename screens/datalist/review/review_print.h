// The data-list screen's printed header lines and its colour profile names.
#ifndef QUENTA_SCREENS_DATALIST_REVIEW_REVIEW_PRINT_H
#define QUENTA_SCREENS_DATALIST_REVIEW_REVIEW_PRINT_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/session/print_header.h"
#include "screens/datalist/review/review_logic.h"

// Profile values of the set colours in section "Settings".
extern const char* const kGraphColourValues[3];

// The header lines of the first page (none for the others).
std::vector<PRINT_HEADER_LINE> BuildPrintHeaderLines(CDataListReview& review, CDataListLogic& logic,
                                                     bool firstPage, const std::string& title,
                                                     const std::tm& now, const std::string& systemName,
                                                     const BarLookup& lookup, const DtcTextLookup& dtcText);

#endif
