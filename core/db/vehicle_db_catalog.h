// The catalogue of every database module in the Database folder: which
// module describes which ECU identification of which system.
#ifndef QUENTA_CORE_DB_VEHICLE_DB_CATALOG_H
#define QUENTA_CORE_DB_VEHICLE_DB_CATALOG_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/db/vehicle_db.h"

struct DB_CATALOG_KEY {
    std::uint32_t nSystemId;
    std::array<std::uint8_t, 16> ident;
    bool operator<(const DB_CATALOG_KEY& o) const {
        return nSystemId != o.nSystemId ? nSystemId < o.nSystemId : ident < o.ident;
    }
    bool operator==(const DB_CATALOG_KEY& o) const = default;
};

constexpr std::uint32_t DB_FORMAT_TABLE = 0;
constexpr std::uint32_t DB_FORMAT_PACKED = 1;

struct DB_CATALOG_ENTRY {
    std::string strFileName;  // without a folder
    std::uint32_t nFormat;    // DB_FORMAT_*
    std::uint32_t nValue;     // table format: the ECU link id; packed: its link value
};

class CVehicleDbCatalog {
public:
    explicit CVehicleDbCatalog(std::string folder, DbModuleLoader loader = LoadSharedDbModule);
    virtual ~CVehicleDbCatalog() = default;

    // Scans the folder: every "KRMX????.so" (any case) in sorted name order,
    // each loaded, read and unloaded once; a later record of the same key
    // wins. Files that are no module of a known system are skipped. TRUE.
    bool BuildCatalog();
    // A database opened for the identification, or null.
    std::unique_ptr<CVehicleDb> CreateDb(std::uint32_t systemId, const std::uint8_t ident[16]);
    // Appends the identification of every entry of the system as 16 characters.
    bool ListIdents(std::uint32_t systemId, std::vector<std::string>& idents) const;
    bool HasSystem(std::uint32_t systemId) const;
    std::uint32_t FindSystem(std::uint32_t value, std::uint8_t ecuAddress,
                             const std::uint8_t ident[16]) const;

    const std::map<DB_CATALOG_KEY, DB_CATALOG_ENTRY>& GetEntries() const { return m_Map; }
    // The module files of the last scan, in the order they were read.
    const std::vector<std::string>& GetScannedFiles() const { return m_Scanned; }

private:
    void ReadModule(const std::string& fileName, std::uint32_t systemId, PFN_GetDbTable getDbTable);

    std::string m_strFolder;
    DbModuleLoader m_Loader;
    std::map<DB_CATALOG_KEY, DB_CATALOG_ENTRY> m_Map;
    std::vector<std::string> m_Scanned;
};

// Whether a file name has the form of a module name, "KRMX????.so" in any case.
bool IsDbModuleFileName(const std::string& name);

#endif
