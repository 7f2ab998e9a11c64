// The settings store: typed values under backslash key paths, in place of
// the registry.
//
// A store is a folder holding one text file, "settings.reg", in a .reg-like
// form (UTF-8, LF line ends):
//
//   ; Quenta settings
//   [SOFTWARE\KTW\Quenta\Settings]
//   "ViewBarFlags"=dword:0001001b
//   "LastFile"="/home/user/a \"b\".pds"
//   "Recent"=multi:"one","two"
//
// Strings are quoted with \\, \", \n, \r and \t escapes. Keys and value names
// compare without regard to ASCII case and keep the spelling they were
// created with; subkeys and value names enumerate sorted without regard to
// case. Setting a value creates its key and the key's parents.
//
// Every change takes an exclusive lock on "settings.lock" in the folder,
// re-reads the file, applies the change and replaces the file atomically, so
// several objects, threads and processes on one folder lose no change and a
// crash never leaves half a file. Every read re-reads the file, so a change
// made by another object or process is seen at once.
//
// A malformed or unreadable file: the lines that could be read stay
// readable; the next change (or Repair) keeps the file aside whole as
// "settings.reg.unreadable" (or ".unreadable.N", never replacing an older
// one), writes what could be read with the change, and tells the notice
// handler once, naming both files. A change that cannot be written fails
// with LastError() and is told to the handler once until a change succeeds.
// Anything at the file's place that is not a regular file (a folder, a FIFO,
// a device, a link to one) is unreadable, not missing.
#ifndef QUENTA_PLATFORM_SETTINGS_STORE_H
#define QUENTA_PLATFORM_SETTINGS_STORE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct SettingsStoreImpl;

class CSettingsStore {
public:
    enum class ValueType { kNone, kU32, kString, kStringList };

    // The store kept in `folder` (created on the first change).
    explicit CSettingsStore(std::string folder);
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // The machine root: $QUENTA_MACHINE_ROOT, else <install prefix>/etc/quenta.
    // Read by the program, written by installation and tests.
    static CSettingsStore& Machine();
    // The user root: $XDG_CONFIG_HOME/quenta, else ~/.config/quenta.
    static CSettingsStore& User();
    static std::string MachineFolder();
    static std::string UserFolder();

    const std::string& Folder() const { return m_strFolder; }
    std::string FilePath() const;

    // Reads: false when the key or value is missing or has another type.
    bool GetU32(const std::string& key, const std::string& name, std::uint32_t& value) const;
    bool GetString(const std::string& key, const std::string& name, std::string& value) const;
    bool GetStringList(const std::string& key, const std::string& name,
                       std::vector<std::string>& value) const;
    ValueType GetType(const std::string& key, const std::string& name) const;

    // Changes: false with LastError() set when the store cannot be written
    // (malformed file, no permission, disk error) or an argument is refused
    // (empty key or a key with an empty component).
    bool SetU32(const std::string& key, const std::string& name, std::uint32_t value);
    bool SetString(const std::string& key, const std::string& name, const std::string& value);
    bool SetStringList(const std::string& key, const std::string& name,
                       const std::vector<std::string>& value);
    // Creates the key (and its parents) without values.
    bool CreateKey(const std::string& key);
    // True when the value existed and was removed.
    bool DeleteValue(const std::string& key, const std::string& name);
    // Removes the key with its values and all its subkeys; true when it existed.
    bool DeleteKey(const std::string& key);

    // Rewrites a file that could not be read whole, as a change would; true
    // when the file is (now) clean or absent.
    bool Repair();

    // Receives, for every store of the process, what the user must be told
    // about the settings files (a repair, a change that could not be saved).
    // Called on the changing thread, without any store lock held.
    using NoticeHandler = std::function<void(const std::string& notice)>;
    static void SetNoticeHandler(NoticeHandler handler);

    bool KeyExists(const std::string& key) const;
    // Names (last component) of the direct subkeys, sorted without regard to case.
    std::vector<std::string> EnumSubkeys(const std::string& key) const;
    // Value names of the key, sorted without regard to case.
    std::vector<std::string> EnumValueNames(const std::string& key) const;

    // The last failure of this object: a refusal to change, or a malformed
    // file met while reading. Empty when the last operation was clean.
    std::string LastError() const;

private:
    std::string m_strFolder;
    std::unique_ptr<SettingsStoreImpl> m_pImpl;
};

}  // namespace platform

#endif
