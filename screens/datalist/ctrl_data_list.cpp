/*
 * Shows ECU data lists in one window by passing replies, key presses and cursor moves to the
 * decision objects and carrying their answers back to the graph and the bars. Create finds the
 * data source behind the manager, makes the bars and the graph, attaches the records and only then
 * binds events. A reply enters through OnTransactionDone and the logic answers through Host; the
 * graph in turn pulls samples and texts through the sink methods. Live redraws go through a
 * one-shot timer, so several samples can share one redraw. m_bDestroying and null graph pointers
 * hold back callbacks that arrive while the window is being taken down.
 */
#include "screens/datalist/ctrl_data_list.h"

#include <wx/display.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "controls/create_control.h"
#include "controls/win_names.h"
#include "core/items/item_text.h"
#include "core/session/command_ids.h"
#include "core/session/data_list_source.h"
#include "core/text/text_format.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/lamp_status_bar.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "platform/archive.h"
#include "screens/datalist/data_list_forms.h"

namespace {

// The cast gives the lambda the base pointer type as its return type. The archive pointer is
// passed on as it comes; null means a live screen with no data file behind it.
bool RegisterDataListScreen() {
    return RegisterFormFactory(kDataListScreen,
                               [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader* data) {
                                   return static_cast<CFuncWnd*>(new CCtrlDataList(formId, data));
                               });
}

// Registration is a side effect of initialising this constant. Create mentions the constant so
// that it counts as used, but nothing is decided by its value.
const bool kRegistered = RegisterDataListScreen();

// One display frame in milliseconds; 60 frames a second when the display does not say.
int DisplayFrameMs(const wxWindow* window) {
    const int index = wxDisplay::GetFromWindow(window);
    // A refresh rate of 0 stands for an unknown one, whether the window is on no display or the
    // display does not report it.
    const int hz =
        index == wxNOT_FOUND ? 0 : wxDisplay(static_cast<unsigned>(index)).GetCurrentMode().GetRefresh();
    // Whole milliseconds, rounded down: 60 Hz gives 16, 144 Hz gives 6. Capping the rate at 1000
    // keeps the result at 1 or more, since a higher rate would divide down to 0.
    return 1000 / (hz > 0 ? std::min(hz, 1000) : 60);
}

}  // namespace

// The logic and the review see the screen through this adapter alone. It keeps a plain reference,
// so it must not outlive the screen, which owns it. Calls qualified with a base class name skip
// virtual dispatch, so an override in a derived screen is not entered from here.
class CCtrlDataList::Host : public IDataListHost {
public:
    explicit Host(CCtrlDataList& screen) : m_Screen(screen) {}

    void BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) override {
        // Without a source the request is built with a default session instead of failing.
        const REQUEST_SESSION session =
            m_Screen.m_pSource ? m_Screen.m_pSource->GetRequestSession() : REQUEST_SESSION{};
        ::BuildRequest(msg, block.code, block.params, 0, 0, 0, session);
    }
    void PostTransaction(PT_TRANSACTION* transaction) override {
        m_Screen.CFuncWnd::PostTransaction(transaction);
    }
    bool IsWaitingReply() const override { return m_Screen.CFormBase::IsWaitingReply(); }
    bool CheckPendingClose() override { return m_Screen.CFormBase::CheckPendingClose(); }
    bool IsModal() const override { return m_Screen.CFormBase::IsModal(); }
    // With no manager there is nowhere to keep an error code, so reading gives 0 and setting does
    // nothing.
    std::uint32_t GetLastError() const override {
        return m_Screen.m_pManager ? m_Screen.m_pManager->GetLastError() : 0;
    }
    void SetLastError(std::uint32_t code) override {
        if (m_Screen.m_pManager) m_Screen.m_pManager->SetLastError(code);
    }
    void ShowError(std::uint32_t code) override { m_Screen.CFormBase::ShowError(code, 0); }
    void DeferError() override { m_Screen.m_bErrorDeferred = true; }
    void LeaveScreen() override { m_Screen.ChangeForm(0, 0); }
    bool ReleaseHeldRecording() override { return m_Screen.ReleaseHeldRecording(); }
    void SetFuncKey(int index, const FUNCKEY_DEF& def) override {
        if (m_Screen.GetManager()) m_Screen.GetManager()->SetFuncKey(index, &def);
    }
    // Requests made while the timer runs are absorbed. With a 16 ms frame and samples 5 ms apart,
    // the first sample starts the timer, the next ones change nothing, and a single ShowLiveView
    // then draws them together.
    void ScheduleLiveView() override {
        if (!m_Screen.m_bDestroying && !m_Screen.m_FrameTimer.IsRunning())
            m_Screen.m_FrameTimer.StartOnce(m_Screen.m_nFrameMs);
    }
    // The graph calls are dropped while there is no control, so the logic may issue them before
    // CreateControls or after the control was released.
    void GraphRefresh(std::int32_t sample) override {
        if (m_Screen.m_pGraph) m_Screen.m_pGraph->Refresh(sample);
    }
    void GraphMoveCursor(int how, int unit, std::uint32_t position) override {
        if (m_Screen.m_pGraph) m_Screen.m_pGraph->MoveCursor(how, unit, static_cast<int>(position));
    }
    void GraphSetMode(std::uint32_t mode) override {
        if (m_Screen.m_pGraph) m_Screen.m_pGraph->SetMode(mode);
    }
    // The level starts at 0 for the case without a graph. A negative level is turned into 0 before
    // the conversion, because -1 would otherwise become 4294967295.
    std::uint32_t GraphSelectLevel(int op) override {
        int level = 0;
        if (m_Screen.m_pGraph) m_Screen.m_pGraph->SelectLevel(op, &level);
        return level < 0 ? 0u : static_cast<std::uint32_t>(level);
    }
    void GraphSetItemFormat(std::uint32_t itemId, const VALUE_FORMAT& format) override {
        if (m_Screen.m_pGraph) m_Screen.m_pGraph->SetItemFormat(itemId, format);
    }
    void GraphSetTimeRange(int index, std::uint32_t firstVisible) override {
        if (m_Screen.m_pGraph) m_Screen.m_pGraph->SetTimeRange(index, firstVisible);
    }
    void UpdateDtcPanes(std::int32_t sample) override { m_Screen.FillDtcPanes(sample); }
    // Shares the path the graph uses through its sink, so both kinds of update refresh the bars in
    // the same way.
    void UpdateCompareBar() override { m_Screen.UpdateStatus(); }
    void DeleteComparisonData() override {
        if (m_Screen.m_pReview) m_Screen.m_pReview->DeleteAllComparisonSets();
    }

