#include "screens/abs/ctrl_abs_hu.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <iterator>

#include "core/comm/request_builder.h"
#include "core/items/item_text.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/activecontrol/active_control_logic.h"

namespace {

constexpr int kWheelFrontId = 1072;
constexpr int kWheelRearId = 1073;
constexpr int kRestTimeId = 1077;
constexpr int kTextWidth = 460;
// The preparation page's conditions: a label and its required state on one line each.
constexpr int kConditionIds[] = {1100, 1102, 1101, 1103};

bool IsConditionId(int id) {
    return std::find(std::begin(kConditionIds), std::end(kConditionIds), id) != std::end(kConditionIds);
}

const bool kRegistered =
    RegisterFormFactory(kAbsHuScreen, [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
        return static_cast<CFuncWnd*>(new CCtrlABSHU(formId));
    });

wxString Text(const std::string& key) {
    return key.empty() ? wxString() : wxString::FromUTF8(ItemText(key.c_str()));
}

}  // namespace

// ---- wizard -----------------------------------------------------------------------

CAcABSHUSheet::CAcABSHUSheet(wxWindow* parent, CCtrlABSHU* host, CAbsHuWizardModel& model)
    : wxWizard(parent, wxID_ANY, "ABS HU"), m_pHost(host), m_Model(model) {
    m_PageStatics.resize(kAbsPageCount);
    for (int i = 0; i < kAbsPageCount; ++i) m_Pages.push_back(new wxWizardPageSimple(this));
    for (int i = 0; i + 1 < kAbsPageCount; ++i) wxWizardPageSimple::Chain(m_Pages[i], m_Pages[i + 1]);
    for (int i = 0; i < kAbsPageCount; ++i) BuildPage(i);
    GetPageAreaSizer()->Add(m_Pages[0]);
    m_RunTimer.SetOwner(this, 2);
    m_WaitTimer.SetOwner(this, 1);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CAcABSHUSheet::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &CAcABSHUSheet::OnPageChanging, this);
    Bind(wxEVT_WIZARD_CANCEL, &CAcABSHUSheet::OnCancel, this);
    Bind(wxEVT_TIMER, &CAcABSHUSheet::OnRunTimer, this, 2);
    Bind(wxEVT_TIMER, &CAcABSHUSheet::OnWaitTimer, this, 1);
}

void CAcABSHUSheet::BuildPage(int index) {
    wxWizardPageSimple* page = m_Pages[static_cast<std::size_t>(index)];
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxFlexGridSizer* conditions = nullptr;
    const ABS_PAGE_STATE init = CAbsHuWizardModel::InitTexts(index);
    for (const auto& [id, key] : init.texts) {
        if (id == kWheelFrontId || id == kWheelRearId) {
            if (m_pNoWheel == nullptr) {
                // A radio group always shows one button chosen: until the
                // technician picks a circuit that is this hidden one, so the
                // page shows no choice while Next is disabled.
                m_pNoWheel = new wxRadioButton(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                               wxRB_GROUP);
                m_pNoWheel->Hide();
            }
            auto* radio = new wxRadioButton(page, id, Text(key));
            radio->Bind(wxEVT_RADIOBUTTON, &CAcABSHUSheet::OnWheel, this);
            (id == kWheelFrontId ? m_pFront : m_pRear) = radio;
            sizer->Add(radio, 0, wxALL, 6);
            continue;
        }
        const bool condition = IsConditionId(id);
        auto* label = new wxStaticText(page, id, id == kRestTimeId ? wxString() : Text(key),
                                       wxDefaultPosition, condition ? wxDefaultSize : wxSize(kTextWidth, -1));
        if (!condition) label->Wrap(kTextWidth);
        m_PageStatics[static_cast<std::size_t>(index)][id] = label;
        if (!condition) {
            sizer->Add(label, 0, wxALL | wxEXPAND, 6);
            continue;
        }
        if (conditions == nullptr) {
            conditions = new wxFlexGridSizer(2, wxSize(24, 6));
            sizer->Add(conditions, 0, wxALL, 6);
        }
        conditions->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    }
    page->SetSizer(sizer);
}

int CAcABSHUSheet::IndexOf(wxWizardPage* page) const {
    for (std::size_t i = 0; i < m_Pages.size(); ++i) {
        if (m_Pages[i] == page) return static_cast<int>(i);
    }
    return -1;
}

bool CAcABSHUSheet::Run() {
    return RunWizard(m_Pages[0]);
}

void CAcABSHUSheet::ApplyState(const ABS_PAGE_STATE& state) {
    SetTitle(Text(state.pszCaption ? state.pszCaption : ""));
    if (wxWindow* back = FindWindow(wxID_BACKWARD)) back->Enable((state.nButtons & ABS_BUTTON_BACK) != 0);
    if (wxWindow* next = FindWindow(wxID_FORWARD))
        next->Enable((state.nButtons & (ABS_BUTTON_NEXT | ABS_BUTTON_FINISH)) != 0);
    m_bCancelEnabled = state.bCancel;
    if (wxWindow* cancel = FindWindow(wxID_CANCEL)) cancel->Enable(state.bCancel);
}

