/*
 * Exercises the dump's record ring, cursor arithmetic, input checks and CSV export without any
 * communication. Answers are stored straight into a CDumpRing, and the view and export functions
 * then read them back by position, oldest first. The input and name tests run tables of cases,
 * each row with its expected outcome. File tests work in a TestFolder of their own, and the dialog
 * test loads the dictionary and frees it again before it checks the result.
 */
#include "screens/datadump/data_dump_ring.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/text/dictionary.h"
#include "tests/support/test_folder.h"

namespace {

// The bytes start at n and rise by one, cut to eight bits, so the first byte tells which answer a
// record holds: Answer(9, 3) gives 09 0A 0B.
std::vector<std::uint8_t> Answer(std::uint32_t n, std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(n + i);
    return bytes;
}

// ", 00" n times: the zero values that fill a CSV line past the answer.
std::string Zeros(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += ", 00";
    return out;
}

}  // namespace

TEST(DumpRing, KeepsTheLastThousandAnswersOldestFirst) {
    CDumpRing ring;
    // 1234 stores go 234 past the 1000 slots, so answers 0 to 233 are overwritten. The oldest one
    // left is number 234 in slot 234, and the newest is 1233 with the time 12330.
    for (std::uint32_t n = 0; n < 1234; ++n) {
        const auto bytes = Answer(n, 4);
        ring.Store(bytes.data(), bytes.size(), n * 10);
    }
    EXPECT_EQ(ring.Retained(), 1000u);
    EXPECT_EQ(ring.First(), 234u);
    // Cursor position 1 is answer 235 of the run (slot 234).
    EXPECT_EQ(ring.At(0).nSlot, 234u);
    EXPECT_EQ(ring.At(0).nMs, 2340u);
    EXPECT_EQ(ring.At(0).data[0], static_cast<std::uint8_t>(234));
    EXPECT_EQ(ring.Newest().nMs, 12330u);
    ring.Reset();
    EXPECT_EQ(ring.Retained(), 0u);
}

TEST(DumpRing, EachRecordKeepsItsOwnLengthAndRoom) {
    CDumpRing ring;
    const auto longAnswer = Answer(1, 300);
    ring.Store(longAnswer.data(), longAnswer.size(), 0);
    // A record has room for 256 bytes, so an answer of 300 is cut and the length says how much was
    // kept.
    EXPECT_EQ(ring.At(0).nLength, 256);
    // 999 empty stores take slots 1 to 999, which brings the next store back to slot 0. A null
    // pointer with length 0 is accepted and still uses up a record.
    for (std::uint32_t n = 1; n < 1000; ++n) ring.Store(nullptr, 0, n);
    // Slot 0 again, with a short answer: nothing of the long one stays.
    const auto shortAnswer = Answer(9, 3);
    ring.Store(shortAnswer.data(), shortAnswer.size(), 1000);
    const DUMP_RECORD& newest = ring.Newest();
    EXPECT_EQ(newest.nSlot, 0u);
    EXPECT_EQ(newest.nLength, 3);
    // The long answer had 1 + 3 = 4 at this index, so a zero proves that the slot was cleared
    // before it was filled again.
    EXPECT_EQ(newest.data[3], 0);
    std::string line;
    AppendDumpCsvLine(newest, line);
    EXPECT_EQ(line, "09, 0A, 0B" + Zeros(253) + "\n");
}

