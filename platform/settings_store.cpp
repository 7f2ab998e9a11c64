#include "platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/unique_fd.h"

#ifndef QUENTA_DEFAULT_MACHINE_ROOT
#define QUENTA_DEFAULT_MACHINE_ROOT "/usr/local/etc/quenta"
#endif

namespace platform {

namespace {

constexpr std::size_t kMaxStoreBytes = 16u << 20;

// Anything at `path`, a FIFO, a device or a dangling link included.
bool EntryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

constexpr char kFileName[] = "settings.reg";
constexpr char kLockName[] = "settings.lock";

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
}

struct Value {
    std::string name;
    CSettingsStore::ValueType type = CSettingsStore::ValueType::kNone;
    std::uint32_t u32 = 0;
    std::string text;
    std::vector<std::string> list;
};

struct Section {
    std::string path;  // spelling as created
    std::vector<Value> values;

    Value* Find(const std::string& name) {
        const std::string l = Lower(name);
        for (auto& v : values) {
            if (Lower(v.name) == l) return &v;
        }
        return nullptr;
    }
};

// Keyed by the lower-case path.
using Model = std::map<std::string, Section>;

// A key path split into components; nullopt when a component is empty or
// holds a character the file cannot keep in a section line.
std::optional<std::vector<std::string>> SplitKey(const std::string& key) {
    std::vector<std::string> parts;
    std::string cur;
    for (std::size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == '\\') {
            if (cur.empty()) return std::nullopt;
            parts.push_back(cur);
            cur.clear();
            continue;
        }
        const auto c = static_cast<unsigned char>(key[i]);
        if (c < 0x20 || c == 0x7F || c == '[' || c == ']') return std::nullopt;
        cur += key[i];
    }
    return parts;
}

std::string JoinKey(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    return out;
}

std::string Quote(const std::string& s) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted string at s[i]; advances i past the closing quote.
bool Unquote(std::string_view s, std::size_t& i, std::string& out) {
    out.clear();
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    while (i < s.size()) {
        const char c = s[i++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= s.size()) return false;
        const char e = s[i++];
        switch (e) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                if (i + 2 > s.size()) return false;
                const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
                if (hi < 0 || lo < 0) return false;
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return false;
}

void AddSection(Model& model, const std::vector<std::string>& parts) {
    for (std::size_t n = 1; n <= parts.size(); ++n) {
        const std::string path = JoinKey(parts, n);
        auto& sec = model[Lower(path)];
        if (sec.path.empty()) sec.path = path;
    }
}

// Parses the file text. Lines that cannot be read are skipped and the first
// fault is described in `error`; everything else is kept.
Model Parse(std::string_view text, const std::string& file, std::string& error) {
    Model model;
    Section* current = nullptr;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    auto fault = [&](const std::string& why) {
        if (error.empty()) error = "settings file '" + file + "' line " + std::to_string(lineNo) + ": " + why;
    };
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            current = nullptr;
            if (line.back() != ']') {
                fault("a key line must end with ']'");
                continue;
            }
            const auto parts = SplitKey(std::string(line.substr(1, line.size() - 2)));
            if (!parts) {
                fault("bad key name");
                continue;
            }
            AddSection(model, *parts);
            current = &model[Lower(JoinKey(*parts, parts->size()))];
            continue;
        }
        if (line.front() != '"') {
            fault("unreadable line");
            continue;
        }
        if (!current) {
            fault("a value outside any key");
            continue;
        }
        Value v;
        std::size_t i = 0;
        if (!Unquote(line, i, v.name) || i >= line.size() || line[i] != '=') {
            fault("bad value name");
            continue;
        }
        ++i;
        const std::string_view rest = line.substr(i);
        bool ok = false;
        if (rest.starts_with("dword:")) {
            const std::string_view hex = rest.substr(6);
            ok = !hex.empty() && hex.size() <= 8;
            std::uint32_t n = 0;
            for (const char c : hex) {
                const int d = HexDigit(c);
                if (d < 0) ok = false;
                n = n * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
            }
            v.type = CSettingsStore::ValueType::kU32;
            v.u32 = n;
        } else if (rest.starts_with("\"")) {
            ok = Unquote(line, i, v.text) && i == line.size();
            v.type = CSettingsStore::ValueType::kString;
        } else if (rest.starts_with("multi:")) {
            i += 6;
            v.type = CSettingsStore::ValueType::kStringList;
            ok = true;
            while (i < line.size()) {
                std::string item;
                if (!Unquote(line, i, item)) {
                    ok = false;
                    break;
                }
                v.list.push_back(std::move(item));
                if (i == line.size()) break;
                if (line[i] != ',' || i + 1 == line.size()) {
                    ok = false;
                    break;
                }
                ++i;
            }
        }
        if (!ok) {
            fault("bad value of \"" + v.name + "\"");
            continue;
        }
        if (Value* old = current->Find(v.name)) {
            *old = std::move(v);
        } else {
            current->values.push_back(std::move(v));
        }
    }
    return model;
}

