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
    Destroying = true;
    ControlWnd = nullptr;
    if (ButtonMenu) {
        ButtonMenu->Release();
        ButtonMenu = nullptr;
    }
}

bool CCtrlMenu::Destroy() {
    Destroying = true;
    if (ControlWnd) {
        wxWindow* control = ControlWnd;
        ControlWnd = nullptr;
        control->Destroy();
    }
    return CFuncWnd::Destroy();
}

bool CCtrlMenu::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    (void)kRegistered;
    if (!CFuncWnd::Create(rect, parent, id)) return false;
    auto* source = dynamic_cast<IMenuSource*>(parent);
    if (!source ||
        !Model.Build(
            *source, FormId, [](const std::string& key) { return LookupText(key); }, parent->GetSystemName()))
        return false;

    SetLabel(wxString::FromUTF8(Model.GetTitle()));
    HelpContextId = Model.GetHelpContextId(HelpContextId);
    if (testhook::Enabled())
        for (const CCtrlMenuItem& item : Model.GetItems())
            testhook::Report(testevent::MenuItem(item.GetFlags(), item.GetText()));

    if (CreateControlAs<IButtonMenu>(kControlButtonMenu, &ButtonMenu) != CTRL_OK) ButtonMenu = nullptr;
    if (ButtonMenu) {
        const std::vector<MENU_BUTTON> buttons = Model.MakeButtons();
        ButtonMenu->Init(parent->GetViewFont(), Model.GetTitle().c_str(), static_cast<int>(buttons.size()),
                         buttons.data());
        ButtonMenu->SetSink(0, this);
        const wxSize client = GetClientSize();
        ButtonMenu->Create(win::WS_CHILD | win::WS_VISIBLE, {0, 0, client.x, client.y}, this, 0, &ControlWnd);
    }
    Bind(wxEVT_SET_FOCUS, &CCtrlMenu::OnSetFocus, this);
    Bind(wxEVT_SIZE, &CCtrlMenu::OnSize, this);
    return true;
}

void CCtrlMenu::OnActivateForm(int) {
    const bool session = Manager && Manager->IsSessionActive();
    const std::uint32_t lastError = Manager ? Manager->GetLastError() : 0;
    switch (CCtrlMenuModel::Activate(FormId, session, lastError)) {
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
    return Model.ChooseItem(
        index, [this](std::uint32_t formId) { return ChangeForm(formId, 0); },
        [this] { ShowMessage(LookupText("IDL_RES_FUNCTION_NOT_OPENED"), 0); });
}

void CCtrlMenu::OnSetFocus(wxFocusEvent& event) {
    if (!Destroying && ControlWnd) {
        ControlWnd->SetFocus();
        return;
    }
    event.Skip();
}

void CCtrlMenu::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (Destroying || !ControlWnd) return;
    ControlWnd->SetSize(GetClientSize());
    ControlWnd->Refresh();
}
