/*
 * Holds the rules of data and DTC triggers apart from any window: row texts, column widths, typed
 * numbers, level set-up and the wizard's page order. Editing works on a second record.
 * PrepareTriggerWizard copies m_Trigger into m_EditTrigger, the pages change the edit record, and
 * ApplyTriggerWizard copies it back and informs the graph, so live triggers stay as they were
 * until it is called. Typed text passes through StripFormatAffixes, ParseTypedNumber and a clamp,
 * which keeps the stored counts and levels within their limits.
 */
#include "screens/trigger/trigger_logic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/session/session_bridge.h"

// Indexed by value class times 3 plus slope: the first three entries belong to class 0, the next
// three to class 1. The empty last entry stands for a slope that class 1 does not have.
const char* const kTriggerSlopeKeys[6] = {"IDL_RES_SLOPE_UP", "IDL_RES_SLOPE_DOWN", "IDL_RES_SLOPE_BOTH",
                                          "IDL_RES_SLOPE_ON", "IDL_RES_SLOPE_OFF",  ""};
const char* const kTriggerCombinationKeys[2] = {"IDL_RES_COMBINATION_OR", "IDL_RES_COMBINATION_AND"};

// The check keeps the index within the table, whose last place is 1 * 3 + 2 = 5. Class 1 with
// slope 0 gives index 3, IDL_RES_SLOPE_ON; anything out of range gives an empty key and so no
// text.
const char* TriggerSlopeKey(std::uint32_t valueClass, std::uint32_t slope) {
    if (valueClass > 1 || slope > 2) return "";
    return kTriggerSlopeKeys[valueClass * 3 + slope];
}

const char* TriggerCombinationKey(std::uint32_t combination) {
    return combination < 2 ? kTriggerCombinationKeys[combination] : "";
}

// Turns a stored value into a valid selection index: 2 out of 3 choices stays 2, while 7 falls
// back to the first choice.
int TriggerChoice(std::uint32_t value, int choices) {
    return value < static_cast<std::uint32_t>(choices) ? static_cast<int>(value) : 0;
}

namespace {

// An empty key or an unset lookup gives empty text, so callers need not test for either.
std::string Lookup(const TriggerTextLookup& lookup, const char* key) {
    return key[0] == '\0' || !lookup ? std::string() : lookup(key);
}

}  // namespace

// A disabled trigger gives a row of empty texts. A numeric level is converted to value and unit,
// while any other class is matched against the item's displayable states.
DATA_TRIGGER_ROW DataTriggerRowTexts(const CCtrlDataListItem& item, const CTriggerRecord& trigger,
                                     const TriggerTextLookup& lookup) {
    DATA_TRIGGER_ROW row;
    if (trigger.m_nEnabled == 0) return row;
    if (item.m_nValueClass == VALUE_CLASS_NUMERIC) {
        // Convert stores its result in the item, so a copy is used to leave the item's own last
        // value untouched.
        CCtrlDataListItem copy(item);
        copy.Convert(CONVERT_TEXT | CONVERT_UNIT, trigger.m_nLevel);
        row.level = copy.m_szLastValue;
        row.unit = copy.m_szLastUnit;
    } else {
        bool matched = false;
        // The search runs to the end, so with several matching entries the last one supplies the
        // text.
        for (const CStateEntry& e : item.m_States.m_Entries) {
            if ((e.m_nFlags & STATE_FLAG_DISPLAY) &&
                static_cast<std::uint32_t>(e.m_nLevel) == trigger.m_nLevel) {
                row.level = e.m_szText;
                matched = true;
            }
        }
        // A level that matches no displayable state leaves the whole row blank, slope and
        // combination included.
        if (!matched) return row;
    }
    row.slope = Lookup(lookup, TriggerSlopeKey(item.m_nValueClass, trigger.m_nSlope));
    row.combination = Lookup(lookup, TriggerCombinationKey(trigger.m_nCombination));
    return row;
}

