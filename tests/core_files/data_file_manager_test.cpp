// Save, load for review, comparison and header preview through a scripted manager.
#include "core/files/data_file_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/comm/result_code.h"
#include "core/items/sample_buffer.h"
#include "core/text/dictionary.h"
#include "files_test_support.h"
#include "platform/archive.h"

namespace {

using platform::ArchiveError;

// A data-list screen reduced to its payload: the recording it saves and the
// comparison set it loads.
class FakeDataScreen : public IDataFileScreen {
public:
    std::uint32_t GetFormId() const override { return 0x80020001u; }
    // When failSave is set this throws before writing a byte, so a test can make a save fail after
    // the manager has already asked for the payload.
    void SaveData(platform::CArchiveWriter& ar) override {
        if (failSave) throw ArchiveError(ArchiveError::kBadValue, "string too long");
        ar.WriteBytes(payload.data(), payload.size());
    }
    // compareSet is recorded before the payload is read, so it shows that the manager got as far
    // as the screen even if the load then throws. Tests that expect a refusal check that it is
    // still 0.
    bool LoadCompareData(platform::CArchiveReader& ar, int set, const CSampleHeader& header) override {
        compareSet = set;
        compareHeader = header;
        buffer.Load(ar, "compare");
        return true;
    }
    // The same bytes that DataFileFixture() appends to a header, so a file saved from this screen
    // carries a payload that CSampleBuffer can load again.
    std::vector<std::uint8_t> payload = ReadHexFixture("payload_two_channels.hex");
    bool failSave = false;
    // 0 means that LoadCompareData() was not reached; the tests ask for set 1 or 2.
    int compareSet = 0;
    CSampleHeader compareHeader;
    CSampleBuffer buffer;
};

// Runs a CDataFileManager against a FakeFileSession: a test queues dialog answers, calls the
// manager, then reads what the fake logged. GoogleTest builds a new fixture object for each test,
// so logs and session values start fresh.
class DataFileManagerTest : public ::testing::Test {
protected:
    // The fake needs the manager for PopForm(), which hands it to the placeholder's Close().
    // Without this pointer a form would be popped but not closed, and the live session would not
    // come back.
    void SetUp() override {
        fake.manager = &files;
        dir = MakeTempDir("files");
    }
    // Queues one OK answer; RunFileDialog() takes them in order, one per dialog. The answer
    // replaces the preset texts whole, so a frame number or comment left out here comes back empty
    // instead of keeping the preset.
    void Answer(const std::string& path, const std::string& frame = "", const std::string& comment = "") {
        DialogAnswer a;
        a.texts.path = path;
        a.texts.frameNumber = frame;
        a.texts.comment = comment;
        fake.answers.push_back(a);
    }
    // The argument must be a copy taken before the load. Besides the session fields this checks
    // that a database is open, because the fake's OpenDatabase() drops the old one even when it
    // fails, and that no placeholder or modal dialog is left over.
    void ExpectLiveSessionBack(const SESSION_RECORD& before) {
        EXPECT_EQ(fake.session.nEcuLinkId, before.nEcuLinkId);
        EXPECT_EQ(IdentText(fake.session.Ident1), IdentText(before.Ident1));
        EXPECT_EQ(IdentText(fake.session.Ident2), IdentText(before.Ident2));
        EXPECT_EQ(fake.session.nEcuAddress, before.nEcuAddress);
        EXPECT_EQ(fake.session.nSystemId, before.nSystemId);
        EXPECT_EQ(fake.session.strFrameNumber, before.strFrameNumber);
        EXPECT_TRUE(fake.database);
        EXPECT_TRUE(fake.placeholders.empty());
        EXPECT_EQ(fake.modalDepth, 0);
    }

