#include "core/files/settings_files.h"

#include <cstdio>

#include "core/items/ctrl_data_list_item.h"
#include "platform/archive.h"
#include "platform/atomic_file.h"

std::string SettingsFilePath(const std::string& paramDir, std::uint32_t id) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X.pdp", static_cast<unsigned>(id));
    if (paramDir.empty()) return name;
    return paramDir.back() == '/' ? paramDir + name : paramDir + "/" + name;
}

namespace {

SettingsResult ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    if (!platform::FileExists(path)) return SettingsResult::kNoFile;
    if (!platform::ReadWholeFile(path, kMaxSettingsFileBytes, bytes)) return SettingsResult::kNoFile;
    return SettingsResult::kDone;
}

SettingsResult WriteFile(const std::string& path, const platform::CArchiveWriter& ar, std::string* error) {
    return platform::WriteFileAtomic(path, ar.Data(), error) ? SettingsResult::kDone
                                                             : SettingsResult::kWriteFailed;
}

void SetError(std::string* error, const std::string& path, const char* what) {
    if (error) *error = path + ": " + what;
}

}  // namespace

SettingsResult SerializeFormSettings(const std::string& paramDir, IFormSettings& form, bool load,
                                     std::string* error) {
    const std::string path = SettingsFilePath(paramDir, form.GetSettingsId());
    if (!load) {
        platform::CArchiveWriter ar;
        try {
            form.WriteSettingsFile(ar);
        } catch (const platform::ArchiveError& e) {
            SetError(error, path, e.what());
            return SettingsResult::kWriteFailed;
        }
        return WriteFile(path, ar, error);
    }

    std::vector<std::uint8_t> bytes;
    if (const SettingsResult r = ReadFile(path, bytes); r != SettingsResult::kDone) return r;
    // The screen reads straight into its members, so a file that breaks off
    // half-way would leave a mixture; the record as it stood is kept to put back.
    platform::CArchiveWriter before;
    form.WriteSettingsFile(before);
    try {
        platform::CArchiveReader ar(bytes);
        form.ReadSettingsFile(ar);
        return SettingsResult::kDone;
    } catch (const platform::ArchiveError& e) {
        SetError(error, path, e.what());
    }
    try {
        platform::CArchiveReader back(before.Data());
        form.ReadSettingsFile(back);
    } catch (const platform::ArchiveError&) {
        // The screen's own record always reads back; nothing more can be done.
    }
    return SettingsResult::kBadFile;
}

bool HasSystemSettings(std::uint32_t linkId) {
    const std::uint32_t id = linkId & 0x0FFFFFFF;
    return id >= 0x320000 && id <= 0x32FFFF;
}

SettingsResult SerializeSystemSettings(const std::string& paramDir, std::uint32_t linkId,
                                       std::vector<CCtrlDataListItem>& dataItems,
                                       std::vector<CCtrlFreezeFrameItem>& ffItems, bool load,
                                       std::string* error) {
    if (!HasSystemSettings(linkId)) return SettingsResult::kNotSystem;
    const std::string path = SettingsFilePath(paramDir, linkId & 0x0FFFFFFF);
    if (!load) {
        platform::CArchiveWriter ar;
        SaveDataListSettings(ar, dataItems);
        SaveFreezeFrameSettings(ar, ffItems);
        return WriteFile(path, ar, error);
    }

    std::vector<std::uint8_t> bytes;
    if (const SettingsResult r = ReadFile(path, bytes); r != SettingsResult::kDone) return r;
    std::vector<CCtrlDataListItem> newData;
    std::vector<CCtrlFreezeFrameItem> newFf;
    try {
        platform::CArchiveReader ar(bytes);
        LoadDataListSettings(ar, newData);
        LoadFreezeFrameSettings(ar, newFf);
    } catch (const platform::ArchiveError& e) {
        SetError(error, path, e.what());
        return SettingsResult::kBadFile;
    }
    dataItems = std::move(newData);
    ffItems = std::move(newFf);
    return SettingsResult::kDone;
}
