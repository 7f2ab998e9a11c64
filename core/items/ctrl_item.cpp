/*
 * Turns raw readings into displayed values and texts and back, for scaled numbers and for states
 * picked from a table. Convert isolates the bits, scales them, moves the result to the chosen unit
 * and stores the outputs in the item; ToRaw walks the same steps backwards, so a change to one
 * needs its mirror in the other. LoadStateTable supplies the states both search, and ApplyUnits
 * the unit choice both use, so they come before a conversion. Units are addressed by category and
 * choice in parallel constant tables, and one language id shared by the items selects the key
 * table.
 */
#include "core/items/ctrl_item.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/db/db_table_cache.h"
#include "core/items/item_text.h"
#include "core/text/text_format.h"

// Shared by all items and in force until SetSystemLanguageId changes it; any value but 0x411
// selects kUnitKeys and the plain keys.
std::uint32_t CCtrlItem::m_nSystemLangId = 0x409;

namespace {

constexpr std::uint32_t kJapaneseLangId = 0x411;

// Rows are categories 1-4, columns choices; missing choices are null.
const char* const kUnitKeys[UNIT_CATEGORY_COUNT][UNIT_CHOICES_PER_CATEGORY] = {
    {"IDL_RES_UINT_KMH", "IDL_RES_UNIT_MPH"},
    {"IDL_RES_UNIT_DEGC", "IDL_RES_UNIT_DEGF"},
    {"IDL_RES_UINT_KPA", "IDL_RES_UNIT_MMHG", "IDL_RES_UNIT_INHG", "IDL_RES_UNIT_PSIG"},
    {"IDL_RES_UNIT_GS", "IDL_RES_UNIT_LBM"},
};
// Slot for slot the same units as kUnitKeys, so a stored choice keeps its meaning in both tables;
// only the keys of category 2 differ.
const char* const kUnitKeysJ[UNIT_CATEGORY_COUNT][UNIT_CHOICES_PER_CATEGORY] = {
    {"IDL_RES_UINT_KMH", "IDL_RES_UNIT_MPH"},
    {"IDL_RES_UNIT_DEGC_J", "IDL_RES_UNIT_DEGF_J"},
    {"IDL_RES_UINT_KPA", "IDL_RES_UNIT_MMHG", "IDL_RES_UNIT_INHG", "IDL_RES_UNIT_PSIG"},
    {"IDL_RES_UNIT_GS", "IDL_RES_UNIT_LBM"},
};

// Each code sits in the slot of its key, which is how GetUnitKeyOfCode gets from 1205 (category 3,
// choice 1) to IDL_RES_UNIT_MMHG. Reordering one table means reordering the key tables and
// kUnitScales too.
const std::uint32_t kUnitCodes[UNIT_CATEGORY_COUNT][UNIT_CHOICES_PER_CATEGORY] = {
    {1200, 1201, 0},
    {1202, 1203, 0},
    {1204, 1205, 1206, 1207, 0},
    {1208, 1209, 0},
};

// Unit keys that have a "_J" form for the 0x411 system language.
const char* const kJapaneseUnitKeys[] = {"IDL_RES_UNIT_DEGC", "IDL_RES_UNIT_DEGF", "IDL_UNIT_DEG",
                                         "IDL_UNIT_DEG_C", "IDL_UNIT_DEG_CA"};

// (x * Mul + Add) * Post: every fixed conversion and its inverse has this
// shape, and a factor of 1 or a term of 0 leaves the result exact.
struct AFFINE {
    double Mul = 1;
    double Add = 0;
    double Post = 1;
    double Apply(double x) const { return (x * Mul + Add) * Post; }
};

struct KIND_SCALE {
    std::uint32_t Kind;
    AFFINE Forward;
    AFFINE Inverse;
};

// Forward takes raw to value, Inverse goes back. For kind 5, raw 255 gives 255 *
// 0.6274509803921569 - 30 = 130, and (130 + 30) * 1.59375 = 255. An inverse has to remove the
// offset before it rescales, so its factor stands in Post and Mul stays 1. Empty braces pass the
// number through unchanged.
const KIND_SCALE kKindScales[] = {
    {1, {}, {}},
    {100, {}, {}},
    {101, {}, {}},
    {2, {0.39215686274509803}, {2.5500000000000003}},
    {3, {0.49019607843137253}, {2.04}},
    {4, {4.901960784313726, -150, 0.133}, {7.518796992481203, 150, 0.20400000000000001}},
    {5, {0.6274509803921569, -30}, {1, 30, 1.59375}},
    {6, {0.0784313725490196}, {12.75}},
    {7, {0.0196078431372549}, {51}},
    {8, {0.002}, {500}},
    {9, {0.3529411764705882, -22.5}, {1, 22.5, 2.8333333333333335}},
};

const KIND_SCALE* FindKindScale(std::uint32_t kind) {
    for (const KIND_SCALE& k : kKindScales)
        if (k.Kind == kind) return &k;
    return nullptr;
}

// From the SI unit of a category into a chosen unit and back.
struct UNIT_SCALE {
    std::uint32_t Category;
    std::uint32_t Choice;
    AFFINE Forward;
    AFFINE Inverse;
};

// Choice 0, the SI unit, has no row, so its values pass through unchanged. For category 2, choice
// 1, a value of 100 becomes 100 * 1.8 + 32 = 212, and (212 - 32) * 0.5555555555555556 leads back
// to 100.
const UNIT_SCALE kUnitScales[] = {
    {1, 1, {0.6211180124223602}, {1.61}},  {2, 1, {1.8, 32}, {1, -32, 0.5555555555555556}},
    {3, 1, {7.518796992481203}, {0.133}},  {3, 2, {0.2960156296252442}, {3.3782}},
    {3, 3, {0.145}, {6.8965517241379315}}, {4, 1, {0.1322751322751323}, {7.56}},
};

const UNIT_SCALE* FindUnitScale(std::uint32_t category, std::uint32_t choice) {
    for (const UNIT_SCALE& u : kUnitScales)
        if (u.Category == category && u.Choice == choice) return &u;
    return nullptr;
}

}  // namespace

