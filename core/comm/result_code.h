// The result-code space shared by every source of failure, and the message
// texts built from it for ShowError / ShowMessage.
#ifndef QUENTA_CORE_COMM_RESULT_CODE_H
#define QUENTA_CORE_COMM_RESULT_CODE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// 0 is success; 1..0x15 are J2534 statuses; 0x80000007..0x80130007 extended
// statuses (low word ERR_FAILED); 0xC0000000..0xC0100000 the program's own codes.
inline constexpr std::uint32_t ERR_APP_LIBRARY_OPEN = 0xC0000000;
inline constexpr std::uint32_t ERR_APP_UNKNOWN_ECU = 0xC0010000;
inline constexpr std::uint32_t ERR_APP_NEGATIVE_RESPONSE = 0xC0030000;
inline constexpr std::uint32_t ERR_APP_UNEXPECTED_RESPONSE = 0xC0040000;
inline constexpr std::uint32_t ERR_APP_CONDITION = 0xC0060000;
inline constexpr std::uint32_t ERR_APP_NO_FREEZE_FRAME = 0xC0070000;
inline constexpr std::uint32_t ERR_APP_PRINTER = 0xC0080000;
// A data file that is damaged, cut short or of another kind (4211), or of a newer format (4212).
inline constexpr std::uint32_t ERR_APP_BAD_DATA_FILE = 0xC00B0000;
inline constexpr std::uint32_t ERR_APP_NEWER_DATA_FILE = 0xC00C0000;
inline constexpr std::uint32_t ERR_APP_NO_ECU = 0xC0100000;
inline constexpr std::uint32_t ERR_APP_ADDRESS_MISMATCH = 0xFFFFFFFF;

// Extended codes built from a box status message (first set bit of its flag byte).
inline constexpr std::uint32_t ERR_EXT_STATUS_BIT0 = 0x800E0007;
inline constexpr std::uint32_t ERR_EXT_STATUS_BIT1 = 0x800F0007;
inline constexpr std::uint32_t ERR_EXT_STATUS_BIT2 = 0x80100007;
inline constexpr std::uint32_t ERR_EXT_STATUS_BIT3 = 0x80110007;
inline constexpr std::uint32_t ERR_EXT_STATUS_BIT4 = 0x80120007;
inline constexpr std::uint32_t ERR_EXT_STATUS_BIT5 = 0x800C0007;

// The message number of a result code (4000..4020, 4100..4119, 4200..4216), or
// none for success, ERR_APP_ADDRESS_MISMATCH and every code outside the ranges.
std::optional<unsigned> ResultMessageNumber(std::uint32_t code);

// Dictionary key of a message number: "IDL_RES_ERRMSG_" + number.
std::string ResultMessageKey(unsigned number);

// Dictionary text of a key (the dictionary is injected; tests use a map).
using DictionaryLookup = std::function<std::string(const std::string& key)>;

// The text ShowError shows: "[n]\n" + the message text ("%s\n%s" of the two
// texts for 4208); for a code without a number the undefined-code text used as
// a format with the code as its one argument (a safe fixed text when that
// dictionary text is not a format of one integer conversion).
std::string BuildErrorText(std::uint32_t code, const DictionaryLookup& lookup);

// Shows a message box: text, caption, the caller's type; returns its result (IDOK, IDYES, ...).
using MessageBoxFunction =
    std::function<int(const std::string& text, const std::string& caption, unsigned type)>;

// Installs the dictionary and the message box used by ShowError / ShowMessage
// (the program installs the real ones at start-up; tests their own). Either may be empty.
void SetMessageServices(DictionaryLookup lookup, MessageBoxFunction box);

// The interface library's own words (PassThruGetLastError) for a failure of
// `code`, noted by the thread that got it: ShowError adds them, on a line of
// their own, to that code's message, e.g. which group may open the port. A
// later note replaces it; code 0 forgets it.
void NoteLibraryErrorText(std::uint32_t code, const std::string& text);

// Caption "IDL_RES_MAINFRAME" from the dictionary, text from BuildErrorText
// and the library's noted words for the code.
// Returns the box's result, or 0 when no message box is installed.
int ShowError(std::uint32_t code, unsigned type);

// A plain message box with the text and the main frame's caption.
int ShowMessage(const std::string& text, unsigned type);

#endif  // QUENTA_CORE_COMM_RESULT_CODE_H