    // Must stay above the manager, which takes it in its initialiser: members are built in
    // declaration order and destroyed in reverse.
    FakeFileSession fake;
    CDataFileManager files{fake};
    FakeDataScreen screen;
    std::string dir;
};

TEST_F(DataFileManagerTest, SaveWritesHeaderAndPayloadAndRemembersTheFrameNumber) {
    // The new number is already in the middle of the list, so the check below shows that it moves
    // to the front and is not entered twice.
    fake.remembered = {"OLD1", "NEWFRAME", "OLD2"};
    Answer(dir + "/run.pds", "NEWFRAME", "idle check");
    ASSERT_TRUE(files.SaveDataFile(screen));

    // The fake copies the texts before it applies the answer, so these are the manager's own
    // presets: the live session's values and an empty comment.
    ASSERT_EQ(fake.dialogPresets.size(), 1u);
    EXPECT_TRUE(fake.dialogModes[0]);
    EXPECT_EQ(fake.dialogDirs[0], "/docs");
    EXPECT_EQ(fake.dialogPresets[0].systemName, "System 10029");
    EXPECT_EQ(fake.dialogPresets[0].partNumber, "LIVE-PART-NO");
    EXPECT_EQ(fake.dialogPresets[0].frameNumber, "LIVEFRAME");
    EXPECT_EQ(fake.dialogPresets[0].comment, "");
    EXPECT_EQ(fake.modalDepth, 0);
    // The dialog started in /docs; after the save docDir is the folder of the chosen file.
    EXPECT_EQ(fake.docDir, dir);
    EXPECT_EQ(fake.session.strFrameNumber, "NEWFRAME");
    EXPECT_EQ(fake.remembered, (std::vector<std::string>{"NEWFRAME", "OLD1", "OLD2"}));

    const std::vector<std::uint8_t> bytes = ReadBytes(dir + "/run.pds");
    platform::CArchiveReader ar(bytes);
    DATA_FILE_HEADER h;
    ReadDataFileHeader(ar, h);
    // GetFormId() returned 0x80020001; the file holds the id without its top bit.
    EXPECT_EQ(h.nFormId, 0x20001u);
    EXPECT_EQ(h.nEcuLinkId, 0x320005u);
    EXPECT_EQ(IdentText(h.Ident1), "40571-22KA");
    EXPECT_EQ(h.nEcuAddress, 0x29);
    EXPECT_EQ(h.strFrameNumber, "NEWFRAME");
    EXPECT_EQ(h.strComment, "idle check");
    // Reading the header leaves the reader on the first payload byte, so everything from
    // Position() to the end must be what the screen wrote.
    EXPECT_EQ(
        std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(ar.Position()), bytes.end()),
        screen.payload);
}

TEST_F(DataFileManagerTest, SaveCancelledOrLeftWritesNothing) {
    // An answer with ok false is a cancelled dialog.
    fake.answers.push_back({false, {}});
    EXPECT_FALSE(files.SaveDataFile(screen));
    Answer(dir + "/left.pds", "F");
    // Here the dialog is answered with OK, but the fake reports that the screen was left as the
    // modal state ends. The manager must then drop the answer: no file, and "F" does not reach the
    // session.
    fake.leaveOnEndModal = true;
    EXPECT_FALSE(files.SaveDataFile(screen));
    EXPECT_FALSE(std::filesystem::exists(dir + "/left.pds"));
    EXPECT_EQ(fake.session.strFrameNumber, "LIVEFRAME");
    EXPECT_EQ(fake.modalDepth, 0);
}

TEST_F(DataFileManagerTest, FailedSaveKeepsTheOldFileAndReports) {
    const std::vector<std::uint8_t> old = {1, 2, 3};
    WriteBytes(dir + "/keep.pds", old);
    // The screen throws in the middle of the save. The three old bytes must survive, so the target
    // may not be truncated before the whole content has been produced.
    screen.failSave = true;
    Answer(dir + "/keep.pds");
    EXPECT_FALSE(files.SaveDataFile(screen));
    EXPECT_EQ(ReadBytes(dir + "/keep.pds"), old);
    EXPECT_EQ(fake.fileErrors.size(), 1u);

    // A folder that cannot be written: the error is reported, not hidden.
    screen.failSave = false;
    // The parent folders do not exist, so this time the screen delivers its payload and the
    // writing itself fails. The error count goes from 1 to 2.
    Answer(dir + "/missing/folder/new.pds");
    EXPECT_FALSE(files.SaveDataFile(screen));
    EXPECT_EQ(fake.fileErrors.size(), 2u);
}