void CAcABSHUSheet::OnPageChanged(wxWizardEvent& event) {
    const int index = IndexOf(event.GetPage());
    if (index < 0 || m_pHost == nullptr) return;
    m_State = m_Model.Activate(index);
    const auto& statics = m_PageStatics[static_cast<std::size_t>(index)];
    for (const auto& [id, key] : m_State.texts) {
        auto it = statics.find(id);
        if (it == statics.end()) continue;
        it->second->SetLabel(Text(key));
        it->second->Wrap(kTextWidth);
    }
    if (index == kAbsPageSelect) {
        const std::uint32_t wheel = m_Model.GetWheel();
        wxRadioButton* chosen = wheel == ABS_WHEEL_FRONT  ? m_pFront
                                : wheel == ABS_WHEEL_REAR ? m_pRear
                                                          : m_pNoWheel;
        if (chosen) chosen->SetValue(true);
    }
    if (index == kAbsPageWait) {
        auto it = statics.find(kRestTimeId);
        if (it != statics.end()) it->second->SetLabel(wxString::FromUTF8(m_Model.GetRestText()));
        m_WaitTimer.Start(static_cast<int>(CAbsHuWizardModel::kWaitTickMs));
    }
    ApplyState(m_State);
    // The wizard sets its own buttons around this event: ours win afterwards.
    CallAfter([this] { ApplyState(m_State); });
    testhook::Report(testevent::AbsPage(index, m_Model.GetWheel()));
    if (index == kAbsPageRun)
        CallAfter([this] {
            if (m_pHost) m_pHost->StartRun();
        });
}

void CAcABSHUSheet::OnPageChanging(wxWizardEvent& event) {
    if (m_pHost == nullptr) {
        event.Veto();
        return;
    }
    const int index = IndexOf(event.GetPage());
    // Finish keeps the wizard open and goes back to the selection for the
    // next circuit, once the hydraulic unit is handed back.
    if (index == kAbsPageFinish && event.GetDirection()) {
        event.Veto();
        if (m_bReleasing) return;
        CallAfter([this] {
            if (m_pHost == nullptr) return;
            if (m_pHost->ReleaseThen(CAbsHuLogic::Then::kSelectPage)) {
                m_bReleasing = true;
                ApplyState({});
            } else {
                ShowPageAt(m_Model.OnFinish());
            }
        });
        return;
    }
    // The run and wait pages move on by themselves; only the user's Back and Next follow the buttons.
    if (m_bMovingOn) return;
    const std::uint32_t needed = event.GetDirection() ? ABS_BUTTON_NEXT : ABS_BUTTON_BACK;
    if (!(m_State.nButtons & needed)) event.Veto();
}

void CAcABSHUSheet::OnCancel(wxWizardEvent& event) {
    if (m_pHost == nullptr) return;
    if (!m_bCancelEnabled || m_bReleasing) {
        event.Veto();
        return;
    }
    // A driven hydraulic unit is handed back first; its reply ends the wizard.
    if (m_pHost->ReleaseThen(CAbsHuLogic::Then::kEndWizard)) {
        event.Veto();
        m_bReleasing = true;
        ApplyState({});
    }
}

void CAcABSHUSheet::OnReleased() {
    if (m_pHost == nullptr) return;
    m_bReleasing = false;
    ShowPageAt(m_Model.OnFinish());
}

void CAcABSHUSheet::ShowPageAt(int index) {
    m_bMovingOn = true;
    ShowPage(m_Pages[static_cast<std::size_t>(index)], index > IndexOf(GetCurrentPage()));
    m_bMovingOn = false;
}

void CAcABSHUSheet::OnWheel(wxCommandEvent& event) {
    if (m_pHost == nullptr) return;
    m_Model.SelectWheel(event.GetId() == kWheelFrontId ? ABS_WHEEL_FRONT : ABS_WHEEL_REAR);
    m_State = m_Model.Activate(kAbsPageSelect);
    ApplyState(m_State);
}

void CAcABSHUSheet::OnRunAnswered(int how) {
    if (m_pHost == nullptr || m_Model.GetPage() != kAbsPageRun || !m_Model.OnRunAnswered(how)) return;
    m_RunTimer.Start(static_cast<int>(CAbsHuWizardModel::kRunTickMs));
}

void CAcABSHUSheet::OnRunTimer(wxTimerEvent&) {
    if (m_pHost == nullptr || !m_Model.OnRunTick()) return;
    m_RunTimer.Stop();
    ShowPageAt(kAbsPageWait);
}