TEST(DumpView, HoldPositionsAndThumbWithoutDividingByZero) {
    CDumpRing ring;
    // With nothing stored, the requested cursor 5 comes back as 0. The thumb is 100 because a last
    // index of 0 cannot serve as the divisor of a percentage.
    DUMP_VIEW empty = HoldView(ring, 5, true);
    EXPECT_EQ(empty.nCursor, 0u);
    EXPECT_EQ(empty.nLastIndex, 0u);
    EXPECT_EQ(empty.nThumb, 100);
    const std::uint8_t b = 1;
    ring.Store(&b, 1, 0);
    DUMP_VIEW one = HoldView(ring, 0, true);
    EXPECT_EQ(one.nLastIndex, 0u);
    EXPECT_EQ(one.nThumb, 100);
    // Ten more answers make eleven, so the last index is 10 and the held cursor 5 puts the thumb
    // at 5 * 100 / 10 = 50.
    for (int i = 0; i < 10; ++i) ring.Store(&b, 1, 0);
    DUMP_VIEW kept = HoldView(ring, 5, true);
    EXPECT_EQ(kept.nCursor, 5u);
    EXPECT_EQ(kept.nThumb, 50);
    // Without the hold the requested position is ignored and the cursor goes to the newest answer.
    DUMP_VIEW newest = HoldView(ring, 5, false);
    EXPECT_EQ(newest.nCursor, 10u);
    EXPECT_EQ(newest.nThumb, 100);
}

