// The freeze-frame screen (screen type 6): the frame chosen on its bar, read
// with one request per moment and shown in the data list and graph control
// as a table. The decisions live in CFreezeFrameLogic.
#ifndef QUENTA_SCREENS_FREEZEFRAME_CTRL_FREEZE_FRAME_H
#define QUENTA_SCREENS_FREEZEFRAME_CTRL_FREEZE_FRAME_H

#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "controls/datagraph/data_graph.h"
#include "core/files/settings_files.h"
#include "screens/dtc/diag_screen_wnd.h"
#include "screens/freezeframe/freeze_frame_logic.h"

// The bar above the table: the frames (1024), the DTC code (1022) and its text (1023).
class CListBar : public wxPanel {
public:
    // The bar keeps raw pointers to its three controls, and Frames() hands out the choice itself,
    // so that pointer must not be used once the bar is gone.
    CListBar(wxWindow* owner, const std::function<void(int)>& onChoice);
    wxChoice* Frames() const { return m_pFrames; }
    void SetDtcTexts(const std::string& code, const std::string& description);

private:
    wxChoice* m_pFrames;
    wxStaticText* m_pCode;
    wxStaticText* m_pDescription;
    wxWindow* m_pOwner;
};

// Joins the window framework to the logic: table callbacks and finished transactions go in to
// m_Logic, and its results come back through IFreezeFrameView. That base is private, so outside
// code cannot drive the view calls and get the table out of step with the logic.
class CCtrlFreezeFrame : public CDiagScreenWnd,
                         public IDataGraphSink,
                         public IFormSettings,
                         private IFreezeFrameView {
public:
    explicit CCtrlFreezeFrame(std::uint32_t formId);
    ~CCtrlFreezeFrame() override;

    bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY) override;
    bool Destroy() override;
    void OnActivateForm(int reason) override;
    void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) override;
    void OnUnitsChanged() override;
    // Printing needs the table, so it is refused while m_pTable is still null.
    bool CanPrint() override { return m_pTable != nullptr; }
    void OnBeginPrinting(wxDC& dc, wxPrintout* printout) override;
    void OnPrint(wxDC& dc, wxPrintout* printout) override;
    void GetPrintHeaderLines(bool firstPage, std::vector<CPrintTextPair>& lines) override;

    // IFormSettings: the base record, then the 18 column widths.
    std::uint32_t GetSettingsId() const override { return CFuncWnd::GetSettingsId(); }
    // Writing and reading must keep the same order and the same number of widths, as the logic
    // stores no count with them.
    void WriteSettingsFile(platform::CArchiveWriter& ar) override;
    void ReadSettingsFile(platform::CArchiveReader& ar) override;

    // IDataGraphSink
    int OnChildFocus(unsigned) override { return 0; }
    // The table gets no sample sets from this screen: its contents come through GetSampleValue and
    // GetItemInfo instead.
    int GetDataSetCount() override { return 0; }
    CSampleCursor* GetCurrentDataSet() override { return nullptr; }
    CSampleCursor* GetDataSet(int) override { return nullptr; }
    int GetCurrentDataSetIndex() override { return 0; }
    void UpdateStatus() override {}
    int GetSampleInfo(int sample, SAMPLE_INFO* info) override;
    // The sample number and item id are ignored, since one value, 0 or 1, holds for the whole
    // table.
    int GetSampleValue(int, std::uint32_t, std::uint32_t* raw) override {
        return m_Logic.GetSampleValue(raw);
    }
    // The text pointers put in info belong to the logic and are overwritten by the next call, so a
    // caller must copy what it wants to keep.
    int GetItemInfo(std::uint32_t itemId, std::uint32_t mask, std::uint32_t, ITEM_INFO* info) override {
        return m_Logic.GetItemInfo(itemId, mask, info);
    }
    int ValueToRaw(std::uint32_t itemId, double value, std::uint32_t* raw) override {
        return m_Logic.ValueToRaw(itemId, value, raw);
    }
    void OnItemFlags(std::uint32_t, std::uint32_t) override {}
    // Exchanges the items in the logic's list, so a new row order outlasts the next refresh.
    int SwapItems(std::uint32_t itemId1, std::uint32_t itemId2) override {
        return m_Logic.SwapItems(itemId1, itemId2);
    }
    void OnItemRange(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void OnTimeRange(int) override {}
    // The logic's result is dropped: a column outside the table changes nothing.
    void OnColumnWidth(int column, int width) override { m_Logic.OnColumnWidth(column, width); }
    void OnCursorMoved(std::uint32_t, std::uint32_t, int) override {}

    CFreezeFrameLogic& Logic() { return m_Logic; }

private:
    // IFreezeFrameView
    void RefreshTable(int sample) override;
    // The code is empty when the frame has none; the description may still carry a text saying so.
    void SetDtcTexts(const std::string& code, const std::string& description) override;
    // Called by the logic when the list of answering ECUs changes, with the index to select.
    void SetFrameLabels(const std::vector<std::string>& labels, int selected) override;
    // The numbers are positions in the item list, not item ids.
    void SetRows(const std::vector<int>& shown) override;
    void LayoutChildren();
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    // Holds the frame, column and polling state, so the window's own members are only for display.
    CFreezeFrameLogic m_Logic;
    IDataGraph* m_pTable = nullptr;
    wxWindow* m_pTableWnd = nullptr;
    CListBar* m_pBar = nullptr;
    std::vector<std::string> m_Titles;
    std::vector<COLUMN_DEF> m_Columns;
    std::vector<GRAPH_ITEM_DEF> m_Rows;
    bool m_bDestroying = false;
    std::string m_LastReport;  // test hook: what the table showed last
    std::string m_SIKey;       // the F10 caption key last handed to the manager
};

#endif