// Four columns take fixed percentages and column 0 takes the remainder, so the widths add up to w
// exactly in spite of rounding. For w = 333 they are 53, 47, 33 and 60 for columns 4 to 1, which
// leaves 140.
void DataTriggerColumnWidths(int clientWidth, int scrollBarWidth, int (&widths)[5]) {
    const long w = std::max(clientWidth - scrollBarWidth, 0);
    // Rounds to the nearest pixel in integers: 14 percent of 333 is 4662 / 10 = 466, plus 5 is
    // 471, and / 10 gives 47.
    auto share = [w](long percent) { return static_cast<int>((w * percent / 10 + 5) / 10); };
    widths[4] = share(16);
    widths[3] = share(14);
    widths[2] = share(10);
    widths[1] = share(18);
    widths[0] = static_cast<int>(w) - widths[1] - widths[2] - widths[3] - widths[4];
}

const char* const kAverageCharSample = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

int AverageCharWidth(int sampleWidth) {
    // The sample has 62 characters (10 digits and twice 26 letters), so a measured width of 434
    // gives 7. The divisor must follow any change to the sample.
    return std::max(sampleWidth, 0) / 62;
}

// The code column is ten average characters wide and the text column takes the rest, never less
// than 0. With 7, 500 and 17 the widths are 70 and 413.
void DtcTriggerColumnWidths(int averageCharWidth, int clientWidth, int scrollBarWidth, int (&widths)[2]) {
    widths[0] = 10 * averageCharWidth;
    widths[1] = std::max(clientWidth - widths[0] - scrollBarWidth, 0);
}

// --- Typed numbers ------------------------------------------------------

namespace {

// Tests plain ASCII by hand, since the library function depends on the locale and is undefined for
// the negative char values that UTF-8 bytes can have.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only s is lowered before comparing, so word must be given in lower case.
bool StartsWithWord(std::string_view s, std::string_view word) {
    if (s.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != word[i]) return false;
    }
    return true;
}

}  // namespace

// Tells three cases apart. Text without any digit, such as an empty edit or a lone minus sign,
// sets the value to 0 and returns kNoNumber; malformed text returns kRefused and leaves the value
// alone; the rest is kNumber. Callers here test only for kRefused, so an emptied edit counts as 0
// and is then clamped.
TypedNumber ParseTypedNumber(std::string_view text, double* value) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    // The sign is read by hand because std::from_chars does not accept a leading plus.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::string_view body = text.substr(i);
    // These words hold no digits and would otherwise be taken for 0 further down.
    if (StartsWithWord(body, "nan") || StartsWithWord(body, "inf")) return TypedNumber::kRefused;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) {
        *value = 0;
        return TypedNumber::kNoNumber;
    }
    // std::from_chars reports the same error for a number too large and one too small, so the sign
    // of the exponent is remembered to tell them apart: 1e999 becomes infinity and 1e-999 becomes
    // 0.
    bool hugeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            hugeExponent = text[i++] == '+';
        else
            hugeExponent = true;
        std::size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
        // An exponent mark without digits, as in "5e", is refused.
        if (exponentDigits == 0) return TypedNumber::kRefused;
    }
    // Anything after the number: a decimal comma, "0x", units or other text.
    if (i != text.size()) return TypedNumber::kRefused;
    // Since i counts from the start of text, the length of the sign is taken off: for "-12.5" that
    // is 5 - (5 - 4) = 4 characters, "12.5".
    const std::string_view number = body.substr(0, i - (text.size() - body.size()));
    double v = 0;
    // std::from_chars ignores the locale, so the decimal separator is a point on every system.
    const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        v = hugeExponent ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc() || r.ptr != number.data() + number.size()) {
        return TypedNumber::kRefused;
    }
    *value = negative ? -v : v;
    return TypedNumber::kNumber;
}

// Takes the fixed words of a template off typed text, each only if present. With the template
// "Count: %d pts" both "Count: 25 pts" and "25 pts" give "25".
std::string StripFormatAffixes(std::string_view text, std::string_view format) {
    const std::size_t at = format.find("%d");
    // Without a %d, or with another percent sign after it, the fixed parts cannot be told from the
    // template, and the text goes back unchanged.
    if (at == std::string_view::npos || format.find('%', at + 2) != std::string_view::npos)
        return std::string(text);
    auto trim = [](std::string_view v) {
        while (!v.empty() && IsSpace(v.front())) v.remove_prefix(1);
        while (!v.empty() && IsSpace(v.back())) v.remove_suffix(1);
        return v;
    };
    // Both affixes are compared without their outer spaces, so a user may leave out the blank
    // before a unit.
    const std::string_view prefix = trim(format.substr(0, at));
    const std::string_view suffix = trim(format.substr(at + 2));
    text = trim(text);
    if (!prefix.empty() && text.starts_with(prefix)) text.remove_prefix(prefix.size());
    if (!suffix.empty() && text.ends_with(suffix)) text.remove_suffix(suffix.size());
    return std::string(trim(text));
}