private:
    CCtrlDataList& m_Screen;
};

// The form id doubles as the data-list id, and the empty factory selects the stock logic. The
// archive is stored in the body because a delegating constructor cannot initialise members itself.
// It is not owned here and has to stay valid until Create has read it.
CCtrlDataList::CCtrlDataList(std::uint32_t formId, platform::CArchiveReader* data)
    : CCtrlDataList(kTypeDataList, formId, formId, nullptr, true) {
    m_pData = data;
}

// Members are initialised in the order they are declared: the host first, the logic that takes it
// next, then the reference bound to that logic. Moving the declarations would break this. A
// factory must return an object, since m_Logic is bound to it at once.
CCtrlDataList::CCtrlDataList(std::uint32_t typeId, std::uint32_t formId, std::uint32_t dataListId,
                             const LogicFactory& logic, bool graphBar)
    : CFuncWnd(typeId, formId),
      m_pHost(std::make_unique<Host>(*this)),
      m_pLogic(logic ? logic(*m_pHost, formId) : std::make_unique<CDataListLogic>(*m_pHost, formId)),
      m_Logic(*m_pLogic),
      m_nDataListId(dataListId),
      m_bHasGraphBar(graphBar),
      m_pData(nullptr) {
    // The review refers to both the logic and the host. It is declared after them, so it is
    // destroyed before they are.
    m_pReview =
        std::make_unique<CDataListReview>(m_Logic, *m_pHost, [](const char* key) { return ItemText(key); });
}

IDataListHost& CCtrlDataList::GetDataListHost() {
    return *m_pHost;
}

CCtrlDataList::~CCtrlDataList() {
    // Set before anything is released, so that a call through the host during teardown cannot
    // start the frame timer again.
    m_bDestroying = true;
    m_FrameTimer.Stop();
    m_pGraphWnd = nullptr;
    if (m_pGraph) {
        // The control interface is given back with Release, not delete. Its window is a separate
        // object, which Destroy takes down.
        m_pGraph->Release();
        m_pGraph = nullptr;
    }
}