void CAcABSHUSheet::OnWaitTimer(wxTimerEvent&) {
    if (m_pHost == nullptr) return;
    const bool done = m_Model.OnWaitTick(ItemText("IDL_RES_ACABSHU_RESTTIME"));
    const auto& statics = m_PageStatics[kAbsPageWait];
    if (auto it = statics.find(kRestTimeId); it != statics.end())
        it->second->SetLabel(wxString::FromUTF8(m_Model.GetRestText()));
    testhook::Report(testevent::AbsRestWheel(m_Model.GetWheel(), m_Model.GetRestText()));
    if (!done) return;
    m_WaitTimer.Stop();
    ShowPageAt(kAbsPageFinish);
}

void CAcABSHUSheet::EndWithCancel() {
    m_bReleasing = false;
    m_RunTimer.Stop();
    m_WaitTimer.Stop();
    if (IsModal()) EndModal(wxID_CANCEL);
}

void CAcABSHUSheet::Abandon() {
    m_pHost = nullptr;
    EndWithCancel();
}

// ---- host screen ------------------------------------------------------------------

CCtrlABSHU::~CCtrlABSHU() {
    *m_pAlive = false;
    if (m_pSheet) m_pSheet->Abandon();
}

bool CCtrlABSHU::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    (void)kRegistered;
    if (parent == nullptr) return false;
    m_pTest = parent->GetBridge().GetActiveTest(m_nFormId);
    if (m_pTest == nullptr) return false;
    CCtrlAcItem* item = FindControlItem(parent->GetBridge().ControlItems(), m_pTest->controlId);
    if (item == nullptr) return false;
    if (!CFuncWnd::Create(rect, parent, id)) return false;
    m_nHelpContextId = m_pTest->helpContextId != 0 ? m_pTest->helpContextId : kDefaultHelpContext;
    SetLabel(wxString::FromUTF8(ItemText(m_pTest->title)));
    m_pLogic = std::make_unique<CAbsHuLogic>(static_cast<IAbsHuHost&>(*this), item);
    return true;
}

void CCtrlABSHU::OnActivateForm(int reason) {
    CFuncWnd::OnActivateForm(reason);
    if (IsClosePosted() || m_bWizardStarted) return;
    m_bWizardStarted = true;
    // The wizard runs once the manager has finished pushing this screen, so
    // that leaving it closes this screen and never the one below.
    CallAfter([this] { RunWizard(); });
}

void CCtrlABSHU::RunWizard() {
    if (IsClosePosted() || IsClosePending()) return;
    testhook::Report(testevent::kAbsWizardOpened);
    // Closing the frame while the wizard runs destroys this screen once the
    // release is answered, inside the wizard's loop.
    const std::shared_ptr<bool> alive = m_pAlive;
    auto* sheet = new CAcABSHUSheet(wxGetTopLevelParent(this), this, m_Model);
    m_pSheet = sheet;
    sheet->Run();
    delete sheet;
    testhook::Report(testevent::kAbsWizardClosed);
    if (!*alive) return;
    m_pSheet = nullptr;
    if (!IsClosePosted()) ChangeForm(0, 0);
}

void CCtrlABSHU::StartRun() {
    if (m_pLogic) m_pLogic->Run(m_Model.GetWheel());
}

bool CCtrlABSHU::ReleaseThen(CAbsHuLogic::Then then) {
    return m_pLogic && m_pLogic->Release(then);
}

bool CCtrlABSHU::RequestClose() {
    if (m_bClosePending || m_bClosePosted) return true;
    if (!IsWaitingReply() && m_pLogic && m_pLogic->Release(CAbsHuLogic::Then::kNothing)) {
        // The release's reply completes the close.
        m_bClosePending = true;
        return true;
    }
    return CFuncWnd::RequestClose();
}

void CCtrlABSHU::ShowSelectPage() {
    if (m_pSheet) m_pSheet->OnReleased();
}

void CCtrlABSHU::OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) {
    if (m_pLogic) {
        m_pLogic->OnReply(request, result);
    } else {
        CFormBase::OnTransactionDone(request, result);
    }
}

void CCtrlABSHU::BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) {
    const REQUEST_SESSION session =
        GetManager() ? GetManager()->GetBridge().GetRequestSession() : REQUEST_SESSION{};
    ::BuildRequest(msg, block.code, block.params, 0, 0, 0, session);
}

std::uint32_t CCtrlABSHU::GetLastError() const {
    return m_pManager ? m_pManager->GetLastError() : 0;
}

void CCtrlABSHU::SetLastError(std::uint32_t code) {
    if (m_pManager) m_pManager->SetLastError(code);
}

void CCtrlABSHU::ShowText(const std::string& text) {
    ShowMessage(text, 0);
}

std::string CCtrlABSHU::Text(const char* key) {
    return ItemText(key);
}

void CCtrlABSHU::EndWizard() {
    if (m_pSheet) m_pSheet->EndWithCancel();
}

void CCtrlABSHU::RunAnswered(int how) {
    testhook::Report(testevent::AbsRunAnswered(how));
    CallAfter([this, how] {
        if (m_pSheet) m_pSheet->OnRunAnswered(how);
    });
}
