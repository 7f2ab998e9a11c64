#include "screens/menu/ctrl_menu.h"

#include "controls/create_control.h"
#include "controls/win_names.h"
#include "core/text/dictionary.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

bool RegisterMenuScreen() {
    return RegisterFormFactory(kMenuScreen,
                               [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
                                   return static_cast<CFuncWnd*>(new CCtrlMenu(formId));
                               });
}

const bool kRegistered = RegisterMenuScreen();

}  // namespace

CCtrlMenu::~CCtrlMenu() {
    // The control's windows are still children here; its release takes them
    // down with its closing flags set, so nothing reaches this screen.
    m_bDestroying = true;
    m_pControlWnd = nullptr;
    if (m_pButtonMenu) {
        m_pButtonMenu->Release();
        m_pButtonMenu = nullptr;
    }
}

bool CCtrlMenu::Destroy() {
    m_bDestroying = true;
    if (m_pControlWnd) {
        wxWindow* control = m_pControlWnd;
        m_pControlWnd = nullptr;
        control->Destroy();
    }
    return CFuncWnd::Destroy();
}

bool CCtrlMenu::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    (void)kRegistered;
    if (!CFuncWnd::Create(rect, parent, id)) return false;
    auto* source = dynamic_cast<IMenuSource*>(parent);
    if (!source || !m_Model.Build(
                       *source, m_nFormId, [](const std::string& key) { return LookupText(key); },
                       parent->GetSystemName()))
        return false;

    SetLabel(wxString::FromUTF8(m_Model.GetTitle()));
    m_nHelpContextId = m_Model.GetHelpContextId(m_nHelpContextId);
    if (testhook::Enabled())
        for (const CCtrlMenuItem& item : m_Model.GetItems())
            testhook::Report(testevent::MenuItem(item.GetFlags(), item.GetText()));

    if (CreateControlAs<IButtonMenu>(kControlButtonMenu, &m_pButtonMenu) != CTRL_OK) m_pButtonMenu = nullptr;
    if (m_pButtonMenu) {
        const std::vector<MENU_BUTTON> buttons = m_Model.MakeButtons();
        m_pButtonMenu->Init(parent->GetViewFont(), m_Model.GetTitle().c_str(),
                            static_cast<int>(buttons.size()), buttons.data());
        m_pButtonMenu->SetSink(0, this);
        const wxSize client = GetClientSize();
        m_pButtonMenu->Create(win::WS_CHILD | win::WS_VISIBLE, {0, 0, client.x, client.y}, this, 0,
                              &m_pControlWnd);
    }
    Bind(wxEVT_SET_FOCUS, &CCtrlMenu::OnSetFocus, this);
    Bind(wxEVT_SIZE, &CCtrlMenu::OnSize, this);
    return true;
}

void CCtrlMenu::OnActivateForm(int) {
    const bool session = m_pManager && m_pManager->IsSessionActive();
    const std::uint32_t lastError = m_pManager ? m_pManager->GetLastError() : 0;
    switch (CCtrlMenuModel::Activate(m_nFormId, session, lastError)) {
        case CCtrlMenuModel::Activation::kLeave:
            ChangeForm(0, 0);
            return;
        case CCtrlMenuModel::Activation::kMainMenu:
            if (wxWindow* top = wxGetTopLevelParent(this))
                top->SetLabel(wxString::FromUTF8(LookupText("IDL_RES_MAINFRAME")));
            break;
        case CCtrlMenuModel::Activation::kKeys:
            break;
    }
    if (CCtrlManager* manager = GetManager())
        for (int i = 0; i < kFuncKeyCount; ++i) manager->SetFuncKey(i, &CCtrlMenuModel::kFuncKeys[i]);
}

int CCtrlMenu::OnItemChosen(int index) {
    return m_Model.ChooseItem(
        index, [this](std::uint32_t formId) { return ChangeForm(formId, 0); },
        [this] { ShowMessage(LookupText("IDL_RES_FUNCTION_NOT_OPENED"), 0); });
}

void CCtrlMenu::OnSetFocus(wxFocusEvent& event) {
    if (!m_bDestroying && m_pControlWnd) {
        m_pControlWnd->SetFocus();
        return;
    }
    event.Skip();
}

void CCtrlMenu::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (m_bDestroying || !m_pControlWnd) return;
    m_pControlWnd->SetSize(GetClientSize());
    m_pControlWnd->Refresh();
}
