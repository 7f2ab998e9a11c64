// The database interface of the main program and the loaded module behind it.
// Error rule of the database code: bool (false when the module or what was asked for is
// missing or malformed), no error text; the caller turns a failure into its result code.
#ifndef QUENTA_CORE_DB_VEHICLE_DB_H
#define QUENTA_CORE_DB_VEHICLE_DB_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbmodule/db_records.h"

class CCtrlAcItem;
class CCtrlDataListItem;
class CCtrlDtcRecord;
class CCtrlFreezeFrameItem;

// A loaded database module; unloading happens when the object goes.
class CDbModule {
public:
    virtual ~CDbModule() = default;
    virtual PFN_GetDbTable GetDbTable() const = 0;
};

// Loads the module at a full path: a shared library loaded with every symbol
// bound at once and kept to itself, whose GetDbTable is looked up by name.
// Null when it does not load or lacks GetDbTable.
using DbModuleLoader = std::function<std::unique_ptr<CDbModule>(const std::string& fullPath)>;
std::unique_ptr<CDbModule> LoadSharedDbModule(const std::string& fullPath);
// The folder as an absolute path (as given when it cannot be made one).
std::string AbsoluteFolder(const std::string& folder);

class CVehicleDb {
public:
    // `folder` is the Database folder; `loader` loads its modules.
    explicit CVehicleDb(std::string folder, DbModuleLoader loader = LoadSharedDbModule);
    virtual ~CVehicleDb();
    CVehicleDb(const CVehicleDb&) = delete;
    CVehicleDb& operator=(const CVehicleDb&) = delete;

    virtual const DB_FUNC_FREEZEFRAME* GetFreezeFrameFunc(std::uint32_t linkId, std::uint32_t id) const = 0;
    virtual const DB_ACTIVE_TEST* GetActiveTest(std::uint32_t linkId, std::uint32_t id) const = 0;
    virtual const DB_FUNC_DATALIST* GetDataListFunc(std::uint32_t linkId, std::uint32_t id) const = 0;
    virtual const DB_FUNC_CLEARDTC* GetClearDtcFunc(std::uint32_t linkId, std::uint32_t id) const = 0;
    virtual const DB_FUNC_DTC* GetDtcFunc(std::uint32_t linkId, std::uint32_t id) const = 0;
    virtual const DB_MENU* GetMenuRecord(std::uint32_t linkId, std::uint32_t menuId) const = 0;
    virtual const DB_CONTROL_DESC* GetControlDesc(std::uint32_t linkId, std::uint32_t id) const = 0;
    virtual bool GetOptionBytes(std::uint32_t optionBytesId, std::uint8_t out[256]) = 0;
    virtual bool LoadDtcDefs(std::uint32_t linkId, std::vector<CCtrlDtcRecord>& items) = 0;
    virtual bool LoadDataItems(std::uint32_t linkId, std::vector<CCtrlDataListItem>& items) = 0;
    virtual bool LoadControlItems(std::uint32_t linkId, std::vector<CCtrlAcItem>& items) = 0;
    virtual bool LoadFreezeFrameItems(std::uint32_t linkId, std::vector<CCtrlFreezeFrameItem>& items) = 0;
    virtual const DB_ECU_LINK* GetEcuLink(std::uint32_t linkId) const = 0;
    virtual const DB_ECU* GetEcuRecord() const = 0;
    virtual bool Open(const std::string& fileName, const std::uint8_t ident[16]) = 0;

    // Loads the named file of the Database folder, unloading a previous
    // module first, and binds its GetDbTable.
    bool LoadModule(const std::string& fileName);
    const std::string& GetFolder() const { return m_strFolder; }

protected:
    // Unloads the module; record pointers handed out die with it.
    void UnloadModule();

    std::unique_ptr<CDbModule> m_pModule;
    PFN_GetDbTable m_pfnGetDbTable = nullptr;

private:
    std::string m_strFolder;
    DbModuleLoader m_Loader;
};

#endif