bool CCtrlDataList::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    (void)kRegistered;
    if (!CFuncWnd::Create(rect, parent, id)) return false;
    // A cross-cast: the manager has to implement IDataListSource as well. If it does not, the
    // result is null and the screen is refused.
    m_pSource = dynamic_cast<IDataListSource*>(parent);
    if (m_pSource == nullptr) return false;
    // The bars stand inside the screen's window: the frame lays out only its manager.
    if (m_bHasGraphBar) m_pGraphBar = new CGraphBar(this);
    m_pCompareBar = new CCompareBar(this);
    m_pDtcBar = new CDtcCountBar(this);
    if (!CreateControls()) return false;
    if (m_Logic.Record() != nullptr && m_Logic.Record()->title != nullptr) {
        SetLabel(wxString::FromUTF8(ItemText(m_Logic.Record()->title)));
    }
    ShowBars();
    m_nFrameMs = DisplayFrameMs(this);
    // SetOwner has to come before the Bind below, because it gives the timer the id by which Bind
    // filters the events.
    m_FrameTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &CCtrlDataList::OnFrameTimer, this, m_FrameTimer.GetId());
    Bind(wxEVT_SIZE, &CCtrlDataList::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &CCtrlDataList::OnSetFocus, this);
    Bind(wxEVT_KEY_DOWN, &CCtrlDataList::OnKeyDown, this);
    // One handler serves the whole id range F1 to F12 and works out the key from its distance to
    // the first id.
    Bind(wxEVT_MENU, &CCtrlDataList::OnFuncKey, this, ID_FUNCKEY_F1_CMD, ID_FUNCKEY_F12_CMD);
    Bind(wxEVT_UPDATE_UI, &CCtrlDataList::OnUpdateFuncKey, this, ID_FUNCKEY_F1_CMD, ID_FUNCKEY_F12_CMD);
    BindPrintCommands();
    BindTriggerCommands();
    // Ids go through WindowId here and again where the handlers compare them, so both sides use
    // the same mapping.
    for (std::uint32_t cmd : {ID_VIEW_DTC_COUNT_BAR, ID_VIEW_COMPARE_BAR, ID_VIEW_GRAPH_BAR}) {
        Bind(wxEVT_MENU, &CCtrlDataList::OnViewBar, this, WindowId(cmd));
        Bind(wxEVT_UPDATE_UI, &CCtrlDataList::OnUpdateViewBar, this, WindowId(cmd));
    }
    // Of the remove commands, the ones for sets 1 and 2 are bound along with the one for all
    // comparisons. Set 0 holds the screen's own recording and has no remove command in this list.
    for (std::uint32_t cmd :
         {ID_CURSOR_SCROLLBAR, ID_COMPARE_BAR_KEYS, ID_GRAPH_BAR_KEYS, IDC_CURSOR_SCROLL, IDC_GRAPH_SCROLL,
          ID_SELECT_DATA_SET0, ID_SELECT_DATA_SET0 + 1, ID_SELECT_DATA_SET0 + 2, ID_REMOVE_COMPARE0 + 1,
          ID_REMOVE_COMPARE0 + 2, ID_REMOVE_ALL_COMPARE}) {
        Bind(wxEVT_MENU, &CCtrlDataList::OnBarCommand, this, WindowId(cmd));
    }
    Bind(wxEVT_UPDATE_UI, &CCtrlDataList::OnUpdateContextMenu, this, WindowId(ID_CONTEXT_MENU_PROBE));
    Bind(wxEVT_MENU, &CCtrlDataList::OnMouseWheel, this, ID_MOUSEWHEEL);
    // The first layout waits until the bars and the graph window exist and the bars' visibility is
    // settled.
    LayoutChildren();
    testhook::Report(testevent::DataListOpened(m_Logic.GetShownItems().size()));
    if (testhook::Enabled()) ReportRows();
    return true;
}

// Builds the graph in a fixed order: texts and columns, Init, the window, the records, then the
// rows. A false result at any step makes Create fail.
bool CCtrlDataList::CreateControls() {
    if (CreateControlAs<IDataGraph>(kControlDataGraph, &m_pGraph) != 0 || m_pGraph == nullptr) return false;
    // The control keeps pointers to these texts: nothing is added after this.
    m_Texts.clear();
    // Room for every text up front: a table and a graph title per column, a title and a division
    // text per time range. If the vector grew while being filled, its strings would move and the
    // pointers already handed out by c_str would dangle.
    m_Texts.reserve(2 * kDataListColumnCount + 2 * kTimeRangeCount);
    auto text = [this](const char* key) {
        m_Texts.push_back(CutUtf8(ItemText(key), 64));
        return m_Texts.back().c_str();
    };
    m_TableColumns.clear();
    m_GraphColumns.clear();
    // Has to come before the loop below, which reads the column widths that this call may change.
    if (m_pSource->GetDataListItems() != nullptr)
        m_Logic.FitItemColumnToEcuNames(*m_pSource->GetDataListItems());
    for (int i = 0; i < kDataListColumnCount; ++i) {
        const DATALIST_COLUMN& t = kDataListTableColumns[i];
        m_TableColumns.push_back(
            {text(t.pszKey), static_cast<std::uint32_t>(t.nAlign), m_Logic.TableWidth(i), t.nContent});
        const DATALIST_COLUMN& g = kDataListGraphColumns[i];
        m_GraphColumns.push_back(
            {text(g.pszKey), static_cast<std::uint32_t>(g.nAlign), m_Logic.GraphWidth(i), g.nContent});
    }
    m_TimeRanges.clear();
    for (const DATALIST_TIME_RANGE& r : kDataListTimeRanges) {
        const char* title = text(r.pszTitleKey);
        m_TimeRanges.push_back({r.nSamplesPerScreen, r.nDivisor, title, text(r.pszDivisionKey)});
    }
    m_Logic.SelectTimeRangeIndex();
    m_pGraph->Init(GetManager()->GetViewFont(), 0xFFFFFFFF, kDataListColumnCount, m_TableColumns.data(),
                   m_GraphColumns.data(), kTimeRangeCount, m_TimeRanges.data());
    // The sink is connected before the window is made, so the control can already ask this screen
    // for data when the window first appears.
    m_pGraph->SetSink(0, this);
    const wxSize client = GetClientSize();
    // The window comes back through the last argument. The test for null after the call is what
    // detects a failure.
    m_pGraph->Create(win::WS_CHILD | win::WS_VISIBLE, {0, 0, client.x, client.y}, this, 0, &m_pGraphWnd);
    if (m_pGraphWnd == nullptr) return false;

    // The record may be missing. A missing record and one with help context 0 both fall back to
    // the default help topic.
    const DB_FUNC_DATALIST* record = m_pSource->GetDataListFunc(m_nDataListId);
    m_nHelpContextId =
        record != nullptr && record->helpContextId != 0 ? record->helpContextId : kDefaultHelpContext;
    std::vector<CCtrlDataListItem>* items = m_pSource->GetDataListItems();
    // With a data file the logic gets its items before the review reads the samples, and Attach
    // follows once they are in. A read error or a refused file ends the creation instead of
    // leaving a half-filled list.
    if (m_pData != nullptr) {
        try {
            m_Logic.SetItems(items);
            if (!m_pReview->LoadData(*m_pData, m_pSource->GetReviewPath(), m_pSource->GetSessionHeader()))
                return false;
        } catch (const platform::ArchiveError&) {
            return false;
        }
    }
    m_Logic.Attach(record, items, m_pSource->GetDtcRecords(), GetManager()->Settings().m_nAvailableItems);
    // Only a live screen takes the header of the current session. For a loaded file this would
    // replace the identity that belongs to the recording.
    if (m_pData == nullptr) m_Logic.Header(0) = m_pSource->GetSessionHeader();
    m_Rows.clear();
    // The shown items are positions in the item vector, so the rows follow the logic's order and
    // selection, not the order of the vector.
    for (int index : m_Logic.GetShownItems()) {
        GRAPH_ITEM_DEF row{};
        (*items)[static_cast<std::size_t>(index)].GetGraphItem(&row);
        m_Rows.push_back(row);
    }
    m_pGraph->SetItems(0, static_cast<int>(m_Rows.size()), m_Rows.data());
    // Comes after the rows are set; the view starts at its first position.
    m_pGraph->SetTimeRange(m_Logic.TimeRangeIndex(), 0);
    return true;
}