TEST_F(DataFileManagerTest, SavedFileLoadsForReview) {
    Answer(dir + "/rt.pds", "RTFRAME", "c");
    ASSERT_TRUE(files.SaveDataFile(screen));
    Answer(dir + "/rt.pds");
    ASSERT_TRUE(files.LoadDataFile(kLoadDataFileFormId));
    // The placeholder is pushed under the load command's id, and the review screen then opens
    // above it under the recording's own id.
    EXPECT_EQ(fake.pushedIds, (std::vector<std::uint32_t>{0x800F0000u}));
    // The file stores 0x20001; the top bit is set again before the screen is opened.
    EXPECT_EQ(fake.reviewIds, (std::vector<std::uint32_t>{0x80020001u}));
    EXPECT_EQ(fake.session.strFrameNumber, "RTFRAME");
}

// A recording of a generic OBD-II session keeps the vehicle's identification in its header.
TEST_F(DataFileManagerTest, SaveKeepsTheVehicleIdentification) {
    fake.session.strVehicleInfo =
        "VIN: WKTDEM0ENG1N00042\nCalibration ID: 12: KRMX0000DEMO0001\nCVN: 12: 5EC0A1F3\n";
    Answer(dir + "/obd.pds", "WKTDEM0ENG1N00042", "");
    ASSERT_TRUE(files.SaveDataFile(screen));
    // The payload check at the end matters here too: the identification lengthens the header, and
    // a reader that skipped it would start the payload too early.
    const std::vector<std::uint8_t> bytes = ReadBytes(dir + "/obd.pds");
    platform::CArchiveReader ar(bytes);
    DATA_FILE_HEADER h;
    ReadDataFileHeader(ar, h);
    EXPECT_EQ(h.strVehicleInfo, fake.session.strVehicleInfo);
    EXPECT_EQ(
        std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(ar.Position()), bytes.end()),
        screen.payload);
}

// A review names its items by the recording's own ids, for a session that may never have read
// the vehicle's bitmaps; closing the review gives the session's choice back.
TEST_F(DataFileManagerTest, AReviewChoosesItsItemsByTheRecordedIds) {
    Answer(dir + "/rec.pds");
    ASSERT_TRUE(files.SaveDataFile(screen));
    std::vector<std::uint32_t> recorded;
    // The expected ids are read straight from the payload, independently of the manager.
    platform::CArchiveReader payload(screen.payload);
    CSampleBuffer buffer;
    buffer.Load(payload, "payload");
    for (const SAMPLE_CHANNEL& channel : buffer.GetChannels()) recorded.push_back(channel.nItemId);
    // Guards the comparison below, which two empty lists would also pass.
    ASSERT_EQ(recorded.size(), 2u);

    Answer(dir + "/rec.pds");
    ASSERT_TRUE(files.LoadDataFile(kLoadDataFileFormId));
    EXPECT_EQ(fake.reviewItemIds, recorded);
    fake.PopForm();
    // No value means that the session chooses its items itself again; an empty list would be a
    // different state.
    EXPECT_EQ(fake.reviewItemIds, std::nullopt);
}

