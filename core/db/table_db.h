// The database of a module in the table format, opened for one ECU.
#ifndef QUENTA_CORE_DB_TABLE_DB_H
#define QUENTA_CORE_DB_TABLE_DB_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/db/db_table_cache.h"
#include "core/db/vehicle_db.h"

// Answers record lookups for one ECU from the tables of a module and fills item vectors that the
// caller owns. The tables come either from a module file, through Open, or from a function already
// in memory, through OpenTables. The Get methods hand out pointers to records instead of copies,
// so a caller must not keep one after the module is unloaded or this object is gone. Menus are
// held by value in a map of this object, whose entries keep their addresses while others are
// added.
class CTableDb : public CVehicleDb {
public:
    explicit CTableDb(std::string folder, DbModuleLoader loader = LoadSharedDbModule);
    ~CTableDb() override;

    const DB_FUNC_FREEZEFRAME* GetFreezeFrameFunc(std::uint32_t linkId, std::uint32_t id) const override;
    const DB_ACTIVE_TEST* GetActiveTest(std::uint32_t linkId, std::uint32_t id) const override;
    const DB_FUNC_DATALIST* GetDataListFunc(std::uint32_t linkId, std::uint32_t id) const override;
    const DB_FUNC_CLEARDTC* GetClearDtcFunc(std::uint32_t linkId, std::uint32_t id) const override;
    const DB_FUNC_DTC* GetDtcFunc(std::uint32_t linkId, std::uint32_t id) const override;
    const DB_MENU* GetMenuRecord(std::uint32_t linkId, std::uint32_t menuId) const override;
    const DB_CONTROL_DESC* GetControlDesc(std::uint32_t linkId, std::uint32_t id) const override;
    bool GetOptionBytes(std::uint32_t optionBytesId, std::uint8_t out[256]) override;
    bool LoadDtcDefs(std::uint32_t linkId, std::vector<CCtrlDtcRecord>& items) override;
    bool LoadDataItems(std::uint32_t linkId, std::vector<CCtrlDataListItem>& items) override;
    bool LoadControlItems(std::uint32_t linkId, std::vector<CCtrlAcItem>& items) override;
    bool LoadFreezeFrameItems(std::uint32_t linkId, std::vector<CCtrlFreezeFrameItem>& items) override;
    const DB_ECU_LINK* GetEcuLink(std::uint32_t linkId) const override;
    const DB_ECU* GetEcuRecord() const override { return m_pEcu; }
    bool Open(const std::string& fileName, const std::uint8_t ident[16]) override;

    // Opens with a GetDbTable that is already in memory (no module file).
    bool OpenTables(PFN_GetDbTable getDbTable, const std::uint8_t ident[16]);

    const CDbTableCache& GetCache() const { return m_Cache; }
    std::size_t GetMenuCount() const { return m_Menus.size(); }

    const DB_OPTION_BYTES* FindOptionRecord(std::uint32_t id) const;

private:
    void BuildMenu(std::uint32_t linkId, std::uint32_t menuId);
    void InsertMenuNode(std::uint32_t linkId, const DB_MENU* rec);
    bool OpenBound(const std::uint8_t ident[16]);
    // Rec appears in no parameter, so a call cannot deduce it and has to name Item and Rec, in
    // that order; IdOf then follows from the last argument.
    template <typename Item, typename Rec, typename IdOf>
    bool MergeItems(std::uint32_t linkId, std::vector<Item>& items, std::uint32_t type, IdOf idOf);

    CDbTableCache m_Cache;
    // Null until a database has been opened, and GetEcuRecord passes that null on.
    const DB_ECU* m_pEcu = nullptr;
    std::unordered_map<std::uint32_t, DB_MENU> m_Menus;
};

#endif
