// Fuzz target of the settings store's file. Whatever the file holds, what
// could be read must survive the repair that rewrites it, and the rewritten
// file must read back clean and stay the same when repaired again.
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/settings_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using platform::CSettingsStore;
using Snapshot = std::map<std::tuple<std::string, std::string>, std::string>;

void Walk(const CSettingsStore& store, const std::string& key, Snapshot& out) {
    for (const std::string& name : store.EnumValueNames(key)) {
        std::string value;
        switch (store.GetType(key, name)) {
            case CSettingsStore::ValueType::kU32: {
                std::uint32_t n = 0;
                fuzz::Require(store.GetU32(key, name, n), "an enumerated number reads");
                value = "u32:" + std::to_string(n);
                break;
            }
            case CSettingsStore::ValueType::kString:
                fuzz::Require(store.GetString(key, name, value), "an enumerated text reads");
                value = "str:" + value;
                break;
            case CSettingsStore::ValueType::kStringList: {
                std::vector<std::string> list;
                fuzz::Require(store.GetStringList(key, name, list), "an enumerated list reads");
                value = "list:";
                for (const std::string& s : list) value += std::to_string(s.size()) + ":" + s;
                break;
            }
            case CSettingsStore::ValueType::kNone:
                fuzz::Require(false, "an enumerated value has a type");
        }
        out[{key, name}] = value;
    }
    out[{key, std::string("\x01key")}] = std::string();
    for (const std::string& sub : store.EnumSubkeys(key))
        Walk(store, key.empty() ? sub : key + "\\" + sub, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = fuzz::ScratchFolder() + "/settings";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    CSettingsStore store(folder);
    fuzz::WriteScratchFile("settings/settings.reg", {data, size});

    Snapshot before;
    Walk(store, "", before);
    fuzz::Require(store.Repair(), "a damaged file is repaired: " + store.LastError());

    Snapshot after;
    Walk(store, "", after);
    fuzz::Require(store.LastError().empty(), "the repaired file reads clean: " + store.LastError());
    fuzz::Require(after == before, "what was read survives the rewrite");

    std::string first;
    fuzz::Require(platform::ReadWholeFile(store.FilePath(), 64u << 20, first) || before.empty(),
                  "the repaired file is there");
    fuzz::Require(store.Repair(), "a clean file needs no repair");
    std::string second;
    platform::ReadWholeFile(store.FilePath(), 64u << 20, second);
    fuzz::Require(first == second, "a clean file is left as it is");
    return 0;
}