// A reviewed recording's identification is the session's while it is open, so it is printed and
// saved again with the recording; another recording reviewed in a generic OBD-II session (a
// version 2 one of the maker's) has none, not the live vehicle's. Closing gives the live one back.
TEST_F(DataFileManagerTest, AReviewedRecordingsIdentificationStandsForTheSessionsWhileItIsOpen) {
    const std::string recorded = "VIN: WKTDEM0ENG1N00042\nCVN: 12: 5EC0A1F3\n";
    // The live text differs from the recorded one, so a value left over from either side shows up
    // in the checks.
    const std::string live = "VIN: WKTOTHERCAR000001\n";
    fake.session.strVehicleInfo = recorded;
    Answer(dir + "/obd.pds", "WKTDEM0ENG1N00042", "");
    ASSERT_TRUE(files.SaveDataFile(screen));
    fake.session.strVehicleInfo = live;

    Answer(dir + "/obd.pds");
    ASSERT_TRUE(files.LoadDataFile(kLoadDataFileFormId));
    EXPECT_EQ(fake.GetSession().strVehicleInfo, recorded);
    // Saved again under review: the recording's identification goes with it.
    Answer(dir + "/again.pds", "WKTDEM0ENG1N00042", "");
    ASSERT_TRUE(files.SaveDataFile(screen));
    const std::vector<std::uint8_t> bytes = ReadBytes(dir + "/again.pds");
    platform::CArchiveReader ar(bytes);
    DATA_FILE_HEADER h;
    ReadDataFileHeader(ar, h);
    EXPECT_EQ(h.strVehicleInfo, recorded);
    fake.PopForm();
    // Closing must remove the override altogether. An override left behind as an empty text would
    // hide the live identification.
    EXPECT_EQ(fake.reviewVehicleInfo, std::nullopt);
    EXPECT_EQ(fake.GetSession().strVehicleInfo, live);

    WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
    Answer(dir + "/v2.pds");
    ASSERT_TRUE(files.LoadDataFile(kLoadDataFileFormId));
    // A version 2 header carries no identification. The review must show an empty one, since
    // keeping the live text would attach this vehicle's VIN to another recording.
    EXPECT_EQ(fake.GetSession().strVehicleInfo, "");
    fake.PopForm();
    EXPECT_EQ(fake.GetSession().strVehicleInfo, live);
}

TEST_F(DataFileManagerTest, LoadVersion2SetsTheReviewSessionAndRestoresItAfterwards) {
    WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
    const SESSION_RECORD before = fake.session;
    Answer(dir + "/v2.pds");
    ASSERT_TRUE(files.LoadDataFile(kLoadDataFileFormId));
    EXPECT_FALSE(fake.dialogModes[0]);
    ASSERT_EQ(fake.placeholders.size(), 1u);
    // The placeholder keeps the live session while the review is open; the session itself already
    // holds the file's values.
    const SESSION_RECORD* prev = fake.placeholders[0]->GetPreviousSession();
    ASSERT_NE(prev, nullptr);
    EXPECT_EQ(prev->nEcuLinkId, 0x320005u);
    EXPECT_EQ(prev->strFrameNumber, "LIVEFRAME");
    EXPECT_EQ(fake.session.nEcuLinkId, 0x320001u);
    // The id comes from FindSystem(), which joins 0x10000 with the ECU address: 0x12 gives
    // 0x10012.
    EXPECT_EQ(fake.session.nSystemId, 0x10012u);
    EXPECT_EQ(fake.session.nEcuAddress, 0x12);
    EXPECT_EQ(IdentText(fake.session.Ident2), "22611AB123");
    EXPECT_EQ(fake.session.strFrameNumber, "JF1GD");
    // The fake sets this after the payload has loaded without an exception, so it also proves that
    // the reader stood at the start of the payload.
    EXPECT_EQ(fake.reviewPayloadSchema, 2u);

    // The review screen closes: the placeholder stores the reviewed system's
    // settings and brings the live session back.
    fake.PopForm();
    // StoreSystemSettings() logs the link id that is current when it is called. 0x320001 therefore
    // shows that settings are stored before the live session returns; in the opposite order the
    // log would hold 0x320005.
    EXPECT_EQ(fake.storedSettingsFor, (std::vector<std::uint32_t>{0x320001u}));
    ExpectLiveSessionBack(before);
}

TEST_F(DataFileManagerTest, LoadVersion1KeepsTheSessionFrameNumber) {
    WriteBytes(dir + "/v1.pds", DataFileFixture("header_v1.hex"));
    Answer(dir + "/v1.pds");
    ASSERT_TRUE(files.LoadDataFile(kLoadDataFileFormId));
    // Reading a version 1 header leaves the frame number empty, so copying it without a look at
    // bHasFrameNumber would blank the live one.
    EXPECT_EQ(fake.session.strFrameNumber, "LIVEFRAME");
}

