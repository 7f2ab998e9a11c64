// The active-control screen (screen type 7): the data-list screen of the
// test's data-list record with the actuator panel of the test's control on
// the right, and for some tests a description below the panel. The decisions
// live in CActiveControlLogic; this class wires them to the panel, the
// splitters and the manager.
#ifndef QUENTA_SCREENS_ACTIVECONTROL_CTRL_AC_H
#define QUENTA_SCREENS_ACTIVECONTROL_CTRL_AC_H

#include <string>

#include "controls/actuator_panel.h"
#include "screens/activecontrol/active_control_logic.h"
#include "screens/activecontrol/pane_splitter_wnd.h"
#include "screens/datalist/ctrl_data_list.h"

class CCtrlAc : public CCtrlDataList, public IActuatorPanelSink, private IActiveControlHost {
public:
    CCtrlAc(std::uint32_t formId, std::uint32_t dataListId);
    ~CCtrlAc() override;

    // False (no window kept) without the test's record or control item, or
    // when the data list, the panel or the splitter cannot be made.
    bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY) override;
    bool Destroy() override;
    void OnActivateForm(int reason) override;
    bool RequestClose() override;
    void CloseForm() override;
    void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) override;
    void OnUnitsChanged() override;
    void GetPrintHeaderLines(bool firstPage, std::vector<CPrintTextPair>& lines) override;
    // Every active-control screen shares one settings file.
    std::uint32_t GetSettingsId() const override { return m_nFormId & 0x0FFF0000u; }
    void WriteSettingsFile(platform::CArchiveWriter& ar) override;
    void ReadSettingsFile(platform::CArchiveReader& ar) override;

    // The data list's and the panel's sink: the control item answers for itself.
    int OnChildFocus(unsigned controlId) override;
    int GetItemInfo(std::uint32_t itemId, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info) override;
    int ValueToRaw(std::uint32_t itemId, double value, std::uint32_t* raw) override;
    int OnPanelEvent(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return 0; }
    int Execute(std::uint32_t itemId, std::uint32_t value) override;

private:
    // IActiveControlHost
    bool AskExecute(const std::string& name) override;
    void ShowSucceeded(const std::string& name) override;
    void ShowConditionMessage(const std::string& text) override;
    void ShowRefusal(AcRefusal why, const std::string& detail) override;
    void PanelSelect(const PANEL_ITEM& item, const std::vector<std::string>& options) override;
    void PanelEnable(bool enable) override;
    void PanelEndEdit(bool commit) override;
    void FocusAfterMode(bool live, bool rangeSetup) override;

    bool CreatePanes();
    void FitPanelHeight();
    void InsertMenuItems();
    void RemoveMenuItems();
    void OnPaneCommand(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnWindowDestroy(wxWindowDestroyEvent& event);
    void FocusPane(wxWindow* pane);

    CActiveControlLogic& m_AcLogic;
    const DB_ACTIVE_TEST* m_pTest = nullptr;
    IActuatorPanel* m_pPanel = nullptr;
    wxWindow* m_pPanelWnd = nullptr;
    CPaneSplitterWnd* m_pMainSplitter = nullptr;
    CPaneSplitterWnd* m_pPanelSplitter = nullptr;
    CMarginWnd* m_pDescription = nullptr;
    wxWindow* m_pFocusedPane = nullptr;
    std::int32_t m_nPanelWidth = -1;
};

#endif
