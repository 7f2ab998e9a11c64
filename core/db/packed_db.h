// The database of a module in the packed format (types 0x8000 to 0x8013),
// opened for one ECU. It synthesises the records of the table format from the
// packed tables and fills the item lists itself; option bits play no part.
#ifndef QUENTA_CORE_DB_PACKED_DB_H
#define QUENTA_CORE_DB_PACKED_DB_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/db/vehicle_db.h"
#include "dbmodule/db_packed_records.h"

class CCtrlItem;

class CPackedDb : public CVehicleDb {
public:
    explicit CPackedDb(std::string folder, DbModuleLoader loader = LoadSharedDbModule);
    ~CPackedDb() override;

    const DB_FUNC_FREEZEFRAME* GetFreezeFrameFunc(std::uint32_t linkId, std::uint32_t id) const override;
    const DB_ACTIVE_TEST* GetActiveTest(std::uint32_t linkId, std::uint32_t id) const override;
    const DB_FUNC_DATALIST* GetDataListFunc(std::uint32_t linkId, std::uint32_t id) const override;
    const DB_FUNC_CLEARDTC* GetClearDtcFunc(std::uint32_t linkId, std::uint32_t id) const override;
    const DB_FUNC_DTC* GetDtcFunc(std::uint32_t linkId, std::uint32_t id) const override;
    // Built on first request and kept at a fixed address while the object lives.
    const DB_MENU* GetMenuRecord(std::uint32_t linkId, std::uint32_t menuId) const override;
    const DB_CONTROL_DESC* GetControlDesc(std::uint32_t, std::uint32_t) const override { return nullptr; }
    // 256 zero bytes: packed records apply to every variant.
    bool GetOptionBytes(std::uint32_t optionBytesId, std::uint8_t out[256]) override;
    bool LoadDtcDefs(std::uint32_t linkId, std::vector<CCtrlDtcRecord>& items) override;
    bool LoadDataItems(std::uint32_t linkId, std::vector<CCtrlDataListItem>& items) override;
    bool LoadControlItems(std::uint32_t linkId, std::vector<CCtrlAcItem>& items) override;
    bool LoadFreezeFrameItems(std::uint32_t linkId, std::vector<CCtrlFreezeFrameItem>& items) override;
    // One record per link id, kept while the object lives; null for a link
    // that is neither the ECU's nor named by a link record.
    const DB_ECU_LINK* GetEcuLink(std::uint32_t linkId) const override;
    const DB_ECU* GetEcuRecord() const override { return m_bOpen ? &m_Ecu : nullptr; }
    bool Open(const std::string& fileName, const std::uint8_t ident[16]) override;

    // Opens with a GetDbTable that is already in memory (no module file).
    bool OpenTables(PFN_GetDbTable getDbTable, const std::uint8_t ident[16]);

    // Whether a data item's link record names the link and the item number.
    bool IsItemOnLink(std::uint32_t linkId, std::uint32_t itemNumber) const;
    // The last data item record with that number, or null.
    const DB_PK_DATA_ITEM* FindDataItemRecord(std::uint32_t itemNumber) const;

    // The language the program shows; with a Japanese system language and
    // another program language, degree signs of unit texts are rewritten.
    static void SetProgramLanguageId(std::uint32_t langId) { m_nProgramLangId = langId; }

private:
    struct TableRef {
        const void* first = nullptr;
        std::uint32_t count = 0;
    };
    template <typename T>
    std::uint32_t Table(std::uint32_t type, const T** first) const {
        const TableRef& ref = m_Tables[type - DBT_PACKED_FIRST];
        *first = static_cast<const T*>(ref.first);
        return ref.first == nullptr ? 0 : ref.count;
    }
    bool OpenBound(const std::uint8_t ident[16]);
    void BuildFunctions();
    void BuildActiveTests();
    void BuildFreezeFrames();
    DB_MENU* BuildMenu(std::uint32_t linkId, std::uint32_t menuId) const;
    // Record indexes of the item table in the link's order.
    std::vector<std::uint32_t> ItemOrder(std::uint32_t linkId, std::uint32_t linkType,
                                         std::uint32_t itemType) const;
    void FillDataItem(CCtrlDataListItem& item, const DB_PK_DATA_ITEM& rec) const;
    void FillFreezeFrameItem(CCtrlFreezeFrameItem& item, const DB_PK_FF_ITEM& rec) const;
    void FillControl(CCtrlAcItem& item, const DB_PK_TEST& rec, std::uint32_t linkId) const;
    // What data and freeze-frame items share: flags, bit field, unit, format, states.
    template <typename Item, typename Rec>
    void TakeValue(Item& item, const Rec& rec, bool isState, bool negativeAsThree) const;
    // Unit category and text from the first (or last) unit record of the reference.
    void TakeUnit(CCtrlItem& item, std::uint32_t reference, bool last) const;
    // The state records of the reference whose raw value lies in [low, high].
    void TakeStates(CCtrlItem& item, std::uint32_t reference, std::uint32_t listId, double low,
                    double high) const;
    bool HasStates(std::uint32_t reference) const;

    DB_ECU m_Ecu = {};
    DB_FUNC_DTC m_DtcFunc = {};
    DB_FUNC_CLEARDTC m_ClearDtcFunc = {};
    DB_FUNC_DATALIST m_DataListFunc = {};
    std::vector<DB_ACTIVE_TEST> m_ActiveTests;
    std::vector<DB_FUNC_FREEZEFRAME> m_FreezeFrames;
    mutable std::unordered_map<std::uint32_t, DB_MENU*> m_MenuMap;
    mutable std::deque<DB_MENU> m_Menus;  // a deque never moves its elements
    mutable std::map<std::uint32_t, DB_ECU_LINK> m_Links;
    TableRef m_Tables[DBT_PK_COUNT];
    bool m_bOpen = false;

    static std::uint32_t m_nProgramLangId;
};

// Helpers of the packed format, shared with the tools that write it.
namespace packed {
// The raw limit of a physical value x for a field of c bits: (x - o) / s
// rounded, within 0 and 2^c - 1; a scale of 0 or a result that is no number
// gives the whole field's limit (0 for the lower, 2^c - 1 for the upper).
std::uint32_t PhysicalToRaw(double x, double scale, double offset, std::uint32_t bits, bool upper);
// The byte window of a bit field: first byte, length in bytes, shift, mask.
struct FIELD_WINDOW {
    std::uint32_t nByteOffset;
    std::uint32_t nLength;
    std::int32_t nShift;
    std::uint32_t nMask;
};
FIELD_WINDOW FieldWindow(std::uint32_t bitPos, std::uint32_t bitCount);
// Replaces each degree sign (U+00B0) by the half-width semi-voiced mark that
// Japanese fonts show for it, keeping the text within `limit` bytes.
std::string RewriteDegreeSigns(const std::string& text, std::size_t limit);
}  // namespace packed

#endif