TEST_F(DataFileManagerTest, CancelledLoadLeavesStackAndSession) {
    fake.answers.push_back({false, {}});
    const SESSION_RECORD before = fake.session;
    EXPECT_FALSE(files.LoadDataFile(kLoadDataFileFormId));
    // The dialog comes before the placeholder, so a cancel has nothing to undo.
    EXPECT_TRUE(fake.pushedIds.empty());
    ExpectLiveSessionBack(before);
}

TEST_F(DataFileManagerTest, UnknownIdentificationShows4201AndRestoresTheLiveSession) {
    fake.knownIdent1 = {"40571-22KB"};  // the live system is still openable, the file's is not
    SetIdent(fake.session.Ident1, "40571-22KB");
    WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
    const SESSION_RECORD before = fake.session;
    Answer(dir + "/v2.pds");
    EXPECT_FALSE(files.LoadDataFile(kLoadDataFileFormId));
    // By now the fake has dropped its database, because a failed open leaves none. Restoring
    // therefore has to open the live system again, which works because 40571-22KB is in the known
    // list.
    EXPECT_EQ(fake.errorCodes, (std::vector<std::uint32_t>{ERR_APP_UNKNOWN_ECU}));
    // pushedIds is a log that popping does not shorten: the placeholder was pushed once and is
    // gone again.
    EXPECT_EQ(fake.pushedIds.size(), 1u);
    // Nothing is stored for a system that never opened.
    EXPECT_TRUE(fake.storedSettingsFor.empty());
    ExpectLiveSessionBack(before);
}

TEST_F(DataFileManagerTest, ReviewScreenThatCannotOpenRestoresTheLiveSession) {
    WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
    fake.reviewFormFails = true;
    const SESSION_RECORD before = fake.session;
    Answer(dir + "/v2.pds");
    EXPECT_FALSE(files.LoadDataFile(kLoadDataFileFormId));
    // The fake logs the id before it fails, so the whole switch to the reviewed system had been
    // made and has to be undone.
    EXPECT_EQ(fake.reviewIds.size(), 1u);
    ExpectLiveSessionBack(before);
}

TEST_F(DataFileManagerTest, PlaceholderWindowFailureChangesNothing) {
    WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
    // PushLoadPlaceholder() returns null and pushes nothing, so there is no placeholder to bring
    // the session back. The load must stop before it changes anything.
    fake.placeholderWindowFails = true;
    const SESSION_RECORD before = fake.session;
    Answer(dir + "/v2.pds");
    EXPECT_FALSE(files.LoadDataFile(kLoadDataFileFormId));
    ExpectLiveSessionBack(before);
}

TEST_F(DataFileManagerTest, RefusedFilesNeverTouchTheStackOrTheSession) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> truncated = DataFileFixture("header_v2.hex");
    // Cuts into the payload and leaves the header whole, so the file must be checked beyond its
    // header before the session is touched.
    truncated.resize(truncated.size() - 3);
    std::vector<std::uint8_t> menuForm = DataFileFixture("header_v2.hex");
    // The form id lies at offset 4, low byte first: 01 00 02 00 is 0x20001, and changing its first
    // and third byte to 05 and 01 gives 0x10005.
    menuForm[4] = 0x05;  // form id 0x20005 -> 0x10005: the ECU-initialisation screen
    menuForm[6] = 0x01;
    std::vector<std::uint8_t> loadForm = DataFileFixture("header_v2.hex");
    loadForm[4] = 0x00;  // 0xF0000 would open the load command again
    loadForm[6] = 0x0F;
    std::vector<std::uint8_t> badLink = DataFileFixture("header_v2.hex");
    // The link id follows at offset 8, so byte 10 is its third byte: 0x320001 becomes 0x330001.
    badLink[10] = 0x33;  // link id 0x330001 is not an ECU link
    const Case cases[] = {
        {"newer version", DataFileFixture("header_v4.hex")},
        {"truncated payload", truncated},
        {"header only", ReadHexFixture("header_v2.hex")},
        {"empty file", {}},
        {"ECU-initialisation form id", menuForm},
        {"load-command form id", loadForm},
        {"link id outside the ECU links", badLink},
    };
    const SESSION_RECORD before = fake.session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir + "/bad.pds", c.bytes);
        // Cleared for each case so that exactly one report is counted per file. The pushed and
        // review logs are not cleared, so they must stay empty over the whole loop.
        fake.fileErrors.clear();
        Answer(dir + "/bad.pds");
        EXPECT_FALSE(files.LoadDataFile(kLoadDataFileFormId));
        EXPECT_EQ(fake.fileErrors.size(), 1u);
        EXPECT_TRUE(fake.pushedIds.empty());
        EXPECT_TRUE(fake.reviewIds.empty());
        ExpectLiveSessionBack(before);
    }
    Answer(dir + "/no-such-file.pds");
    EXPECT_FALSE(files.LoadDataFile(kLoadDataFileFormId));
    EXPECT_TRUE(fake.pushedIds.empty());
}