// A negative count shifts the other way, so one signed shift can move a field in either direction:
// ShiftLeft(0xA5, -4) is 0xA5 >> 4 = 0x0A. Counts from 32 up are caught because the language
// leaves such a shift of a 32-bit value undefined.
std::uint32_t ShiftLeft(std::uint32_t v, std::int64_t count) {
    if (count < 0) return ShiftRight(v, -count);
    return count >= 32 ? 0 : v << count;
}

std::uint32_t ShiftRight(std::uint32_t v, std::int64_t count) {
    if (count < 0) return ShiftLeft(v, -count);
    return count >= 32 ? 0 : v >> count;
}

bool ScaleRawValue(std::uint32_t kind, std::uint32_t raw, double scale, double offset, double* value) {
    // Tested before the formula, so 0xFF is no value for this kind, while kind 0 scales 255 like
    // any other number.
    if (kind == DB_CONV_LINEAR_FF_UNUSED && raw == 0xFF) return false;
    if (kind == 0 || kind == DB_CONV_LINEAR_FF_UNUSED) {
        *value = raw * scale + offset;
        return true;
    }
    const KIND_SCALE* k = FindKindScale(kind);
    if (k == nullptr) return false;
    *value = k->Forward.Apply(raw);
    return true;
}

bool UnscaleValue(std::uint32_t kind, double d, double scale, double offset, double* raw) {
    // With scale 0.5 and offset -40, a value of 60 gives (60 + 40) / 0.5 = 200. A scale of 0 ends
    // in infinity or NaN, which ToRaw rejects afterwards.
    if (kind == 0 || kind == DB_CONV_LINEAR_FF_UNUSED) {
        *raw = (d - offset) / scale;
        return true;
    }
    const KIND_SCALE* k = FindKindScale(kind);
    if (k == nullptr) return false;
    *raw = k->Inverse.Apply(d);
    return true;
}

double ToChosenUnit(std::uint32_t category, std::uint32_t choice, double v) {
    // A null row stands for the SI choice as well as for an unknown pair, so an unknown choice is
    // not reported to the caller.
    const UNIT_SCALE* u = FindUnitScale(category, choice);
    return u == nullptr ? v : u->Forward.Apply(v);
}

