// The decisions of the data-list screen without a window: the request plan,
// the polling loop, decoding of the answers into raw values, the triggers and
// the post-trigger count, the three data sets, the mode word with its
// function keys, the answers the screen gives its graph control, and the
// screen's settings payload. The window class wires it to wxWidgets.
// Error rule of the screens: they pass result codes (core/comm/result_code.h): a reply's status,
// or the program's own code for an answer that cannot be used, goes to the host's error display;
// the other answers are bool, or 0/1 where a control's sink asks for a number.
#ifndef QUENTA_SCREENS_DATALIST_DATA_LIST_LOGIC_H
#define QUENTA_SCREENS_DATALIST_DATA_LIST_LOGIC_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/data_graph_sink.h"
#include "core/comm/obd_messages.h"
#include "core/comm/pass_thru_requests.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/sample_buffer.h"
#include "core/session/func_keys.h"
#include "dbmodule/db_records.h"

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

// Mode word.
constexpr std::uint32_t DL_MODE_PANES = 0x0000000F;
constexpr std::uint32_t DL_MODE_VIEW = 0x000000F0;
constexpr std::uint32_t DL_VIEW_TABLE = 0x00;
constexpr std::uint32_t DL_VIEW_GRAPH = 0x10;
constexpr std::uint32_t DL_MODE_STATE = 0x0000F000;
constexpr std::uint32_t DL_STATE_LIVE = 0x0000;
constexpr std::uint32_t DL_STATE_HOLD = 0x1000;
constexpr std::uint32_t DL_STATE_RANGE = 0x2000;
constexpr std::uint32_t DL_MODE_START = 0x80000000;

// Trigger types.
constexpr std::uint32_t TRIGGER_TYPE_NONE = 0;
constexpr std::uint32_t TRIGGER_TYPE_ANY_DTC = 1;
constexpr std::uint32_t TRIGGER_TYPE_DTC = 2;
constexpr std::uint32_t TRIGGER_TYPE_DATA = 3;
constexpr std::uint32_t TRIGGER_TYPE_MANUAL = 4;

// Item flags read by the screen.
constexpr std::uint32_t ITEM_FLAG_NEEDS_AVAILABLE0 = 0x10000;
constexpr std::uint32_t ITEM_FLAG_NEEDS_AVAILABLE1 = 0x20000;
constexpr std::uint32_t ITEM_FLAG_DTC_COUNT = 0x100000;
// Graph flags that show an item whatever its selection level.
constexpr std::uint32_t GRAPH_FLAG_MARK1 = 0x200;
constexpr std::uint32_t GRAPH_FLAG_MARK2 = 0x400;
constexpr std::uint32_t GRAPH_FLAG_LEVEL_MASK = 0xF;

// Data-list record flags bit 0: the DTC summary positions come from the items.
constexpr std::uint32_t DATALIST_FLAG_DTC_FROM_ITEMS = 0x1;

// An item whose local identifier is missing from the answers, or whose value
// the answer does not hold in full (message 4116).
constexpr std::uint32_t DL_ERR_MISSING_VALUE = 0x80100007;

constexpr std::uint32_t DL_SAMPLE_CAPACITY = SAMPLE_CAPACITY;
constexpr std::uint32_t kDefaultTriggerPosition = 5;
constexpr std::uint32_t kMaxTriggerPosition = 10;
constexpr std::uint32_t kDefaultPostTriggerCount = 200;
constexpr std::uint32_t kDataListSettingsSchema = 3;

// One row of the time-range table; the keys are looked up before the control gets the rows.
struct DATALIST_TIME_RANGE {
    std::uint32_t nSamplesPerScreen;
    std::uint32_t nDivisor;
    const char* pszTitleKey;
    const char* pszDivisionKey;
};
constexpr int kTimeRangeCount = 7;
extern const DATALIST_TIME_RANGE kDataListTimeRanges[kTimeRangeCount];

struct DATALIST_COLUMN {
    const char* pszKey;
    int nAlign;  // 0 left, 2 right
    int nWidth;  // negative: average character widths
    std::uint32_t nContent;
};
constexpr int kDataListColumnCount = 3;
extern const DATALIST_COLUMN kDataListTableColumns[kDataListColumnCount];
extern const DATALIST_COLUMN kDataListGraphColumns[kDataListColumnCount];

