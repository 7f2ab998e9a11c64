// The decisions of the freeze-frame screen without a window: frames and
// moments of the function record, the value column of each moment, one
// request per moment, decoding the answers into the items' raw values, the
// frame's DTC and message 4207, frame changes while a reply is out, what the
// table's sink answers, and the column widths of its settings file.
// Error rule of the screens: they pass result codes (core/comm/result_code.h): a reply's status,
// or the program's own code for an answer that cannot be used, goes to the host's error display;
// the other answers are bool, or 0/1 where a control's sink asks for a number.
#ifndef QUENTA_SCREENS_FREEZEFRAME_FREEZE_FRAME_LOGIC_H
#define QUENTA_SCREENS_FREEZEFRAME_FREEZE_FRAME_LOGIC_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/data_graph_sink.h"
#include "core/items/ctrl_data_list_item.h"
#include "screens/dtc/dtc_screen_host.h"
#include "screens/freezeframe/obd_freeze_frame.h"

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

constexpr int kFfColumnEntries = 18;
constexpr int kFfMaxFrames = 32;
constexpr int kFfMaxMoments = 15;
constexpr int kFfUnitEntry = 17;
constexpr std::uint32_t kFfItemGroupMask = 0xF;
constexpr std::uint32_t kFfItemNeedsAvailable0 = 0x10000;
constexpr const char* kFfNoValue = "- - -";

struct FF_COLUMN {
    const char* key;
    std::uint32_t align;
    std::int32_t width;
    std::uint32_t content;
};
extern const FF_COLUMN kFfColumns[kFfColumnEntries];
extern const FUNCKEY_DEF kFfFuncKeys[kFuncKeyCount];

// A column width (negative: average characters, else pixels) wide enough for
// its title, which is `titleWidth` pixels in a font whose average character
// is `charWidth` pixels. A width in pixels is the user's and stays.
std::int32_t FitColumnToTitle(std::int32_t width, std::int32_t charWidth, std::int32_t titleWidth);

// One column handed to the table: the table entry it comes from and its title key.
struct FF_TABLE_COLUMN {
    int entry;
    const char* titleKey;
};

// What the freeze-frame screen asks of its table and bar.
class IFreezeFrameView {
public:
    virtual ~IFreezeFrameView() = default;
    virtual void RefreshTable(int sample) = 0;
    // The DTC texts beside the frame choice; both empty when the frame has none.
    virtual void SetDtcTexts(const std::string& code, const std::string& description) = 0;
    // The frame choice, where the frames are known only from the ECUs' answers (generic OBD-II).
    virtual void SetFrameLabels(const std::vector<std::string>& labels, int selected) {
        (void)labels;
        (void)selected;
    }
    // The rows changed (indexes into the items, as ShownItems): the table takes them anew.
    virtual void SetRows(const std::vector<int>& shown) { (void)shown; }
};

class CFreezeFrameLogic {
public:
    CFreezeFrameLogic(IDiagScreenHost& host, IFreezeFrameView& view);

    // Creation. False refuses the screen: no record, no frame, no moment, or a
    // moment whose local identifier would pass 0xFF. A record whose frame asks
    // service 0x02 reads generic OBD-II frame 0 of every ECU that answers: one
    // frame choice per ECU, one value column, items by their PIDs.
    bool Attach(const DB_FUNC_FREEZEFRAME* record, std::vector<CCtrlFreezeFrameItem>* items,
                std::uint32_t availableItems);

    int FrameCount() const { return m_nFrames; }
    int MomentCount() const { return m_nMoments; }
    int SelectedFrame() const { return m_nFrame; }
    bool IsObd() const { return m_bObd; }
    // The text of frame `index` in the frame choice.
    std::string FrameLabel(int index) const;
    const std::vector<FF_TABLE_COLUMN>& TableColumns() const { return m_Columns; }
    // The value column (0 = first) of each moment entry.
    int MomentColumn(int moment) const { return m_MomentColumns[static_cast<std::size_t>(moment)]; }
    // Indexes into the items of the rows the table shows.
    const std::vector<int>& ShownItems() const { return m_Shown; }
    std::uint8_t RequestLocalId(int moment) const;
    const PT_TRANSACTION& Transaction() const { return m_Transaction; }

