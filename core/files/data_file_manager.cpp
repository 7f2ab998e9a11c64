/*
 * Saves recordings to data files, opens them for review, compares them with the current session
 * and previews their headers. Each dialog path asks for a file, reads it whole and parses header
 * and payload from memory, with archive errors turned into a message at the end. A review replaces
 * the live session, so LoadDataFile first stores that session in a placeholder screen's logic,
 * whose Close hands it to RestoreSession later. Comparing and previewing leave the session's
 * system and database alone.
 */
#include "core/files/data_file_manager.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/comm/result_code.h"
#include "core/files/ctrl_load_logic.h"
#include "core/files/frame_number_list.h"
#include "core/items/sample_buffer.h"
#include "core/session/form_id.h"
#include "core/text/dictionary.h"
#include "platform/archive.h"
#include "platform/atomic_file.h"

namespace {

std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

bool IsEcuLinkId(std::uint32_t linkId) {
    // The top four bits are ignored, so 0x10320005 is tested as 0x320005 and accepted.
    const std::uint32_t id = linkId & 0x0FFFFFFF;
    return id >= 0x320000 && id <= 0x32FFFF;
}

// The ids of the items a recording's payload holds, read aside so `ar` stays at the payload.
std::vector<std::uint32_t> RecordedItemIds(const platform::CArchiveReader& ar, const std::string& path) {
    // The copy has its own read position; loading through `ar` itself would leave nothing for the
    // review screen to read.
    platform::CArchiveReader aside = ar;
    CSampleBuffer recorded;
    recorded.Load(aside, path);
    std::vector<std::uint32_t> ids;
    for (const SAMPLE_CHANNEL& channel : recorded.GetChannels()) ids.push_back(channel.nItemId);
    return ids;
}

}  // namespace

std::string ArchiveErrorText(const platform::ArchiveError& error, const std::string& path) {
    // The technician is told what is wrong with the file in the dictionary's
    // words; the reader's own cause is of no use to him.
    const std::uint32_t code =
        error.kind() == platform::ArchiveError::kBadSchema ? ERR_APP_NEWER_DATA_FILE : ERR_APP_BAD_DATA_FILE;
    std::string text = BuildErrorText(code, [](const std::string& key) { return LookupText(key); });
    if (text.ends_with("]\n")) {
        // No dictionary text for the message.
        text += code == ERR_APP_NEWER_DATA_FILE ? "The data file was made by a newer version of the program."
                                                : "The file is damaged or incomplete.";
    }
    text += '\n';
    text += path;
    return text;
}

bool IsDataFileFormId(std::uint32_t formId) {
    // Puts the id in the form a review would open it with, so the check and LoadReview ask about
    // the same screen.
    const FormDecision d = DecideForm((formId & kFormIdMask) | kFormFromFile, true);
    return d.action == FormAction::kScreen && d.showsDataFile;
}

bool SameEcuForComparison(const std::uint8_t* fileIdent1, const std::uint8_t* sessionIdent1) {
    for (std::size_t i = 0; i < kIdentBytes; ++i) {
        if (i == 9) continue;  // the tenth character marks a variant with the same data
        if (fileIdent1[i] != sessionIdent1[i]) return false;
    }
    return true;
}

// EndModal runs whatever the dialog returned, to match BeginModal. When it returns false the
// method leaves without touching the session again. The folder is remembered only after a file was
// really chosen.
bool CDataFileManager::AskFile(bool save, FILE_DIALOG_TEXTS& texts) {
    m_Session.BeginModal();
    const bool ok = m_Session.RunFileDialog(save, m_Session.GetDocDir(), texts);
    if (!m_Session.EndModal()) return false;
    if (!ok || texts.path.empty()) return false;
    m_Session.SetDocDir(FolderOf(texts.path));
    return true;
}

bool CDataFileManager::ReadDataFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (platform::ReadWholeFile(path, kMaxDataFileBytes, bytes, &error)) return true;
    m_Session.ReportFileError(error.empty() ? "Cannot open " + path + "." : error);
    return false;
}

