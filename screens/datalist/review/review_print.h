// The data-list screen's printed header lines and its colour profile names.
#ifndef QUENTA_SCREENS_DATALIST_REVIEW_REVIEW_PRINT_H
#define QUENTA_SCREENS_DATALIST_REVIEW_REVIEW_PRINT_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "screens/datalist/review/review_logic.h"

// One header line: label, value and colour (0xFFFFFFFF: the text colour).
struct PRINT_HEADER_LINE {
    std::string label;
    std::string value;
    std::uint32_t colour = 0xFFFFFFFF;
    bool operator==(const PRINT_HEADER_LINE&) const = default;
};

// Profile values of the set colours in section "Settings".
extern const char* const kGraphColourValues[3];

// The date as the long date form ("Thursday, December 17, 2026").
std::string FormatPrintDate(const std::tm& when);
// The time with a dictionary strftime format; a format with any conversion
// other than the time fields is refused for "%H:%M:%S".
std::string FormatPrintTime(const std::tm& when, const std::string& format);

// The header lines of the first page (none for the others).
std::vector<PRINT_HEADER_LINE> BuildPrintHeaderLines(CDataListReview& review, CDataListLogic& logic,
                                                     bool firstPage, const std::string& title,
                                                     const std::tm& now, const std::string& systemName,
                                                     const BarLookup& lookup, const DtcTextLookup& dtcText);

#endif
