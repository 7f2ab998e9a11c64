#include "screens/datadump/data_dump_ring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/text/dictionary.h"
#include "platform/atomic_file.h"

namespace {

constexpr const char* kLastNameFile = "REGDATADUMP";
constexpr std::size_t kLastNameMaxBytes = 64;

bool HexDigit(char c, std::uint8_t* value) {
    if (c >= '0' && c <= '9') {
        *value = static_cast<std::uint8_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
        *value = static_cast<std::uint8_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
        *value = static_cast<std::uint8_t>(c - 'A' + 10);
    } else {
        return false;
    }
    return true;
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string JoinPath(const std::string& dir, const char* name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

void CDumpRing::Store(const std::uint8_t* data, std::size_t length, std::uint32_t ms) {
    DUMP_RECORD& record = m_Records[m_nCounter % kSize];
    const std::size_t n = std::min(length, kRecordBytes);
    record.nSlot = m_nCounter % kSize;
    record.nMs = ms;
    record.nLength = static_cast<std::uint16_t>(n);
    if (n > 0) std::memcpy(record.data, data, n);
    std::memset(record.data + n, 0, kRecordBytes - n);
    ++m_nCounter;
}

DUMP_VIEW HoldView(const CDumpRing& ring, std::uint32_t cursor, bool keepCursor) {
    DUMP_VIEW view;
    const std::uint32_t retained = ring.Retained();
    view.nLastIndex = retained == 0 ? 0 : retained - 1;
    view.nCursor = keepCursor ? std::min(cursor, view.nLastIndex) : view.nLastIndex;
    if (!keepCursor || view.nLastIndex == 0) {
        view.nThumb = 100;
    } else {
        view.nThumb = static_cast<int>(static_cast<std::uint64_t>(view.nCursor) * 100 / view.nLastIndex);
    }
    return view;
}

std::uint32_t ScrollCursor(DumpScroll code, int position, std::uint32_t cursor, std::uint32_t lastIndex) {
    const auto back = [&](std::uint32_t step) { return cursor > step ? cursor - step : 0u; };
    const auto on = [&](std::uint32_t step) { return std::min(cursor + step, lastIndex); };
    switch (code) {
        case DumpScroll::kLineLeft:
            return back(1);
        case DumpScroll::kLineRight:
            return on(1);
        case DumpScroll::kPageLeft:
            return back(10);
        case DumpScroll::kPageRight:
            return on(10);
        case DumpScroll::kThumb: {
            const int pos = std::clamp(position, 0, 100);
            return static_cast<std::uint32_t>(static_cast<std::uint64_t>(lastIndex) *
                                              static_cast<unsigned>(pos) / 100);
        }
        case DumpScroll::kEnd:
        case DumpScroll::kOther:
            break;
    }
    return std::min(cursor, lastIndex);
}

HexInput ParseHexByte(std::string_view text, std::uint8_t* value) {
    if (text.empty()) return HexInput::kEmpty;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    if (text.size() != 2 || !HexDigit(text[0], &hi) || !HexDigit(text[1], &lo)) return HexInput::kFormat;
    *value = static_cast<std::uint8_t>(hi << 4 | lo);
    return HexInput::kOk;
}

std::string CheckDumpLid(std::string_view text, std::uint8_t* lid) {
    switch (ParseHexByte(text, lid)) {
        case HexInput::kOk:
            return {};
        case HexInput::kEmpty:
            return "IDL_DATADUMP_ERR_NOINPUT";
        case HexInput::kFormat:
            break;
    }
    return "IDL_DATADUMP_ERR_FORMAT";
}

DUMP_COMMAND_CHECK CheckDumpCommand(const std::string (&fields)[5]) {
    DUMP_COMMAND_CHECK check;
    for (int i = 0; i < 5; ++i) {
        const std::string& text = fields[i];
        const HexInput result = ParseHexByte(text, &check.bytes[i]);
        if (result == HexInput::kOk) continue;
        check.nField = i;
        check.strErrorKey =
            std::string(result == HexInput::kEmpty ? "IDL_DATADUMP_ERR_NOIN_" : "IDL_DATADUMP_ERR_FRMT_") +
            kDumpCommandFields[i];
        // A two-character text with a wrong digit leaves the focus where it was.
        check.bMoveFocus = result == HexInput::kEmpty || text.size() != 2;
        return check;
    }
    check.bOk = true;
    return check;
}

void AppendDumpCsvLine(const DUMP_RECORD& record, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Every line holds the record's 256 values; past the answer they are the
    // zeros the record is filled with, never an earlier answer's bytes.
    for (std::size_t i = 0; i < CDumpRing::kRecordBytes; ++i) {
        if (i > 0) out.append(", ");
        out.push_back(kHex[record.data[i] >> 4]);
        out.push_back(kHex[record.data[i] & 0x0F]);
    }
    out.push_back('\n');
}

std::string BuildDumpExportText(const CDumpRing& ring, std::uint32_t cursor, int option) {
    std::string out;
    const std::uint32_t retained = ring.Retained();
    if (retained == 0) return out;
    if (option == 0) {
        AppendDumpCsvLine(ring.At(std::min(cursor, retained - 1)), out);
        return out;
    }
    out.reserve(static_cast<std::size_t>(retained) * (CDumpRing::kRecordBytes * 4));
    for (std::uint32_t i = 0; i < retained; ++i) AppendDumpCsvLine(ring.At(i), out);
    return out;
}

std::string MakeDumpDefaultName(std::string_view previous, int year, int month, int day) {
    char today[16];
    std::snprintf(today, sizeof today, "%02d%02d%02d", ((year % 100) + 100) % 100, month % 100, day % 100);
    int number = 0;
    if (previous.size() == 14 && previous[6] == '-' && previous.substr(10) == ".csv" &&
        AllDigits(previous.substr(0, 6)) && AllDigits(previous.substr(7, 3)) &&
        previous.substr(0, 6) == today) {
        number = (previous[7] - '0') * 100 + (previous[8] - '0') * 10 + (previous[9] - '0');
    }
    number = number >= 999 ? 1 : number + 1;
    char name[32];
    std::snprintf(name, sizeof name, "%s-%03d.csv", today, number);
    return name;
}

std::string LoadDumpLastName(const std::string& paramDir) {
    std::string text;
    if (paramDir.empty() ||
        !platform::ReadWholeFile(JoinPath(paramDir, kLastNameFile), kLastNameMaxBytes, text))
        return {};
    return text;
}

bool SaveDumpLastName(const std::string& paramDir, const std::string& name) {
    if (paramDir.empty()) return false;
    return platform::WriteFileAtomic(JoinPath(paramDir, kLastNameFile), std::string_view(name));
}

bool WriteDumpCsv(const std::string& path, const std::string& text, std::string* error) {
    return platform::WriteFileAtomic(path, std::string_view(text), error);
}

DUMP_CSV_DIALOG MakeDumpCsvDialog(const std::string& documentsDir, std::string_view previousName, int year,
                                  int month, int day) {
    DUMP_CSV_DIALOG d;
    d.strTitle = LookupText("IDL_RES_DATADUMP_SAVE_CSV");
    d.strFolder = documentsDir;
    d.strName = MakeDumpDefaultName(previousName, year, month, day);
    d.strFilter = LookupText("IDL_RES_FILTER_CSV") + "|" + LookupText("IDL_RES_FILTER_ALL");
    return d;
}

std::string DumpCsvPath(const std::string& chosen) {
    const std::size_t slash = chosen.find_last_of('/');
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) return chosen;
    return chosen + ".csv";
}