bool CDataFileManager::SaveDataFile(IDataFileScreen& screen) {
    // A copy taken before the dialog, so the header describes the ECU of the moment when saving
    // began, even if the session changes while the dialog is open.
    const SESSION_RECORD session = m_Session.GetSession();
    FILE_DIALOG_TEXTS texts;
    texts.systemName = m_Session.GetSystemName();
    texts.partNumber = IdentText(session.Ident2);
    texts.frameNumber = m_Session.FrameNumber();
    if (!AskFile(true, texts)) return false;
    // Done before the file is written, so the entered frame number stays in the session even when
    // writing fails.
    SetFrameNumber(m_Session.FrameNumber(), m_Session.RememberedFrameNumbers(), texts.frameNumber, true);

    DATA_FILE_HEADER header;
    header.nFormId = screen.GetFormId();
    header.nEcuLinkId = session.nEcuLinkId;
    std::memcpy(header.Ident1, session.Ident1, kIdentBytes);
    std::memcpy(header.Ident2, session.Ident2, kIdentBytes);
    header.nEcuAddress = session.nEcuAddress;
    header.strFrameNumber = texts.frameNumber;
    header.strComment = texts.comment;
    header.strVehicleInfo = session.strVehicleInfo;

    // Header and payload are built in memory first. An error in SaveData therefore ends the save
    // before the target file is touched, and the atomic write keeps an existing file from being
    // left half replaced.
    platform::CArchiveWriter ar;
    try {
        WriteDataFileHeader(ar, header);
        screen.SaveData(ar);
    } catch (const platform::ArchiveError& e) {
        m_Session.ReportFileError(ArchiveErrorText(e, texts.path));
        return false;
    }
    std::string error;
    if (!platform::WriteFileAtomic(texts.path, ar.Data(), &error)) {
        m_Session.ReportFileError(error.empty() ? "Cannot write " + texts.path + "." : error);
        return false;
    }
    return true;
}

bool CDataFileManager::LoadDataFile(std::uint32_t formId) {
    FILE_DIALOG_TEXTS texts;
    if (!AskFile(false, texts)) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadDataFile(texts.path, bytes)) return false;

    // The whole file is checked before the stack or the session change, so
    // a damaged file leaves everything as it was.
    DATA_FILE_HEADER header;
    try {
        platform::CArchiveReader ar(bytes);
        ::ReadDataFileHeader(ar, header);
        // Thrown rather than returned, so a well-formed file of the wrong kind is reported by the
        // same handler as a damaged one.
        if (!IsDataFileFormId(header.nFormId) || !IsEcuLinkId(header.nEcuLinkId))
            throw platform::ArchiveError(platform::ArchiveError::kBadValue, "not a data-list recording");
        // Loaded only to see whether the payload parses; the result is dropped.
        CSampleBuffer probe;
        probe.Load(ar, texts.path);
    } catch (const platform::ArchiveError& e) {
        m_Session.ReportFileError(ArchiveErrorText(e, texts.path));
        return false;
    }

    CCtrlLoadLogic* placeholder = m_Session.PushLoadPlaceholder(formId | kFormFromFile);
    if (placeholder == nullptr) return false;
    // Must come before LoadReview, which overwrites the system, ECU address and frame number that
    // this record preserves.
    placeholder->SetPreviousSession(std::make_unique<SESSION_RECORD>(m_Session.GetSession()));
    if (LoadReview(texts.path, bytes, *placeholder)) return true;
    // The review did not open, so the placeholder must not stay on the stack.
    m_Session.PopForm();
    return false;
}

// Parses the header again from the bytes already checked, so a change on disk in between has no
// effect. The steps build on each other: the system id and address are set before the database is
// opened, and the system is selected only in an open database. A false return can leave the
// session partly changed; undoing that is left to the placeholder's stored record.
bool CDataFileManager::LoadReview(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                  CCtrlLoadLogic& placeholder) {
    try {
        platform::CArchiveReader ar(bytes);
        DATA_FILE_HEADER header;
        ::ReadDataFileHeader(ar, header);
        m_Session.SetSystemId(
            m_Session.FindSystem(header.nEcuLinkId, header.nEcuAddress, header.Ident1, header.Ident2));
        m_Session.SetEcuAddress(header.nEcuAddress);
        m_Session.SetReviewVehicleInfo(header.strVehicleInfo);
        // Files of version 0 and 1 hold no frame number, so the current one stays instead of being
        // blanked.
        if (header.bHasFrameNumber) m_Session.FrameNumber() = header.strFrameNumber;
        if (!m_Session.OpenDatabase(header.Ident1, header.Ident2)) {
            m_Session.ShowErrorCode(ERR_APP_UNKNOWN_ECU);
            return false;
        }
        // Reads through a copy, so `ar` is still at the payload when OpenReviewForm receives it
        // below.
        m_Session.SetReviewItemIds(RecordedItemIds(ar, path));
        if (!m_Session.SelectSystem(header.nEcuLinkId)) return false;
        // Set before the form is opened, so Close stores the reviewed system's settings even if
        // OpenReviewForm then fails.
        placeholder.SetReviewSystemSelected(true);
        return m_Session.OpenReviewForm((header.nFormId & kFormIdMask) | kFormFromFile, ar, path);
    } catch (const platform::ArchiveError& e) {
        m_Session.ReportFileError(ArchiveErrorText(e, path));
        return false;
    }
}