// The program's own dictionary, for the words the technician reads.
class DamagedFileTest : public DataFileManagerTest {
protected:
    void SetUp() override {
        // The base part creates the folder and connects the fake to the manager, so it has to run
        // first.
        DataFileManagerTest::SetUp();
        const char* root = std::getenv("QUENTA_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(LoadDictionary(std::string(root) + "/data/Locale/ENU.csv", nullptr));
        damaged = LookupText("IDL_RES_ERRMSG_4211");
        newer = LookupText("IDL_RES_ERRMSG_4212");
        // Makes sure that the dictionary's own words were found. An empty text would be contained
        // in any message and let the later checks pass.
        ASSERT_NE(damaged.find("damaged or incomplete"), std::string::npos) << damaged;
    }
    // The dictionary is shared by the whole program; freeing it keeps its words from reaching
    // tests that run later.
    void TearDown() override { FreeDictionary(); }
    // One message that names the file in the dictionary's words, never the reader's.
    void ExpectOneMessage(const std::string& words, const std::string& path) {
        // A fatal check, because front() on an empty list is undefined.
        ASSERT_EQ(fake.fileErrors.size(), 1u);
        const std::string& text = fake.fileErrors.front();
        EXPECT_NE(text.find(words), std::string::npos) << text;
        EXPECT_NE(text.find(path), std::string::npos) << text;
        // Fragments of the reader's own exception texts. The message also contains the path, so a
        // file name used with this check must not contain one of these words.
        for (const char* internal : {"past its end", "archive", "schema", "remain", "count", "length"})
            EXPECT_EQ(text.find(internal), std::string::npos) << text;
    }
    std::string damaged;
    std::string newer;
};

TEST_F(DamagedFileTest, EveryCutOfARecordingIsReportedAsDamagedOnLoadAndCompare) {
    const std::vector<std::uint8_t> whole = DataFileFixture("header_v2.hex");
    const std::string path = dir + "/cut.pds";
    fake.activeScreen = &screen;
    // The fake can open 40571-22KA, the file's system, but not this live one. A load that opened
    // the file's system too early could not get back, and the session check would show it.
    SetIdent(fake.session.Ident1, "40571-22KB");
    const SESSION_RECORD before = fake.session;
    // Starts with the empty file and stops one byte short of the whole, so it covers cuts in the
    // header and in the payload.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(whole.size()));
        WriteBytes(path, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length)));
        fake.fileErrors.clear();
        Answer(path);
        EXPECT_FALSE(files.LoadDataFile(kLoadDataFileFormId));
        ExpectOneMessage(damaged, path);
        EXPECT_TRUE(fake.pushedIds.empty());
        ExpectLiveSessionBack(before);

        // Load and compare must each report once, so the list is emptied between them.
        fake.fileErrors.clear();
        Answer(path);
        EXPECT_FALSE(files.CompareDataFile(1));
        ExpectOneMessage(damaged, path);
        // The screen notes the set number before it reads, so a cut in the payload must be found
        // before the screen is called at all.
        EXPECT_EQ(screen.compareSet, 0);
    }
    // The whole file still loads: the cuts, not the fixture, were refused.
    WriteBytes(path, whole);
    Answer(path);
    EXPECT_TRUE(files.CompareDataFile(1));
}