bool CCtrlDataList::Destroy() {
    // An empty text puts the earlier status message back. It is done first, while the screen is
    // still whole.
    ShowCursorTime({});
    m_bDestroying = true;
    m_FrameTimer.Stop();
    m_Logic.ResetSelectionLevels();
    if (m_pGraphWnd) {
        // The member is cleared before the window is destroyed, so focus or size events raised by
        // the destruction find null and leave the dying window alone.
        wxWindow* control = m_pGraphWnd;
        m_pGraphWnd = nullptr;
        control->Destroy();
    }
    return CFuncWnd::Destroy();
}

// Changes visibility alone, so the caller has to run LayoutChildren afterwards. The graph bar is
// tested because a derived screen can be built without one.
void CCtrlDataList::ShowBars() {
    const std::uint32_t flags = GetManager()->Settings().m_nViewBarFlags;
    if (m_pGraphBar) m_pGraphBar->Show((flags & VIEWBAR_GRAPH) != 0);
    m_pCompareBar->Show((flags & VIEWBAR_COMPARE) != 0);
    m_pDtcBar->Show((flags & VIEWBAR_DTC_COUNT) != 0);
}

// Stacks the visible graph and compare bars at the top, puts the DTC bar at the bottom and gives
// the rest to the content. With a client height of 600 and bars of 30, 40 and 50, top becomes 70,
// bottom 550 and the content 480 high.
void CCtrlDataList::LayoutChildren() {
    const wxSize client = GetClientSize();
    int top = 0;
    int bottom = client.y;
    for (wxWindow* bar : {static_cast<wxWindow*>(m_pGraphBar), static_cast<wxWindow*>(m_pCompareBar)}) {
        if (bar == nullptr || !bar->IsShown()) continue;
        const int h = bar->GetMinSize().y;
        bar->SetSize(0, top, client.x, h);
        top += h;
    }
    if (m_pDtcBar != nullptr && m_pDtcBar->IsShown()) {
        const int h = m_pDtcBar->GetMinSize().y;
        // In a very low window the DTC bar stops below the top bars instead of covering them. With
        // height 60, top 70 and a bar of 50, bottom is 70 rather than 10, and the content gets
        // height 0.
        bottom = std::max(top, bottom - h);
        m_pDtcBar->SetSize(0, bottom, client.x, h);
    }
    wxWindow* content = m_pContentWnd != nullptr ? m_pContentWnd : m_pGraphWnd;
    if (content != nullptr) content->SetSize(0, top, client.x, std::max(bottom - top, 0));
}

void CCtrlDataList::OnActivateForm(int reason) {
    CFuncWnd::OnActivateForm(reason);
    // The base class may have posted a close while activating; the logic must not start work on a
    // screen that is about to go.
    if (IsClosePosted()) return;
    if (reason == kActivateReactivated) {
        ShowBars();
        if (m_pGraphBar) m_pGraphBar->Show();
    }
    LayoutChildren();
    m_Logic.OnActivate();
    if (m_pGraphWnd) m_pGraphWnd->SetFocus();
}

