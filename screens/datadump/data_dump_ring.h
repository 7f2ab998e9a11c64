// The data-dump screens' record of answers, the held view's cursor, the
// typed-byte checks, the CSV export text and the default export names. No
// windows, no ECU: plain data and arithmetic.
#ifndef QUENTA_SCREENS_DATADUMP_DATA_DUMP_RING_H
#define QUENTA_SCREENS_DATADUMP_DATA_DUMP_RING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One retained answer. The length is kept so that bytes an earlier answer
// left in the slot are never shown or exported as this answer's.
struct DUMP_RECORD {
    std::uint32_t nSlot = 0;
    std::uint32_t nMs = 0;  // from the first answer of the run
    std::uint16_t nLength = 0;
    std::uint8_t data[256] = {};
};

class CDumpRing {
public:
    static constexpr std::uint32_t kSize = 1000;
    static constexpr std::size_t kRecordBytes = 256;

    CDumpRing() : m_Records(kSize) {}

    // A new run: nothing retained.
    void Reset() { m_nCounter = 0; }
    // Stores an answer; bytes beyond the record's room are dropped.
    void Store(const std::uint8_t* data, std::size_t length, std::uint32_t ms);

    std::uint32_t Counter() const { return m_nCounter; }
    std::uint32_t Retained() const { return m_nCounter < kSize ? m_nCounter : kSize; }
    // Slot of the oldest retained answer.
    std::uint32_t First() const { return m_nCounter > kSize ? m_nCounter % kSize : 0; }
    // index among the retained answers, 0 = oldest; index < Retained().
    const DUMP_RECORD& At(std::uint32_t index) const { return m_Records[(index + First()) % kSize]; }
    const DUMP_RECORD& Newest() const { return At(Retained() == 0 ? 0 : Retained() - 1); }

private:
    std::vector<DUMP_RECORD> m_Records;
    std::uint32_t m_nCounter = 0;
};

// The held view over the retained answers.
struct DUMP_VIEW {
    std::uint32_t nCursor = 0;     // 0 = oldest
    std::uint32_t nLastIndex = 0;  // retained - 1, or 0 when nothing is retained
    int nThumb = 0;                // 0-100
};
// The view after a hold: the cursor kept (clamped) or put on the newest answer.
DUMP_VIEW HoldView(const CDumpRing& ring, std::uint32_t cursor, bool keepCursor);

// Scroll codes of the horizontal bar.
enum class DumpScroll { kLineLeft, kLineRight, kPageLeft, kPageRight, kThumb, kEnd, kOther };
// The cursor after a scroll; position is the thumb position 0-100 for kThumb.
std::uint32_t ScrollCursor(DumpScroll code, int position, std::uint32_t cursor, std::uint32_t lastIndex);

// A typed byte: exactly two hexadecimal digits.
enum class HexInput { kOk, kEmpty, kFormat };
HexInput ParseHexByte(std::string_view text, std::uint8_t* value);

// The five command fields in checking order.
inline constexpr const char* kDumpCommandFields[5] = {"CPID", "CO1", "CO2", "CO3", "CO4"};
struct DUMP_COMMAND_CHECK {
    bool bOk = false;
    int nField = -1;          // the failing field
    std::string strErrorKey;  // dictionary key of the message
    bool bMoveFocus = false;  // missing or wrong length: the focus goes to the field
    std::uint8_t bytes[5] = {};
};
DUMP_COMMAND_CHECK CheckDumpCommand(const std::string (&fields)[5]);
// The identifier check: the error key, empty when valid.
std::string CheckDumpLid(std::string_view text, std::uint8_t* lid);

// One CSV line: the record's 256 bytes (zero past the answer) as "%02X"
// separated by ", ", then '\n'.
void AppendDumpCsvLine(const DUMP_RECORD& record, std::string& out);
// Export text: option 0 the answer under the cursor, 1 every retained answer, oldest first.
std::string BuildDumpExportText(const CDumpRing& ring, std::uint32_t cursor, int option);

// Default export name "YYMMDD-NNN.csv" after the remembered one. The running
// number goes on within a day and starts again at 001 after 999 or on
// another day; a remembered name that does not read as such a name counts as none.
std::string MakeDumpDefaultName(std::string_view previous, int year, int month, int day);

// The remembered name in the Param folder (file "REGDATADUMP"). Load reads
// at most a short bounded file; anything longer or unreadable is no name.
std::string LoadDumpLastName(const std::string& paramDir);
bool SaveDumpLastName(const std::string& paramDir, const std::string& name);

// How the export's save dialog opens: the dictionary's title, the folder it
// starts in (the documents folder the caller passes), the proposed name after
// the remembered one and the CSV filter.
struct DUMP_CSV_DIALOG {
    std::string strTitle;
    std::string strFolder;
    std::string strName;
    std::string strFilter;
};
DUMP_CSV_DIALOG MakeDumpCsvDialog(const std::string& documentsDir, std::string_view previousName, int year,
                                  int month, int day);
// The chosen path, with ".csv" added where the name has no extension.
std::string DumpCsvPath(const std::string& chosen);
// Writes the export text whole or leaves no file; error names the cause.
bool WriteDumpCsv(const std::string& path, const std::string& text, std::string* error);

#endif