// The result is at least 1, even for a capacity of 0, and stops at the largest int, so the cast
// cannot turn negative.
int PostCountMaximum(std::uint32_t capacity) {
    const std::uint32_t limit = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp<std::uint32_t>(capacity, 1, limit));
}

// The limits are tested before the cast, because converting NaN or a double outside the int range
// is undefined. Fractions are cut off: 12.9 gives 12, 0.5 gives 1, and infinity gives the maximum.
int ClampPostCount(double value, int maximum) {
    maximum = std::max(maximum, 1);
    if (std::isnan(value) || value < 1.0) return 1;
    if (value > maximum) return maximum;
    return static_cast<int>(value);
}

// Works like ClampPostCount, but with 0 as the lower limit and as the result for NaN.
int ClampDivision(double value, int maximum) {
    maximum = std::max(maximum, 0);
    if (std::isnan(value) || value < 0.0) return 0;
    if (value > maximum) return maximum;
    return static_cast<int>(value);
}

// Adds in 64 bits so that a step from the largest int cannot overflow. An upper limit below the
// lower one is raised to it, since std::clamp requires ordered bounds.
int StepPostValue(int value, int delta, int lower, int upper) {
    const std::int64_t v = static_cast<std::int64_t>(value) + delta;
    return static_cast<int>(std::clamp<std::int64_t>(v, lower, std::max(lower, upper)));
}

CPostSamplingValues::CPostSamplingValues(std::uint32_t count, std::uint32_t capacity, std::uint32_t division,
                                         std::uint32_t maxDivision)
    : m_nMaxCount(PostCountMaximum(capacity)),
      m_nMaxDivision(static_cast<int>(std::min<std::uint32_t>(maxDivision, 1000))) {
    // The maxima are set in the initialiser list before the start values are clamped against them,
    // so even the first values shown are in range.
    m_nCount = ClampPostCount(static_cast<double>(count), m_nMaxCount);
    m_nDivision = ClampDivision(static_cast<double>(division), m_nMaxDivision);
}

// Refused text keeps the old count. An emptied edit parses as 0 and becomes 1, the smallest count.
void CPostSamplingValues::TypeCount(std::string_view text) {
    double v = 0;
    if (ParseTypedNumber(text, &v) != TypedNumber::kRefused) m_nCount = ClampPostCount(v, m_nMaxCount);
}

void CPostSamplingValues::TypeDivision(std::string_view text) {
    double v = 0;
    if (ParseTypedNumber(text, &v) != TypedNumber::kRefused) m_nDivision = ClampDivision(v, m_nMaxDivision);
}

void CPostSamplingValues::SpinCount(int delta) {
    m_nCount = StepPostValue(m_nCount, delta, 1, m_nMaxCount);
}

void CPostSamplingValues::SpinDivision(int delta) {
    m_nDivision = StepPostValue(m_nDivision, delta, 0, m_nMaxDivision);
}

// --- Level set-up -------------------------------------------------------

CLevelSetup::CLevelSetup(const CCtrlDataListItem& item, const CTriggerRecord& trigger)
    : m_Item(item), m_nLevel(trigger.m_nLevel) {
    // The item may hold its raw limits in either order, and SetLevel needs them sorted.
    m_nRawLow = std::min(item.m_nRawMin, item.m_nRawMax);
    m_nRawHigh = std::max(item.m_nRawMin, item.m_nRawMax);
    // A limit that cannot be converted, or does not give a finite number, is shown as 0.
    auto shown = [this](std::uint32_t raw) {
        return m_Item.Convert(CONVERT_VALUE, raw) && std::isfinite(m_Item.m_dLastValue) ? m_Item.m_dLastValue
                                                                                        : 0.0;
    };
    // Keeps the item's own order, so on a decreasing scale the minimum is the larger number;
    // TypeLevel sorts the two before clamping.
    m_dDisplayMin = shown(item.m_nRawMin);
    m_dDisplayMax = shown(item.m_nRawMax);
}

