/*
 * Builds a screen that shows a data list beside an actuator panel and keeps a control logic object
 * connected to both. Create checks the test record and control item, builds the data list, then
 * the splitters and panel, and starts the logic last. From then on the logic calls back through
 * the host methods to enable the panel, show messages and move the focus, while panel requests go
 * through Execute to the logic. The pane that last had the focus and the panel's width are kept
 * here across activation and settings. Closing may have to wait for a transaction reply before
 * CloseForm runs.
 */
#include "screens/activecontrol/ctrl_ac.h"

#include <wx/menu.h>

#include <cstdio>

#include "controls/create_control.h"
#include "controls/win_names.h"
#include "core/items/item_text.h"
#include "core/session/command_ids.h"
#include "core/text/text_format.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "platform/archive.h"
#include "screens/activecontrol/active_control_forms.h"

namespace {

// The id the panel window is created with; OnChildFocus compares against it to tell the panel from
// the data list, which reports 0.
constexpr unsigned kPanelId = 1;
constexpr unsigned kMainSplitterId = 0xE900;
constexpr int kDescriptionId = 0xFFFF;

// Runs during static initialisation, so the factory is known before a form is asked for. Without a
// manager or test record the screen is still built, with data list id 0, and Create then turns it
// down.
const bool kRegistered = RegisterFormFactory(
    kActiveControlScreen, [](CCtrlManager* manager, std::uint32_t formId, platform::CArchiveReader*) {
        const DB_ACTIVE_TEST* test = manager ? manager->GetBridge().GetActiveTest(formId) : nullptr;
        return static_cast<CFuncWnd*>(new CCtrlAc(formId, test ? test->dataListFuncId : 0));
    });

std::unique_ptr<CDataListLogic> MakeLogic(IDataListHost& host, std::uint32_t formId) {
    return std::make_unique<CActiveControlLogic>(host, formId);
}

}  // namespace

// The cast of Logic() to the active-control type holds only because MakeLogic creates nothing
// else. Another factory passed here would make m_AcLogic refer to the wrong type.
CCtrlAc::CCtrlAc(std::uint32_t formId, std::uint32_t dataListId)
    : CCtrlDataList(kTypeActiveControl, formId, dataListId, &MakeLogic, false),
      m_AcLogic(static_cast<CActiveControlLogic&>(Logic())) {
    m_AcLogic.SetControlHost(this);
}

CCtrlAc::~CCtrlAc() {
    // Set before anything is torn down: FocusPane, OnSetFocus and FocusAfterMode check this flag
    // and then leave the focus alone.
    m_bDestroying = true;
    // The manager destroys screens without Destroy: the menu items go here.
    RemoveMenuItems();
    // The logic is owned by the base class and outlives this part of the object, so it must lose
    // its host pointer before the panel goes.
    m_AcLogic.SetControlHost(nullptr);
    m_pPanelWnd = nullptr;
    if (m_pPanel) {
        m_pPanel->Release();
        m_pPanel = nullptr;
    }
}

// Both records are looked up before the base class creates a window, so a missing one costs
// nothing to undo. Past the null-parent check, each failure is reported to the test hook with its
// reason. The later steps depend on each other and must keep their order.
bool CCtrlAc::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    (void)kRegistered;
    auto refuse = [](const char* why) {
        testhook::Report(testevent::ActiveControlNotCreated(why));
        return false;
    };
    if (parent == nullptr) return false;
    m_pTest = parent->GetBridge().GetActiveTest(m_nFormId);
    if (m_pTest == nullptr) return refuse("no test record");
    CCtrlAcItem* item = FindControlItem(parent->GetBridge().ControlItems(), m_pTest->controlId);
    if (item == nullptr) return refuse("no control item");
    if (!CCtrlDataList::Create(rect, parent, id)) return refuse("no data list");
    SetLabel(wxString::FromUTF8(ItemText(m_pTest->title)));
    m_nHelpContextId = m_pTest->helpContextId != 0 ? m_pTest->helpContextId : kDefaultHelpContext;
    // A negative width means that no settings have supplied one. The default is 40 character
    // cells, so a cell 8 pixels wide gives 320 pixels; the max keeps a zero cell width from
    // producing an empty panel.
    if (m_nPanelWidth < 0) m_nPanelWidth = 40 * std::max(GetCellWidth(), 1);
    // CreatePanes reads the control's item id through the logic, so the item has to be attached
    // first.
    m_AcLogic.AttachControl(item);
    if (!CreatePanes()) return refuse("no panes");
    m_pFocusedPane = m_pPanelWnd;
    // Started only once the panel exists, because PanelSelect, PanelEnable and PanelEndEdit drop
    // their calls while m_pPanel is null.
    if (!m_AcLogic.StartControl()) return refuse("no panel item");
    LayoutChildren();
    Bind(wxEVT_MENU, &CCtrlAc::OnPaneCommand, this, ID_NEXT_PANE);
    Bind(wxEVT_MENU, &CCtrlAc::OnPaneCommand, this, ID_PREV_PANE);
    Bind(wxEVT_KEY_DOWN, &CCtrlAc::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CCtrlAc::OnSetFocus, this);
    testhook::Report(testevent::ActiveControlOpened(item->m_szName));
    return true;
}

