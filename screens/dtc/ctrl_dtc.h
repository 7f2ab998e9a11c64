// The DTC screen (screen type 4): the identified ECU's trouble codes, read
// again and again and listed by category in the text list. The decisions
// live in CDtcLogic; this class wires them to the list, the manager and the keys.
#ifndef QUENTA_SCREENS_DTC_CTRL_DTC_H
#define QUENTA_SCREENS_DTC_CTRL_DTC_H

#include "controls/textlist/text_list.h"
#include "core/files/settings_files.h"
#include "screens/dtc/diag_screen_wnd.h"
#include "screens/dtc/dtc_logic.h"

class CCtrlDtc : public CDiagScreenWnd, public ITextListSink, public IFormSettings, private IDtcListView {
public:
    explicit CCtrlDtc(std::uint32_t formId);
    ~CCtrlDtc() override;

    bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY) override;
    bool Destroy() override;
    void OnActivateForm(int reason) override;
    void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) override;
    bool CanPrint() override { return m_pList != nullptr; }
    void OnBeginPrinting(wxDC& dc, wxPrintout* printout) override;
    void OnPrint(wxDC& dc, wxPrintout* printout) override;

    // ITextListSink
    int OnChildFocus(unsigned) override { return 0; }
    int OnColumnWidth(int column, int width) override { return m_Logic.OnColumnWidth(column, width); }

    // IFormSettings: the base record, then the two column widths.
    std::uint32_t GetSettingsId() const override { return CFuncWnd::GetSettingsId(); }
    void WriteSettingsFile(platform::CArchiveWriter& ar) override;
    void ReadSettingsFile(platform::CArchiveReader& ar) override;

    CDtcLogic& Logic() { return m_Logic; }

private:
    // IDtcListView
    void SetRows(int groupCount, const LIST_GROUP* groups) override;
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);

    CDtcLogic m_Logic;
    ITextList* m_pList = nullptr;
    wxWindow* m_pListWnd = nullptr;
    bool m_bDestroying = false;
};

#endif