// The question appears only when the logic asks for it. Yes holds the run before saving, so that
// the file is written from a recording that has stopped growing. Both answers then go on to the
// base class.
bool CCtrlDataList::ChangeForm(std::uint32_t formId, std::uint32_t popFlags) {
    if (m_Logic.ShouldAskSaveOnLeave(formId) &&
        ShowMessage(ItemText("IDL_RES_ASK_SAVE_ONERROR"), win::MB_YESNO | win::MB_ICONQUESTION) ==
            win::IDYES) {
        m_Logic.HoldForSave();
        if (m_pSource) m_pSource->SaveDataFile(this);
    }
    return CFuncWnd::ChangeForm(formId, popFlags);
}

// The base record comes first and the logic's settings second. ReadSettingsFile reads in the same
// order, and the two have to change together.
void CCtrlDataList::WriteSettingsFile(platform::CArchiveWriter& ar) {
    WriteSettings(ar);
    m_Logic.SaveSettings(ar);
}

void CCtrlDataList::ReadSettingsFile(platform::CArchiveReader& ar) {
    ReadSettings(ar);
    // The logic has no window of its own, so it gets the scaling of column widths as a callback.
    m_Logic.LoadSettings(ar, GetSchema(), [this](int& width) { ScaleColumnWidth(width); });
}

// Compares run numbers instead of keeping a dirty flag. After run 3 is saved both numbers are 3
// and a new run starts unasked; once run 4 has been recorded they differ and the question comes.
// Yes counts only if the save succeeds, so a save that fails or is called off keeps the recording.
bool CCtrlDataList::ReleaseHeldRecording() {
    if (m_nSavedRun == m_Logic.RunCount()) return true;
    const int answer =
        ShowMessage(ItemText("IDL_RES_ASK_SAVE_HELD"), win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
    if (answer == win::IDYES) return m_pSource && m_pSource->SaveDataFile(this);
    return answer == win::IDNO;
}

void CCtrlDataList::SaveData(platform::CArchiveWriter& ar) {
    m_pReview->SaveData(ar);
    // Noted after the write, so an exception from the archive leaves the run marked as unsaved.
    m_nSavedRun = m_Logic.RunCount();
}

bool CCtrlDataList::LoadCompareData(platform::CArchiveReader& ar, int set, const CSampleHeader& header) {
    // The identity of the current session goes along with the file's header, which lets the review
    // set one against the other.
    const CSampleHeader session = m_pSource ? m_pSource->GetSessionHeader() : CSampleHeader{};
    return m_pReview->LoadCompareData(ar, set, header, std::string(), session.m_Ident1);
}

void CCtrlDataList::OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) {
    // Total and state are taken before the logic runs; the test report needs them to tell what
    // this reply added or changed.
    const std::uint32_t before = m_Logic.Buffer(0).GetTotal();
    const std::uint32_t state = m_Logic.GetState();
    m_Logic.OnTransactionDone(request, result);
    if (testhook::Enabled()) ReportSamples(before, state);
}

void CCtrlDataList::ReportRows() {
    std::string line = testevent::kDataListRows;
    const std::vector<CCtrlDataListItem>* items = m_Logic.Items();
    // Without items the loop gets an empty list, so the line is still reported, just with no rows.
    for (int index : items != nullptr ? m_Logic.GetShownItems() : std::vector<int>{}) {
        const CCtrlDataListItem& item = (*items)[static_cast<std::size_t>(index)];
        char id[16];
        // The id is hexadecimal and a bar ends the name, because names may contain spaces: id 26
        // named Speed gives " 1a=Speed|".
        std::snprintf(id, sizeof id, " %x=", item.m_nItemId);
        line += id;
        line += item.m_szName;
        line += '|';
    }
    testhook::Report(line);
}

void CCtrlDataList::ReportSamples(std::uint32_t from, std::uint32_t oldState) {
    const CSampleBuffer& buffer = m_Logic.Buffer(0);
    // Sample numbers run on from the earlier total: from 10 to a total of 12, samples 10 and 11
    // are reported. If a key has emptied the buffer, the total is below the start and the loop
    // does not run.
    for (std::uint32_t n = from; n < buffer.GetTotal(); ++n) {
        const SAMPLE_INFO* info = buffer.GetSample(static_cast<std::int32_t>(n));
        if (info == nullptr) continue;
        char head[48];
        std::snprintf(head, sizeof head, "%u %x", info->nTime, info->nFlags);
        std::string line = testevent::DataListSample(info->nSample);
        line += head;
        for (const SAMPLE_CHANNEL& ch : buffer.GetChannels()) {
            std::uint32_t raw = 0;
            // A nonzero result means that this sample has no value for the channel, which is then
            // left out of the line.
            if (buffer.GetValue(static_cast<std::int32_t>(n), ch.nItemId, &raw) != 0) continue;
            char value[32];
            std::snprintf(value, sizeof value, " %x=%x", ch.nItemId, raw);
            line += value;
        }
        testhook::Report(line);
    }
    // Reported on the change into hold, not for each call made while already holding.
    if (m_Logic.GetState() != oldState && m_Logic.GetState() == DL_STATE_HOLD) {
        testhook::Report(testevent::DataListHoldAt(m_Logic.Cursor(0).GetIndex()));
    }
}

