/*
 * Builds the label and value lines at the top of a printout and formats the date, time and
 * identification texts in them. DefaultPrintHeaderLines starts from PrintHeaderHead and appends
 * the part number, the frame number and the vehicle lines handed in. Those vehicle lines come from
 * VehicleInfoLines, or from VehicleInfoLinesOfText when they were kept as text by VehicleInfoText;
 * the last two must agree on the ": " and line break between the parts.
 */
#include "core/session/print_header.h"

#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace {

// Checks the byte pattern only: the first byte gives a length of 1 to 4, and each further byte
// must have the form 10xxxxxx. A Latin-1 e acute (0xE9) before a plain letter fails, because 0xE9
// announces three bytes. Empty text passes.
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80             ? 1
                              : (c & 0xE0) == 0xC0 ? 2
                              : (c & 0xF0) == 0xE0 ? 3
                              : (c & 0xF8) == 0xF0 ? 4
                                                   : 0;
        // Refuses a byte that cannot start a character and a character cut off by the end of the
        // text; the loop below relies on this to stay inside the string.
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The locale is set on this stream alone, so the program's global locale, and with it number
// formatting, stays as it is.
std::string PutTime(const std::tm& when, const std::locale& locale, const char* format) {
    std::ostringstream out;
    out.imbue(locale);
    out << std::put_time(&when, format);
    return out.str();
}

}  // namespace

std::tm PrintTimeNow() {
    const std::time_t t = std::time(nullptr);
    std::tm now{};
    // localtime returns a shared buffer that a later call may overwrite, hence the copy. If it
    // returns null, the zeroed structure is used.
    if (const std::tm* local = std::localtime(&t)) now = *local;
    return now;
}

std::string FormatPrintDate(const std::tm& when, const std::locale& locale) {
    std::string date = PutTime(when, locale, "%x");
    // A locale may write month or day names in an older code page; the classic locale writes plain
    // digits and slashes instead.
    if (date.empty() || !IsUtf8(date)) date = PutTime(when, std::locale::classic(), "%x");
    return date;
}

std::string FormatPrintDate(const std::tm& when) {
    try {
        // Constructing the locale throws runtime_error when the environment names one that is not
        // installed.
        return FormatPrintDate(when, std::locale(""));
    } catch (const std::runtime_error&) {
        return FormatPrintDate(when, std::locale::classic());
    }
}

std::string FormatPrintTime(const std::tm& when, const std::string& format) {
    // Only the time fields: the format comes from a dictionary file.
    bool safe = !format.empty() && format.size() < 64;
    for (std::size_t i = 0; safe && i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // Steps onto the character after the percent sign, so "%%" is consumed as a pair. "%H:%M"
        // passes; "%d" and a lone percent sign at the end make the whole format fall back.
        if (++i >= format.size() || !std::strchr("HIMSpT%", format[i])) safe = false;
    }
    const std::string& use = safe ? format : std::string("%H:%M:%S");
    char text[128];
    // strftime returns 0 when the result does not fit the buffer, which gives an empty text here.
    const std::size_t n = std::strftime(text, sizeof text, use.c_str(), &when);
    return std::string(text, n);
}

std::string PartNumberText(const std::uint8_t* ident2) {
    if (ident2 == nullptr) return {};
    const char* text = reinterpret_cast<const char*>(ident2);
    // The length is bounded because an identification that fills all 16 bytes has no zero byte at
    // its end.
    return std::string(text, strnlen(text, 16));
}

std::string FrameNumberText(const std::string& frameNumber) {
    return frameNumber.empty() ? " " : frameNumber;
}

std::vector<PRINT_HEADER_LINE> PrintHeaderHead(const std::string& title, const std::tm& now,
                                               const std::string& systemName, const HeaderLookup& lookup) {
    return {
        {title, ""},
        {lookup("IDL_RES_PRINT_DATE"), FormatPrintDate(now)},
        {lookup("IDL_RES_PRINT_TIME"), FormatPrintTime(now, lookup("IDL_RES_FORMAT_LOCALE_TIME"))},
        {lookup("IDL_RES_PRINT_SYSTEM"), systemName},
    };
}

std::vector<PRINT_HEADER_LINE> DefaultPrintHeaderLines(const std::string& title, const std::tm& now,
                                                       const std::string& systemName,
                                                       const std::uint8_t* ident2,
                                                       const std::string& frameNumber,
                                                       const HeaderLookup& lookup,
                                                       const std::vector<PRINT_HEADER_LINE>& vehicleInfo) {
    std::vector<PRINT_HEADER_LINE> lines = PrintHeaderHead(title, now, systemName, lookup);
    lines.push_back({lookup("IDL_RES_PRINT_PNO"), PartNumberText(ident2)});
    lines.push_back({lookup("IDL_RES_PRINT_FRAMENO"), FrameNumberText(frameNumber)});
    lines.insert(lines.end(), vehicleInfo.begin(), vehicleInfo.end());
    return lines;
}

std::vector<PRINT_HEADER_LINE> VehicleInfoLines(const std::string& vin,
                                                const std::vector<std::string>& calibrationIds,
                                                const std::vector<std::string>& cvns,
                                                const HeaderLookup& lookup) {
    std::vector<PRINT_HEADER_LINE> lines;
    if (!vin.empty()) lines.push_back({lookup("IDL_OBD_PRINT_VIN"), vin});
    for (const std::string& id : calibrationIds) lines.push_back({lookup("IDL_OBD_PRINT_CALID"), id});
    for (const std::string& cvn : cvns) lines.push_back({lookup("IDL_OBD_PRINT_CVN"), cvn});
    return lines;
}

// Colours are not kept. A line with an empty label is written as ": value" and reads back the
// same.
std::string VehicleInfoText(const std::vector<PRINT_HEADER_LINE>& lines) {
    std::string text;
    for (const PRINT_HEADER_LINE& l : lines) text += l.label + ": " + l.value + "\n";
    return text;
}

std::vector<PRINT_HEADER_LINE> VehicleInfoLinesOfText(const std::string& text) {
    std::vector<PRINT_HEADER_LINE> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line counts even without a line break; start then moves past the end and the
        // loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        // The value may hold ": " itself ("12: 5EC0A1F3"); the label is what stands before the first.
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos)
            lines.push_back({"", line});
        else
            lines.push_back({line.substr(0, colon), line.substr(colon + 2)});
    }
    return lines;
}