std::string Serialize(const Model& model) {
    std::vector<const Section*> sections;
    for (const auto& [lower, sec] : model) sections.push_back(&sec);
    std::sort(sections.begin(), sections.end(),
              [](const Section* a, const Section* b) { return LessNoCase(a->path, b->path); });
    std::string out = "; Quenta settings\n";
    for (const Section* sec : sections) {
        out += "\n[" + sec->path + "]\n";
        std::vector<const Value*> values;
        for (const auto& v : sec->values) values.push_back(&v);
        std::sort(values.begin(), values.end(),
                  [](const Value* a, const Value* b) { return LessNoCase(a->name, b->name); });
        for (const Value* v : values) {
            out += Quote(v->name) + "=";
            switch (v->type) {
                case CSettingsStore::ValueType::kU32: {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "dword:%08x", v->u32);
                    out += buf;
                    break;
                }
                case CSettingsStore::ValueType::kString:
                    out += Quote(v->text);
                    break;
                case CSettingsStore::ValueType::kStringList:
                    out += "multi:";
                    for (std::size_t i = 0; i < v->list.size(); ++i) {
                        if (i) out += ',';
                        out += Quote(v->list[i]);
                    }
                    break;
                case CSettingsStore::ValueType::kNone:
                    break;
            }
            out += '\n';
        }
    }
    return out;
}

}  // namespace

struct SettingsStoreImpl {
    mutable std::mutex mutex;
    mutable std::string lastError;

    // The current content of the file. `error` is set when the file could
    // not be read or holds faults.
    Model Load(const std::string& file, std::string& error, std::string* textOut = nullptr,
               bool* unreadable = nullptr) const {
        std::string text;
        std::string readError;
        if (!ReadWholeFile(file, kMaxStoreBytes, text, &readError)) {
            // Only a missing file means "no settings"; a FIFO, a device or a
            // link to one is unreadable and kept aside like a folder.
            if (!EntryExists(file)) return {};
            error = "settings file '" + file + "' cannot be read: " + readError;
            if (unreadable) *unreadable = true;
            return {};
        }
        Model model = Parse(text, file, error);
        if (textOut) *textOut = std::move(text);
        return model;
    }

    // A failed change was told; cleared by the next change that succeeds.
    bool failureTold = false;
};

namespace {

std::mutex noticeMutex;
CSettingsStore::NoticeHandler noticeHandler;

void Tell(const std::string& notice) {
    CSettingsStore::NoticeHandler handler;
    {
        std::lock_guard<std::mutex> lock(noticeMutex);
        handler = noticeHandler;
    }
    if (handler) handler(notice);
}

// Keeps a file that could not be read whole under a free name beside it:
// the original bytes when they were read, else the file itself moved.
bool KeepAside(const std::string& file, const std::string* text, std::string& kept, std::string& error) {
    for (int n = 1; n < 1000; ++n) {
        kept = file + ".unreadable" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (EntryExists(kept)) continue;
        if (text) return WriteFileAtomic(kept, *text, &error);
        if (::rename(file.c_str(), kept.c_str()) == 0) return true;
        error = "cannot move '" + file + "' to '" + kept + "': " + std::strerror(errno);
        return false;
    }
    error = "no free name beside '" + file + "' to keep it";
    return false;
}

}  // namespace