bool CDataFileManager::CompareDataFile(int set) {
    FILE_DIALOG_TEXTS texts;
    if (!AskFile(false, texts)) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadDataFile(texts.path, bytes)) return false;
    try {
        platform::CArchiveReader ar(bytes);
        DATA_FILE_HEADER header;
        ::ReadDataFileHeader(ar, header);
        const SESSION_RECORD session = m_Session.GetSession();
        // The ECU link is checked only while a database is open; without one the identification
        // alone decides.
        if (!SameEcuForComparison(header.Ident1, session.Ident1) ||
            (m_Session.HasDatabase() && !m_Session.KnowsEcuLink(header.nEcuLinkId))) {
            m_Session.ShowWarning(LookupText("IDL_MSG_CANNOT_COMPARE"));
            return false;
        }
        CSampleHeader sample;
        // The file header has no system id; the session's can stand in because the identifications
        // have just been matched.
        sample.m_nSystemId = session.nSystemId;
        sample.m_nEcuLinkId = header.nEcuLinkId;
        std::memcpy(sample.m_Ident1, header.Ident1, kIdentBytes);
        std::memcpy(sample.m_Ident2, header.Ident2, kIdentBytes);
        sample.m_nEcuAddress = header.nEcuAddress;
        sample.m_strFrameNumber = header.strFrameNumber;
        sample.m_strComment = header.strComment;
        sample.m_strVehicleInfo = header.strVehicleInfo;
        IDataFileScreen* screen = m_Session.GetActiveDataScreen();
        if (screen == nullptr) return false;
        // A payload cut short is reported here; the screen would only refuse it.
        platform::CArchiveReader probeReader = ar;
        CSampleBuffer probe;
        probe.Load(probeReader, texts.path);
        // `ar` has not moved past the header, since the probe read from its own copy.
        return screen->LoadCompareData(ar, set, sample);
    } catch (const platform::ArchiveError& e) {
        m_Session.ReportFileError(ArchiveErrorText(e, texts.path));
        return false;
    }
}

// Failures return false without a message, unlike the load and compare paths. The preview is
// filled only after a complete parse.
bool CDataFileManager::ReadDataFileHeader(const std::string& path, DATA_FILE_PREVIEW& preview) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFilePrefix(path, kHeaderPreviewBytes, bytes)) return false;
    DATA_FILE_HEADER header;
    // Captures `bytes` by reference, so the same lambda can run again once the whole file has
    // replaced the prefix.
    auto parse = [&]() {
        try {
            platform::CArchiveReader ar(bytes);
            ::ReadDataFileHeader(ar, header);
            return true;
        } catch (const platform::ArchiveError&) {
            return false;
        }
    };
    bool ok = parse();
    // Only a comment longer than the prefix needs more of the file.
    if (!ok && bytes.size() == kHeaderPreviewBytes) {
        // A prefix shorter than the limit was already the entire file, so its failure is final. A
        // full one may have been cut inside a string, which makes a second try worthwhile.
        ok = platform::ReadWholeFile(path, kMaxDataFileBytes, bytes) && parse();
    }
    if (!ok) return false;
    preview.partNumber = IdentText(header.Ident2);
    if (header.bHasFrameNumber) preview.frameNumber = header.strFrameNumber;
    preview.comment = header.strComment;
    preview.systemName = m_Session.SystemNameOf(
        m_Session.FindSystem(header.nEcuLinkId, header.nEcuAddress, header.Ident1, header.Ident2));
    return true;
}

// Brings back the live session after a review. A null record, or one with link id 0, has no system
// to return to and ends in ClearSystem, as does a database or system that can no longer be opened.
void CDataFileManager::RestoreSession(const SESSION_RECORD* record) {
    // The review's own values go first, so that they are no longer set when the live system is
    // selected.
    m_Session.SetReviewVehicleInfo(std::nullopt);
    m_Session.SetReviewItemIds(std::nullopt);
    bool restored = false;
    if (record != nullptr && record->nEcuLinkId != 0) {
        m_Session.SetEcuAddress(record->nEcuAddress);
        m_Session.SetSystemId(record->nSystemId);
        // The order matters: SelectSystem runs only if the database has opened.
        restored = m_Session.OpenDatabase(record->Ident1, record->Ident2) &&
                   m_Session.SelectSystem(record->nEcuLinkId);
    }
    // Independent of `restored`: the frame number comes back even when the system does not.
    if (record != nullptr) m_Session.FrameNumber() = record->strFrameNumber;
    if (!restored) m_Session.ClearSystem();
}