// The two function-key tables; [row set][key].
extern const FUNCKEY_DEF kDataListKeysA[2][kFuncKeyCount];
extern const std::array<FUNCKEY_DEF, kFuncKeyCount> kDataListKeysB[2];

constexpr std::uint32_t kDefaultGraphColours[3] = {0x0000FF, 0x008000, 0x800080};

// What the decisions need from the screen window, the manager and the control.
class IDataListHost {
public:
    virtual ~IDataListHost() = default;

    // Requests (the session's addresses and header form).
    virtual void BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) = 0;
    virtual void PostTransaction(PT_TRANSACTION* transaction) = 0;
    virtual bool IsWaitingReply() const = 0;
    // True when a pending close was completed instead; the reply is not used.
    virtual bool CheckPendingClose() = 0;

    // Errors and leaving.
    virtual bool IsModal() const = 0;
    virtual std::uint32_t GetLastError() const = 0;
    virtual void SetLastError(std::uint32_t code) = 0;
    virtual void ShowError(std::uint32_t code) = 0;
    virtual void DeferError() = 0;
    virtual void LeaveScreen() = 0;
    // Before a held recording is discarded: asks whether to save it first;
    // false keeps it (cancelled, or the save did not happen).
    virtual bool ReleaseHeldRecording() = 0;

    virtual void SetFuncKey(int index, const FUNCKEY_DEF& def) = 0;

    // Calls CDataListLogic::ShowLiveView at the next display frame; more
    // requests before then are the same one.
    virtual void ScheduleLiveView() = 0;

    // The graph control.
    virtual void GraphRefresh(std::int32_t sample) = 0;
    virtual void GraphMoveCursor(int how, int unit, std::uint32_t position) = 0;
    virtual void GraphSetMode(std::uint32_t mode) = 0;
    // op 0 queries the current level, 1 one level back, 2 one level deeper.
    virtual std::uint32_t GraphSelectLevel(int op) = 0;
    virtual void GraphSetItemFormat(std::uint32_t itemId, const VALUE_FORMAT& format) = 0;
    virtual void GraphSetTimeRange(int index, std::uint32_t firstVisible) = 0;

    // Panes and bars of the review side.
    virtual void UpdateDtcPanes(std::int32_t sample) = 0;
    virtual void UpdateCompareBar() = 0;
    virtual void DeleteComparisonData() = 0;
};

// One function key's state after the update rules: enabled, and the caption
// key (nullptr leaves the caption the table gave).
struct FUNCKEY_UPDATE {
    bool enabled;
    const char* key;
};

class CDataListLogic {
public:
    CDataListLogic(IDataListHost& host, std::uint32_t formId);
    virtual ~CDataListLogic() = default;
    CDataListLogic(const CDataListLogic&) = delete;
    CDataListLogic& operator=(const CDataListLogic&) = delete;

    // Creation: the record and the manager's arrays (both outlive the screen).
    // Takes the DTC summary positions, switches every trigger off and chooses
    // the items the control shows (their indices in GetShownItems).
    void Attach(const DB_FUNC_DATALIST* record, std::vector<CCtrlDataListItem>* items,
                std::vector<CCtrlDtcRecord>* dtcRecords, std::uint32_t availableItems);
    // The row of the time-range table whose width equals the time range (0 when none does).
    void SelectTimeRangeIndex();

    // The request list for the items, the DTC read when the trigger needs
    // it and the extra blocks not already present.
    virtual bool BuildRequests(const DB_REQUEST* extra, int extraCount);
    virtual void SetMode(std::uint32_t bits, std::uint32_t mask);

