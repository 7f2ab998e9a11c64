// The header lines a printout starts with, and the date, time, part-number
// and frame-number texts they are written with, the same on every screen.
#ifndef QUENTA_CORE_SESSION_PRINT_HEADER_H
#define QUENTA_CORE_SESSION_PRINT_HEADER_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <locale>
#include <string>
#include <vector>

// One header line: label, value and colour (0xFFFFFFFF: the text colour).
struct PRINT_HEADER_LINE {
    std::string label;
    std::string value;
    std::uint32_t colour = 0xFFFFFFFF;
    bool operator==(const PRINT_HEADER_LINE&) const = default;
};

// The dictionary text of a key.
using HeaderLookup = std::function<std::string(const char* key)>;

// The current local time.
std::tm PrintTimeNow();
// The date as the locale writes it ("%x"). Without an argument the user's
// locale (LC_TIME, LANG), whatever the program set for numbers; a locale
// that cannot be used, or one that gives no UTF-8, writes the C form.
std::string FormatPrintDate(const std::tm& when, const std::locale& locale);
std::string FormatPrintDate(const std::tm& when);
// The time with a dictionary strftime format; a format with any conversion
// other than the time fields is refused for "%H:%M:%S".
std::string FormatPrintTime(const std::tm& when, const std::string& format);
// Ident2 as printed: up to its first zero byte, at most 16 characters.
std::string PartNumberText(const std::uint8_t* ident2);
// The frame number as printed: one blank when there is none.
std::string FrameNumberText(const std::string& frameNumber);

// Generic OBD-II identification of the session: the VIN, then each ECU's calibration ids and
// CVNs as "<ECU address>: <value>"; no lines for what the vehicle did not report.
std::vector<PRINT_HEADER_LINE> VehicleInfoLines(const std::string& vin,
                                                const std::vector<std::string>& calibrationIds,
                                                const std::vector<std::string>& cvns,
                                                const HeaderLookup& lookup);
// The same lines as the text a recording keeps: "label: value", one a line.
std::string VehicleInfoText(const std::vector<PRINT_HEADER_LINE>& lines);
// The lines again from such a text; a line without ": " is a value without a label.
std::vector<PRINT_HEADER_LINE> VehicleInfoLinesOfText(const std::string& text);

// Title, date, time and system: the lines every first page starts with.
std::vector<PRINT_HEADER_LINE> PrintHeaderHead(const std::string& title, const std::tm& now,
                                               const std::string& systemName, const HeaderLookup& lookup);
// The default header of a screen: the head, then the session's part number
// and frame number, then the vehicle's identification lines.
std::vector<PRINT_HEADER_LINE> DefaultPrintHeaderLines(
    const std::string& title, const std::tm& now, const std::string& systemName, const std::uint8_t* ident2,
    const std::string& frameNumber, const HeaderLookup& lookup,
    const std::vector<PRINT_HEADER_LINE>& vehicleInfo = {});

#endif
