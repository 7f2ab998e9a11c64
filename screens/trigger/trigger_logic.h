// The decisions of the trigger wizard and the trigger dialogs without a
// window: which pages take part and which wizard buttons they offer, which
// items the data page offers, the ticks of the DTC page, the typed numbers
// and their clamping, the level stepping of the data-trigger set-up, the
// display states of the state set-up, the row texts and column widths of the
// info lists, and what Finish applies to the data-list screen.
// Error rule: nothing here fails: typed numbers are clamped and bad text is refused (bool).
#ifndef QUENTA_SCREENS_TRIGGER_TRIGGER_LOGIC_H
#define QUENTA_SCREENS_TRIGGER_TRIGGER_LOGIC_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/items/ctrl_data_list_item.h"
#include "screens/datalist/data_list_logic.h"

using TriggerTextLookup = std::function<std::string(const char* key)>;

// Help contexts of the wizard pages and the dialogs.
constexpr std::uint32_t kHelpTrgwizType = 10015;
constexpr std::uint32_t kHelpTrgwizDtc = 10016;
constexpr std::uint32_t kHelpTrgwizData = 10017;
constexpr std::uint32_t kHelpTrgwizPost = 10018;
constexpr std::uint32_t kHelpDataTrgSetup = 10019;
constexpr std::uint32_t kHelpSwitchTrgSetup = 10020;
constexpr std::uint32_t kHelpDataTrgInfo = 10021;
constexpr std::uint32_t kHelpDtcTrgInfo = 10022;

// --- Names --------------------------------------------------------------

// Slope names by value class x 3 + slope, combination names by combination.
extern const char* const kTriggerSlopeKeys[6];
extern const char* const kTriggerCombinationKeys[2];
// The key of a slope or combination; "" for a value outside the tables.
const char* TriggerSlopeKey(std::uint32_t valueClass, std::uint32_t slope);
const char* TriggerCombinationKey(std::uint32_t combination);
// The radio choice of a stored slope or combination: the value when the
// radio group has it, else 0.
int TriggerChoice(std::uint32_t value, int choices);

// --- Row texts and columns of the info lists ----------------------------

struct DATA_TRIGGER_ROW {
    std::string level;
    std::string unit;
    std::string slope;
    std::string combination;
    bool operator==(const DATA_TRIGGER_ROW&) const = default;
};
// Columns 1 to 4 of a data trigger's row; all empty when it is not enabled
// or a state item's level names no display state.
DATA_TRIGGER_ROW DataTriggerRowTexts(const CCtrlDataListItem& item, const CTriggerRecord& trigger,
                                     const TriggerTextLookup& lookup);

// Widths of the five data-trigger columns from the list's client width and
// a vertical scroll bar's width: 18 %, 10 %, 14 % and 16 % rounded half up,
// column 0 the rest.
void DataTriggerColumnWidths(int clientWidth, int scrollBarWidth, int (&widths)[5]);
// The average character width from the pixel width of kAverageCharSample.
extern const char* const kAverageCharSample;
int AverageCharWidth(int sampleWidth);
// DTC columns: code 10 average characters, the description the rest.
void DtcTriggerColumnWidths(int averageCharWidth, int clientWidth, int scrollBarWidth, int (&widths)[2]);

// --- Typed numbers ------------------------------------------------------

enum class TypedNumber {
    kNumber,    // a plain decimal number
    kNoNumber,  // nothing typed, or text that starts no number: reads as 0
    kRefused,   // NaN, infinity, hexadecimal, a decimal comma or any text after the number
};
// Parses a typed value with the C locale's decimal point whatever the
// program's locale. *value is the number, 0 for kNoNumber, untouched when refused.
TypedNumber ParseTypedNumber(std::string_view text, double* value);

// A typed text without the literal text around the one "%d" of the format
// that built it ("200 samples" of "%d samples" gives "200").
std::string StripFormatAffixes(std::string_view text, std::string_view format);

// The post-sampling page's bounds: count 1 to the buffer capacity (at least 1), division 0 to the maximum.
int PostCountMaximum(std::uint32_t capacity);
int ClampPostCount(double value, int maximum);
int ClampDivision(double value, int maximum);
// A spin step of the post-sampling page, clamped to lower..upper.
int StepPostValue(int value, int delta, int lower, int upper);

// The values of the post-sampling page: typed texts are taken when the edit
// is left, when a spin step starts and on Finish; a refused text leaves the value.
class CPostSamplingValues {
public:
    CPostSamplingValues(std::uint32_t count, std::uint32_t capacity, std::uint32_t division,
                        std::uint32_t maxDivision);
    void TypeCount(std::string_view text);
    void TypeDivision(std::string_view text);
    void SpinCount(int delta);
    void SpinDivision(int delta);
    int Count() const { return m_nCount; }
    int Division() const { return m_nDivision; }
    int MaxCount() const { return m_nMaxCount; }
    int MaxDivision() const { return m_nMaxDivision; }

private:
    int m_nCount;
    int m_nMaxCount;
    int m_nDivision;
    int m_nMaxDivision;
};

