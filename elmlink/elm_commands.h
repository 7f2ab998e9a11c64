// The ELM327 command set as the adapter's data sheet gives it: the AT (and STN's ST) commands the
// library sends, the texts the adapter answers with, and the hex line form of vehicle messages.
// Shared by the library and the simulated adapter, so both sides read one table.
//
// Dialogue: the host sends one command line ended by CR; the adapter answers with lines ended by CR
// (CR LF with linefeeds on), echoing the command first while echo is on, and ends every answer with
// the prompt '>'. A bare CR repeats the last command. A character sent while the adapter is still
// working stops it: it answers "STOPPED" and gives the prompt.
//
// Vehicle messages go out as hex data bytes (spaces allowed), optionally followed by one hex digit:
// the number of answers to wait for. With headers on (ATH1) each answer line holds the whole message:
// header, data and checksum.
#ifndef QUENTA_ELMLINK_ELM_COMMANDS_H
#define QUENTA_ELMLINK_ELM_COMMANDS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace elm {

enum class Cmd : std::uint8_t {
    kReset,             // ATZ          -> blank line, identity, blank line
    kWarmStart,         // ATWS         -> identity
    kDefaults,          // ATD          -> OK
    kEcho,              // ATE0/ATE1    -> OK
    kLinefeeds,         // ATL0/ATL1    -> OK
    kSpaces,            // ATS0/ATS1    -> OK
    kHeaders,           // ATH0/ATH1    -> OK
    kAllowLong,         // ATAL         -> OK
    kIdentify,          // ATI          -> "ELM327 v1.5"
    kDescription,       // AT@1         -> device text
    kReadVoltage,       // ATRV         -> "12.6V"
    kSetProtocol,       // ATSP h       -> OK
    kDescribeProtocol,  // ATDPN        -> protocol number
    kSetHeader,         // ATSH xxyyzz  -> OK  (ATSH xyz: an 11-bit CAN id, as two bytes)
    kIsoInitAddress,    // ATIIA hh     -> OK   (not on every clone)
    kFastInit,          // ATFI         -> "BUS INIT: OK" / "BUS INIT: ERROR"  (not on every clone)
    kSlowInit,          // ATSI         -> "BUS INIT: ...OK" / "BUS INIT: ...ERROR"
    kKeyWords,          // ATKW         -> "1:xx 2:yy"
    kKeyWordCheck,      // ATKW0/ATKW1  -> OK
    kSetTimeout,        // ATST hh      -> OK   (hh x 4 ms)
    kAdaptiveTiming,    // ATAT0/1/2    -> OK
    kWakeupMessage,     // ATWM bytes   -> OK
    kWakeupInterval,    // ATSW hh      -> OK   (hh x 20 ms, 00 stops)
    kProtocolClose,     // ATPC         -> OK
    kStnIdentify,       // STI          -> "STN1110 v4.2.1"  (STN only; "?" elsewhere)
    kCanAutoFormat,     // ATCAF0/1     -> OK   (CAN: the adapter adds PCI bytes and padding)
};

enum class ArgKind : std::uint8_t {
    kNone,
    kDigit,  // one hex digit (ATE0, ATSP5, ATAT1)
    kByte,   // one byte in two hex digits
    kBytes,  // 1 to 6 bytes (ATSH takes 3, ATWM 1 to 6)
};

struct CommandRow {
    Cmd Id;
    const char* Text;  // as sent, without spaces: "ATSP", "STI"
    ArgKind Arg;
};

// Every command of the set, longest text first among those sharing a beginning, so that a line is
// matched by the first entry whose text begins it.
extern const CommandRow kCommands[];
extern const std::size_t kCommandCount;

const CommandRow& Row(Cmd id);

// Command lines, CR not included: Line(kSetProtocol, 5) is "ATSP5", Line(kSetHeader, {81,12,F1}) is
// "ATSH8112F1".
std::string Line(Cmd id);
std::string Line(Cmd id, unsigned digit);
std::string Line(Cmd id, const std::vector<std::uint8_t>& bytes);

