// The data-list screen (screen type 3): live values of the current ECU as a
// table or graph panes, recorded sample by sample, with triggers. The
// decisions live in CDataListLogic and CDataListReview; this class wires them
// to the graph control, the bars, the manager and the function keys.
#ifndef QUENTA_SCREENS_DATALIST_CTRL_DATA_LIST_H
#define QUENTA_SCREENS_DATALIST_CTRL_DATA_LIST_H

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/datagraph/data_graph.h"
#include "core/files/file_session.h"
#include "core/files/print_job.h"
#include "core/files/settings_files.h"
#include "core/ui/func_wnd.h"
#include "screens/datalist/data_list_bar_windows.h"
#include "screens/datalist/data_list_logic.h"
#include "screens/datalist/review/review_logic.h"

class IDataListSource;

class CCtrlDataList : public CFuncWnd, public IDataGraphSink, public IFormSettings, public IDataFileScreen {
public:
    explicit CCtrlDataList(std::uint32_t formId, platform::CArchiveReader* data = nullptr);
    ~CCtrlDataList() override;

    // Makes the decisions of a screen built on this one; they answer to the host it is given.
    using LogicFactory =
        std::function<std::unique_ptr<CDataListLogic>(IDataListHost& host, std::uint32_t formId)>;

    // False (no window kept) when the manager offers no data-list records,
    // the control or a bar cannot be made, or a data file cannot be read.
    bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY) override;
    bool Destroy() override;
    void OnActivateForm(int reason) override;
    bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags) override;
    void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) override;
    void OnUnitsChanged() override;

    CDataListLogic& Logic() { return m_Logic; }

    // Printing: the graph control's pages under the review's header lines.
    bool CanPrint() override;
    void OnBeginPrinting(wxDC& dc, wxPrintout* printout) override;
    void OnPrint(wxDC& dc, wxPrintout* printout) override;
    void GetPrintHeaderLines(bool firstPage, std::vector<CPrintTextPair>& lines) override;

    // IFormSettings: the base record, then the column widths, time range and trigger set-up.
    std::uint32_t GetSettingsId() const override { return CFuncWnd::GetSettingsId(); }
    void WriteSettingsFile(platform::CArchiveWriter& ar) override;
    void ReadSettingsFile(platform::CArchiveReader& ar) override;

    // IDataFileScreen
    std::uint32_t GetFormId() const override { return CFuncWnd::GetFormId(); }
    void SaveData(platform::CArchiveWriter& ar) override;
    bool LoadCompareData(platform::CArchiveReader& ar, int set, const CSampleHeader& header) override;

    // IDataGraphSink
    int OnChildFocus(unsigned) override { return 0; }
    int GetDataSetCount() override { return CDataListLogic::GetDataSetCount(); }
    CSampleCursor* GetCurrentDataSet() override { return m_Logic.GetCurrentDataSet(); }
    CSampleCursor* GetDataSet(int index) override { return m_Logic.GetDataSet(index); }
    int GetCurrentDataSetIndex() override { return m_Logic.GetCurrentDataSetIndex(); }
    void UpdateStatus() override;
    int GetSampleInfo(int sample, SAMPLE_INFO* info) override { return m_Logic.GetSampleInfo(sample, info); }
    int GetSampleValue(int sample, std::uint32_t itemId, std::uint32_t* raw) override {
        return m_Logic.GetSampleValue(sample, itemId, raw);
    }
    int GetItemInfo(std::uint32_t itemId, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info) override {
        return m_Logic.GetItemInfo(itemId, mask, raw, info);
    }
    int ValueToRaw(std::uint32_t itemId, double value, std::uint32_t* raw) override {
        return m_Logic.ValueToRaw(itemId, value, raw);
    }
    void OnItemFlags(std::uint32_t itemId, std::uint32_t flags) override {
        m_Logic.OnItemFlags(itemId, flags);
    }
    int SwapItems(std::uint32_t itemId1, std::uint32_t itemId2) override {
        return m_Logic.SwapItems(itemId1, itemId2);
    }
    void OnItemRange(std::uint32_t itemId, std::uint32_t bottomRaw, std::uint32_t topRaw) override {
        m_Logic.OnItemRange(itemId, bottomRaw, topRaw);
    }
    void OnTimeRange(int rangeIndex) override { m_Logic.OnTimeRange(rangeIndex); }
    void OnColumnWidth(int column, int width) override { m_Logic.OnColumnWidth(column, width); }
    void OnCursorMoved(std::uint32_t firstTime, std::uint32_t lastTime, int sample) override;