void CCtrlDataList::OnFrameTimer(wxTimerEvent&) {
    // An event that was already queued when the timer stopped can still arrive, hence the test.
    if (!m_bDestroying) m_Logic.ShowLiveView();
}

void CCtrlDataList::OnUnitsChanged() {
    // Samples are kept as raw values, so a repaint is enough: the graph asks for the item texts
    // again and gets them in the new units.
    if (m_pGraphWnd) m_pGraphWnd->Refresh();
    if (!testhook::Enabled()) return;
    std::string line = testevent::kDataListUnits;
    for (const SAMPLE_CHANNEL& ch : m_Logic.Buffer(0).GetChannels()) {
        const CCtrlDataListItem* item = m_Logic.FindItem(ch.nItemId);
        if (item == nullptr || item->m_szUnit[0] == '\0') continue;
        char id[16];
        std::snprintf(id, sizeof id, " %x=", ch.nItemId);
        line += id;
        line += item->m_szUnit;
    }
    testhook::Report(line);
}

void CCtrlDataList::OnCursorMoved(std::uint32_t firstTime, std::uint32_t lastTime, int sample) {
    m_Logic.OnCursorMoved(firstTime, lastTime, sample);
    // The state is read after the logic has handled the move. Moves outside hold are not reported.
    if (testhook::Enabled() && m_Logic.GetState() == DL_STATE_HOLD) {
        testhook::Report(testevent::DataListCursor(sample));
    }
}

// Reached from the graph through its sink and from the logic through the host. The review is
// tested because it is made later than the host.
void CCtrlDataList::UpdateStatus() {
    if (m_pCompareBar) {
        m_pCompareBar->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        // Set here, not from idle updates: the count and the times change with
        // every sample, and the compare bar is updated once per shown frame.
        if (m_pReview) {
            m_pCompareBar->SetPane(IDC_TRIGGER_TYPE, m_pReview->TriggerTypeText());
            m_pCompareBar->SetPane(IDC_TRIGGER_STATE, m_pReview->TriggerStateText());
            m_pCompareBar->SetPane(IDC_SAMPLE_POSITION, m_pReview->SamplePositionText());
            m_pCompareBar->SetPane(IDC_TIME_DISTANCE, m_pReview->TimeDistanceText());
            ShowCursorTime(m_pReview->CursorTimeText());
        }
    }
    UpdateBars();
}

void CCtrlDataList::ShowCursorTime(const std::string& text) {
    wxStatusBar* bar = GetManager() != nullptr ? GetManager()->GetStatusBar() : nullptr;
    if (bar == nullptr || text == m_strCursorTime) return;
    // The old message is saved on the first text alone. Starting from "Ready", the texts "1.2" and
    // "1.3" leave "Ready" saved; the empty text then brings it back, and the next cursor time
    // saves afresh.
    if (m_strCursorTime.empty()) m_strStatusBefore = bar->GetStatusText(0);
    bar->SetStatusText(text.empty() ? m_strStatusBefore : wxString::FromUTF8(text), 0);
    m_strCursorTime = text;
}

void CCtrlDataList::UpdateBars() {
    if (m_pReview == nullptr || m_bDestroying) return;
    const std::uint32_t state = m_Logic.GetState();
    if (m_pCompareBar != nullptr) {
        const CURSOR_SCROLL_INFO info = m_pReview->GetScrollInfo();
        // Without a valid range the scroll bar keeps what it had. It can be moved while the
        // recording is held and is disabled otherwise.
        if (info.set)
            m_pCompareBar->SetCursorScroll(info.minimum, info.maximum, info.page, info.position,
                                           state == DL_STATE_HOLD);
    }
    if (m_pGraphBar == nullptr) return;
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    for (const CDataListReview::DATA_SET_ENTRY& e : m_pReview->DataSetEntries())
        entries.emplace_back(e.text, e.command);
    // The current set is named by its command id, so set 1 selects the entry whose command is
    // ID_SELECT_DATA_SET0 + 1.
    m_pGraphBar->SetDataSets(entries, ID_SELECT_DATA_SET0 + static_cast<std::uint32_t>(m_Logic.CurrentSet()));
    m_pGraphBar->SetScrollMode(m_Logic.ScrollMode(), state == DL_STATE_HOLD && m_Logic.IsGraphView());
    for (int set = 0; set < 3; ++set) {
        // A colour button needs a set with data and a screen that is not live; otherwise it is
        // hidden and its caption cleared.
        const bool shown = state != DL_STATE_LIVE && m_pReview->IsSetPresent(set);
        m_pGraphBar->SetColourButton(set, shown ? m_pReview->ColourButtonCaption(set) : std::string(), shown);
    }
}

