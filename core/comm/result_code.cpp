#include "core/comm/result_code.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex g_ServicesMutex;
DictionaryLookup g_Lookup;
MessageBoxFunction g_MessageBox;

std::string Lookup(const DictionaryLookup& lookup, const std::string& key) {
    return lookup ? lookup(key) : std::string();
}

// Accepts a text with exactly one integer conversion (flags, width, an
// optional l; d, i, u, x or X) and any number of "%%"; nothing else.
bool IsOneIntegerFormat(const std::string& format, bool* isLong) {
    int conversions = 0;
    *isLong = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && (format[i] == '-' || format[i] == '+' || format[i] == ' ' ||
                                     format[i] == '#' || format[i] == '0')) {
            ++i;
        }
        int widthDigits = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            ++i;
            if (++widthDigits > 2) return false;
        }
        if (i < format.size() && format[i] == 'l') {
            *isLong = true;
            ++i;
        }
        if (i >= format.size()) return false;
        const char c = format[i];
        if (c != 'd' && c != 'i' && c != 'u' && c != 'x' && c != 'X') return false;
        ++conversions;
    }
    return conversions == 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
// Only called with a format IsOneIntegerFormat accepted.
std::string FormatCode(const std::string& format, bool isLong, std::uint32_t code) {
    char out[512];
    const int size = isLong
                         ? std::snprintf(out, sizeof(out), format.c_str(), static_cast<unsigned long>(code))
                         : std::snprintf(out, sizeof(out), format.c_str(), static_cast<unsigned>(code));
    if (size < 0) return std::string();
    return std::string(out, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof(out) - 1));
}
#pragma GCC diagnostic pop

}  // namespace

std::optional<unsigned> ResultMessageNumber(std::uint32_t code) {
    if (code >= 1 && code <= 0x15) {
        return code + 3999;
    }
    // Extended codes: low word ERR_FAILED, high word 0x8000..0x8013.
    if ((code & 0xFFFF) == 0x0007 && code >= 0x80000007 && code <= 0x80130007) {
        return (code >> 16) - 0x6FFC;
    }
    // The program's own codes: low word 0, high word 0xC000..0xC010.
    if ((code & 0xFFFF) == 0 && code >= 0xC0000000 && code <= 0xC0100000) {
        return (code >> 16) - 0xAF98;
    }
    return std::nullopt;
}

std::string ResultMessageKey(unsigned number) {
    return "IDL_RES_ERRMSG_" + std::to_string(number);
}

std::string BuildErrorText(std::uint32_t code, const DictionaryLookup& lookup) {
    const std::optional<unsigned> number = ResultMessageNumber(code);
    if (number) {
        std::string text = "[" + std::to_string(*number) + "]\n";
        if (*number == 4208) {
            text += Lookup(lookup, "IDL_RES_ERRMSG_4208") + "\n" + Lookup(lookup, "IDL_RES_ERRMSG_4208_2");
        } else {
            text += Lookup(lookup, ResultMessageKey(*number));
        }
        return text;
    }
    const std::string format = Lookup(lookup, "IDL_RES_ERR_CTRL_UNDEFINED_FORM");
    bool isLong = false;
    if (IsOneIntegerFormat(format, &isLong)) {
        return FormatCode(format, isLong, code);
    }
    char fallback[48];
    std::snprintf(fallback, sizeof(fallback), "Undefined error code 0x%08X", static_cast<unsigned>(code));
    return fallback;
}

void SetMessageServices(DictionaryLookup lookup, MessageBoxFunction box) {
    std::lock_guard<std::mutex> lock(g_ServicesMutex);
    g_Lookup = std::move(lookup);
    g_MessageBox = std::move(box);
}

int ShowMessage(const std::string& text, unsigned type) {
    DictionaryLookup lookup;
    MessageBoxFunction box;
    {
        std::lock_guard<std::mutex> lock(g_ServicesMutex);
        lookup = g_Lookup;
        box = g_MessageBox;
    }
    if (!box) return 0;
    return box(text, Lookup(lookup, "IDL_RES_MAINFRAME"), type);
}

int ShowError(std::uint32_t code, unsigned type) {
    DictionaryLookup lookup;
    {
        std::lock_guard<std::mutex> lock(g_ServicesMutex);
        lookup = g_Lookup;
    }
    return ShowMessage(BuildErrorText(code, lookup), type);
}