CSettingsStore::CSettingsStore(std::string folder)
    : m_strFolder(std::move(folder)), m_pImpl(std::make_unique<SettingsStoreImpl>()) {
    while (m_strFolder.size() > 1 && m_strFolder.back() == '/') m_strFolder.pop_back();
}

CSettingsStore::~CSettingsStore() = default;

std::string CSettingsStore::FilePath() const {
    return m_strFolder + "/" + kFileName;
}

std::string CSettingsStore::MachineFolder() {
    const char* env = std::getenv("QUENTA_MACHINE_ROOT");
    if (env && *env) return env;
    return QUENTA_DEFAULT_MACHINE_ROOT;
}

std::string CSettingsStore::UserFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quenta";
    const char* home = std::getenv("HOME");
    std::string base = home && *home ? home : "";
    if (base.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) base = pw->pw_dir;
    }
    if (base.empty()) base = "/tmp";
    return base + "/.config/quenta";
}

namespace {

CSettingsStore& StoreFor(const std::string& folder) {
    // One object per folder for the life of the process, so references stay valid.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CSettingsStore>> stores;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = stores[folder];
    if (!slot) slot = std::make_unique<CSettingsStore>(folder);
    return *slot;
}

}  // namespace

CSettingsStore& CSettingsStore::Machine() {
    return StoreFor(MachineFolder());
}
CSettingsStore& CSettingsStore::User() {
    return StoreFor(UserFolder());
}

std::string CSettingsStore::LastError() const {
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->lastError;
}

namespace {

// Finds a value for reading; records a malformed file as the last error.
template <typename Fn>
auto WithValue(const CSettingsStore& store, SettingsStoreImpl& impl, const std::string& key,
               const std::string& name, Fn fn) {
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.lastError.clear();
    const auto parts = SplitKey(key);
    Model model;
    if (parts) model = impl.Load(store.FilePath(), impl.lastError);
    Value* value = nullptr;
    if (parts) {
        const auto it = model.find(Lower(JoinKey(*parts, parts->size())));
        if (it != model.end()) value = it->second.Find(name);
    }
    return fn(value);
}

}  // namespace

bool CSettingsStore::GetU32(const std::string& key, const std::string& name, std::uint32_t& value) const {
    return WithValue(*this, *m_pImpl, key, name, [&](const Value* v) {
        if (!v || v->type != ValueType::kU32) return false;
        value = v->u32;
        return true;
    });
}

bool CSettingsStore::GetString(const std::string& key, const std::string& name, std::string& value) const {
    return WithValue(*this, *m_pImpl, key, name, [&](const Value* v) {
        if (!v || v->type != ValueType::kString) return false;
        value = v->text;
        return true;
    });
}

bool CSettingsStore::GetStringList(const std::string& key, const std::string& name,
                                   std::vector<std::string>& value) const {
    return WithValue(*this, *m_pImpl, key, name, [&](const Value* v) {
        if (!v || v->type != ValueType::kStringList) return false;
        value = v->list;
        return true;
    });
}

CSettingsStore::ValueType CSettingsStore::GetType(const std::string& key, const std::string& name) const {
    return WithValue(*this, *m_pImpl, key, name,
                     [](const Value* v) { return v ? v->type : ValueType::kNone; });
}