// Builds one row of two columns, with the data list on the left and the panel on the right. If the
// control has a description, the right column holds a second splitter with the panel above the
// text. A false return makes Create fail.
bool CCtrlAc::CreatePanes() {
    if (CreateControlAs<IActuatorPanel>(kControlActuatorPanel, &m_pPanel) != 0 || m_pPanel == nullptr)
        return false;
    if (m_pPanel->SetFont(GetManager()->GetViewFont()) != 0) return false;
    m_pPanel->SetSink(0, this);
    m_pMainSplitter = new CPaneSplitterWnd;
    if (!m_pMainSplitter->CreateStatic(this, 1, 2, kMainSplitterId)) return false;
    // The 100 pixel height is only a starting value; the splitter sizes the panel when it lays out
    // its panes.
    m_pPanel->Create(win::WS_CHILD | win::WS_VISIBLE, {0, 0, m_nPanelWidth, 100}, m_pMainSplitter, kPanelId,
                     &m_pPanelWnd);
    if (m_pPanelWnd == nullptr || GetGraphWnd() == nullptr) return false;
    // The panel's edit (id 10) and spin (id 20) share their ids with function-key
    // commands: their update requests stop here, or the data list's key rules
    // would grey the edit box whenever that key is off.
    m_pPanelWnd->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent&) {});
    m_pMainSplitter->SetPane(0, 0, GetGraphWnd());
    // The panel column keeps its width when the screen is resized, and the data list takes up the
    // difference.
    m_pMainSplitter->SetKeepLastColumn(true);
    // With a minimum of 0 the user can drag the bar until the panel column has no width left.
    m_pMainSplitter->SetColumnInfo(1, m_nPanelWidth, 0);

    const DB_CONTROL_DESC* desc = GetManager()->GetBridge().GetControlDesc(m_AcLogic.GetControl()->m_nItemId);
    if (desc != nullptr) {
        m_pPanelSplitter = new CPaneSplitterWnd;
        if (!m_pPanelSplitter->CreateStatic(m_pMainSplitter, 2, 1, wxID_ANY)) return false;
        m_pDescription = new CMarginWnd;
        m_pDescription->Create(m_pPanelSplitter, kDescriptionId,
                               wxString::FromUTF8(ResolveDescriptionEscapes(ItemText(desc->text))));
        m_pDescription->SetTextFont(m_ScreenFont);
        m_pDescription->m_nLeft = m_pDescription->m_nRight = GetCellWidth();
        m_pDescription->m_nTop = m_pDescription->m_nBottom = GetCellHeight();
        // The panel window was created as a child of the main splitter; SetPane moves it under the
        // inner one.
        m_pPanelSplitter->SetPane(0, 0, m_pPanelWnd);
        m_pPanelSplitter->SetPane(1, 0, m_pDescription);
        m_pMainSplitter->SetPane(0, 1, m_pPanelSplitter);
    } else {
        m_pMainSplitter->SetPane(0, 1, m_pPanelWnd);
    }
    m_pContentWnd = m_pMainSplitter;
    FitPanelHeight();
    return true;
}

// Sets the panel row to end 5 pixels below the lowest child window. A child at y 10 with height 30
// ends at 40, so the row asks for 45. A panel without children gets the minimum, one cell height
// plus 14. There is nothing to fit without a description, since the panel then fills the whole
// column.
void CCtrlAc::FitPanelHeight() {
    if (m_pPanelWnd == nullptr || m_pPanelSplitter == nullptr) return;
    int bottom = -1;
    for (wxWindow* child : m_pPanelWnd->GetChildren())
        bottom = std::max(bottom, child->GetRect().GetBottom() + 1);
    const int minimum = GetCellHeight() + 14;
    const int height = bottom < 0 ? minimum : bottom + 5;
    // The larger of the old and new minimum is kept, so repeated calls can raise the row's minimum
    // but never lower it.
    m_pPanelSplitter->SetRowInfo(0, height, std::max(m_pPanelSplitter->GetRowInfo(0).nMin, minimum));
    m_pPanelSplitter->RecalcLayout();
}

