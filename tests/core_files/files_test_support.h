// Fixtures and a scripted manager for the data-file tests.
#ifndef QUENTA_TESTS_CORE_FILES_FILES_TEST_SUPPORT_H
#define QUENTA_TESTS_CORE_FILES_FILES_TEST_SUPPORT_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/files/ctrl_load_logic.h"
#include "core/files/data_file_manager.h"
#include "core/files/file_session.h"
#include "tests/support/test_folder.h"

// Bytes of a hand-written hex fixture under tests/fixtures/files.
std::vector<std::uint8_t> ReadHexFixture(const std::string& name);
// Header fixture followed by the shared payload.
std::vector<std::uint8_t> DataFileFixture(const std::string& header);

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// Fills a session's raw identification field from text, so a test can steer what OpenDatabase is
// asked for.
void SetIdent(std::uint8_t* ident, const char* text);

// One reply of the file dialog. It counts as confirmed unless a test clears ok, so a test that
// wants a file opened need only fill in the texts, above all the path.
struct DialogAnswer {
    bool ok = true;
    FILE_DIALOG_TEXTS texts;
};

// The live session, screen stack and boxes of the manager, scripted.
class FakeFileSession : public IFileSession {
public:
    FakeFileSession();

    void BeginModal() override { ++modalDepth; }
    // The depth goes down before the answer is given, so Begin and End stay balanced even when
    // leaveOnEndModal makes this return false.
    bool EndModal() override {
        --modalDepth;
        return !leaveOnEndModal;
    }
    bool RunFileDialog(bool save, const std::string& initialDir, FILE_DIALOG_TEXTS& texts) override;
    std::string GetDocDir() const override { return docDir; }
    void SetDocDir(const std::string& dir) override { docDir = dir; }

    // As the manager: a reviewed recording's identification stands for the session's.
    SESSION_RECORD GetSession() const override {
        // Works on a copy, so a reviewed recording's text never reaches the stored session. An
        // engaged but empty text still replaces the live one; only an unset optional leaves it
        // alone.
        SESSION_RECORD r = session;
        if (reviewVehicleInfo) r.strVehicleInfo = *reviewVehicleInfo;
        return r;
    }
    // Hands out the field itself, so a write through the reference shows at once in session and in
    // later GetSession copies.
    std::string& FrameNumber() override { return session.strFrameNumber; }
    std::vector<std::string>& RememberedFrameNumbers() override { return remembered; }
    // Looked up from the current system id at each call, so SetSystemId changes the name with no
    // second step.
    std::string GetSystemName() const override { return SystemNameOf(session.nSystemId); }
    void SetSystemId(std::uint32_t id) override { session.nSystemId = id; }
    void SetEcuAddress(std::uint8_t address) override { session.nEcuAddress = address; }
    void SetReviewVehicleInfo(const std::optional<std::string>& text) override { reviewVehicleInfo = text; }
    void SetReviewItemIds(const std::optional<std::vector<std::uint32_t>>& ids) override {
        reviewItemIds = ids;
    }
    std::uint32_t FindSystem(std::uint32_t linkId, std::uint8_t address, const std::uint8_t*,
                             const std::uint8_t*) const override;
    std::string SystemNameOf(std::uint32_t systemId) const override;
    bool OpenDatabase(const std::uint8_t* ident1, const std::uint8_t* ident2) override;
    bool HasDatabase() const override { return database; }
    bool KnowsEcuLink(std::uint32_t linkId) const override;
    bool SelectSystem(std::uint32_t linkId) override;
    // Drops the link id and nothing else: identifications, system id and frame number stay as they
    // were.
    void ClearSystem() override {
        session.nEcuLinkId = 0;
        ++clearedSystem;
    }
    void StoreSystemSettings() override;

    // The caller gets a plain pointer and does not own the placeholder.
    CCtrlLoadLogic* PushLoadPlaceholder(std::uint32_t formId) override;
    bool OpenReviewForm(std::uint32_t formId, platform::CArchiveReader& ar, const std::string& path) override;
    void PopForm() override;
    IDataFileScreen* GetActiveDataScreen() override { return activeScreen; }

    void ShowErrorCode(std::uint32_t code) override { errorCodes.push_back(code); }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
    void ReportFileError(const std::string& text) override { fileErrors.push_back(text); }

    // Scripted behaviour.
    std::deque<DialogAnswer> answers;
    std::vector<std::string> knownIdent1;  // OpenDatabase succeeds for these
    std::vector<std::uint32_t> knownLinks;
    bool leaveOnEndModal = false;
    bool placeholderWindowFails = false;
    bool reviewFormFails = false;
    // Null until a test sets it. StackSession dereferences it when it pushes a placeholder, so it
    // must be set before a file is loaded there.
    CDataFileManager* manager = nullptr;
    IDataFileScreen* activeScreen = nullptr;

    // Observed state.
    SESSION_RECORD session;
    std::optional<std::string> reviewVehicleInfo;             // as the last SetReviewVehicleInfo left it
    std::optional<std::vector<std::uint32_t>> reviewItemIds;  // as the last SetReviewItemIds left it
    // Starts true, as for a live session with its database open, so a test can check that a failed
    // or closed review leaves it true again.
    bool database = true;
    std::vector<std::string> remembered;
    std::string docDir = "/docs";
    // Zero again once each BeginModal has had its EndModal. StackSession overrides both calls and
    // counts on its stack, so this stays zero there.
    int modalDepth = 0;
    int clearedSystem = 0;
    std::vector<bool> dialogModes;  // true: save
    std::vector<std::string> dialogDirs;
    std::vector<FILE_DIALOG_TEXTS> dialogPresets;
    // Held by pointer, so a placeholder handed out earlier keeps its address when the vector
    // grows.
    std::vector<std::unique_ptr<CCtrlLoadLogic>> placeholders;  // the stack's placeholders
    std::vector<std::uint32_t> pushedIds;
    std::vector<std::uint32_t> reviewIds;
    std::vector<std::uint32_t> storedSettingsFor;  // link ids
    std::uint32_t reviewPayloadSchema = 0;         // first word the review screen read
    std::vector<std::uint32_t> errorCodes;
    std::vector<std::string> warnings;
    std::vector<std::string> fileErrors;
};

#endif