// A command line as the adapter reads it: spaces dropped, letters upper-cased. The command and its
// argument, or nothing when no entry matches or the argument is malformed.
struct ParsedCommand {
    Cmd Id;
    std::vector<std::uint8_t> Bytes;  // kByte and kBytes
    unsigned Digit = 0;               // kDigit
};
std::optional<ParsedCommand> ParseCommand(std::string_view line);
// Upper case without spaces or control characters.
std::string Normalise(std::string_view line);

// Answer texts.
inline constexpr const char* kAnswerOk = "OK";
inline constexpr const char* kAnswerUnknown = "?";
inline constexpr const char* kAnswerNoData = "NO DATA";
inline constexpr const char* kAnswerStopped = "STOPPED";
inline constexpr const char* kAnswerBufferFull = "BUFFER FULL";
inline constexpr const char* kAnswerUnableToConnect = "UNABLE TO CONNECT";
inline constexpr const char* kAnswerSearching = "SEARCHING...";
inline constexpr const char* kBusInit = "BUS INIT: ";
inline constexpr const char* kBusInitSlow = "BUS INIT: ...";
inline constexpr const char* kBusError = "BUS ERROR";
inline constexpr const char* kDataError = "DATA ERROR";
inline constexpr const char* kAnswerError = "ERROR";
inline constexpr char kPrompt = '>';
inline constexpr char kCr = '\r';

// Protocol numbers of ATSP on the K-line.
inline constexpr unsigned kProtocolAuto = 0;
inline constexpr unsigned kProtocolIso9141 = 3;
inline constexpr unsigned kProtocolKwp5Baud = 4;
inline constexpr unsigned kProtocolKwpFast = 5;

// The adapter's defaults.
inline constexpr std::uint8_t kDefaultTimeout = 0x32;  // ATST: x 4 ms = 200 ms
inline constexpr unsigned kTimeoutUnitMs = 4;
inline constexpr std::uint8_t kDefaultWakeupInterval = 0x92;  // ATSW: x 20 ms
inline constexpr unsigned kWakeupUnitMs = 20;
inline constexpr std::uint8_t kDefaultIsoInitAddress = 0x33;
inline constexpr std::size_t kMaxDataBytes = 7;  // per request; 8 with ATAL
inline constexpr std::size_t kMaxLongDataBytes = 8;
inline constexpr unsigned kMaxAnswerCount = 0xF;

// What one answer line is.
enum class LineKind : std::uint8_t {
    kBlank,
    kData,  // hex bytes
    kOk,
    kUnknown,
    kNoData,
    kStopped,
    kBufferFull,
    kUnableToConnect,
    kSearching,
    kBusInitOk,
    kBusInitError,
    kError,  // BUS ERROR, DATA ERROR, ERROR, and the like
    kText,   // anything else (an identity, a voltage, key words)
};
LineKind Classify(std::string_view line);

// The value of one hex digit, -1 for another character.
int HexValue(char c);
// Hex bytes with or without spaces ("83 F1 12 C1 EF 8F C4", "83F112"); false for anything else or
// an odd digit count.
bool ParseHexBytes(std::string_view text, std::vector<std::uint8_t>& bytes);
// Hex bytes, upper case, separated by spaces or not.
std::string FormatHex(const std::vector<std::uint8_t>& bytes, bool spaces);

// A data request line: hex bytes and, when answers > 0, the answer-count digit.
std::string RequestLine(const std::vector<std::uint8_t>& data, unsigned answers);
// Splits a request line (normalised) into its data and its answer count (0: none given); false when
// it is not hex.
bool ParseRequestLine(std::string_view normalised, std::vector<std::uint8_t>& data, unsigned* answers);

// "1:EF 2:8F" -> the two key bytes.
bool ParseKeyWords(std::string_view line, std::uint8_t* key1, std::uint8_t* key2);
std::string FormatKeyWords(std::uint8_t key1, std::uint8_t key2);
// "12.6V" -> 12600 mV.
bool ParseVoltage(std::string_view line, std::uint32_t* millivolts);
std::string FormatVoltage(std::uint32_t millivolts);

}  // namespace elm

#endif  // QUENTA_ELMLINK_ELM_COMMANDS_H