// Each conversion overwrites the last value held in m_Item, so the text is returned as a separate
// string that later conversions cannot change.
std::string CLevelSetup::TextOf(std::uint32_t raw) const {
    m_Item.Convert(CONVERT_TEXT, raw);
    return m_Item.m_szLastValue;
}

std::string CLevelSetup::LevelText() const {
    return TextOf(m_nLevel);
}

std::string CLevelSetup::UnitText() const {
    m_Item.Convert(CONVERT_UNIT, m_nLevel);
    return m_Item.m_szLastUnit;
}

// Clamps in displayed units and then converts to raw: on a scale from -40 to 215, a typed 300
// becomes 215 before ToRaw. Refused text or a failed conversion returns false and leaves the level
// as it was.
bool CLevelSetup::TypeLevel(std::string_view text) {
    double v = 0;
    if (ParseTypedNumber(text, &v) == TypedNumber::kRefused) return false;
    // A decreasing scale shows its raw minimum as the larger value.
    const double low = std::min(m_dDisplayMin, m_dDisplayMax);
    const double high = std::max(m_dDisplayMin, m_dDisplayMax);
    v = std::clamp(v, low, high);
    std::uint32_t raw = 0;
    if (!m_Item.ToRaw(v, &raw)) return false;
    SetLevel(raw, 0);
    return true;
}

void CLevelSetup::Spin(int delta) {
    // Widening to 64 bits lets a step down from 0 become -1, which SetLevel pins to the lower
    // limit, where unsigned arithmetic would wrap to a huge level.
    SetLevel(static_cast<std::int64_t>(m_nLevel) + delta, delta >= 0 ? 1 : -1);
}

// With a step, moves on until the displayed text changes, because several raw values can share one
// text. If the text shows raw / 4 cut to an integer, a spin up from 8 passes 9, 10 and 11 and
// stops at 12, where "2" becomes "3". A step of 0 takes the raw value as it is.
void CLevelSetup::SetLevel(std::int64_t raw, int step) {
    const std::string before = step != 0 ? TextOf(m_nLevel) : std::string();
    for (int n = 0;; ++n) {
        // Past a limit the level is pinned there and the search ends, even if the text has not
        // changed.
        if (raw < m_nRawLow || raw > m_nRawHigh) {
            m_nLevel = static_cast<std::uint32_t>(raw < m_nRawLow ? m_nRawLow : m_nRawHigh);
            break;
        }
        m_nLevel = static_cast<std::uint32_t>(raw);
        // The cap on attempts ends the walk over a long run of equal texts; the level then stays
        // at the last value tried.
        if (step == 0 || n + 1 >= kMaxLevelSteps || TextOf(m_nLevel) != before) break;
        raw += step;
    }
}

// Fills only the edit record, so the live trigger is untouched until ApplyTriggerWizard. A
// negative slope or combination, as an empty selection gives, is stored as 0.
void WriteEditedTrigger(CCtrlDataListItem& item, std::uint32_t level, int slope, int combination) {
    item.m_EditTrigger.m_nItemId = item.m_nItemId;
    item.m_EditTrigger.m_nLevel = level;
    item.m_EditTrigger.m_nSlope = static_cast<std::uint32_t>(std::max(slope, 0));
    item.m_EditTrigger.m_nCombination = static_cast<std::uint32_t>(std::max(combination, 0));
    item.m_EditTrigger.m_nEnabled = 1;
}

// Applies the same display flag as DataTriggerRowTexts and keeps the order of the entries, so a
// position in the result can serve as a row number.
std::vector<DISPLAY_STATE> DisplayStates(const CCtrlItem& item) {
    std::vector<DISPLAY_STATE> states;
    for (const CStateEntry& e : item.m_States.m_Entries)
        if (e.m_nFlags & STATE_FLAG_DISPLAY) states.push_back({e.m_szText, e.m_nLevel});
    return states;
}

// Returns the first row with that level, or -1 when none has it.
int DisplayStateRow(const std::vector<DISPLAY_STATE>& states, std::uint32_t level) {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (static_cast<std::uint32_t>(states[i].level) == level) return static_cast<int>(i);
    return -1;
}

// --- The wizard ---------------------------------------------------------