    void OnActivate();
    void OnTransactionDone(PT_TRANSACTION* transaction, std::uint32_t status);
    // The combo box's selection; -1 (none) and the current frame do nothing.
    void OnFrameChosen(int index);
    void BeginPrinting() { m_bPrinting = true; }
    void EndPrinting();

    bool FrameHasDtc() const { return m_bHasDtc; }
    std::uint16_t DtcCode() const { return m_wDtcCode; }
    std::uint8_t DtcStatus() const { return m_nDtcStatus; }
    const std::string& CodeText() const { return m_CodeText; }
    const std::string& Description() const { return m_Description; }
    bool NoDtcMessageShown() const { return m_bNoDtcShown; }
    // The first page's extra print line (label, value); empty label when there is no DTC.
    std::pair<std::string, std::string> PrintDtcLine() const;

    // The table's sink.
    int GetSampleValue(std::uint32_t* raw) const;
    int GetItemInfo(std::uint32_t itemId, std::uint32_t mask, ITEM_INFO* info);
    int ValueToRaw(std::uint32_t itemId, double value, std::uint32_t* raw) const;
    int SwapItems(std::uint32_t itemId1, std::uint32_t itemId2);
    int OnColumnWidth(int column, int width);

    std::int32_t EntryWidth(int entry) const { return m_Widths[static_cast<std::size_t>(entry)]; }
    void SaveSettings(platform::CArchiveWriter& ar) const;
    void LoadSettings(platform::CArchiveReader& ar, const std::function<void(int&)>& scale);

private:
    void SetKeys();
    void BuildRequests();
    void Post();
    void ReadDtc();
    // Without a DTC: message 4207 once for the frame, then polling goes on unless the screen is left.
    void NoFrameThenPoll();
    void Decode(const PASSTHRU_MSG& answer);
    CCtrlFreezeFrameItem* FindItem(std::uint32_t itemId) const;
    void BuildObdRequests();
    void OnObdTransaction();
    void ShowObdFrame();
    // The chosen frame's rows: the items of the PIDs it names; none without a stored frame.
    void ShowObdRows();
    bool ObdItemHasValue(const CCtrlFreezeFrameItem& item) const;
    bool GroupShownInColumn(std::uint32_t group, int column) const;

    IDiagScreenHost& m_Host;
    IFreezeFrameView& m_View;
    const DB_FUNC_FREEZEFRAME* m_pRecord = nullptr;
    std::vector<CCtrlFreezeFrameItem>* m_pItems = nullptr;
    int m_nFrames = 0;
    int m_nMoments = 0;
    int m_nFrame = 0;
    std::vector<FF_TABLE_COLUMN> m_Columns;
    std::array<int, kFfMaxMoments> m_MomentColumns{};
    std::vector<int> m_Shown;
    PT_TRANSACTION m_Transaction;
    std::vector<PASSTHRU_MSG> m_Requests;
    std::vector<PASSTHRU_MSG> m_Responses;
    std::uint16_t m_wDtcCode = 0;
    std::uint8_t m_nDtcStatus = 0;
    bool m_bHasDtc = false;
    bool m_bNoDtcShown = false;
    bool m_bFrameChanged = false;
    bool m_bPrinting = false;
    std::uint32_t m_nSampleValue = 0;
    std::string m_CodeText;
    std::string m_Description;
    std::array<std::int32_t, kFfColumnEntries> m_Widths{};
    // Texts handed out by GetItemInfo, valid until its next call.
    std::string m_InfoText;
    std::string m_InfoUnit;
    std::array<std::string, 32> m_InfoColumns;
    bool m_bObd = false;
    bool m_bAvailable0 = false;
    ObdBus m_ObdBus = ObdBus::kIso14230;
    CObdFreezeFrameReader m_ObdReader;
    std::vector<PASSTHRU_MSG> m_ObdMore;
    std::vector<std::string> m_ObdLabels;
};

#endif
