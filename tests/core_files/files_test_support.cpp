/*
 * Supplies the file tests with fixture bytes and with a session that works without screens or a
 * vehicle. The fixture helpers join hand-written headers and a payload into whole files. The fake
 * session answers dialogs from a queue, keeps a stack of load placeholders, and logs calls for the
 * tests to read. Its flags make single steps fail, and its lists of known identifications and
 * links decide which systems can be opened.
 */
#include "files_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/items/sample_buffer.h"
#include "platform/archive.h"
#include "tests/support/hex.h"

// Looks below QUENTA_TEST_DATA, or below tests/fixtures relative to the working directory if that
// is not set. An unreadable file fails the test but does not stop it.
std::vector<std::uint8_t> ReadHexFixture(const std::string& name) {
    const char* root = std::getenv("QUENTA_TEST_DATA");
    const std::string path = std::string(root ? root : "tests/fixtures") + "/files/" + name;
    bool readable = false;
    std::vector<std::uint8_t> bytes = testhex::ReadFile(path, &readable);
    EXPECT_TRUE(readable) << path;
    return bytes;
}

std::vector<std::uint8_t> DataFileFixture(const std::string& header) {
    std::vector<std::uint8_t> bytes = ReadHexFixture(header);
    const std::vector<std::uint8_t> payload = ReadHexFixture("payload_two_channels.hex");
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Truncating matters where a test writes the same path repeatedly: no tail of a longer file stays
// behind.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pads with zeros and cuts at kIdentBytes, so whole fields can be compared with memcmp. A text
// that fills the field has no terminator.
void SetIdent(std::uint8_t* ident, const char* text) {
    std::memset(ident, 0, kIdentBytes);
    std::memcpy(ident, text, std::min(std::strlen(text), kIdentBytes));
}

// The live session differs from the version 2 fixture in link, address, part and frame number, so
// a mix-up shows.
FakeFileSession::FakeFileSession() {
    session.nEcuLinkId = 0x320005;
    SetIdent(session.Ident1, "40571-22KA");
    SetIdent(session.Ident2, "LIVE-PART-NO");
    session.nEcuAddress = 0x29;
    session.strFrameNumber = "LIVEFRAME";
    session.nSystemId = 0x10029;
    knownIdent1 = {"40571-22KA"};
    knownLinks = {0x320001, 0x320005};
}

// Logs the request before answering. With no answer queued the dialog counts as cancelled, and on
// a cancel the caller's texts stay unchanged.
bool FakeFileSession::RunFileDialog(bool save, const std::string& initialDir, FILE_DIALOG_TEXTS& texts) {
    dialogModes.push_back(save);
    dialogDirs.push_back(initialDir);
    dialogPresets.push_back(texts);
    if (answers.empty()) return false;
    DialogAnswer answer = answers.front();
    answers.pop_front();
    if (answer.ok) texts = answer.texts;
    return answer.ok;
}

std::uint32_t FakeFileSession::FindSystem(std::uint32_t linkId, std::uint8_t address, const std::uint8_t*,
                                          const std::uint8_t*) const {
    for (std::uint32_t link : knownLinks)
        if (link == linkId) return 0x10000u | address;
    return 0;
}

std::string FakeFileSession::SystemNameOf(std::uint32_t systemId) const {
    if (systemId == 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "System %05X", static_cast<unsigned>(systemId));
    return text;
}

bool FakeFileSession::OpenDatabase(const std::uint8_t* ident1, const std::uint8_t* ident2) {
    // Opening replaces the database: a failed open leaves none.
    database = false;
    for (const std::string& known : knownIdent1) {
        std::uint8_t k[kIdentBytes];
        SetIdent(k, known.c_str());
        if (std::memcmp(k, ident1, kIdentBytes) == 0) database = true;
    }
    if (!database) return false;
    // Copied after the match, so a failed open leaves the session's identification as it was.
    std::memcpy(session.Ident1, ident1, kIdentBytes);
    std::memcpy(session.Ident2, ident2, kIdentBytes);
    return true;
}

bool FakeFileSession::KnowsEcuLink(std::uint32_t linkId) const {
    for (std::uint32_t link : knownLinks)
        if (link == linkId) return true;
    return false;
}

bool FakeFileSession::SelectSystem(std::uint32_t linkId) {
    if (!database || !KnowsEcuLink(linkId)) return false;
    session.nEcuLinkId = linkId;
    return true;
}

void FakeFileSession::StoreSystemSettings() {
    EXPECT_TRUE(database) << "settings stored without a database";
    // Logs the current link, which lets tests check the order of storing and restoring.
    storedSettingsFor.push_back(session.nEcuLinkId);
}

CCtrlLoadLogic* FakeFileSession::PushLoadPlaceholder(std::uint32_t formId) {
    if (placeholderWindowFails) return nullptr;
    pushedIds.push_back(formId);
    // The fake owns the placeholder; the pointer returned stays valid until PopForm() removes it.
    placeholders.push_back(std::make_unique<CCtrlLoadLogic>());
    return placeholders.back().get();
}

bool FakeFileSession::OpenReviewForm(std::uint32_t formId, platform::CArchiveReader& ar, const std::string&) {
    reviewIds.push_back(formId);
    if (reviewFormFails) return false;
    CSampleBuffer buffer;
    // Throws on a bad payload, leaving reviewPayloadSchema unset.
    buffer.Load(ar, "review");
    reviewPayloadSchema = 2;
    return true;
}

void FakeFileSession::PopForm() {
    EXPECT_FALSE(placeholders.empty());
    if (placeholders.empty()) return;
    // Taken off the stack before Close() runs, so the restore sees the stack without it; the
    // object lives until this function returns.
    std::unique_ptr<CCtrlLoadLogic> top = std::move(placeholders.back());
    placeholders.pop_back();
    if (manager) top->Close(*manager);
}