TEST_F(DamagedFileTest, MessagesNameTheCauseInTheDictionarysWords) {
    std::vector<std::uint8_t> menuForm = DataFileFixture("header_v2.hex");
    menuForm[4] = 0x05;  // the ECU-initialisation screen's form id
    menuForm[6] = 0x01;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // Refers to the fixture's damaged or newer text, which outlives the table.
        const std::string& words;
    };
    const Case cases[] = {
        {"empty file", {}, damaged},
        {"one byte", {0x02}, damaged},
        {"header only", ReadHexFixture("header_v2.hex"), damaged},
        {"not a data-list recording", menuForm, damaged},
        {"newer version", DataFileFixture("header_v4.hex"), newer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case name becomes the file name, so the path looked for in the message differs for
        // each case.
        const std::string path = dir + "/" + c.what + ".pds";
        WriteBytes(path, c.bytes);
        fake.fileErrors.clear();
        Answer(path);
        EXPECT_FALSE(files.LoadDataFile(kLoadDataFileFormId));
        ExpectOneMessage(c.words, path);
    }
}

TEST(DamagedFileText, WithoutADictionaryTheMessageStillSaysWhatHappened) {
    // Puts the test in a known state whichever tests ran before it; the text must then come from a
    // built-in fallback.
    FreeDictionary();
    const std::string text =
        ArchiveErrorText(ArchiveError(ArchiveError::kEndOfFile, "read past the end"), "/x/cut.pds");
    EXPECT_NE(text.find("damaged or incomplete"), std::string::npos) << text;
    EXPECT_NE(text.find("/x/cut.pds"), std::string::npos) << text;
    EXPECT_EQ(text.find("read past the end"), std::string::npos) << text;
}

TEST_F(DataFileManagerTest, RestoreWithoutSystemClearsIt) {
    // A record without a system: the current system is cleared, but the record's frame number is
    // still taken over.
    SESSION_RECORD none;
    none.strFrameNumber = "F0";
    files.RestoreSession(&none);
    EXPECT_EQ(fake.clearedSystem, 1);
    EXPECT_EQ(fake.session.strFrameNumber, "F0");
    // With no record at all the system is cleared again and the frame number stays as it was.
    files.RestoreSession(nullptr);
    EXPECT_EQ(fake.clearedSystem, 2);
    EXPECT_EQ(fake.session.strFrameNumber, "F0");
}

TEST_F(DataFileManagerTest, CompareIgnoresTheTenthIdentCharacter) {
    // The file says 40571-22KA. The two differ in the tenth character alone and count as the same
    // ECU for a comparison.
    SetIdent(fake.session.Ident1, "40571-22KB");
    WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
    fake.activeScreen = &screen;
    Answer(dir + "/v2.pds");
    ASSERT_TRUE(files.CompareDataFile(2));
    EXPECT_EQ(screen.compareSet, 2);
    // The system id is the live session's, as the file's address 0x12 would have given 0x10012.
    // The link id, frame number and comment are the file's.
    EXPECT_EQ(screen.compareHeader.m_nSystemId, 0x10029u);
    EXPECT_EQ(screen.compareHeader.m_nEcuLinkId, 0x320001u);
    EXPECT_EQ(screen.compareHeader.m_strFrameNumber, "JF1GD");
    EXPECT_EQ(screen.compareHeader.m_strComment, "road test");
    EXPECT_EQ(screen.buffer.GetRetained(), 3u);
}

TEST_F(DataFileManagerTest, CompareRefusesAnotherEcu) {
    fake.activeScreen = &screen;
    WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
    // X in place of K is the ninth character, which does count.
    SetIdent(fake.session.Ident1, "40571-22XA");
    Answer(dir + "/v2.pds");
    EXPECT_FALSE(files.CompareDataFile(1));
    // Now the identification matches, but the file's link 0x320001 is not among the known ones, so
    // the second refusal has a different cause.
    fake.knownLinks = {0x320005};
    SetIdent(fake.session.Ident1, "40571-22KA");
    Answer(dir + "/v2.pds");
    EXPECT_FALSE(files.CompareDataFile(1));
    EXPECT_EQ(fake.warnings.size(), 2u);
    EXPECT_EQ(screen.compareSet, 0);
    // Without a database the link id is not checked.
    fake.database = false;
    Answer(dir + "/v2.pds");
    EXPECT_TRUE(files.CompareDataFile(1));
}