TEST(DumpView, ScrollCodesMoveTheCursorWithinTheAnswers) {
    // The rows run against a last index of 99. Lines move by 1 and pages by 10, stopping at both
    // ends: a page left from 7 gives 0, a page right from 95 gives 99. The position matters to the
    // thumb rows only, as a percentage rounded down: 50 * 99 / 100 = 49, and 250 is limited to 99.
    struct Case {
        DumpScroll code;
        int position;
        std::uint32_t cursor;
        std::uint32_t expected;
    } cases[] = {
        {DumpScroll::kLineLeft, 0, 0, 0},    {DumpScroll::kLineLeft, 0, 5, 4},
        {DumpScroll::kLineRight, 0, 99, 99}, {DumpScroll::kLineRight, 0, 5, 6},
        {DumpScroll::kPageLeft, 0, 7, 0},    {DumpScroll::kPageLeft, 0, 50, 40},
        {DumpScroll::kPageRight, 0, 95, 99}, {DumpScroll::kPageRight, 0, 50, 60},
        {DumpScroll::kThumb, 50, 0, 49},     {DumpScroll::kThumb, 100, 0, 99},
        {DumpScroll::kThumb, 250, 0, 99},    {DumpScroll::kEnd, 0, 17, 17},
        {DumpScroll::kOther, 0, 17, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollCursor(c.code, c.position, c.cursor, 99), c.expected)
            << static_cast<int>(c.code) << " from " << c.cursor;
    EXPECT_EQ(ScrollCursor(DumpScroll::kThumb, 50, 0, 0), 0u);
}

TEST(DumpInput, IdentifierChecks) {
    // An identifier is exactly two hex digits in either case. Blanks are not skipped, so " 1" is
    // refused although it is two characters long. Empty input has a key of its own.
    struct Case {
        const char* text;
        const char* error;
        std::uint8_t lid;
    } cases[] = {
        {"", "IDL_DATADUMP_ERR_NOINPUT", 0},
        {"1", "IDL_DATADUMP_ERR_FORMAT", 0},
        {"1g", "IDL_DATADUMP_ERR_FORMAT", 0},
        {"123", "IDL_DATADUMP_ERR_FORMAT", 0},
        {" 1", "IDL_DATADUMP_ERR_FORMAT", 0},
        {"AF", "", 0xAF},
        {"af", "", 0xAF},
        {"05", "", 0x05},
        {"FF", "", 0xFF},
    };
    for (const Case& c : cases) {
        std::uint8_t lid = 0;
        EXPECT_EQ(CheckDumpLid(c.text, &lid), c.error) << c.text;
        // An empty key means that the text was accepted; the lid column of the refused rows is
        // only filler.
        if (c.error[0] == 0) {
            EXPECT_EQ(lid, c.lid) << c.text;
        }
    }
}

TEST(DumpInput, CommandFieldsCheckedInOrder) {
    // Fields are checked from left to right and the first bad one is reported: the last row names
    // the format of field 0, not the empty fields after it. The focus moves when a field is empty
    // or has the wrong length, but stays when two characters are there and one is no hex digit, as
    // in "4Z".
    struct Case {
        std::string fields[5];
        int field;
        const char* key;
        bool moveFocus;
    } cases[] = {
        {{"", "", "", "", ""}, 0, "IDL_DATADUMP_ERR_NOIN_CPID", true},
        {{"1", "00", "00", "00", "00"}, 0, "IDL_DATADUMP_ERR_FRMT_CPID", true},
        {{"10", "", "00", "00", "00"}, 1, "IDL_DATADUMP_ERR_NOIN_CO1", true},
        {{"10", "00", "123", "00", "00"}, 2, "IDL_DATADUMP_ERR_FRMT_CO2", true},
        {{"10", "00", "00", "4Z", "00"}, 3, "IDL_DATADUMP_ERR_FRMT_CO3", false},
        {{"10", "00", "00", "00", ""}, 4, "IDL_DATADUMP_ERR_NOIN_CO4", true},
        {{"1x", "", "", "", ""}, 0, "IDL_DATADUMP_ERR_FRMT_CPID", false},
    };
    for (const Case& c : cases) {
        const DUMP_COMMAND_CHECK check = CheckDumpCommand(c.fields);
        EXPECT_FALSE(check.bOk) << c.key;
        EXPECT_EQ(check.nField, c.field) << c.key;
        EXPECT_EQ(check.strErrorKey, c.key);
        EXPECT_EQ(check.bMoveFocus, c.moveFocus) << c.key;
    }
    const std::string good[5] = {"2a", "01", "FF", "00", "7e"};
    const DUMP_COMMAND_CHECK check = CheckDumpCommand(good);
    ASSERT_TRUE(check.bOk);
    const std::uint8_t expected[5] = {0x2A, 0x01, 0xFF, 0x00, 0x7E};
    EXPECT_EQ(0, std::memcmp(check.bytes, expected, 5));
}

TEST(DumpExport, LinesAreUpperCaseHexSeparatedByCommaBlankEndedByLineFeed) {
    CDumpRing ring;
    EXPECT_EQ(BuildDumpExportText(ring, 0, 1), "");
    const std::uint8_t a[] = {0x00, 0xAB, 0x0F};
    const std::uint8_t b[] = {0xFF};
    ring.Store(a, sizeof a, 0);
    ring.Store(b, sizeof b, 5);
    ring.Store(nullptr, 0, 9);
    // Each line holds all 256 values of its record, zero past the answer.
    const std::string empty = "00" + Zeros(255) + "\n";
    // A last argument of 1 exports every record; 0 exports only the one at the given position. A
    // position past the end, such as 77, falls back to the newest record, here the empty one.
    EXPECT_EQ(BuildDumpExportText(ring, 0, 1),
              "00, AB, 0F" + Zeros(253) + "\nFF" + Zeros(255) + "\n" + empty);
    EXPECT_EQ(BuildDumpExportText(ring, 1, 0), "FF" + Zeros(255) + "\n");
    EXPECT_EQ(BuildDumpExportText(ring, 77, 0), empty);

    std::vector<std::uint8_t> full(255);
    for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<std::uint8_t>(i);
    CDumpRing big;
    // One store more than the ring holds, so the export has 1000 lines and not 1001.
    for (int n = 0; n < 1001; ++n) big.Store(full.data(), full.size(), 0);
    const std::string text = BuildDumpExportText(big, 0, 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000);
    // A line is 256 values of two digits with 255 separators of two characters, 512 + 510 = 1022,
    // plus the line feed.
    EXPECT_EQ(text.size(), 1000u * (256 * 4 - 2 + 1));
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(DumpNames, DefaultNameFollowsTheRememberedOne) {
    // The number goes up only if the remembered name carries the same date and a three-digit
    // decimal number. Another day, 999, four digits or an unreadable name all start again at 001.
    struct Case {
        const char* previous;
        const char* expected;
    } cases[] = {
        {"", "261217-001.csv"},
        {"261217-007.csv", "261217-008.csv"},
        {"261216-007.csv", "261217-001.csv"},
        {"261217-998.csv", "261217-999.csv"},
        {"261217-999.csv", "261217-001.csv"},
        {"261217-1000.csv", "261217-001.csv"},
        {"261217-0x7.csv", "261217-001.csv"},
        {"garbage", "261217-001.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeDumpDefaultName(c.previous, 2026, 12, 17), c.expected) << c.previous;
    EXPECT_EQ(MakeDumpDefaultName("", 2001, 2, 3), "010203-001.csv");
}

TEST(DumpNames, RememberedNameIsReadBoundedAndWrittenWhole) {
    const TestFolder dir;
    EXPECT_EQ(LoadDumpLastName(dir.Path()), "");
    ASSERT_TRUE(SaveDumpLastName(dir.Path(), "261217-004.csv"));
    // Read as raw bytes to show that the file holds the name alone, without a terminator or line
    // end.
    std::ifstream in(dir.Path() + "/REGDATADUMP", std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, "261217-004.csv");
    EXPECT_EQ(LoadDumpLastName(dir.Path()), "261217-004.csv");
    // The temporary stream is closed at the end of this statement, so the load below sees the
    // whole megabyte. An oversized file gives an empty name, not a shortened one.
    std::ofstream(dir.Path() + "/REGDATADUMP", std::ios::binary) << std::string(1 << 20, 'x');
    EXPECT_EQ(LoadDumpLastName(dir.Path()), "");
    EXPECT_EQ(LoadDumpLastName(""), "");
}

TEST(DumpExport, FailedWriteIsReportedAndLeavesNoFile) {
    const TestFolder dir;
    std::string error;
    const std::string path = dir.Path() + "/missing/x.csv";
    EXPECT_FALSE(WriteDumpCsv(path, "00\n", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(WriteDumpCsv(dir.Path() + "/ok.csv", "01, 02\n", &error));
    EXPECT_EQ(std::filesystem::file_size(dir.Path() + "/ok.csv"), 7u);
    // The one entry is ok.csv, so neither the failed nor the successful write leaves a helper file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// The export's save dialog carries the shipped dictionary's title, opens in the
// documents folder it is given and proposes the next name; a name typed without
// an extension gets ".csv".
TEST(DumpExport, SaveDialogHasItsTitleAndOpensInTheDocumentsFolder) {
    const char* root = std::getenv("QUENTA_SOURCE_DIR");
    ASSERT_TRUE(root && *root) << "QUENTA_SOURCE_DIR is not set";
    ASSERT_TRUE(LoadDictionary(std::string(root) + "/data/Locale/ENU.csv", nullptr));
    const DUMP_CSV_DIALOG d = MakeDumpCsvDialog("/home/tech/Documents", "261217-007.csv", 2026, 12, 17);
    // The dialog's texts are checked after this call, so they must not depend on the dictionary
    // still being loaded.
    FreeDictionary();
    EXPECT_EQ(d.strTitle, "Save the data dump as CSV");
    EXPECT_EQ(d.strFolder, "/home/tech/Documents");
    EXPECT_EQ(d.strName, "261217-008.csv");
    EXPECT_EQ(d.strFilter, "CSV files (*.csv)|*.csv|All files (*.*)|*.*");

    // The extension is looked for in the last path part only: the dot in "/d.x/mine" belongs to
    // the folder, so ".csv" is added. An extension that was typed, such as ".txt", is kept.
    const std::pair<const char*, const char*> paths[] = {
        {"/d/261217-008.csv", "/d/261217-008.csv"},
        {"/d/mine", "/d/mine.csv"},
        {"/d/mine.txt", "/d/mine.txt"},
        {"/d.x/mine", "/d.x/mine.csv"},
    };
    for (const auto& [chosen, written] : paths) EXPECT_EQ(DumpCsvPath(chosen), written) << chosen;
}
