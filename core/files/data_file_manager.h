// The manager's data-file operations: save, load for review, load as
// comparison data, the dialog's header preview and the session restore.
// Error rule of the file code: bool, with the error text shown to the user; the archive reader's
// exceptions are caught here, where a file is loaded. The per-screen and per-system settings
// files answer a SettingsResult (settings_files.h) instead, since the caller must tell a missing
// file (defaults stay) from refused content (the screen's settings put back) and a failed write.
#ifndef QUENTA_CORE_FILES_DATA_FILE_MANAGER_H
#define QUENTA_CORE_FILES_DATA_FILE_MANAGER_H

#include <cstdint>
#include <string>

#include "core/files/file_session.h"

namespace platform {
class ArchiveError;
}

constexpr std::uint32_t kLoadDataFileFormId = 0xF0000;
// A data file's header is read from this many leading bytes first.
constexpr std::size_t kHeaderPreviewBytes = 64 * 1024;

// The texts the file dialog previews for a data file.
struct DATA_FILE_PREVIEW {
    std::string partNumber;
    std::string frameNumber;
    std::string comment;
    std::string systemName;
};

// The message for a data file that cannot be read: the dictionary's text
// for a damaged or incomplete file (or one of a newer format), then the path.
std::string ArchiveErrorText(const platform::ArchiveError& error, const std::string& path);

// Whether a form id from a data file may open a screen: only classes whose
// family says they show a data file's recording read payloads.
bool IsDataFileFormId(std::uint32_t formId);

// Ident1 of a file against the session's: all 16 bytes but the tenth.
bool SameEcuForComparison(const std::uint8_t* fileIdent1, const std::uint8_t* sessionIdent1);

class CDataFileManager {
public:
    explicit CDataFileManager(IFileSession& session) : m_Session(session) {}
    CDataFileManager(const CDataFileManager&) = delete;
    CDataFileManager& operator=(const CDataFileManager&) = delete;

    IFileSession& Session() { return m_Session; }

    // True when the file was written (replaced atomically).
    bool SaveDataFile(IDataFileScreen& screen);
    // True when the review screen is open; on failure the stack and the
    // session are as before.
    bool LoadDataFile(std::uint32_t formId);
    bool CompareDataFile(int set);
    // Reads only the header; no message on failure. `frameNumber` is left as
    // it was for a file without one.
    bool ReadDataFileHeader(const std::string& path, DATA_FILE_PREVIEW& preview);
    void RestoreSession(const SESSION_RECORD* record);

private:
    // The dialog inside the modal bracket; false on cancel or a deferred error.
    bool AskFile(bool save, FILE_DIALOG_TEXTS& texts);
    // Reads the whole file; reports and gives false on failure.
    bool ReadDataFile(const std::string& path, std::vector<std::uint8_t>& bytes);
    bool LoadReview(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    CCtrlLoadLogic& placeholder);

    IFileSession& m_Session;
};

#endif