const int kTrgwizTypeRadios[5] = {1033, 1029, 1030, 1031, 1032};
// The position in this table and in kTrgwizTypeRadios is the trigger type value, so the two must
// keep the same order.
const char* const kTrgwizTypeKeys[5] = {"IDL_RES_WITHOUT_TRG", "IDL_RES_ANY_DTC", "IDL_RES_SPECIFIC_DTC",
                                        "IDL_RES_TRG_INPUTDATA", "IDL_RES_MANUAL_TRG"};

bool TrgwizPageTakesPart(int page, std::uint32_t type) {
    switch (page) {
        case kTrgwizTypePage:
            return true;
        case kTrgwizDtcPage:
            return type == TRIGGER_TYPE_DTC;
        case kTrgwizDataPage:
            return type == TRIGGER_TYPE_DATA;
        case kTrgwizPostPage:
            return type != TRIGGER_TYPE_NONE;
        default:
            return false;
    }
}

// Walks from page to page until one suits the type, and returns -1 when it runs off either end.
// With a DTC trigger, Back from the post-sampling page passes over the data page and lands on the
// DTC page. The direction must be 1 or -1, and the page numbers must run without gaps.
int TrgwizStep(int page, std::uint32_t type, int direction) {
    if (page == kTrgwizTypePage && direction > 0 && type == TRIGGER_TYPE_NONE) return -1;
    for (int p = page + direction; p >= kTrgwizTypePage && p <= kTrgwizPostPage; p += direction)
        if (TrgwizPageTakesPart(p, type)) return p;
    return -1;
}

// The tick state matters only on the DTC and data pages, which withhold Next until something is
// ticked. Without a trigger the type page is also the last one, so it offers Finish.
std::uint32_t TrgwizButtons(int page, std::uint32_t type, bool anyTicked) {
    switch (page) {
        case kTrgwizTypePage:
            return type == TRIGGER_TYPE_NONE ? TRGWIZ_FINISH : TRGWIZ_NEXT;
        case kTrgwizDtcPage:
        case kTrgwizDataPage:
            return anyTicked ? TRGWIZ_BACK | TRGWIZ_NEXT : TRGWIZ_BACK;
        default:
            return TRGWIZ_BACK | TRGWIZ_FINISH;
    }
}

std::string DtcTriggerCodeText(std::uint16_t code) {
    return DtcCodeText(code);
}

// Ticking copies the identity of the DTC into the edit record along with the status mask and
// value. Unticking clears only the enabled flag and leaves the other fields in place.
void TickDtcTrigger(CCtrlDtcRecord& dtc, bool ticked) {
    if (ticked) {
        dtc.m_EditTrigger.m_nDtcId = dtc.m_nDtcId;
        dtc.m_EditTrigger.m_wDtcCode = dtc.m_wDtcCode;
        dtc.m_EditTrigger.m_nStatusMask = 0x60;
        dtc.m_EditTrigger.m_nStatusValue = 0x60;
    }
    dtc.m_EditTrigger.m_nEnabled = ticked ? 1 : 0;
}

bool AnyEditedDtcTrigger(const std::vector<CCtrlDtcRecord>& dtcs) {
    return std::any_of(dtcs.begin(), dtcs.end(),
                       [](const CCtrlDtcRecord& d) { return d.m_EditTrigger.m_nEnabled; });
}

// Returns indices into items in ascending order, which the data page stores with its rows; they
// hold only while the vector is not reordered or shortened.
std::vector<int> DataPageRows(const std::vector<CCtrlDataListItem>& items, std::uint32_t availableItems,
                              std::uint32_t functionId) {
    std::vector<int> rows;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (IsDataListItemOffered(items[i], availableItems, functionId)) rows.push_back(static_cast<int>(i));
    return rows;
}

// The rows are used without a bounds check, so they must come from DataPageRows for this same
// vector.
bool AnyEditedDataTrigger(const std::vector<CCtrlDataListItem>& items, const std::vector<int>& rows) {
    return std::any_of(rows.begin(), rows.end(), [&](int r) {
        return items[static_cast<std::size_t>(r)].m_EditTrigger.m_nEnabled != 0;
    });
}

// Must run before the pages are built, since their constructors read the ticks from m_EditTrigger.
// It also overwrites edits left behind by a cancelled run.
void PrepareTriggerWizard(std::vector<CCtrlDataListItem>& items, std::vector<CCtrlDtcRecord>* dtcs) {
    for (CCtrlDataListItem& item : items) item.m_EditTrigger = item.m_Trigger;
    if (dtcs != nullptr)
        for (CCtrlDtcRecord& dtc : *dtcs) dtc.m_EditTrigger = dtc.m_Trigger;
}

