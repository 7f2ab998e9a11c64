#include "core/files/settings_files.h"

#include <algorithm>
#include <cstdio>
#include <set>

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

// Adds each saved item whose id `items` lacks, after the saved item that
// preceded it, so the saved order survives.
template <typename Item, typename IdOf>
void KeepMissing(std::vector<Item>& items, const std::vector<Item>& saved, IdOf idOf) {
    std::set<std::uint32_t> held;
    for (const Item& item : items) held.insert(idOf(item));
    std::size_t at = 0;
    for (const Item& item : saved) {
        const std::uint32_t id = idOf(item);
        if (held.count(id)) {
            const auto it =
                std::find_if(items.begin(), items.end(), [&](const Item& x) { return idOf(x) == id; });
            at = static_cast<std::size_t>(it - items.begin()) + 1;
            continue;
        }
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
        held.insert(id);
        ++at;
    }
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

namespace {

// Both item arrays of a system's file, read in full or not at all.
SettingsResult ReadSystemFile(const std::string& path, std::vector<CCtrlDataListItem>& dataItems,
                              std::vector<CCtrlFreezeFrameItem>& ffItems, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (const SettingsResult r = ReadFile(path, bytes); r != SettingsResult::kDone) return r;
    try {
        platform::CArchiveReader ar(bytes);
        LoadDataListSettings(ar, dataItems);
        LoadFreezeFrameSettings(ar, ffItems);
    } catch (const platform::ArchiveError& e) {
        SetError(error, path, e.what());
        return SettingsResult::kBadFile;
    }
    return SettingsResult::kDone;
}

}  // namespace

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
        // Items the caller does not hold (a reviewed recording holds only its
        // own) keep what the file says of them.
        std::vector<CCtrlDataListItem> keptData = dataItems;
        std::vector<CCtrlFreezeFrameItem> keptFf = ffItems;
        std::vector<CCtrlDataListItem> savedData;
        std::vector<CCtrlFreezeFrameItem> savedFf;
        // A missing or damaged file has nothing to keep.
        if (ReadSystemFile(path, savedData, savedFf, nullptr) == SettingsResult::kDone) {
            KeepMissing(keptData, savedData, [](const CCtrlDataListItem& i) { return i.m_nItemId; });
            KeepMissing(keptFf, savedFf, [](const CCtrlFreezeFrameItem& i) { return i.m_nItemId; });
        }
        platform::CArchiveWriter ar;
        SaveDataListSettings(ar, keptData);
        SaveFreezeFrameSettings(ar, keptFf);
        return WriteFile(path, ar, error);
    }

    std::vector<CCtrlDataListItem> newData;
    std::vector<CCtrlFreezeFrameItem> newFf;
    if (const SettingsResult r = ReadSystemFile(path, newData, newFf, error); r != SettingsResult::kDone)
        return r;
    dataItems = std::move(newData);
    ffItems = std::move(newFf);
    return SettingsResult::kDone;
}
