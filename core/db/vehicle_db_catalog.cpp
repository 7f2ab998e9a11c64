/*
 * Maps each pair of system and 16-byte ECU identification to the module file that describes it,
 * and opens the matching database on request. A scan loads the modules one after another and
 * copies their ECU records into m_Map, so no module has to stay loaded for later lookups. CreateDb
 * starts the scan itself when the map is empty; the const queries only read what an earlier scan
 * has left there.
 */
#include "core/db/vehicle_db_catalog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/db/diag_system_table.h"
#include "core/db/packed_db.h"
#include "core/db/table_db.h"

namespace {

char Lower(char c) {
    // The inner cast is needed because tolower is undefined for negative values other than EOF,
    // which a plain char above 0x7F can give.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [](char x, char y) { return Lower(x) < Lower(y); });
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                      [](char x, char y) { return Lower(x) < Lower(y); });
    // Names that differ only in case compare as neither less nor greater, so the plain comparison
    // decides: "KRMX1abc.so" sorts before "krmx1abc.so". Without it their order would depend on
    // the directory listing, and with it which record wins.
    return less || (!greater && a < b);
}

}  // namespace

bool IsDbModuleFileName(const std::string& name) {
    // Four prefix characters, four free ones and ".so" make 11, which puts the dot at index 8.
    if (name.size() != 11) return false;
    static const char kPrefix[] = "krmx";
    for (int i = 0; i < 4; ++i) {
        if (Lower(name[static_cast<std::size_t>(i)]) != kPrefix[i]) return false;
    }
    return name[8] == '.' && Lower(name[9]) == 's' && Lower(name[10]) == 'o';
}

CVehicleDbCatalog::CVehicleDbCatalog(std::string folder, DbModuleLoader loader)
    : m_strFolder(AbsoluteFolder(folder)), m_Loader(std::move(loader)) {}

bool CVehicleDbCatalog::BuildCatalog() {
    m_Scanned.clear();
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code form a missing or unreadable folder ends the loop instead of throwing,
    // and the catalogue simply gains nothing from it.
    for (std::filesystem::directory_iterator it(m_strFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsDbModuleFileName(name) && it->is_regular_file(ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    for (const std::string& name : names) {
        // The title is "KRMX" and four characters; the fifth names the system.
        const std::uint32_t systemId = SystemIdFromDigit(name[4]);
        if (systemId == 0 || !m_Loader) continue;
        // The module unloads at the end of this pass, so ReadModule must copy whatever the
        // catalogue keeps.
        std::unique_ptr<CDbModule> module = m_Loader(m_strFolder + "/" + name);
        if (!module || module->GetDbTable() == nullptr) continue;
        ReadModule(name, systemId, module->GetDbTable());
        m_Scanned.push_back(name);
    }
    return true;
}

void CVehicleDbCatalog::ReadModule(const std::string& fileName, std::uint32_t systemId,
                                   PFN_GetDbTable getDbTable) {
    const void* first = nullptr;
    std::uint32_t count = 0;
    // Both outputs are preset, so a table the function leaves untouched reads as absent.
    getDbTable(DBT_ECU, &first, &count);
    if (first != nullptr) {
        const auto* ecus = static_cast<const DB_ECU*>(first);
        for (std::uint32_t i = 0; i < count; ++i) {
            DB_CATALOG_KEY key{systemId, {}};
            std::memcpy(key.ident.data(), ecus[i].identKey, 16);
            // Assignment replaces an earlier entry of the same key. As the packed table is read
            // second, its record also wins over a table record within one module.
            m_Map[key] = DB_CATALOG_ENTRY{fileName, DB_FORMAT_TABLE, ecus[i].ecuLinkId};
        }
    }
    first = nullptr;
    count = 0;
    getDbTable(DBT_PK_ECU, &first, &count);
    if (first != nullptr) {
        const auto* ecus = static_cast<const DB_PK_ECU*>(first);
        for (std::uint32_t i = 0; i < count; ++i) {
            DB_CATALOG_KEY key{systemId, {}};
            std::memcpy(key.ident.data(), ecus[i].ident, 16);
            // The high half is widened before the multiplication, which keeps the arithmetic
            // unsigned: high 0x32 and low 0x0005 give 0x320005.
            m_Map[key] = DB_CATALOG_ENTRY{fileName, DB_FORMAT_PACKED,
                                          std::uint32_t{ecus[i].linkHigh} * 65536 + ecus[i].linkLow};
        }
    }
}

std::unique_ptr<CVehicleDb> CVehicleDbCatalog::CreateDb(std::uint32_t systemId,
                                                        const std::uint8_t ident[16]) {
    if (m_Map.empty()) BuildCatalog();
    DB_CATALOG_KEY key{systemId, {}};
    std::memcpy(key.ident.data(), ident, 16);
    auto it = m_Map.find(key);
    if (it == m_Map.end()) return nullptr;
    std::unique_ptr<CVehicleDb> db;
    switch (it->second.nFormat) {
        case DB_FORMAT_TABLE:
            db = std::make_unique<CTableDb>(m_strFolder, m_Loader);
            break;
        case DB_FORMAT_PACKED:
            db = std::make_unique<CPackedDb>(m_strFolder, m_Loader);
            break;
        default:
            return nullptr;
    }
    // A database that fails to open is destroyed here, so the caller gets an opened one or null.
    if (!db->Open(it->second.strFileName, ident)) return nullptr;
    return db;
}

// The length is given explicitly, so zero bytes inside an identification are kept.
bool CVehicleDbCatalog::ListIdents(std::uint32_t systemId, std::vector<std::string>& idents) const {
    for (const auto& [key, entry] : m_Map) {
        if (key.nSystemId == systemId)
            idents.emplace_back(reinterpret_cast<const char*>(key.ident.data()), 16);
    }
    return true;
}

bool CVehicleDbCatalog::HasSystem(std::uint32_t systemId) const {
    for (const auto& [key, entry] : m_Map) {
        if (key.nSystemId == systemId) return true;
    }
    return false;
}

// An exact match of link value and identification decides first. Failing that, the first row of
// the system table with an init entry for the ECU address is taken, so row order matters when
// systems share an address. Returns 0 when neither search succeeds.
std::uint32_t CVehicleDbCatalog::FindSystem(std::uint32_t value, std::uint8_t ecuAddress,
                                            const std::uint8_t ident[16]) const {
    for (const auto& [key, entry] : m_Map) {
        if (entry.nValue == value && std::memcmp(key.ident.data(), ident, 16) == 0) return key.nSystemId;
    }
    for (std::uint32_t r = 0; r < DIAG_SYSTEM_COUNT; ++r) {
        const DIAG_SYSTEM* row = GetDiagSystemRow(r);
        for (const DIAG_INIT_ENTRY& entry : row->init) {
            if (entry.nKind == DIAG_INIT_END) break;
            if (entry.nEcuAddress == ecuAddress) return row->nSystemId;
        }
    }
    return 0;
}
