// The review side of the data-list screen without windows: the three data
// sets (live or loaded data, comparison sets 1 and 2), the time-shift range,
// the compare-bar panes and DTC panes, the cursor scroll bar, the mouse
// wheel, saving and loading the screen's data-file payload with the
// part-number fix-up, and the printed header lines.
#ifndef QUENTA_SCREENS_DATALIST_REVIEW_REVIEW_LOGIC_H
#define QUENTA_SCREENS_DATALIST_REVIEW_REVIEW_LOGIC_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/session/session_bridge.h"
#include "screens/datalist/data_list_bars.h"
#include "screens/datalist/data_list_logic.h"

// The manager's DTC text: code, suffix and description.
using DtcTextLookup = std::function<DTC_TEXT(std::uint16_t code, std::uint8_t status)>;

// The texts of the DTC count bar for one sample.
struct DTC_PANES {
    std::string count;           // static 1010
    std::string category[2];     // 1011, 1012
    std::string code[2];         // 1006, 1007
    std::string description[2];  // 1008, 1009
};

// Category key of a DTC status (status AND 0x60), nullptr for none.
const char* DtcCategoryKey(std::uint8_t status);
// The printed label key of the same category, nullptr for none.
const char* DtcPrintCategoryKey(std::uint8_t status);

// Scroll-bar information of the cursor scroll bar (1046).
struct CURSOR_SCROLL_INFO {
    bool set = false;  // false: leave the bar as it is
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::int64_t page = 0;
    std::int64_t position = 0;
};

// What the wheel sends to the graph window: `count` line steps on the
// horizontal or vertical bar, backwards (SB_LINEUP/SB_LINELEFT) or on.
struct WHEEL_SCROLL {
    bool horizontal = false;
    bool back = false;
    int count = 0;
};
// Takes whole 120-unit steps from `delta`; the signed remainder stays.
WHEEL_SCROLL WheelToScroll(int& delta, bool overHorizontalBar);

// The two ECU part numbers whose item ids moved up by 8 in a later database.
extern const std::uint8_t kFixUpPartNumbers[2][16];
// Renumbers channels 0x100640-0x1006E7 by +8 when `sessionIdent1` is one of
// the two part numbers and the buffer has no channel 0x1006EF. True when
// anything moved.
bool FixUpPartNumberChannels(CSampleBuffer& buffer, const std::uint8_t* sessionIdent1);

class CDataListReview {
public:
    CDataListReview(CDataListLogic& logic, IDataListHost& host, BarLookup lookup);

    bool IsSetPresent(int set) const;
    // The set's name without its folder.
    std::string SetName(int set) const;
    void UpdateTimeShiftRange();

    // Panes of the compare bar.
    std::string TriggerTypeText() const;   // 1050
    std::string TriggerStateText() const;  // 1051
    std::string SamplePositionText();      // 1053
    std::string TimeDistanceText();        // 1054
    // Held: the cursor sample's time into its recording, for the status bar
    // (the time axis is labelled from the start of the shown window).
    std::string CursorTimeText();
    // The DTC count bar for the current set's cursor sample.
    DTC_PANES DtcPanes(const DtcTextLookup& dtcText);
    DTC_PANES DtcPanesFor(const SAMPLE_INFO* sample, const DtcTextLookup& dtcText) const;
    // The count bar's background: the current set's colour in the graph view
    // with comparison data present, else 0xFFFFFFFF.
    std::uint32_t DtcBarColour() const;

    // Cursor scroll bar.
    CURSOR_SCROLL_INFO GetScrollInfo();
    void OnCursorScroll(std::uint32_t code, std::int32_t extra);

    // Data sets.
    bool SelectDataSet(int set);
    // The comparison set the compare button loads: 1, then 2; 0 when both are present.
    int NextComparisonSet() const;
    bool IsCompareEnabled(std::uint32_t typeId) const;
    void DeleteComparisonSet(int set);
    void DeleteAllComparisonSets();
    bool IsTriggerInfoEnabled() const;
    // The colour dialog's choice: the set's colour, written back to the
    // profile value "GraphColor1" to "GraphColor3" of section "Settings".
    using ProfileWrite =
        std::function<bool(const std::string& section, const std::string& name, std::uint32_t value)>;
    void SetSetColour(int set, std::uint32_t colour, const ProfileWrite& profile);

    // One entry of the data-set combo box (1129): the set's name and the
    // command that selects it.
    struct DATA_SET_ENTRY {
        std::string text;
        std::uint32_t command;
        bool operator==(const DATA_SET_ENTRY&) const = default;
    };
    // The present sets in set order; none while live.
    std::vector<DATA_SET_ENTRY> DataSetEntries() const;
    // Caption of colour button 1159 + set: colour, current-set flag, name.
    std::string ColourButtonCaption(int set) const;

    // Printing is offered outside range set-up.
    bool CanPrint() const { return m_Logic.GetState() != DL_STATE_RANGE; }
    // F8 and the print commands: a live run holds first. False when buffer 0 is empty.
    bool PreparePrint();

    // F9: prepares the save (a waiting run takes its newest sample as the
    // trigger and goes to hold). False when buffer 0 is empty.
    bool PrepareSave();
    // Data-file payload: buffer 0's archive.
    void SaveData(platform::CArchiveWriter& ar);
    // The review screen's creation: false when the payload cannot be read.
    bool LoadData(platform::CArchiveReader& ar, const std::string& path, const CSampleHeader& session);
    // Comparison data into set 1 or 2; on any failure the set stays as it was.
    bool LoadCompareData(platform::CArchiveReader& ar, int set, const CSampleHeader& header,
                         const std::string& path, const std::uint8_t* sessionIdent1);

private:
    void DataSetRefresh();
    // Oldest and newest retained sample numbers of a buffer; false when empty.
    static bool RetainedRange(const CSampleBuffer& buffer, std::int64_t& oldest, std::int64_t& newest);

    CDataListLogic& m_Logic;
    IDataListHost& m_Host;
    BarLookup m_Lookup;
};

#endif