void CCtrlDataList::OnMouseWheel(wxCommandEvent&) {
    if (m_pGraphWnd == nullptr) return;
    // The wheel scrolls the control's rows, or its columns when it turns over
    // the control's horizontal bar.
    wxScrollBar* vertical = nullptr;
    wxScrollBar* horizontal = nullptr;
    for (wxWindow* child : m_pGraphWnd->GetChildren()) {
        // Scroll bars are looked for among the direct children; with several of one direction the
        // last one found is used.
        if (auto* bar = dynamic_cast<wxScrollBar*>(child)) (bar->IsVertical() ? vertical : horizontal) = bar;
    }
    const wxWindow* under = wxFindWindowAtPoint(wxGetApp().m_WheelPoint);
    // The null test matters when there is no horizontal bar: a pointer over no window would
    // otherwise equal the missing bar and count as a sideways scroll.
    const WHEEL_SCROLL w = WheelToScroll(wxGetApp().m_nWheelDelta, under != nullptr && under == horizontal);
    wxScrollBar* bar = w.horizontal ? horizontal : vertical;
    if (bar == nullptr) return;
    // Each step is sent to the graph window as if an arrow of the bar had been pressed. The thumb
    // position is read anew every time, because the step before may have moved it.
    for (int i = 0; i < w.count; ++i) {
        wxScrollEvent scroll(w.back ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN, bar->GetId(),
                             bar->GetThumbPosition(), w.horizontal ? wxHORIZONTAL : wxVERTICAL);
        scroll.SetEventObject(bar);
        m_pGraphWnd->GetEventHandler()->ProcessEvent(scroll);
    }
}

void CCtrlDataList::FillDtcPanes(std::int32_t sample) {
    if (m_pDtcBar == nullptr || m_pReview == nullptr) return;
    // Without a manager there is no database to ask, so the code is shown with empty descriptions.
    auto describe = [this](std::uint16_t code, std::uint8_t status) {
        return GetManager() ? GetManager()->GetBridge().GetDtcText(code, status)
                            : DTC_TEXT{DtcCodeText(code), "", ""};
    };
    // SAMPLE_NONE asks the review for its own current panes; a sample number takes the codes
    // stored with that sample in the selected set.
    const DTC_PANES panes =
        sample == SAMPLE_NONE
            ? m_pReview->DtcPanes(describe)
            : m_pReview->DtcPanesFor(m_Logic.Buffer(m_Logic.CurrentSet()).GetSample(sample), describe);
    auto set = [this](std::uint32_t id, const std::string& value) {
        // Called for every sample: a label that does not change is not relaid out.
        wxStaticText* s = m_pDtcBar->GetStatic(id);
        const wxString text = wxString::FromUTF8(value);
        if (s != nullptr && s->GetLabel() != text) s->SetLabel(text);
    };
    set(1010, panes.count);
    set(1011, panes.category[0]);
    set(1012, panes.category[1]);
    set(1006, panes.code[0]);
    set(1007, panes.code[1]);
    set(1008, panes.description[0]);
    set(1009, panes.description[1]);
    m_pDtcBar->SetBkColor(m_pReview->DtcBarColour());
}

void CCtrlDataList::OnSize(wxSizeEvent& event) {
    // Skip lets the default size handling run as well.
    event.Skip();
    LayoutChildren();
}

void CCtrlDataList::OnSetFocus(wxFocusEvent& event) {
    // During teardown the focus is left to the default handling, since there is no graph window to
    // pass it to.
    if (m_bDestroying || m_pGraphWnd == nullptr) {
        event.Skip();
        return;
    }
    m_pGraphWnd->SetFocus();
}

void CCtrlDataList::OnKeyDown(wxKeyEvent& event) {
    // Tab becomes a pane change in the frame, backwards with Shift, and is consumed even when
    // there is no frame.
    if (event.GetKeyCode() == WXK_TAB) {
        wxWindow* frame = GetManager() ? GetManager()->GetParent() : nullptr;
        if (frame != nullptr) {
            wxCommandEvent pane(wxEVT_MENU, event.ShiftDown() ? ID_PREV_PANE : ID_NEXT_PANE);
            pane.SetEventObject(this);
            frame->GetEventHandler()->ProcessEvent(pane);
        }
        return;
    }
    if (wxWindow* parent = GetParent()) {
        // Key events do not climb to the parent by themselves as command events do, so a copy is
        // sent there.
        wxKeyEvent copy(event);
        parent->GetEventHandler()->ProcessEvent(copy);
    }
}

void CCtrlDataList::OnFuncKey(wxCommandEvent& event) {
    // The index counts from 0, so F1 is 0 and case 1 is F2.
    const int index = event.GetId() - ID_FUNCKEY_F1_CMD;
    // The rules are asked again at the moment of the press, as the state may have changed since
    // the last update. A disabled key is swallowed.
    if (!GetFuncKeyUpdate(index).enabled) return;
    const std::uint32_t before = m_Logic.Buffer(0).GetTotal();
    const std::uint32_t state = m_Logic.GetState();
    const std::uint32_t mode = m_Logic.Mode();
    switch (index) {
        case 1:
            m_Logic.OnFuncKeyF2();
            break;
        case 2:
            m_Logic.OnFuncKeyF3();
            break;
        case 3:
            OnFuncKeyF4();
            break;
        case 5:
            m_Logic.OnFuncKeyF6();
            break;
        case 6:
            m_Logic.OnFuncKeyF7();
            break;
        case 7:
            OnFuncKeyF8();
            break;
        case 8:
            OnFuncKeyF9();
            break;
        case 10:
            m_Logic.OnFuncKeyF11();
            break;
        case 11:
            m_Logic.OnFuncKeyF12();
            break;
        default:
            event.Skip();  // help, units and the review keys belong to others
            break;
    }
    if (testhook::Enabled()) {
        ReportSamples(before, state);
        if (m_Logic.Mode() != mode) {
            testhook::Report(testevent::DataListMode(m_Logic.Mode()));
        }
    }
}