// Carries the result over in a fixed order: type and sampling values, disarming of the trigger
// kinds not chosen, arming of the chosen kind, one graph refresh, and the mode change last.
void ApplyTriggerWizard(CDataListLogic& logic, const TRGWIZ_RESULT& result, ITriggerGraph& graph) {
    // Stands in when the logic has no items, so the loops below simply do nothing.
    std::vector<CCtrlDataListItem> none;
    std::vector<CCtrlDataListItem>& items = logic.Items() ? *logic.Items() : none;
    const std::uint32_t type = result.type;
    logic.SetTriggerType(type);
    // Without a trigger the earlier sample count and position are kept.
    if (type != TRIGGER_TYPE_NONE) {
        logic.SetPostTriggerCount(result.postCount);
        logic.SetTriggerPosition(result.division);
    }
    if (type != TRIGGER_TYPE_DATA) {
        for (CCtrlDataListItem& item : items) {
            item.m_nGraphFlags &= ~GRAPH_FLAG_TRIGGER;
            graph.SetItemFlags(item.m_nItemId, item.m_nGraphFlags);
            // Only the enabled flag is cleared, so the old level and slope are still there when
            // the wizard is next prepared.
            item.m_Trigger.m_nEnabled = 0;
        }
    }
    if (type != TRIGGER_TYPE_DTC && logic.DtcRecords() != nullptr) {
        for (CCtrlDtcRecord& dtc : *logic.DtcRecords()) dtc.m_Trigger.m_nEnabled = 0;
    }
    if (type == TRIGGER_TYPE_DATA) {
        // Drops the top four bits of the form id: 0x12345678 gives 0x02345678. It has to match the
        // id the data page was built with, or the filter below would pick other items than were
        // shown.
        const std::uint32_t functionId = logic.GetFormId() & 0x0FFFFFFF;
        for (CCtrlDataListItem& item : items) {
            // The data page never showed this item, so nothing the technician chose arms it.
            if (!IsDataListItemOffered(item, result.availableItems, functionId))
                item.m_EditTrigger.m_nEnabled = 0;
            // Unticked items are copied as well, which is what disarms a trigger that was live
            // before.
            item.m_Trigger = item.m_EditTrigger;
            if (item.m_Trigger.m_nEnabled) {
                item.m_nGraphFlags |= GRAPH_FLAG_TRIGGER;
                graph.SetItemFlags(item.m_nItemId, item.m_nGraphFlags);
                std::uint32_t condition[4];
                item.m_Trigger.GetCondition(condition);
                // Overwrites the first word after GetCondition has filled the array, so the
                // condition names this item whatever the trigger record held.
                condition[0] = item.m_nItemId;
                graph.SetItemTrigger(item.m_nItemId, condition);
            } else {
                item.m_nGraphFlags &= ~GRAPH_FLAG_TRIGGER;
                graph.SetItemFlags(item.m_nItemId, item.m_nGraphFlags);
            }
        }
    }
    if (type == TRIGGER_TYPE_DTC && logic.DtcRecords() != nullptr) {
        // Copies all records, so unticked DTCs are disarmed in the same pass.
        for (CCtrlDtcRecord& dtc : *logic.DtcRecords()) dtc.m_Trigger = dtc.m_EditTrigger;
    }
    graph.Refresh();
    if (type != TRIGGER_TYPE_NONE) {
        logic.SetMode(DL_MODE_START, DL_MODE_STATE);
    } else if (logic.UpdatePaneCount()) {
        logic.SetMode(0, 0);
    }
}

// True only if all five conditions hold: a trigger is chosen, the recording is not saved, the data
// does not come from a file, the state is hold, and the first buffer contains samples. Finishing
// without a trigger therefore never counts as discarding.
bool FinishDiscardsHeldRecording(const CDataListLogic& logic, std::uint32_t type, bool recordingSaved) {
    return type != TRIGGER_TYPE_NONE && !recordingSaved && !logic.IsFileData() &&
           logic.GetState() == DL_STATE_HOLD && logic.Buffer(0).GetTotal() > 0;
}