double FromChosenUnit(std::uint32_t category, std::uint32_t choice, double d) {
    const UNIT_SCALE* u = FindUnitScale(category, choice);
    return u == nullptr ? d : u->Inverse.Apply(d);
}

// The two top bits of the code choose the letter and the next 14 bits are the hex digits. Kind 101
// carries one more byte below them: 0xC12345 has top bits 11, so it prints as U0123-45. Kind 100
// works on 16 bits, and 0x4123 prints as C0123.
void FormatDtcValue(std::uint32_t kind, std::uint32_t raw, char (&out)[32]) {
    static const char kLetters[] = "PCBU";
    if (kind == 101) {
        std::snprintf(out, sizeof(out), "%c%04X-%02X", kLetters[(raw >> 22) & 3], (raw >> 8) & 0x3FFF,
                      raw & 0xFF);
    } else {
        std::snprintf(out, sizeof(out), "%c%04X", kLetters[(raw >> 14) & 3], raw & 0x3FFF);
    }
}

// Kind 0 takes a shifted and masked field, kinds 1000 to 1007 take the single bit kind - 1000, and
// 100 and 101 take the raw value whole. Raw 0x28 under kind 1003 gives (0x28 >> 3) & 1 = 1.
bool StateWord(std::uint32_t kind, std::int32_t shift, std::uint32_t mask, std::uint32_t raw,
               std::uint32_t* word) {
    if (kind == 0) {
        *word = ShiftLeft(raw, shift) & mask;
        return true;
    }
    if (kind >= 1000 && kind <= 1007) {
        *word = (raw >> (kind - 1000)) & 1;
        return true;
    }
    if (kind == 100 || kind == 101) {
        *word = raw;
        return true;
    }
    return false;
}

// The flag is cleared whatever the mask says, so HasValue describes the latest conversion even
// when no output was asked for.
void CCtrlItem::SetNoValue(std::uint32_t mask) {
    m_bHasValue = false;
    if (mask & CONVERT_VALUE) m_dLastValue = std::numeric_limits<double>::quiet_NaN();
    if (mask & CONVERT_TEXT) CopyText(m_szLastValue, kNoValueText);
}

// Runs on success and failure alike, so a unit still appears beside the no-value text. Emptying
// the first byte is enough to clear a column text.
void CCtrlItem::FinishOutputs(std::uint32_t mask) {
    if (mask & CONVERT_UNIT) std::memcpy(m_szLastUnit, m_szUnit, sizeof(m_szLastUnit));
    if (mask & CONVERT_CLEAR_COLUMNS) {
        for (auto& column : m_ColumnTexts) column[0] = '\0';
    }
}

