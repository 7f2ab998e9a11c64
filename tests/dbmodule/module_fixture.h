// Loads the built KRMX modules from the build tree for the module tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbmodule/db_records.h"
#include "platform/dynamic_library.h"

namespace dbtest {

// The delivered record counts; -1 = type not served, 0 = served with no table.
struct ModuleShape {
    const char* name;
    int counts[DBT_COUNT];
};

inline const std::vector<ModuleShape>& DeliveredShapes() {
    static const std::vector<ModuleShape> kShapes = {
        {"KRMX0000", {21, 21, 21, 2, 1, 1, 1, 1, 14, 47, 105, 44, 10, 14, 11, 1, -1, 19, -1}},
        {"KRMX0001", {2, 2, 2, 2, 1, 1, 1, 1, 3, 18, 36, 14, 5, 3, 2, 3, 2, -1, -1}},
        {"KRMX0002", {14, 14, 14, 2, 1, 1, 1, 1, 12, 37, 87, 30, 8, 12, 10, 3, -1, 18, -1}},
        {"KRMX0005", {3, 3, 4, 2, 1, 1, 1, 1, 5, 23, 40, 19, 7, 5, 6, 3, -1, 1, -1}},
        {"KRMX0006", {2, 2, 2, 2, 1, 1, 1, 1, 2, 20, 20, 11, 5, 2, 4, 1, 1, -1, -1}},
        {"KRMX0007", {1, 1, 1, 2, 1, 1, 1, 1, 2, 13, 15, 11, 4, 2, 3, 1, 1, -1, -1}},
        {"KRMX0008", {3, 3, 3, 2, 1, 1, 1, 1, 2, 20, 30, 12, 4, 2, 4, 3, 1, -1, -1}},
        {"KRMX0009", {18, 18, 18, 2, 1, 1, 1, 1, 21, 47, 107, 39, 10, 21, 14, 1, -1, 27, -1}},
        {"KRMX0011", {1, 1, 1, 2, 1, 1, 1, 1, 3, 13, 11, 12, 4, 3, 4, 1, 1, -1, -1}},
        {"KRMX0012", {1, 1, 1, 2, 1, 1, 1, 1, 1, 10, 9, 11, 4, 1, 2, 3, 1, -1, -1}},
        {"KRMX0013", {1, 1, 1, 2, 1, 1, 1, 1, 2, 12, 25, 11, 4, 2, 3, 3, 1, -1, -1}},
        {"KRMX0014", {2, 2, 17, 2, 1, 1, 1, 1, 4, 21, 45, 14, 5, 4, 3, 1, 1, -1, -1}},
        {"KRMX1000", {1, 1, 1, 1, 1, 1, 1, 0, 0, 40, 10, 9, 0, 0, 0, 0, 1, -1, -1}},
        {"KRMX2000", {2, 2, 2, 2, 1, 1, 1, 0, 1, 19, 10, 16, 0, 1, 2, 16, 1, -1, -1}},
        {"KRMX3000", {4, 4, 4, 2, 1, 1, 1, 1, 7, 56, 58, 30, 6, 7, 7, 1, -1, 1, -1}},
        {"KRMX3002", {1, 1, 1, 2, 1, 1, 1, 1, 6, 58, 50, 25, 7, 6, 6, 1, 1, -1, -1}},
        {"KRMX5000", {1, 1, 1, 2, 1, 1, 1, 1, 2, 124, 47, 116, 50, 2, 1, 1, -1, 1, 2}},
    };
    return kShapes;
}

// The generic OBD-II module, beside the maker's seventeen.
inline const ModuleShape& ObdShape() {
    static const ModuleShape kShape = {"KRMX9000",
                                       {1, 1, 1, 1, 1, 1, 1, 1, 0, 45, 9, 57, 0, 0, 0, 0, 0, -1, -1}};
    return kShape;
}

// Every module the build puts into the Database folder.
inline std::vector<ModuleShape> AllBuiltShapes() {
    std::vector<ModuleShape> shapes = DeliveredShapes();
    shapes.push_back(ObdShape());
    return shapes;
}

inline std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}

inline std::string DatabaseDir() {
    return EnvOr("QUENTA_BIN_DIR", ".") + "/Database";
}
inline std::string SourceDir() {
    return EnvOr("QUENTA_SOURCE_DIR", ".");
}

struct LoadedModule {
    std::string name;
    platform::CDynamicLibrary library;
    PFN_GetDbTable getTable = nullptr;

    template <typename T>
    const T* Table(uint32_t type, uint32_t* count) const {
        const void* first = nullptr;
        *count = 0;
        getTable(type, &first, count);
        return static_cast<const T*>(first);
    }
};

// Loads one module of the build tree; null with the loader's message in error.
inline std::unique_ptr<LoadedModule> LoadModule(const std::string& name, std::string* error) {
    auto m = std::make_unique<LoadedModule>();
    m->name = name;
    if (!m->library.Load(DatabaseDir() + "/" + name + ".so")) {
        *error = m->library.LastError();
        return nullptr;
    }
    m->getTable = m->library.Function<PFN_GetDbTable>(DB_GET_TABLE_EXPORT);
    if (m->getTable == nullptr) {
        *error = name + ": no GetDbTable";
        return nullptr;
    }
    return m;
}

}  // namespace dbtest