namespace {

// Serialises a read-modify-write of the store's file between threads and
// processes. `change` returns whether the model changed. A fault in the file
// must not block every later change: the file is kept aside whole and what
// could be read is written again with the change. The user is told of a
// repair, and once of a change that could not be written.
template <typename Change>
bool ModifyLocked(const CSettingsStore& store, SettingsStoreImpl& impl, Change change, std::string& notice) {
    impl.lastError.clear();
    if (!MakeDirectories(store.Folder(), &impl.lastError)) return false;
    const std::string lockPath = store.Folder() + "/" + kLockName;
    const CUniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    const int fd = lock.Get();
    if (fd < 0) {
        impl.lastError = "cannot open '" + lockPath + "': " + std::strerror(errno);
        return false;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            impl.lastError = "cannot lock '" + lockPath + "': " + std::strerror(errno);
            return false;
        }
    }
    bool result = false;
    std::string error;
    std::string text;
    bool unreadable = false;
    Model model = impl.Load(store.FilePath(), error, &text, &unreadable);
    bool repair = false;
    if (!error.empty()) {
        std::string kept;
        std::string keepError;
        if (KeepAside(store.FilePath(), unreadable ? nullptr : &text, kept, keepError)) {
            repair = true;
            notice = "The settings file '" + store.FilePath() + "' could not be read whole (" + error +
                     "). It was kept as '" + kept +
                     "' and the settings that could be read were written again.";
        } else {
            impl.lastError = "settings not changed: " + error + "; " + keepError;
        }
    }
    if (error.empty() || repair) {
        bool changed = false;
        result = change(model, changed, impl.lastError);
        if ((changed || repair) && !WriteFileAtomic(store.FilePath(), Serialize(model), &impl.lastError))
            result = false;
    }
    ::flock(fd, LOCK_UN);
    return result;
}

template <typename Change>
bool Modify(const CSettingsStore& store, SettingsStoreImpl& impl, Change change) {
    std::string notice;
    bool result = false;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        result = ModifyLocked(store, impl, change, notice);
        if (!result && !impl.lastError.empty()) {
            if (!impl.failureTold && notice.empty())
                notice = "The settings could not be saved: " + impl.lastError;
            impl.failureTold = true;
        } else if (result) {
            impl.failureTold = false;
        }
    }
    // Told without the store's lock: the handler may read the store.
    if (!notice.empty()) Tell(notice);
    return result;
}

bool BadKey(const std::string& key, std::string& error) {
    error = "bad settings key '" + key + "'";
    return false;
}

template <typename Assign>
bool SetValue(const CSettingsStore& store, SettingsStoreImpl& impl, const std::string& key,
              const std::string& name, Assign assign) {
    const auto parts = SplitKey(key);
    if (!parts) {
        std::lock_guard<std::mutex> lock(impl.mutex);
        return BadKey(key, impl.lastError);
    }
    return Modify(store, impl, [&](Model& model, bool& changed, std::string&) {
        AddSection(model, *parts);
        Section& sec = model[Lower(JoinKey(*parts, parts->size()))];
        Value* v = sec.Find(name);
        if (!v) {
            sec.values.push_back(Value{});
            v = &sec.values.back();
            v->name = name;
        }
        v->u32 = 0;
        v->text.clear();
        v->list.clear();
        assign(*v);
        changed = true;
        return true;
    });
}

}  // namespace

bool CSettingsStore::SetU32(const std::string& key, const std::string& name, std::uint32_t value) {
    return SetValue(*this, *m_pImpl, key, name, [&](Value& v) {
        v.type = ValueType::kU32;
        v.u32 = value;
    });
}

bool CSettingsStore::SetString(const std::string& key, const std::string& name, const std::string& value) {
    return SetValue(*this, *m_pImpl, key, name, [&](Value& v) {
        v.type = ValueType::kString;
        v.text = value;
    });
}

bool CSettingsStore::SetStringList(const std::string& key, const std::string& name,
                                   const std::vector<std::string>& value) {
    return SetValue(*this, *m_pImpl, key, name, [&](Value& v) {
        v.type = ValueType::kStringList;
        v.list = value;
    });
}