// Reads the panel width while the splitter still exists. WriteSettingsFile no longer asks the
// splitter once m_bDestroying is set, so it writes the value stored here.
bool CCtrlAc::Destroy() {
    m_bDestroying = true;
    RemoveMenuItems();
    if (m_pMainSplitter) {
        const int width = m_pMainSplitter->GetColumnInfo(1).nCurrent;
        if (width >= 0) m_nPanelWidth = width;
    }
    return CCtrlDataList::Destroy();
}

// Adds the two check items to the second menu of the frame's menu bar. Finding the status item
// already there ends the call, so repeated activation adds no duplicates.
void CCtrlAc::InsertMenuItems() {
    wxWindow* frame = GetManager() ? GetManager()->GetParent() : nullptr;
    auto* top = dynamic_cast<wxFrame*>(frame);
    wxMenuBar* bar = top ? top->GetMenuBar() : nullptr;
    wxMenu* view = bar && bar->GetMenuCount() > 1 ? bar->GetMenu(1) : nullptr;
    if (view == nullptr || view->FindItem(ID_VIEW_DL_STATUS)) return;
    // Stays 0, the top of the menu, when the function bar item is not found.
    std::size_t at = 0;
    for (std::size_t i = 0; i < view->GetMenuItemCount(); ++i) {
        if (view->FindItemByPosition(i)->GetId() == ID_VIEW_FUNCBAR) at = i;
    }
    view->InsertCheckItem(at, ID_VIEW_DL_STATUS, wxString::FromUTF8(ItemText("IDL_RES_CTRL_DL_STATUS")));
    // Inserted at the same index, so it lands above the status item. With the function bar item at
    // 3, hold ends at 3, status at 4 and the function bar at 5.
    view->InsertCheckItem(at, ID_VIEW_DL_HOLD, wxString::FromUTF8(ItemText("IDL_RES_CTRL_DL_HOLD")));
}

// Can be called more than once, as Destroy and the destructor both do: an id that is no longer in
// the menu bar is passed over.
void CCtrlAc::RemoveMenuItems() {
    wxWindow* frame = GetManager() ? GetManager()->GetParent() : nullptr;
    auto* top = dynamic_cast<wxFrame*>(frame);
    wxMenuBar* bar = top ? top->GetMenuBar() : nullptr;
    if (bar == nullptr) return;
    for (int id : {static_cast<int>(ID_VIEW_DL_STATUS), static_cast<int>(ID_VIEW_DL_HOLD)}) {
        wxMenu* menu = nullptr;
        if (bar->FindItem(id, &menu) && menu) menu->Destroy(id);
    }
}

void CCtrlAc::OnActivateForm(int reason) {
    InsertMenuItems();
    // The data list focuses its own window on activation; the pane that had the focus gets it back.
    wxWindow* pane = m_pFocusedPane;
    CCtrlDataList::OnActivateForm(reason);
    // Activation can end with a close being posted, and then the focus must not be pulled back
    // into this screen.
    if (IsClosePosted()) return;
    m_pFocusedPane = pane;
    FocusPane(pane);
}

// Closes at once only if no reply is outstanding and the logic has nothing to release. Otherwise
// it just marks the close as pending. A repeated request while one is pending or posted changes
// nothing, so a release is not sent twice.
bool CCtrlAc::RequestClose() {
    if (m_bClosePending || m_bClosePosted) return true;
    if (IsWaitingReply()) {
        m_bClosePending = true;
        return true;
    }
    if (m_AcLogic.OnCloseRequested() == CActiveControlLogic::CloseStep::kReleaseSent) {
        // The release's reply completes the close.
        m_bClosePending = true;
        testhook::Report(testevent::kActiveControlReleaseSent);
        return true;
    }
    CloseForm();
    return true;
}

void CCtrlAc::OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) {
    // The verdict and the control transaction are read before OnReply, since handling the reply
    // may change both and the comparison below needs the old state.
    const PreconditionResult before = m_AcLogic.GetVerdict();
    const bool control = request == m_AcLogic.GetControlTransaction();
    m_AcLogic.OnReply(request, result);
    if (!testhook::Enabled()) return;
    if (control) {
        testhook::Report(testevent::ActiveControlReply(result, m_AcLogic.GetCurrentValue()));
    } else if (m_AcLogic.GetVerdict() != before) {
        // The verdict's numeric value is the index, so these names must stay in the order of the
        // PreconditionResult values.
        static const char* const kNames[] = {"pass", "fail", "unknown"};
        testhook::Report(testevent::ActiveControlVerdict(kNames[static_cast<int>(m_AcLogic.GetVerdict())]));
    }
}

