// The per-screen and per-system settings files ("%08X.pdp" in the Param
// folder) in the class library's archive layout.
#ifndef QUENTA_CORE_FILES_SETTINGS_FILES_H
#define QUENTA_CORE_FILES_SETTINGS_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

class CCtrlDataListItem;
class CCtrlFreezeFrameItem;

constexpr std::size_t kMaxSettingsFileBytes = 4u * 1024 * 1024;

// "<param folder>/%08X.pdp".
std::string SettingsFilePath(const std::string& paramDir, std::uint32_t id);

// A screen's settings record: the base part, then the screen's own.
class IFormSettings {
public:
    virtual ~IFormSettings() = default;
    virtual std::uint32_t GetSettingsId() const = 0;
    virtual void WriteSettingsFile(platform::CArchiveWriter& ar) = 0;
    // May throw platform::ArchiveError.
    virtual void ReadSettingsFile(platform::CArchiveReader& ar) = 0;
};

enum class SettingsResult {
    kDone,
    kNoFile,   // nothing to read, or the file cannot be opened: defaults stay
    kBadFile,  // refused content: the screen's settings were put back as they were
    kWriteFailed,
    kNotSystem,  // a link id that has no per-system file
};

// Load reads the screen's file; a file that cannot be read in full leaves
// the screen's settings as they were before the call. Store replaces the
// file atomically. `error` receives a text for kBadFile and kWriteFailed.
SettingsResult SerializeFormSettings(const std::string& paramDir, IFormSettings& form, bool load,
                                     std::string* error = nullptr);

// Whether a link id has a per-system settings file.
bool HasSystemSettings(std::uint32_t linkId);

// The data-list and freeze-frame item arrays of a system. Load replaces both
// arrays only when the whole file was read.
SettingsResult SerializeSystemSettings(const std::string& paramDir, std::uint32_t linkId,
                                       std::vector<CCtrlDataListItem>& dataItems,
                                       std::vector<CCtrlFreezeFrameItem>& ffItems, bool load,
                                       std::string* error = nullptr);

#endif
