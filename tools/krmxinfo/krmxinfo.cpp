// krmxinfo: lists the database modules of a folder: for each KRMX*.so (name
// matched without regard to case, in sorted order) the table types it answers
// with their record counts and the ECU identification keys it holds.
//
//   krmxinfo [folder]     (default: the folder "Database" in the current folder)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dbmodule/db_records.h"
#include "platform/dynamic_library.h"

namespace {

bool IsModuleName(const std::string& name) {
    if (name.size() < 8) {
        return false;
    }
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower.compare(0, 4, "krmx") == 0 && lower.compare(lower.size() - 3, 3, ".so") == 0;
}

const char* SystemOf(const std::string& name) {
    static const char* const kSystems[] = {"engine", "transmission", "ABS", "EPI_AT", "EPS", "EV"};
    const char digit = name.size() > 4 ? name[4] : '?';
    if (digit == '9') return "OBD-II";
    return digit >= '0' && digit <= '5' ? kSystems[digit - '0'] : "unknown system";
}

int ShowModule(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    platform::CDynamicLibrary library;
    if (!library.Load(std::filesystem::absolute(path).string())) {
        printf("%s: not loaded: %s\n", name.c_str(), library.LastError().c_str());
        return 1;
    }
    auto getTable = library.Function<PFN_GetDbTable>(DB_GET_TABLE_EXPORT);
    if (getTable == nullptr) {
        printf("%s: no GetDbTable\n", name.c_str());
        return 1;
    }
    printf("%s (%s)\n  tables:", name.c_str(), SystemOf(name));
    for (uint32_t type = 0; type < DBT_COUNT; ++type) {
        const void* first = nullptr;
        uint32_t count = 0;
        getTable(type, &first, &count);
        if (first != nullptr && count != 0) {
            printf(" %u:%u", type, count);
        }
    }
    printf("\n  ECU identification keys:");
    const void* first = nullptr;
    uint32_t count = 0;
    getTable(DBT_ECU, &first, &count);
    const auto* ecu = static_cast<const DB_ECU*>(first);
    for (uint32_t i = 0; ecu != nullptr && i < count; ++i) {
        const std::string key(ecu[i].identKey, strnlen(ecu[i].identKey, sizeof ecu[i].identKey));
        printf("%s%s", i % 6 == 0 ? "\n    " : "  ", key.c_str());
    }
    printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        fprintf(stderr, "usage: krmxinfo [folder]\n");
        return 2;
    }
    const std::filesystem::path folder = argc == 2 ? argv[1] : "Database";
    std::vector<std::filesystem::path> modules;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && IsModuleName(entry.path().filename().string())) {
            modules.push_back(entry.path());
        }
    }
    if (ec) {
        fprintf(stderr, "krmxinfo: %s: %s\n", folder.string().c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(modules.begin(), modules.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    printf("%zu database module(s) in %s\n", modules.size(), folder.string().c_str());
    int failures = 0;
    for (const auto& path : modules) {
        failures += ShowModule(path);
    }
    return modules.empty() || failures != 0 ? 1 : 0;
}