void CCtrlAc::CloseForm() {
    // Checked before the base call so that a repeated CloseForm reports the closing only once.
    if (!m_bClosePosted) testhook::Report(testevent::kActiveControlClosed);
    CCtrlDataList::CloseForm();
}

void CCtrlAc::OnUnitsChanged() {
    CCtrlDataList::OnUnitsChanged();
    if (m_pPanelWnd) m_pPanelWnd->Refresh();
}

// The current control value goes on the first page only, after the data list's own lines and an
// empty pair as a spacer.
void CCtrlAc::GetPrintHeaderLines(bool firstPage, std::vector<CPrintTextPair>& lines) {
    CCtrlDataList::GetPrintHeaderLines(firstPage, lines);
    if (!firstPage) return;
    lines.emplace_back("", "");
    const std::string value = m_AcLogic.CurrentValueText();
    const std::string label = ItemText("IDL_RES_AC_SUBTITLE");
    lines.emplace_back(label.c_str(), value.c_str());
}

// The width follows the data list's settings in the archive, and ReadSettingsFile must read in the
// same order.
void CCtrlAc::WriteSettingsFile(platform::CArchiveWriter& ar) {
    CCtrlDataList::WriteSettingsFile(ar);
    if (m_pMainSplitter && !m_bDestroying) {
        const int width = m_pMainSplitter->GetColumnInfo(1).nCurrent;
        if (width >= 0) m_nPanelWidth = width;
    }
    ar.WriteI32(m_nPanelWidth);
}

// Only the member is updated. CreatePanes passes it to the splitter, so a stored width takes
// effect when it is read before Create.
void CCtrlAc::ReadSettingsFile(platform::CArchiveReader& ar) {
    CCtrlDataList::ReadSettingsFile(ar);
    int width = ar.ReadI32();
    ScaleColumnWidth(width);
    m_nPanelWidth = width;
}

// Remembers which pane has the focus for OnActivateForm, OnSetFocus and FocusAfterMode. Ids other
// than the panel's and 0 leave the remembered pane as it was.
int CCtrlAc::OnChildFocus(unsigned controlId) {
    if (controlId == kPanelId) {
        m_pFocusedPane = m_pPanelWnd;
    } else if (controlId == 0) {
        m_pFocusedPane = GetGraphWnd();
    }
    return 0;
}

// The logic is asked first, and its 0 means that it has answered; any other result passes the
// question on to the data list.
int CCtrlAc::GetItemInfo(std::uint32_t itemId, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info) {
    if (m_AcLogic.GetControlInfo(itemId, mask, raw, info) == 0) return 0;
    return CCtrlDataList::GetItemInfo(itemId, mask, raw, info);
}

// The control's own item is converted by the logic, everything else by the data list. Without an
// attached control all ids go to the data list.
int CCtrlAc::ValueToRaw(std::uint32_t itemId, double value, std::uint32_t* raw) {
    if (m_AcLogic.GetControl() != nullptr && itemId == m_AcLogic.GetControl()->m_nItemId)
        return m_AcLogic.ControlValueToRaw(itemId, value, raw);
    return CCtrlDataList::ValueToRaw(itemId, value, raw);
}

int CCtrlAc::Execute(std::uint32_t itemId, std::uint32_t value) {
    const int result = m_AcLogic.Execute(itemId, value);
    if (testhook::Enabled()) {
        testhook::Report(testevent::ActiveControlExecute(value, result == 0));
    }
    return result;
}

