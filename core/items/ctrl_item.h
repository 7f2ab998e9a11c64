// The common base of the data items built from the vehicle database: raw to
// displayed value and back, state tables, units.
// Error rule of the items: conversions answer bool (false = no value); reading a stored
// recording throws the archive reader's ArchiveError, caught where the data file is loaded.
#ifndef QUENTA_CORE_ITEMS_CTRL_ITEM_H
#define QUENTA_CORE_ITEMS_CTRL_ITEM_H

#include <cstdint>
#include <vector>

#include "core/items/unit_setting.h"

class CDbTableCache;

// One state of an item's state table.
class CStateEntry {
public:
    CStateEntry() = default;
    virtual ~CStateEntry() = default;
    CStateEntry(const CStateEntry&) = default;
    CStateEntry& operator=(const CStateEntry&) = default;

    std::uint32_t m_nFlags = 0;  // STATE_FLAG_*
    std::uint32_t m_nMask = 0;
    std::uint32_t m_nValue = 0;
    char m_szText[32] = {};
    std::int32_t m_nLevel = 0;
};

constexpr std::uint32_t STATE_FLAG_DISPLAY = 0x1;
constexpr std::uint32_t STATE_FLAG_SELECTABLE = 0x2;
constexpr std::uint32_t STATE_FLAG_END = 0x40000000;

class CStateTable {
public:
    CStateTable() = default;
    virtual ~CStateTable() = default;
    CStateTable(const CStateTable&) = default;
    CStateTable& operator=(const CStateTable&) = default;

    std::uint32_t m_nListId = 0;
    std::vector<CStateEntry> m_Entries;
};

constexpr std::uint32_t UNIT_CATEGORY_COUNT = 4;
constexpr std::uint32_t UNIT_CHOICES_PER_CATEGORY = 8;

// Conversion output selectors of CCtrlItem::Convert.
constexpr std::uint32_t CONVERT_VALUE = 0x1;
constexpr std::uint32_t CONVERT_TEXT = 0x2;
constexpr std::uint32_t CONVERT_UNIT = 0x4;
constexpr std::uint32_t CONVERT_CLEAR_COLUMNS = 0x8;

constexpr std::uint32_t VALUE_CLASS_NUMERIC = 0;
constexpr std::uint32_t VALUE_CLASS_STATE = 1;

class CCtrlItem {
public:
    CCtrlItem() = default;
    virtual ~CCtrlItem() = default;
    CCtrlItem(const CCtrlItem&) = default;
    CCtrlItem& operator=(const CCtrlItem&) = default;

    // The text shown for a raw value that has no displayed value: a state
    // word that no state takes, or a conversion kind the item does not know.
    static constexpr const char* kNoValueText = "---";

    // Converts one raw value into the outputs the mask selects. Without a
    // value the last value becomes NaN and the value text kNoValueText (the
    // previous value is never left standing). True when there was a value.
    bool Convert(std::uint32_t mask, std::uint32_t raw);
    // The raw value that shows as `value`. False, with *raw untouched, when
    // the item cannot convert it (unknown kind, no such state level, or a
    // value that is not a finite number within the 64-bit range).
    bool ToRaw(double value, std::uint32_t* raw) const;
    // Takes the unit choice and text of the item's category from the rows.
    virtual void ApplyUnits(const UNIT_SETTING* rows, std::uint32_t count);
    // Fills the state table from the state list `listId`; unchanged when the
    // database has no such list.
    void LoadStateTable(std::uint32_t listId, const CDbTableCache& cache);

    bool HasValue() const { return m_bHasValue; }

    // Unit codes per category (1200 km/h ... 1209 lb/min), rows ending with 0.
    static void GetUnitCodeTable(const std::uint32_t (**table)[UNIT_CHOICES_PER_CATEGORY],
                                 std::uint32_t* rows);
    // The dictionary key of a unit, or nullptr for a slot without one.
    static const char* GetUnitKey(std::uint32_t category, std::uint32_t choice);
    // The dictionary key of a unit code (1200 ... 1209) for that system
    // language, or nullptr for an unknown code.
    static const char* GetUnitKeyOfCode(std::uint32_t code, std::uint32_t systemLangId);
    // The system's default language decides between the two unit-key tables
    // and the "_J" unit keys of the items.
    static void SetSystemLanguageId(std::uint32_t langId) { m_nSystemLangId = langId; }
    static std::uint32_t GetSystemLanguageId() { return m_nSystemLangId; }

    std::uint32_t m_nConvKind = 0;
    double m_dScale = 0;
    double m_dOffset = 0;
    std::int32_t m_nBitShift = 0;
    std::uint32_t m_nBitMask = 0;
    CStateTable m_States;
    char m_szFormat[16] = {};
    char m_szUnit[16] = {};
    std::uint32_t m_nValueClass = VALUE_CLASS_NUMERIC;
    double m_dLastValue = 0;
    char m_szLastValue[32] = {};
    char m_szLastUnit[16] = {};
    char m_ColumnTexts[32][64] = {};
    std::uint32_t m_nUnitCategory = 0;
    std::uint32_t m_nUnitChoice = 0;
    // The raw value is a window of whole bytes around a bit field: numeric
    // values are shifted and masked too before they are scaled.
    bool m_bBitField = false;

protected:
    // The dictionary text of a unit key, with the "_J" keys where the
    // system language asks for them.
    static void LoadUnitText(char (&field)[16], const char* key);

private:
    void SetNoValue(std::uint32_t mask);
    void FinishOutputs(std::uint32_t mask);

    bool m_bHasValue = false;
    static std::uint32_t m_nSystemLangId;
};

// Scaling of conversion kinds 0-9, 100 and 101; false for any other kind.
bool ScaleRawValue(std::uint32_t kind, std::uint32_t raw, double scale, double offset, double* value);
bool UnscaleValue(std::uint32_t kind, double value, double scale, double offset, double* raw);
// The unit conversion from the SI unit of a category into the chosen one and back.
double ToChosenUnit(std::uint32_t category, std::uint32_t choice, double value);
double FromChosenUnit(std::uint32_t category, std::uint32_t choice, double value);
// "P0105" for kind 100, "U0123-45" for kind 101.
void FormatDtcValue(std::uint32_t kind, std::uint32_t raw, char (&out)[32]);
// The state word of a raw value; false for a kind that has none.
bool StateWord(std::uint32_t kind, std::int32_t shift, std::uint32_t mask, std::uint32_t raw,
               std::uint32_t* word);
// Shifts with defined results for every count: a count of 32 or more gives 0.
std::uint32_t ShiftLeft(std::uint32_t v, std::int64_t count);
std::uint32_t ShiftRight(std::uint32_t v, std::int64_t count);

#endif