bool CSettingsStore::CreateKey(const std::string& key) {
    const auto parts = SplitKey(key);
    if (!parts) {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        return BadKey(key, m_pImpl->lastError);
    }
    return Modify(*this, *m_pImpl, [&](Model& model, bool& changed, std::string&) {
        const std::size_t before = model.size();
        AddSection(model, *parts);
        changed = model.size() != before;
        return true;
    });
}

bool CSettingsStore::DeleteValue(const std::string& key, const std::string& name) {
    const auto parts = SplitKey(key);
    if (!parts) {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        return BadKey(key, m_pImpl->lastError);
    }
    return Modify(*this, *m_pImpl, [&](Model& model, bool& changed, std::string&) {
        const auto it = model.find(Lower(JoinKey(*parts, parts->size())));
        if (it == model.end()) return false;
        auto& values = it->second.values;
        const std::string l = Lower(name);
        const auto v =
            std::find_if(values.begin(), values.end(), [&](const Value& x) { return Lower(x.name) == l; });
        if (v == values.end()) return false;
        values.erase(v);
        changed = true;
        return true;
    });
}

bool CSettingsStore::DeleteKey(const std::string& key) {
    const auto parts = SplitKey(key);
    if (!parts) {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        return BadKey(key, m_pImpl->lastError);
    }
    return Modify(*this, *m_pImpl, [&](Model& model, bool& changed, std::string&) {
        const std::string l = Lower(JoinKey(*parts, parts->size()));
        for (auto it = model.begin(); it != model.end();) {
            if (it->first == l || it->first.starts_with(l + "\\")) {
                it = model.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        return changed;
    });
}

void CSettingsStore::SetNoticeHandler(NoticeHandler handler) {
    std::lock_guard<std::mutex> lock(noticeMutex);
    noticeHandler = std::move(handler);
}

bool CSettingsStore::Repair() {
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        std::string error;
        m_pImpl->Load(FilePath(), error);
        if (error.empty()) return true;
    }
    return Modify(*this, *m_pImpl, [](Model&, bool&, std::string&) { return true; });
}

bool CSettingsStore::KeyExists(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->lastError.clear();
    const auto parts = SplitKey(key);
    if (!parts) return false;
    const Model model = m_pImpl->Load(FilePath(), m_pImpl->lastError);
    const std::string l = Lower(JoinKey(*parts, parts->size()));
    const auto it = model.lower_bound(l);
    return it != model.end() && (it->first == l || it->first.starts_with(l + "\\"));
}

std::vector<std::string> CSettingsStore::EnumSubkeys(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->lastError.clear();
    std::vector<std::string> out;
    std::string prefix;
    if (!key.empty()) {
        const auto parts = SplitKey(key);
        if (!parts) return out;
        prefix = Lower(JoinKey(*parts, parts->size())) + "\\";
    }
    const Model model = m_pImpl->Load(FilePath(), m_pImpl->lastError);
    std::map<std::string, std::string> names;  // lower -> spelling
    for (const auto& [lower, sec] : model) {
        if (!lower.starts_with(prefix)) continue;
        const std::size_t start = prefix.size();
        const std::size_t end = sec.path.find('\\', start);
        const std::string name =
            sec.path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string l = Lower(name);
        // The key's own spelling wins over one taken from a descendant's path.
        if (end == std::string::npos || !names.count(l)) names[l] = name;
    }
    for (auto& [l, name] : names) out.push_back(name);
    std::sort(out.begin(), out.end(), LessNoCase);
    return out;
}

std::vector<std::string> CSettingsStore::EnumValueNames(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->lastError.clear();
    std::vector<std::string> out;
    const auto parts = SplitKey(key);
    if (!parts) return out;
    const Model model = m_pImpl->Load(FilePath(), m_pImpl->lastError);
    const auto it = model.find(Lower(JoinKey(*parts, parts->size())));
    if (it == model.end()) return out;
    for (const auto& v : it->second.values) out.push_back(v.name);
    std::sort(out.begin(), out.end(), LessNoCase);
    return out;
}

}  // namespace platform