// Only an explicit Yes counts as consent; any other result of the message box is taken as no.
bool CCtrlAc::AskExecute(const std::string& name) {
    const std::string text = FormatText(ItemText("IDL_RES_ASK_EXEC_AC_CTRL"), "%s", {name});
    return ShowMessage(text, win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES;
}

void CCtrlAc::ShowSucceeded(const std::string& name) {
    ShowMessage(FormatText(ItemText("IDL_RES_DISP_SUCCEED_AC_CTRL"), "%s", {name}),
                win::MB_OK | win::MB_ICONINFORMATION);
}

void CCtrlAc::ShowConditionMessage(const std::string& text) {
    ShowMessage(text, win::MB_OK);
}

// The role of detail depends on the reason. For a failed condition it is the whole message, with a
// stock text if empty; for an unknown condition it is ignored; for the remaining reasons it is
// inserted into the out-of-range text.
void CCtrlAc::ShowRefusal(AcRefusal why, const std::string& detail) {
    std::string text;
    if (why == AcRefusal::kConditionFailed) {
        text = detail.empty() ? ItemText("IDL_RES_ERRMSG_4206") : detail;
    } else if (why == AcRefusal::kConditionUnknown) {
        text = ItemText("IDL_RES_AC_COND_PENDING");
    } else {
        text = FormatText(ItemText("IDL_RES_AC_OUT_OF_RANGE"), "%s", {detail});
    }
    ShowMessage(text, win::MB_OK | win::MB_ICONINFORMATION);
}

void CCtrlAc::PanelSelect(const PANEL_ITEM& item, const std::vector<std::string>& options) {
    if (m_pPanel == nullptr) return;
    for (const std::string& o : options) m_pPanel->AddOption(o.c_str());
    m_pPanel->SetItem(item);
    // The panel accepts input only in the live state, whatever item has just been set.
    m_pPanel->Enable(Logic().GetState() == DL_STATE_LIVE);
    // Measured after the options and the item are in place, because the height comes from the
    // panel's child windows.
    FitPanelHeight();
    if (m_pPanelWnd) m_pPanelWnd->Refresh();
    if (testhook::Enabled()) testhook::Report(testevent::ActiveControlPanel(item.nInitial));
}

void CCtrlAc::PanelEnable(bool enable) {
    if (m_pPanel) m_pPanel->Enable(enable);
}

void CCtrlAc::PanelEndEdit(bool commit) {
    if (m_pPanel) m_pPanel->EndEdit(commit);
}

// Going live returns the focus to the remembered pane, and leaving live moves it to the data list.
// During range setup the focus stays where it is. A hidden screen never takes the focus.
void CCtrlAc::FocusAfterMode(bool live, bool rangeSetup) {
    if (m_bDestroying || !IsShown()) return;
    if (live) {
        FocusPane(m_pFocusedPane);
    } else if (!rangeSetup) {
        FocusPane(GetGraphWnd());
    }
}

void CCtrlAc::FocusPane(wxWindow* pane) {
    if (pane != nullptr && !m_bDestroying) pane->SetFocus();
}

// The screen window does not keep the focus itself but hands it to the remembered pane.
void CCtrlAc::OnSetFocus(wxFocusEvent& event) {
    if (m_bDestroying || m_pFocusedPane == nullptr) {
        event.Skip();
        return;
    }
    m_pFocusedPane->SetFocus();
}

// Moves the focus around the data list, the panel and the compare bar. Each pair names a pane and
// the window in it that receives the focus; the two lists run in opposite orders. With nothing
// focused, the next command starts at the data list and the previous command does nothing.
void CCtrlAc::OnPaneCommand(wxCommandEvent& event) {
    wxWindow* focused = wxWindow::FindFocus();
    wxWindow* data = GetGraphWnd();
    CCompareBar* bar = GetCompareBar();
    wxWindow* barFirst = nullptr;
    wxWindow* barLast = nullptr;
    // Going forward enters the bar at its first focusable child and going backward at its last. A
    // hidden bar leaves both pointers null.
    if (bar != nullptr && bar->IsShown()) {
        for (wxWindow* child : bar->GetChildren()) {
            if (!child->IsFocusable()) continue;
            if (barFirst == nullptr) barFirst = child;
            barLast = child;
        }
    }
    if (event.GetId() == ID_NEXT_PANE) {
        if (focused == nullptr) {
            FocusPane(data);
            return;
        }
        FocusNextPane(focused, {{data, data}, {m_pPanelWnd, m_pPanelWnd}, {bar, barFirst}});
    } else {
        if (focused == nullptr) return;
        FocusNextPane(focused, {{data, data}, {bar, barLast}, {m_pPanelWnd, m_pPanelWnd}});
    }
}

// Tab switches between the data list and the panel. In the range state it only leads out of the
// panel, never into it. Other keys are skipped so that further handlers see them.
void CCtrlAc::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_TAB) {
        wxWindow* focused = wxWindow::FindFocus();
        const bool inPanel = focused != nullptr && m_pPanelWnd != nullptr &&
                             (focused == m_pPanelWnd || m_pPanelWnd->IsDescendant(focused));
        if (Logic().GetState() == DL_STATE_RANGE) {
            if (inPanel) FocusPane(GetGraphWnd());
        } else {
            FocusPane(inPanel ? GetGraphWnd() : m_pPanelWnd);
        }
        // Used up here: the data list would move the focus a second time.
        return;
    }
    event.Skip();
}