// --- Data-trigger set-up (numeric items) --------------------------------

class CLevelSetup {
public:
    // A copy of the item serves the conversions, so the screen's item keeps its last value.
    CLevelSetup(const CCtrlDataListItem& item, const CTriggerRecord& trigger);

    // A typed level: clamped to the displayed range, turned into raw and set
    // with step 0. False (level unchanged) when the text is refused.
    bool TypeLevel(std::string_view text);
    // A spin click of `delta` steps: raw = level + delta, stepped until the shown text changes.
    void Spin(int delta);
    // Sets the level to raw, kept within the raw range; a non-zero step moves
    // on until the value text changes, at most kMaxLevelSteps raw steps.
    void SetLevel(std::int64_t raw, int step);

    std::uint32_t Level() const { return m_nLevel; }
    std::string LevelText() const;
    std::string UnitText() const;
    double DisplayMinimum() const { return m_dDisplayMin; }
    double DisplayMaximum() const { return m_dDisplayMax; }
    std::int64_t RawLow() const { return m_nRawLow; }
    std::int64_t RawHigh() const { return m_nRawHigh; }

    static constexpr int kMaxLevelSteps = 16384;

private:
    std::string TextOf(std::uint32_t raw) const;

    mutable CCtrlDataListItem m_Item;
    std::uint32_t m_nLevel;
    std::int64_t m_nRawLow;
    std::int64_t m_nRawHigh;
    double m_dDisplayMin = 0;
    double m_dDisplayMax = 0;
};

// Writes the dialog's choices into the item's edited trigger and enables it.
void WriteEditedTrigger(CCtrlDataListItem& item, std::uint32_t level, int slope, int combination);

// --- State set-up -------------------------------------------------------

struct DISPLAY_STATE {
    std::string text;
    std::int32_t level;
};
// The display states of the item's state table, in table order.
std::vector<DISPLAY_STATE> DisplayStates(const CCtrlItem& item);
// The row of the state whose level equals `level`; -1 when none does.
int DisplayStateRow(const std::vector<DISPLAY_STATE>& states, std::uint32_t level);

// --- The wizard ---------------------------------------------------------

enum TrgwizPage { kTrgwizTypePage = 0, kTrgwizDtcPage = 1, kTrgwizDataPage = 2, kTrgwizPostPage = 3 };
constexpr std::uint32_t TRGWIZ_BACK = 1;
constexpr std::uint32_t TRGWIZ_NEXT = 2;
constexpr std::uint32_t TRGWIZ_FINISH = 4;

// The type radios in group order (types 0-4) and their keys.
extern const int kTrgwizTypeRadios[5];
extern const char* const kTrgwizTypeKeys[5];

bool TrgwizPageTakesPart(int page, std::uint32_t type);
// The page Next (+1) or Back (-1) leads to; -1 when there is none.
int TrgwizStep(int page, std::uint32_t type, int direction);
// Buttons of a page; `anyTicked` counts on the DTC and data pages.
std::uint32_t TrgwizButtons(int page, std::uint32_t type, bool anyTicked);

// The DTC page's row: code text and description.
std::string DtcTriggerCodeText(std::uint16_t code);
// A tick on the DTC page: ticked triggers when the DTC is current (0x60/0x60).
void TickDtcTrigger(CCtrlDtcRecord& dtc, bool ticked);
bool AnyEditedDtcTrigger(const std::vector<CCtrlDtcRecord>& dtcs);
// The items the data page offers, as array indices.
std::vector<int> DataPageRows(const std::vector<CCtrlDataListItem>& items, std::uint32_t availableItems,
                              std::uint32_t functionId);
bool AnyEditedDataTrigger(const std::vector<CCtrlDataListItem>& items, const std::vector<int>& rows);

// What the graph control is told on Finish.
class ITriggerGraph {
public:
    virtual ~ITriggerGraph() = default;
    virtual void SetItemFlags(std::uint32_t itemId, std::uint32_t flags) = 0;
    virtual void SetItemTrigger(std::uint32_t itemId, const std::uint32_t (&condition)[4]) = 0;
    virtual void Refresh() = 0;
};

struct TRGWIZ_RESULT {
    std::uint32_t type = TRIGGER_TYPE_NONE;
    std::uint32_t postCount = kDefaultPostTriggerCount;
    std::uint32_t division = kDefaultTriggerPosition;
    std::uint32_t availableItems = 0;  // the data page's filter
};

// Before the wizard: every edited trigger becomes the active one.
void PrepareTriggerWizard(std::vector<CCtrlDataListItem>& items, std::vector<CCtrlDtcRecord>* dtcs);
// Finish: type, count and position, the active triggers, graph flags and
// marks, then the restart (or, for type 0, the pane layout). An item that the
// data page did not offer takes no trigger.
void ApplyTriggerWizard(CDataListLogic& logic, const TRGWIZ_RESULT& result, ITriggerGraph& graph);
// Finish would restart sampling over a held recording that was not saved.
bool FinishDiscardsHeldRecording(const CDataListLogic& logic, std::uint32_t type, bool recordingSaved);

#endif