TEST_F(DataFileManagerTest, CompareOfANewerFileReportsAndLeavesTheScreen) {
    fake.activeScreen = &screen;
    // The header alone is enough, because the version is refused before a payload is looked for.
    WriteBytes(dir + "/v4.pds", ReadHexFixture("header_v4.hex"));
    Answer(dir + "/v4.pds");
    EXPECT_FALSE(files.CompareDataFile(1));
    EXPECT_EQ(fake.fileErrors.size(), 1u);
    EXPECT_EQ(screen.compareSet, 0);
}

TEST_F(DataFileManagerTest, HeaderPreview) {
    WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
    WriteBytes(dir + "/v1.pds", DataFileFixture("header_v1.hex"));
    WriteBytes(dir + "/v4.pds", ReadHexFixture("header_v4.hex"));
    WriteBytes(dir + "/text.txt", {'h', 'e', 'l', 'l', 'o'});

    DATA_FILE_PREVIEW p;
    ASSERT_TRUE(files.ReadDataFileHeader(dir + "/v2.pds", p));
    EXPECT_EQ(p.partNumber, "22611AB123");
    EXPECT_EQ(p.frameNumber, "JF1GD");
    EXPECT_EQ(p.comment, "road test");
    // The preview looks the system up from the link id and address in the file, not from the live
    // session, whose system would be 10029.
    EXPECT_EQ(p.systemName, "System 10012");

    DATA_FILE_PREVIEW v1;
    ASSERT_TRUE(files.ReadDataFileHeader(dir + "/v1.pds", v1));
    EXPECT_EQ(v1.partNumber, "22611AB123");
    EXPECT_EQ(v1.frameNumber, "");
    EXPECT_EQ(v1.systemName, "System 10012");

    // A newer version, a file that is not a recording, a missing file, and the folder itself,
    // which the empty name leaves as the path.
    for (const char* name : {"/v4.pds", "/text.txt", "/none.pds", ""}) {
        DATA_FILE_PREVIEW none;
        EXPECT_FALSE(files.ReadDataFileHeader(dir + name, none)) << name;
        EXPECT_TRUE(none.partNumber.empty());
    }
    // A failed preview is told by the return value alone; no error is shown to the user.
    EXPECT_TRUE(fake.fileErrors.empty());
}

TEST_F(DataFileManagerTest, HeaderPreviewReadsACommentLongerThanThePrefix) {
    std::vector<std::uint8_t> bytes = ReadHexFixture("header_v2.hex");
    // Keeps the header up to the comment's length byte at offset 51, so a longer comment can be
    // put in its place.
    bytes.resize(51);
    const std::string comment(kHeaderPreviewBytes + 10, 'x');
    // Three FF bytes announce a length of four bytes, which follows low byte first.
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
    const auto n = static_cast<std::uint32_t>(comment.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    WriteBytes(dir + "/long.pds", bytes);
    DATA_FILE_PREVIEW p;
    // The comment alone is ten bytes longer than the first read, so the preview has to read
    // further to return it whole. No payload follows, and the preview does not ask for one.
    ASSERT_TRUE(files.ReadDataFileHeader(dir + "/long.pds", p));
    EXPECT_EQ(p.comment, comment);
}

TEST(DataFileFormIds, OnlyDataListScreensOpenFromAFile) {
    // The top bit makes no difference: 0x20001 and 0x80020001 are both accepted. The number above
    // the low 16 bits must match as a whole, so 0x320001 is refused although it contains a 2.
    const struct {
        std::uint32_t id;
        bool accepted;
    } cases[] = {
        {0x20001, true},   {0x60003, true},  {0x80020001, true}, {0x10001, false},
        {0x30001, false},  {0x50001, false}, {0x90001, false},   {0xF0000, false},
        {0x320001, false}, {0x0005, false},  {0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDataFileFormId(c.id), c.accepted) << std::hex << c.id;
}

}  // namespace