protected:
    // A screen built on the data list: its own type id, the data-list record
    // it shows, its decisions, and whether it has the graph bar.
    CCtrlDataList(std::uint32_t typeId, std::uint32_t formId, std::uint32_t dataListId,
                  const LogicFactory& logic, bool graphBar);
    IDataGraph* GetGraph() const { return m_pGraph; }
    wxWindow* GetGraphWnd() const { return m_pGraphWnd; }
    CCompareBar* GetCompareBar() const { return m_pCompareBar; }
    IDataListHost& GetDataListHost();
    void LayoutChildren();
    // Takes the data window's place between the bars (the data window is then one of its panes).
    wxWindow* m_pContentWnd = nullptr;
    bool m_bDestroying = false;

private:
    class Host;
    friend class Host;

    bool CreateControls();
    void ShowBars();
    void FillDtcPanes(std::int32_t sample);
    // Test hook: the rows the list offers.
    void ReportRows();
    // Test hook: the samples appended since `from`, and the switch to hold.
    void ReportSamples(std::uint32_t from, std::uint32_t oldState);
    // The live view at most once per display frame.
    void OnFrameTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFuncKey(wxCommandEvent& event);
    void OnUpdateFuncKey(wxUpdateUIEvent& event);
    void OnViewBar(wxCommandEvent& event);
    void OnBarCommand(wxCommandEvent& event);
    void OnUpdateContextMenu(wxUpdateUIEvent& event);
    void OnUpdateViewBar(wxUpdateUIEvent& event);
    // The cursor scroll bar and the graph bar's data sets, scroll mode and colour buttons.
    void UpdateBars();
    // The status bar's message while held: the cursor's time into the
    // recording; the message shown before comes back after.
    void ShowCursorTime(const std::string& text);
    void OnMouseWheel(wxCommandEvent& event);
    // The logic's key rules, with F8 only where a printer can be used.
    FUNCKEY_UPDATE GetFuncKeyUpdate(int index) const;
    void BindPrintCommands();
    void OnPrintCommand(wxCommandEvent& event);
    // F8: a live run holds first, then the print job; nothing without samples.
    void OnFuncKeyF8();
    // F9: a run waiting for its trigger takes the newest sample, holds, then the save dialog.
    void OnFuncKeyF9();
    // F4: the trigger wizard, then its result applied; the trigger-information button.
    void BindTriggerCommands();
    void OnFuncKeyF4();
    // Before a new run empties an unsaved held recording: Yes saves it, No lets
    // it go, Cancel keeps it. True when the run may start.
    bool ReleaseHeldRecording();
    void OnTriggerInfo(wxCommandEvent& event);
    // The compare button: the next free comparison set from a data file.
    void OnCompare(wxCommandEvent& event);
    void OnUpdateCompare(wxUpdateUIEvent& event);
    void OnUpdateTriggerInfo(wxUpdateUIEvent& event);
    static PRINT_JOB_INFO* PrintInfo(wxPrintout* printout);
    // A table wider than the page is printed smaller, whole.
    void FitPrintWidth(wxDC& dc);
    void RunGraphPrint(wxDC& dc, PRINT_JOB_INFO& info, bool measure);

    std::unique_ptr<Host> m_pHost;
    std::unique_ptr<CDataListLogic> m_pLogic;
    CDataListLogic& m_Logic;
    std::uint32_t m_nDataListId;
    bool m_bHasGraphBar = true;
    std::unique_ptr<CDataListReview> m_pReview;
    platform::CArchiveReader* m_pData;
    IDataListSource* m_pSource = nullptr;
    IDataGraph* m_pGraph = nullptr;
    wxWindow* m_pGraphWnd = nullptr;
    CGraphBar* m_pGraphBar = nullptr;
    CCompareBar* m_pCompareBar = nullptr;
    CDtcCountBar* m_pDtcBar = nullptr;
    std::vector<GRAPH_ITEM_DEF> m_Rows;
    std::vector<std::string> m_Texts;  // looked-up column titles and time-range formats
    std::vector<COLUMN_DEF> m_TableColumns;
    std::vector<COLUMN_DEF> m_GraphColumns;
    std::vector<TIME_RANGE_DEF> m_TimeRanges;
    // The run of buffer 0 last written to a data file (0: none).
    std::uint32_t m_nSavedRun = 0;
    wxTimer m_FrameTimer;
    int m_nFrameMs = 16;
    std::string m_strCursorTime;
    wxString m_strStatusBefore;
    // The caption keys last handed to the manager by the update rules.
    std::string m_KeyCaptions[kFuncKeyCount];
};

#endif
