// What the data-file operations need from the screen manager: the session,
// the screen stack, the dialogs and the message boxes. The manager window
// implements it; tests use a fake.
#ifndef QUENTA_CORE_FILES_FILE_SESSION_H
#define QUENTA_CORE_FILES_FILE_SESSION_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/files/data_file.h"

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

class CSampleHeader;
class CCtrlLoadLogic;

// The identity of a session: what a review replaces and restores.
struct SESSION_RECORD {
    std::uint32_t nEcuLinkId = 0;  // 0: no system was selected
    std::uint8_t Ident1[kIdentBytes] = {};
    std::uint8_t Ident2[kIdentBytes] = {};
    std::uint8_t nEcuAddress = 0;
    std::string strFrameNumber;
    std::uint32_t nSystemId = 0;
    std::string strVehicleInfo;  // generic OBD-II: VIN, calibration ids, CVNs, one a line
};

// The four texts of the data-file dialog, with the chosen path.
struct FILE_DIALOG_TEXTS {
    std::string path;
    std::string systemName;
    std::string partNumber;
    std::string frameNumber;
    std::string comment;
};

// A screen that writes and reads data-file payloads.
class IDataFileScreen {
public:
    virtual ~IDataFileScreen() = default;
    virtual std::uint32_t GetFormId() const = 0;
    // May throw platform::ArchiveError.
    virtual void SaveData(platform::CArchiveWriter& ar) = 0;
    // May throw platform::ArchiveError; the screen's data stay as they were then.
    virtual bool LoadCompareData(platform::CArchiveReader& ar, int set, const CSampleHeader& header) = 0;
};

class IFileSession {
public:
    virtual ~IFileSession() = default;

    virtual void BeginModal() = 0;
    // False when the active screen has just shown a deferred error and left.
    virtual bool EndModal() = 0;
    // The data-file dialog with the texts preset; false on cancel.
    virtual bool RunFileDialog(bool save, const std::string& initialDir, FILE_DIALOG_TEXTS& texts) = 0;
    virtual std::string GetDocDir() const = 0;
    virtual void SetDocDir(const std::string& dir) = 0;

    // The live session (ECU link id 0 when no system is selected).
    virtual SESSION_RECORD GetSession() const = 0;
    virtual std::string& FrameNumber() = 0;
    virtual std::vector<std::string>& RememberedFrameNumbers() = 0;
    virtual std::string GetSystemName() const = 0;
    virtual void SetSystemId(std::uint32_t systemId) = 0;
    virtual void SetEcuAddress(std::uint8_t address) = 0;
    // The identification of the recording under review (SESSION_RECORD::strVehicleInfo), which
    // stands for the session's own while the review is open; nullopt gives the session's back.
    virtual void SetReviewVehicleInfo(const std::optional<std::string>& text) = 0;
    // The item ids of the recording under review, which choose a generic OBD-II system's items
    // at the next SelectSystem in place of the session's bitmaps; nullopt gives the session's back.
    virtual void SetReviewItemIds(const std::optional<std::vector<std::uint32_t>>& ids) = 0;
    // The catalogue's system for a link, 0 when none.
    virtual std::uint32_t FindSystem(std::uint32_t linkId, std::uint8_t address, const std::uint8_t* ident1,
                                     const std::uint8_t* ident2) const = 0;
    // The dictionary text of a system's name key; empty for 0 or an unknown system.
    virtual std::string SystemNameOf(std::uint32_t systemId) const = 0;
    // Opens the database of an identification; the session takes the idents.
    virtual bool OpenDatabase(const std::uint8_t* ident1, const std::uint8_t* ident2) = 0;
    virtual bool HasDatabase() const = 0;
    virtual bool KnowsEcuLink(std::uint32_t linkId) const = 0;
    virtual bool SelectSystem(std::uint32_t linkId) = 0;
    // Leaves the manager without a current system.
    virtual void ClearSystem() = 0;
    // Writes the current system's per-system settings file.
    virtual void StoreSystemSettings() = 0;

    // Pushes the placeholder screen; nullptr when its window cannot be made.
    virtual CCtrlLoadLogic* PushLoadPlaceholder(std::uint32_t formId) = 0;
    // Opens the review screen, which reads its payload from `ar`.
    virtual bool OpenReviewForm(std::uint32_t formId, platform::CArchiveReader& ar,
                                const std::string& path) = 0;
    // Pops the active screen (the form id 0 change).
    virtual void PopForm() = 0;
    virtual IDataFileScreen* GetActiveDataScreen() = 0;

    // Result-code message box.
    virtual void ShowErrorCode(std::uint32_t code) = 0;
    // Message box with the exclamation icon.
    virtual void ShowWarning(const std::string& text) = 0;
    // The class library's report of a file or archive error.
    virtual void ReportFileError(const std::string& text) = 0;
};

#endif