void CCtrlDataList::OnUpdateFuncKey(wxUpdateUIEvent& event) {
    const int index = event.GetId() - ID_FUNCKEY_F1_CMD;
    const FUNCKEY_UPDATE u = GetFuncKeyUpdate(index);
    // The frame refuses a key that the manager holds disabled, so the
    // manager follows the update rules too, not only the button.
    CCtrlManager* manager = GetManager();
    const char* caption = u.key != nullptr ? u.key : "";
    // Update events come again and again while idle. The manager is called only when the enabled
    // state or the caption differs from the last one, and the range test guards the caption array.
    if (manager != nullptr && index >= 0 && index < kFuncKeyCount &&
        (manager->IsFuncKeyEnabled(event.GetId()) != u.enabled || m_KeyCaptions[index] != caption)) {
        m_KeyCaptions[index] = caption;
        const FUNCKEY_DEF def{u.enabled, u.key};
        manager->SetFuncKey(index, &def);
    }
    event.Enable(u.enabled);
    if (u.key != nullptr) event.SetText(wxString::FromUTF8(ItemText(u.key)));
}

void CCtrlDataList::OnViewBar(wxCommandEvent& event) {
    // Bit 0x8000 is set on the window id before the look-up, the same way as in OnUpdateViewBar,
    // so the menu action and its check mark refer to the same flag.
    const std::uint32_t bit = ViewBarBit(static_cast<std::uint32_t>(event.GetId()) | 0x8000u);
    std::uint32_t& flags = GetManager()->Settings().m_nViewBarFlags;
    // The reference changes the manager's settings directly, so the choice outlives this screen. A
    // screen without a graph bar still flips the flag.
    flags ^= bit;
    if (bit == VIEWBAR_DTC_COUNT) m_pDtcBar->Show((flags & bit) != 0);
    if (bit == VIEWBAR_COMPARE) m_pCompareBar->Show((flags & bit) != 0);
    if (bit == VIEWBAR_GRAPH && m_pGraphBar) m_pGraphBar->Show((flags & bit) != 0);
    LayoutChildren();
}

// The range tests and subtractions rely on WindowId keeping neighbouring ids next to each other:
// the id for ID_SELECT_DATA_SET0 + 2 less the base gives set 2.
void CCtrlDataList::OnBarCommand(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == WindowId(ID_CURSOR_SCROLLBAR)) {
        // The event's integer carries the scroll action and its extra long the position.
        m_pReview->OnCursorScroll(static_cast<std::uint32_t>(event.GetInt()),
                                  static_cast<std::int32_t>(event.GetExtraLong()));
    } else if (id == WindowId(ID_COMPARE_BAR_KEYS) || id == WindowId(ID_GRAPH_BAR_KEYS)) {
        // Not handled here: on to the graph control, without climbing back to this screen.
        if (m_pGraphWnd != nullptr) {
            wxCommandEvent copy(event);
            m_pGraphWnd->ProcessWindowEventLocally(copy);
        }
    } else if (id == WindowId(IDC_CURSOR_SCROLL) || id == WindowId(IDC_GRAPH_SCROLL)) {
        m_Logic.SetScrollMode(id == WindowId(IDC_GRAPH_SCROLL) ? 1 : 0);
        // The bars show the scroll mode, so they are refreshed at once instead of at the next
        // sample.
        UpdateStatus();
    } else if (id >= WindowId(ID_SELECT_DATA_SET0) && id <= WindowId(ID_SELECT_DATA_SET0 + 2)) {
        m_pReview->SelectDataSet(id - WindowId(ID_SELECT_DATA_SET0));
    } else if (id == WindowId(ID_REMOVE_ALL_COMPARE)) {
        m_pReview->DeleteAllComparisonSets();
    } else if (id >= WindowId(ID_REMOVE_COMPARE0) && id <= WindowId(ID_REMOVE_COMPARE0 + 2)) {
        m_pReview->DeleteComparisonSet(id - WindowId(ID_REMOVE_COMPARE0));
    } else {
        event.Skip();
    }
}

void CCtrlDataList::OnUpdateContextMenu(wxUpdateUIEvent& event) {
    // The graph bar's menu is offered only while the screen holds its data.
    event.Enable(m_Logic.GetState() == DL_STATE_HOLD);
}

// The check mark is read from the settings, not from the bar's visibility, so it is right even
// where the bar does not exist.
void CCtrlDataList::OnUpdateViewBar(wxUpdateUIEvent& event) {
    const std::uint32_t bit = ViewBarBit(static_cast<std::uint32_t>(event.GetId()) | 0x8000u);
    event.Check((GetManager()->Settings().m_nViewBarFlags & bit) != 0);
}
