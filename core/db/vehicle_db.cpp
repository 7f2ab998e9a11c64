/*
 * Loads a database module and keeps it in memory for as long as its table function may be called.
 * The loader wraps library and function in one object, and CVehicleDb owns that object beside a
 * copy of the function pointer, so both have to change together.
 */
#include "core/db/vehicle_db.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/dynamic_library.h"

namespace {

class CSharedDbModule : public CDbModule {
public:
    explicit CSharedDbModule(platform::CDynamicLibrary library, PFN_GetDbTable fn)
        : m_Library(std::move(library)), m_pfnGetDbTable(fn) {}
    PFN_GetDbTable GetDbTable() const override { return m_pfnGetDbTable; }

private:
    // Owns the code that m_pfnGetDbTable points into, so the pointer is good only while this
    // object lives.
    platform::CDynamicLibrary m_Library;
    PFN_GetDbTable m_pfnGetDbTable;
};

}  // namespace

std::unique_ptr<CDbModule> LoadSharedDbModule(const std::string& fullPath) {
    platform::CDynamicLibrary library;
    if (!library.Load(fullPath)) return nullptr;
    auto fn = library.Function<PFN_GetDbTable>(DB_GET_TABLE_EXPORT);
    if (fn == nullptr) return nullptr;  // the library unloads with `library`
    return std::make_unique<CSharedDbModule>(std::move(library), fn);
}

std::string AbsoluteFolder(const std::string& folder) {
    // Modules are loaded by absolute path only, never through a search path.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(folder, ec);
    return ec ? folder : path.lexically_normal().string();
}

CVehicleDb::CVehicleDb(std::string folder, DbModuleLoader loader)
    : m_strFolder(AbsoluteFolder(folder)), m_Loader(std::move(loader)) {}

CVehicleDb::~CVehicleDb() {
    UnloadModule();
}

void CVehicleDb::UnloadModule() {
    m_pfnGetDbTable = nullptr;
    m_pModule.reset();
}

// The old module goes first, so a refused name such as "../x.so" or a failed load leaves no module
// bound.
bool CVehicleDb::LoadModule(const std::string& fileName) {
    UnloadModule();
    // A bare file name of the Database folder, never a path of its own.
    if (fileName.empty() || fileName.find('/') != std::string::npos || !m_Loader) return false;
    std::unique_ptr<CDbModule> module = m_Loader(m_strFolder + "/" + fileName);
    if (!module || module->GetDbTable() == nullptr) return false;
    // Read before the move below, which leaves `module` null.
    m_pfnGetDbTable = module->GetDbTable();
    m_pModule = std::move(module);
    return true;
}