bool CCtrlItem::Convert(std::uint32_t mask, std::uint32_t raw) {
    if (m_nValueClass == VALUE_CLASS_NUMERIC) {
        // The mask applies to the shifted word, not to the raw one. With shift -4 and mask 0x0F,
        // raw 0xA5 becomes 0x0A before it is scaled.
        if (m_bBitField && m_nConvKind == 0) raw = ShiftLeft(raw, m_nBitShift) & m_nBitMask;
        double v = 0;
        // The unit conversion runs only if scaling succeeded, and the finite check is made on its
        // result, so an infinite or NaN outcome counts as no value.
        if (!ScaleRawValue(m_nConvKind, raw, m_dScale, m_dOffset, &v) ||
            !std::isfinite(v = ToChosenUnit(m_nUnitCategory, m_nUnitChoice, v))) {
            SetNoValue(mask);
            FinishOutputs(mask);
            return false;
        }
        m_bHasValue = true;
        if (mask & CONVERT_VALUE) m_dLastValue = v;
        if (mask & CONVERT_TEXT) {
            if (m_nConvKind == 100 || m_nConvKind == 101) {
                FormatDtcValue(m_nConvKind, raw, m_szLastValue);
            } else if (m_szFormat[0] == '\0') {
                m_szLastValue[0] = '\0';
            } else {
                CopyText(m_szLastValue, FormatText(m_szFormat, "%.2f", {v}));
            }
        }
        FinishOutputs(mask);
        return true;
    }

    const CStateEntry* match = nullptr;
    std::uint32_t word = 0;
    if (m_nValueClass == VALUE_CLASS_STATE && StateWord(m_nConvKind, m_nBitShift, m_nBitMask, raw, &word)) {
        // The first matching entry wins, so narrow states must precede broad ones: an entry with
        // mask 0 and value 0 matches every word and hides those after it.
        for (const CStateEntry& entry : m_States.m_Entries) {
            if ((word & entry.m_nMask) == entry.m_nValue) {
                match = &entry;
                break;
            }
            // The flag is looked at after the comparison, because the end entry is itself a state
            // that can match.
            if (entry.m_nFlags & STATE_FLAG_END) break;
        }
    }
    if (match == nullptr) {
        SetNoValue(mask);
        FinishOutputs(mask);
        return false;
    }
    m_bHasValue = true;
    if (mask & CONVERT_VALUE) m_dLastValue = match->m_nLevel;
    if (mask & CONVERT_TEXT) {
        // A zero code gets the dictionary text instead of P0000. For kind 101 the lowest byte is
        // left out of the test, so 0x000045 also counts as no code.
        if ((m_nConvKind == 100 && (raw & 0xFFFF) == 0) || (m_nConvKind == 101 && (raw & 0xFFFF00) == 0)) {
            CopyText(m_szLastValue, ItemText("IDL_SEV_NO_DTC"));
        } else if (m_nConvKind == 100 || m_nConvKind == 101) {
            FormatDtcValue(m_nConvKind, raw, m_szLastValue);
        } else if (m_szFormat[0] == '\0') {
            m_szLastValue[0] = '\0';
        } else {
            CopyText(m_szLastValue, FormatText(m_szFormat, "%s", {match->m_szText}));
        }
    }
    FinishOutputs(mask);
    return true;
}

// Starts from a value in the chosen unit, as Convert shows it, and writes *raw only once the
// result is known to be convertible.
bool CCtrlItem::ToRaw(double value, std::uint32_t* raw) const {
    if (!std::isfinite(value)) return false;
    if (m_nValueClass == VALUE_CLASS_NUMERIC) {
        const double d = FromChosenUnit(m_nUnitCategory, m_nUnitChoice, value);
        double r = 0;
        if (!UnscaleValue(m_nConvKind, d, m_dScale, m_dOffset, &r)) return false;
        // Adding 0.5 before truncation rounds a non-negative result to the nearest integer: 199.6
        // becomes 200.1 and then 200. Plain truncation would lose a step whenever the inverse
        // factor lands just below an integer.
        r = std::trunc(r + 0.5);
        // Beyond this range the conversion to an integer is not defined.
        if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0) return false;
        *raw = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(r)));
        // Mirror of the step in Convert: mask first, then shift back. Field 0x0A with mask 0x0F
        // and shift -4 returns as 0xA0; the other bits of the window come out as zero.
        if (m_bBitField && m_nConvKind == 0) *raw = ShiftRight(*raw & m_nBitMask, m_nBitShift);
        return true;
    }
    if (m_nValueClass != VALUE_CLASS_STATE) return false;
    // The range is checked while the number is still a double, since converting one outside the
    // int32 range is undefined.
    const double t = std::trunc(value);
    if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max())
        return false;
    const auto level = static_cast<std::int32_t>(t);
    // If several states share a level, the first one supplies the raw value, so converting back
    // may give another raw value than the one that was read.
    for (const CStateEntry& entry : m_States.m_Entries) {
        if (entry.m_nLevel == level) {
            const std::uint32_t w = entry.m_nValue;
            if (m_nConvKind == 0) {
                *raw = ShiftRight(w & m_nBitMask, m_nBitShift);
            } else if (m_nConvKind >= 1000 && m_nConvKind <= 1007) {
                *raw = (w & 1) << (m_nConvKind - 1000);
            } else if (m_nConvKind == 100 || m_nConvKind == 101) {
                *raw = w;
            } else {
                return false;
            }
            return true;
        }
        if (entry.m_nFlags & STATE_FLAG_END) break;
    }
    return false;
}