    virtual void SendCycle();
    // The polling loop's reply: decoded, stored and the next cycle posted at
    // once; the view follows at the next display frame (ShowLiveView).
    void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t status);
    // The control and the DTC panes show the newest sample that arrived since
    // the last frame; nothing when none did or the run is no longer live.
    void ShowLiveView();
    // One response set into one sample; 0 or a result code (nothing appended).
    std::uint32_t DecodeResponses();
    void StartSampling();
    // A communication error: shown and the screen left, or deferred while modal.
    void ReportCommError(std::uint32_t code);
    // Leaving after an error asks whether to save the samples.
    bool ShouldAskSaveOnLeave(std::uint32_t formId) const;
    // The answer was yes: a live run holds before it is saved.
    void HoldForSave();
    // The cursor colours from the profile integers "GraphColor1" to "GraphColor3" of section "Settings".
    using ProfileInt = std::function<std::uint32_t(const std::string& section, const std::string& name,
                                                   std::uint32_t fallback)>;
    void LoadGraphColours(const ProfileInt& profile);

    // Activation: file data holds (cursor on its trigger); live data samples
    // again when it was live, else only reapplies the mode.
    void OnActivate();

    // Function keys.
    void ApplyKeyTable(std::uint32_t mode);
    FUNCKEY_UPDATE GetKeyUpdate(int index) const;
    void OnFuncKeyF2();
    void OnFuncKeyF3();
    void OnFuncKeyF6();
    void OnFuncKeyF7();
    void OnFuncKeyF11();
    void OnFuncKeyF12();
    void RangeSetupOk();
    void RangeSetupCancel();

    // Selection levels and panes.
    bool IsItemShown(int index) const;
    bool UpdatePaneCount();
    void ResetSelectionLevels();
    // Candidate and marked items of the control's current selection level (F6).
    void CountSelection(std::uint32_t level, int* candidates, int* marked) const;

    // Answers to the graph control.
    static int GetDataSetCount() { return 3; }
    CSampleCursor* GetCurrentDataSet() { return &m_Cursors[m_nCurrentSet]; }
    CSampleCursor* GetDataSet(int index);
    int GetCurrentDataSetIndex() const { return m_nScrollMode; }
    int GetSampleInfo(std::int32_t sample, SAMPLE_INFO* info);
    int GetSampleValue(std::int32_t sample, std::uint32_t channel, std::uint32_t* raw) const;
    // The item converts raw; the texts stay the item's. 1 for an unknown id.
    int GetItemInfo(std::uint32_t id, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info);
    int ValueToRaw(std::uint32_t id, double value, std::uint32_t* raw) const;
    int OnItemFlags(std::uint32_t id, std::uint32_t flags);
    int SwapItems(std::uint32_t id1, std::uint32_t id2);
    int OnItemRange(std::uint32_t id, std::uint32_t low, std::uint32_t high);
    int OnTimeRange(int index);
    int OnColumnWidth(int column, int width);
    int OnCursorMoved(std::uint32_t first, std::uint32_t last, std::int32_t cursor);

    // Screen settings payload (after the base record).
    void SaveSettings(platform::CArchiveWriter& ar) const;
    // Throws platform::ArchiveError on a short file; scale rescales one stored width.
    void LoadSettings(platform::CArchiveReader& ar, std::uint32_t schema,
                      const std::function<void(int&)>& scale);

    CCtrlDataListItem* FindItem(std::uint32_t id);
    const CCtrlDataListItem* FindItem(std::uint32_t id) const;
    const std::vector<int>& GetShownItems() const { return m_ShownItems; }
    std::uint32_t GetState() const { return m_nMode & DL_MODE_STATE; }
    bool IsGraphView() const { return (m_nMode & DL_MODE_VIEW) == DL_VIEW_GRAPH; }
    bool IsFileData() const { return m_nKeyTableSet == 1; }
    bool IsWaitingForTrigger() const {
        return m_nTriggerType != TRIGGER_TYPE_NONE && m_nPostTriggerCounter == 0;
    }
    std::uint32_t GetFormId() const { return m_nFormId; }

    // Request plan; the transport fills the reply slots.
    const std::vector<PASSTHRU_MSG>& Requests() const { return m_Requests; }
    std::vector<PASSTHRU_MSG>& Responses() { return m_Responses; }
    PT_TRANSACTION* Transaction() { return &m_Transaction; }
    const PT_TRANSACTION* Transaction() const { return &m_Transaction; }
    int RequestCount() const { return m_nRequestCount; }
    int ItemRequestCount() const { return m_nItemRequestCount; }
    // -1 when no DTC read is polled.
    int DtcRequestIndex() const { return m_nDtcRequestIndex; }

    const DB_FUNC_DATALIST* Record() const { return m_pRecord; }
    std::vector<CCtrlDataListItem>* Items() const { return m_pItems; }
    std::vector<CCtrlDtcRecord>* DtcRecords() const { return m_pDtcRecords; }
    // The items before Attach, for loading a recording that names them.
    void SetItems(std::vector<CCtrlDataListItem>* items) { m_pItems = items; }

    // DTC summary positions in the first response's values; -1 where there is none.
    int DtcCountPos() const { return m_nDtcCountPos; }
    void SetDtcCountPos(int position) { m_nDtcCountPos = position; }
    int DtcCodePos(int index) const { return m_DtcCodePos[index]; }
    int DtcCodeLength() const { return m_nDtcCodeLength; }

    std::uint32_t Mode() const { return m_nMode; }
    // Stores the mode word as it is, without applying it (SetMode applies).
    void SetModeWord(std::uint32_t mode) { m_nMode = mode; }
    int TimeRangeIndex() const { return m_nTimeRangeIndex; }
    std::uint32_t TimeRange() const { return m_nTimeRange; }
    void SetTimeRange(std::uint32_t samplesPerScreen) { m_nTimeRange = samplesPerScreen; }
    std::uint32_t FirstVisible() const { return m_nFirstVisible; }
    std::uint32_t LastVisible() const { return m_nLastVisible; }
    void SetFirstVisible(std::uint32_t time) { m_nFirstVisible = time; }
    int KeyTableSet() const { return m_nKeyTableSet; }

    // Trigger and post-trigger count.
    std::uint32_t TriggerType() const { return m_nTriggerType; }
    void SetTriggerType(std::uint32_t type) { m_nTriggerType = type; }
    std::uint32_t PostTriggerCount() const { return m_nPostTriggerCount; }
    void SetPostTriggerCount(std::uint32_t count) { m_nPostTriggerCount = count; }
    std::uint32_t TriggerPosition() const { return m_nTriggerPosition; }
    void SetTriggerPosition(std::uint32_t division) { m_nTriggerPosition = division; }
    // Samples since the trigger, counting the trigger sample; 0 while waiting for it.
    std::uint32_t PostTriggerCounter() const { return m_nPostTriggerCounter; }
    void SetPostTriggerCounter(std::uint32_t counter) { m_nPostTriggerCounter = counter; }
    bool IsManualTrigger() const { return m_bManualTrigger; }
    void SetManualTrigger(bool manual) { m_bManualTrigger = manual; }
    std::uint32_t ForcedTriggerSample() const { return m_nForcedTriggerSample; }
    void SetForcedTriggerSample(std::uint32_t sample) { m_nForcedTriggerSample = sample; }
    // A manual trigger on a sample already recorded: counting starts there.
    void ForceTrigger(std::uint32_t sample) {
        m_bManualTrigger = true;
        m_nPostTriggerCounter = 1;
        m_nForcedTriggerSample = sample;
    }
    // The trigger state a loaded recording was saved with.
    void TakeRecordedTrigger(const CSampleBuffer& recording) {
        m_nLoadedTriggerPos = recording.m_nRecorderSetting;
        m_nTriggerType = recording.m_nTriggerType;
        m_nPostTriggerCounter = recording.m_nSamplesSinceTrigger;
    }
    std::uint32_t LoadedTriggerPos() const { return m_nLoadedTriggerPos; }
    void SetLoadedTriggerPos(std::uint32_t division) { m_nLoadedTriggerPos = division; }
    std::uint8_t FirstDtcCount() const { return m_nFirstDtcCount; }
    // A reply of the previous run is still on its way; sampling starts when it arrives.
    bool IsRestartPending() const { return m_bRestartPending; }
    // Counts the starts of buffer 0, so a screen can tell whether a saved recording is still the one held.
    std::uint32_t RunCount() const { return m_nRunCount; }

    // The three data sets: 0 live or loaded, 1 and 2 comparison recordings.
    CSampleHeader& Header(int set) { return m_Headers[set]; }
    const CSampleHeader& Header(int set) const { return m_Headers[set]; }
    CSampleBuffer& Buffer(int set) { return m_Buffers[set]; }
    const CSampleBuffer& Buffer(int set) const { return m_Buffers[set]; }
    CSampleCursor& Cursor(int set) { return m_Cursors[set]; }
    const CSampleCursor& Cursor(int set) const { return m_Cursors[set]; }
    int CurrentSet() const { return m_nCurrentSet; }
    void SetCurrentSet(int set) { m_nCurrentSet = set; }
    // 0 the cursor scrolls, 1 the current set's time shift does.
    int ScrollMode() const { return m_nScrollMode; }
    void SetScrollMode(int mode) { m_nScrollMode = mode; }
    std::uint32_t TimeShiftLow() const { return m_nTimeShiftLow; }
    std::uint32_t TimeShiftHigh() const { return m_nTimeShiftHigh; }
    void SetTimeShiftRange(std::uint32_t low, std::uint32_t high) {
        m_nTimeShiftLow = low;
        m_nTimeShiftHigh = high;
    }

    // With each ECU's generic OBD-II items, the table's item column at its default width
    // grows to the longest name (at most 64 characters), so the address beside it stays readable.
    void FitItemColumnToEcuNames(const std::vector<CCtrlDataListItem>& items);
    // Column widths of the two views (negative: average character widths).
    int TableWidth(int column) const { return m_TableWidths[column]; }
    int GraphWidth(int column) const { return m_GraphWidths[column]; }
    void SetTableWidth(int column, int width) { m_TableWidths[column] = width; }
    void SetGraphWidth(int column, int width) { m_GraphWidths[column] = width; }

