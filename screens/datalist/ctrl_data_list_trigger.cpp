// The data-list screen's trigger and compare commands: F4 runs the trigger
// wizard and applies its result, the compare bar's trigger-information button
// shows the armed triggers, its compare button loads comparison data.
#include <cstdio>

#include "core/items/item_text.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/datalist/ctrl_data_list.h"
#include "screens/trigger/trg_info_dlg.h"
#include "screens/trigger/trgwiz_sheet.h"

namespace {

// Lets ApplyTriggerWizard mark items without knowing the graph control. With a null graph each
// call does nothing, so the wizard's result can still reach the logic. The graph is borrowed, not
// owned.
class CGraphTriggerMarks : public ITriggerGraph {
public:
    explicit CGraphTriggerMarks(IDataGraph* graph) : m_pGraph(graph) {}
    void SetItemFlags(std::uint32_t itemId, std::uint32_t flags) override {
        if (m_pGraph) m_pGraph->SetItemFlags(itemId, flags);
    }
    void SetItemTrigger(std::uint32_t itemId, const std::uint32_t (&c)[4]) override {
        if (m_pGraph) m_pGraph->SetItemTrigger(itemId, GRAPH_TRIGGER_DEF{c[0], c[1], c[2], c[3]});
    }
    void Refresh() override {
        if (m_pGraph) m_pGraph->Refresh(-1);
    }

private:
    IDataGraph* m_pGraph;
};

}  // namespace

void CCtrlDataList::BindTriggerCommands() {
    Bind(wxEVT_MENU, &CCtrlDataList::OnTriggerInfo, this, WindowId(IDC_TRIGGER_INFO));
    Bind(wxEVT_UPDATE_UI, &CCtrlDataList::OnUpdateTriggerInfo, this, WindowId(IDC_TRIGGER_INFO));
    Bind(wxEVT_MENU, &CCtrlDataList::OnCompare, this, WindowId(IDC_COMPARE));
    Bind(wxEVT_UPDATE_UI, &CCtrlDataList::OnUpdateCompare, this, WindowId(IDC_COMPARE));
}

// Runs the wizard modally, reads the answers from its pages, clears the way if a held recording
// would be lost, and only then changes the logic and the graph. Each early return before
// ApplyTriggerWizard leaves the wizard's result unapplied.
void CCtrlDataList::OnFuncKeyF4() {
    std::vector<CCtrlDataListItem>* items = m_Logic.Items();
    CCtrlManager* manager = GetManager();
    if (items == nullptr || manager == nullptr) return;
    // Must come before the pages are built, because they are given the same items and trouble-code
    // records.
    PrepareTriggerWizard(*items, m_Logic.DtcRecords());
    const std::uint32_t available = manager->Settings().m_nAvailableItems;
    const CSampleBuffer& live = m_Logic.Buffer(0);
    // A dialog without a parent would float free of the main window.
    CTrgwizSheet sheet(manager->GetParent());
    auto* typePage = new CTrgwizSelectType(&sheet, m_Logic.TriggerType());
    auto* dtcPage = new CTrgwizSelectDtc(&sheet, m_Logic.DtcRecords());
    // The mask drops the top four bits of the form id: 0x30000012 is passed as 0x00000012.
    auto* dataPage = new CTrgwizSelectData(&sheet, items, available, m_Logic.GetFormId() & 0x0FFFFFFF);
    auto* postPage = new CTrgwizPostSampling(&sheet, m_Logic.PostTriggerCount(), live.GetCapacity(),
                                             m_Logic.TriggerPosition(), kMaxTriggerPosition);
    sheet.AddPage(typePage);
    sheet.AddPage(dtcPage);
    sheet.AddPage(dataPage);
    sheet.AddPage(postPage);
    // Paired with the EndModal in the condition below. EndModal stands first there, so it runs
    // after a cancelled wizard too.
    BeginModal();
    testhook::Report(testevent::kTriggerWizardOpened);
    const bool finished = sheet.Run();
    // A deferred error shown here means the screen is leaving: nothing is applied.
    if (!EndModal() || !finished) {
        testhook::Report(testevent::kTriggerWizardCancelled);
        return;
    }
    // The pages are read while the sheet is still in scope.
    TRGWIZ_RESULT result;
    result.type = typePage->GetType();
    result.postCount = static_cast<std::uint32_t>(postPage->GetCount());
    result.division = static_cast<std::uint32_t>(postPage->GetDivision());
    result.availableItems = available;
    // The last argument is true when the saved run number equals the current run count, which
    // tells the check that this recording has already been saved.
    if (FinishDiscardsHeldRecording(m_Logic, result.type, m_nSavedRun == m_Logic.RunCount())) {
        // A new run empties the held recording: offered for saving first, as on leaving.
        if (!ReleaseHeldRecording()) {
            testhook::Report(testevent::kTriggerWizardNotApplied);
            return;
        }
        // Releasing the recording can end with the screen being closed, and the result must not be
        // applied to a screen that is leaving.
        if (IsClosePosted()) return;
    }
    CGraphTriggerMarks marks(m_pGraph);
    ApplyTriggerWizard(m_Logic, result, marks);
    // The reported values are read back from the logic after applying, so they show what was
    // stored and not what was typed.
    testhook::Report(testevent::TriggerWizardFinished(m_Logic.TriggerType(), m_Logic.PostTriggerCount(),
                                                      m_Logic.TriggerPosition()));
}

// The dialog follows the trigger type; a type other than data or DTC opens none, yet BeginModal
// and EndModal stay paired.
void CCtrlDataList::OnTriggerInfo(wxCommandEvent&) {
    if (!m_pReview->IsTriggerInfoEnabled()) return;
    wxWindow* parent = GetManager() ? GetManager()->GetParent() : nullptr;
    BeginModal();
    testhook::Report(testevent::kTriggerInfoOpened);
    if (m_Logic.TriggerType() == TRIGGER_TYPE_DATA) {
        CDataTrgInfoDlg dialog(m_Logic.Items(), parent);
        dialog.ShowModal();
    } else if (m_Logic.TriggerType() == TRIGGER_TYPE_DTC) {
        CDtcTrgInfoDlg dialog(m_Logic.DtcRecords(), parent);
        dialog.ShowModal();
    }
    EndModal();
}

// The button is hidden as well as disabled, so it shows only while there is trigger information.
void CCtrlDataList::OnUpdateTriggerInfo(wxUpdateUIEvent& event) {
    const bool enabled = m_pReview != nullptr && m_pReview->IsTriggerInfoEnabled();
    event.Enable(enabled);
    event.Show(enabled);
}

// The comparison set is chosen before the file is loaded; 0 means there is no set to load into and
// ends the command.
void CCtrlDataList::OnCompare(wxCommandEvent&) {
    const int set = m_pReview->NextComparisonSet();
    if (set == 0 || !m_pReview->IsCompareEnabled(GetTypeId()) || GetManager() == nullptr) return;
    GetManager()->CompareDataFile(set);
}

void CCtrlDataList::OnUpdateCompare(wxUpdateUIEvent& event) {
    event.Enable(m_pReview != nullptr && m_pReview->IsCompareEnabled(GetTypeId()));
}