const char* CCtrlItem::GetUnitKey(std::uint32_t category, std::uint32_t choice) {
    // Categories count from 1 and table rows from 0. A choice within range can still hit an empty
    // slot, which returns null as well.
    if (category < 1 || category > UNIT_CATEGORY_COUNT || choice >= UNIT_CHOICES_PER_CATEGORY) return nullptr;
    const auto& table = m_nSystemLangId == kJapaneseLangId ? kUnitKeysJ : kUnitKeys;
    return table[category - 1][choice];
}

const char* CCtrlItem::GetUnitKeyOfCode(std::uint32_t code, std::uint32_t systemLangId) {
    // Zero fills the unused slots of kUnitCodes and therefore names no unit.
    if (code == 0) return nullptr;
    const auto& keys = systemLangId == kJapaneseLangId ? kUnitKeysJ : kUnitKeys;
    for (std::uint32_t c = 0; c < UNIT_CATEGORY_COUNT; ++c)
        for (std::uint32_t i = 0; i < UNIT_CHOICES_PER_CATEGORY; ++i)
            if (kUnitCodes[c][i] == code) return keys[c][i];
    return nullptr;
}

// Changes the choice and m_szUnit only; m_dLastValue and m_szLastUnit follow at the next Convert
// that selects them. If several rows name the category, the last one stands.
void CCtrlItem::ApplyUnits(const UNIT_SETTING* rows, std::uint32_t count) {
    if (m_nUnitCategory == 0 || rows == nullptr) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const UNIT_SETTING& row = rows[i];
        if (row.nCategory != m_nUnitCategory) continue;
        std::uint32_t choice = row.bSI ? 0 : row.nChoice;
        // A choice from the settings that names no unit of the category falls back to SI.
        if (GetUnitKey(m_nUnitCategory, choice) == nullptr) choice = 0;
        const char* key = GetUnitKey(m_nUnitCategory, choice);
        if (key == nullptr) return;  // a category without units
        m_nUnitChoice = choice;
        // The key table picked by GetUnitKey already holds the "_J" keys, so no suffix is added
        // here.
        CopyText(m_szUnit, ItemText(key));
    }
}

void CCtrlItem::GetUnitCodeTable(const std::uint32_t (**table)[UNIT_CHOICES_PER_CATEGORY],
                                 std::uint32_t* rows) {
    *table = kUnitCodes;
    *rows = UNIT_CATEGORY_COUNT;
}

// Only the keys listed in kJapaneseUnitKeys get the suffix; other keys are looked up as they are
// in either language.
void CCtrlItem::LoadUnitText(char (&field)[16], const char* key) {
    if (key == nullptr) {
        field[0] = '\0';
        return;
    }
    std::string k = key;
    if (m_nSystemLangId == kJapaneseLangId) {
        for (const char* j : kJapaneseUnitKeys) {
            if (k == j) {
                k += "_J";
                break;
            }
        }
    }
    CopyText(field, ItemText(k.c_str()));
}

// Finds the first record with the id and takes the records up to and including the end record.
// Only that first record's id is compared, so the records of a list have to stand together. The
// texts are copied now, and Convert uses the copies.
void CCtrlItem::LoadStateTable(std::uint32_t listId, const CDbTableCache& cache) {
    const DB_STATE_TEXT* table = nullptr;
    const std::uint32_t count = cache.GetStateTexts(&table);
    std::uint32_t first = 0;
    while (first < count && table[first].listId != listId) ++first;
    if (first == count) return;
    std::uint32_t last = first;
    // A list without its end record ends with the table.
    while (last + 1 < count && !(table[last].kind & DB_STATE_END)) ++last;
    m_States.m_nListId = table[first].listId;
    // Both ends are included: records 5 to 7 make 7 - 5 + 1 = 3 entries. Entries from an earlier
    // load are dropped.
    m_States.m_Entries.assign(last - first + 1, CStateEntry{});
    for (std::uint32_t i = first; i <= last; ++i) {
        CStateEntry& e = m_States.m_Entries[i - first];
        // The record kind becomes the entry's flags, where Convert and ToRaw look for
        // STATE_FLAG_END.
        e.m_nFlags = table[i].kind;
        e.m_nMask = table[i].mask;
        e.m_nValue = table[i].value;
        CopyText(e.m_szText, ItemText(table[i].text));
        e.m_nLevel = table[i].level;
    }
}