protected:
    IDataListHost& m_Host;

private:
    // Item-flag reports that arrive while the screen is inside its own mode
    // change or reply handling (the control reports them from the calls it
    // is given) only mark the pane count; the outermost operation applies it.
    class CBusyScope {
    public:
        explicit CBusyScope(CDataListLogic& logic) : m_Logic(logic) { ++m_Logic.m_nBusy; }
        ~CBusyScope() { m_Logic.LeaveBusy(); }
        CBusyScope(const CBusyScope&) = delete;
        CBusyScope& operator=(const CBusyScope&) = delete;

    private:
        CDataListLogic& m_Logic;
    };
    void LeaveBusy();
    int m_nBusy = 0;
    bool m_bPaneCountPending = false;

    static bool ShownAtLevel(const CCtrlDataListItem& item, std::uint32_t level);
    void ApplyRangeEdits();
    // The mode word before range set-up, sampling again when it was live.
    void RestoreSavedMode();

    // The steps of decoding one response set.
    // The response holding an item's local identifier, with its header and
    // data lengths; nullptr when no item response has it.
    const PASSTHRU_MSG* FindItemResponse(std::uint8_t lid, unsigned* header, unsigned* length) const;
    // The values of the first response (after its service and local identifier bytes).
    struct ANSWER_VALUES {
        const std::uint8_t* pData = nullptr;
        unsigned nLength = 0;
        // Whether the answer holds bytes at a value position (-1: no position).
        bool Holds(int pos, int bytes) const;
    };
    // The DTC read's answer from its service byte on; nullptr when none is polled or it is short.
    const std::uint8_t* DtcAnswer(unsigned long* length) const;
    // Whether an armed DTC trigger is among the codes of the DTC read.
    bool DtcTriggerMatches(const std::uint8_t* answer, unsigned long length) const;
    ANSWER_VALUES FirstAnswer() const;
    // Any-DTC trigger: the first sample's count is the reference, another count fires.
    bool DtcCountChanged(std::uint32_t count);
    // Where each item's value lies in the answers; false when one is missing or short.
    bool LocateItemValues(const std::vector<CCtrlDataListItem>& items);
    // Copies the located values into the items and steps their triggers; whether the data trigger fires.
    bool TakeItemValues(std::vector<CCtrlDataListItem>& items);
    // Steps the post-trigger counter; the sample's trigger and end-of-count flags.
    std::uint32_t CountPostTrigger(bool fired);
    // The DTC count and the two summary codes the sample keeps.
    void ReadDtcSummary(const ANSWER_VALUES& first, std::uint32_t count, SAMPLE_INFO* info) const;

    // Generic OBD-II: the answers of every ECU, for the items of one ECU.
    void CollectObdAnswers();
    const std::uint8_t* ObdItemValue(const CCtrlDataListItem& item) const;
    // Per item request: how many ECUs' items it feeds (0: not an ECU's request).
    void CountObdAnswerers(const std::vector<const DB_REQUEST*>& blocks);

    // Request plan.
    std::vector<PASSTHRU_MSG> m_Requests;
    std::vector<PASSTHRU_MSG> m_Responses;
    PT_TRANSACTION m_Transaction;
    std::vector<std::uint8_t> m_ExpectedAnswers;
    bool m_bObdEcus = false;
    std::vector<PASSTHRU_MSG> m_ObdMore;
    std::vector<OBD_ANSWER> m_ObdAnswers;
    int m_nRequestCount = 0;
    int m_nItemRequestCount = 0;
    int m_nDtcRequestIndex = -1;

    const DB_FUNC_DATALIST* m_pRecord = nullptr;
    std::vector<CCtrlDataListItem>* m_pItems = nullptr;
    std::vector<CCtrlDtcRecord>* m_pDtcRecords = nullptr;

    // DTC summary positions in the first response's values.
    int m_nDtcCountPos = 0;
    int m_DtcCodePos[2] = {1, 4};
    int m_nDtcCodeLength = 3;

    std::uint32_t m_nMode = 0;
    std::uint32_t m_nSavedMode = 0;
    std::vector<VALUE_FORMAT> m_RangeEdit;
    int m_nTimeRangeIndex = 0;
    int m_nEditTimeRangeIndex = 0;
    std::uint32_t m_nSavedFirstVisible = 0;

    std::uint32_t m_nTriggerType = TRIGGER_TYPE_NONE;
    std::uint32_t m_nPostTriggerCounter = 0;
    std::uint32_t m_nRunCount = 0;
    std::uint32_t m_nForcedTriggerSample = 0;
    bool m_bManualTrigger = false;
    std::uint8_t m_nFirstDtcCount = 0;
    bool m_bRestartPending = false;
    // The newest sample not shown yet, SAMPLE_NONE when the view is current.
    std::int32_t m_nUnshownSample = SAMPLE_NONE;

    std::uint32_t m_nFirstVisible = 0;
    std::uint32_t m_nLastVisible = 0;
    int m_nKeyTableSet = 0;
    std::uint32_t m_nLoadedTriggerPos = 0;

    CSampleHeader m_Headers[3];
    CSampleBuffer m_Buffers[3];
    CSampleCursor m_Cursors[3];
    int m_nCurrentSet = 0;
    int m_nScrollMode = 0;
    std::uint32_t m_nTimeShiftLow = 0;
    std::uint32_t m_nTimeShiftHigh = 0;

    int m_TableWidths[kDataListColumnCount];
    int m_GraphWidths[kDataListColumnCount];
    std::uint32_t m_nTimeRange;
    std::uint32_t m_nTriggerPosition = kDefaultTriggerPosition;
    std::uint32_t m_nPostTriggerCount = kDefaultPostTriggerCount;

    std::uint32_t m_nFormId;
    std::vector<int> m_ShownItems;
    std::vector<const std::uint8_t*> m_ItemSources;
    std::vector<CCtrlDataListItem> m_NoItems;
};

// Whether the screen offers an item: its flags 0x10000 and 0x20000 against
// AvailableItems bits 0 and 1, or for 0x20000 the function id (form id
// without its top four bits) among the item's active-test ids.
bool IsDataListItemOffered(const CCtrlDataListItem& item, std::uint32_t availableItems,
                           std::uint32_t functionId);

// An item's raw bytes as the trigger compares them: big-endian, signed items
// in offset binary.
std::uint32_t TriggerValue(const std::uint8_t* bytes, std::uint32_t length, bool isSigned);

// Whether one reading meets an item's trigger condition (the previous value
// and the value in the same form as the level).
bool TriggerConditionMet(const CTriggerRecord& trigger, std::uint32_t valueClass, bool swapped,
                         std::uint32_t previous, std::uint32_t value);
// Whether a failed AND condition lets go of a triggered item: the value lies
// on the start side of the level.
bool TriggerReleases(const CTriggerRecord& trigger, std::uint32_t valueClass, bool swapped,
                     std::uint32_t value);

#endif
