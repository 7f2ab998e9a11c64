#include "core/comm/result_code.h"

#include <mutex>
#include <utility>

#include "core/text/text_format.h"

namespace {

std::mutex g_ServicesMutex;
DictionaryLookup g_Lookup;
MessageBoxFunction g_MessageBox;
std::uint32_t g_nNotedCode = 0;
std::string g_strNotedText;

std::string Lookup(const DictionaryLookup& lookup, const std::string& key) {
    return lookup ? lookup(key) : std::string();
}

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
    std::string key = "IDL_RES_ERRMSG_";
    key.append(std::to_string(number));
    return key;
}

std::string BuildErrorText(std::uint32_t code, const DictionaryLookup& lookup) {
    const std::optional<unsigned> number = ResultMessageNumber(code);
    if (number) {
        std::string text;
        text.append("[").append(std::to_string(*number)).append("]\n");
        if (*number == 4208) {
            text.append(Lookup(lookup, "IDL_RES_ERRMSG_4208"));
            text.append("\n");
            text.append(Lookup(lookup, "IDL_RES_ERRMSG_4208_2"));
        } else {
            text.append(Lookup(lookup, ResultMessageKey(*number)));
        }
        return text;
    }
    // The dictionary text is a format of the code; only one integer conversion is accepted.
    const std::string format = Lookup(lookup, "IDL_RES_ERR_CTRL_UNDEFINED_FORM");
    for (const char* expected : {"%X", "%x", "%u", "%d"}) {
        if (FormatMatches(format, expected))
            return FormatText(format, expected, {static_cast<unsigned>(code)});
    }
    for (const char* expected : {"%lX", "%lx", "%lu", "%ld"}) {
        if (FormatMatches(format, expected)) {
            return FormatText(format, expected, {static_cast<unsigned long>(code)});
        }
    }
    return FormatText("Undefined error code 0x%08X", "%08X", {static_cast<unsigned>(code)});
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

void NoteLibraryErrorText(std::uint32_t code, const std::string& text) {
    std::lock_guard<std::mutex> lock(g_ServicesMutex);
    g_nNotedCode = text.empty() ? 0 : code;
    g_strNotedText = code == 0 ? std::string() : text;
}

int ShowError(std::uint32_t code, unsigned type) {
    DictionaryLookup lookup;
    std::string noted;
    {
        std::lock_guard<std::mutex> lock(g_ServicesMutex);
        lookup = g_Lookup;
        if (code != 0 && code == g_nNotedCode) noted = g_strNotedText;
    }
    std::string text = BuildErrorText(code, lookup);
    if (!noted.empty()) text.append("\n").append(noted);
    return ShowMessage(text, type);
}
