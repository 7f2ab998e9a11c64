// A blank main menu for the window tests, registered only when the test
// hook is on and no screen family has claimed the menu ids. It enables F12,
// so the tests can leave it and end the program as the real menu allows.
#include "core/session/func_keys.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/func_wnd.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

constexpr char kHookMenuScreen[] = "CHookMenuForm";
// The type id a menu screen stores in its settings files.
constexpr std::uint32_t kTypeHookMenu = 1;

class CHookMenuForm : public CFuncWnd {
public:
    explicit CHookMenuForm(std::uint32_t formId) : CFuncWnd(kTypeHookMenu, formId) {}
    void OnActivateForm(int reason) override {
        static const FUNCKEY_DEF keys[12] = {{true, nullptr},  {false, nullptr}, {false, nullptr},
                                             {false, nullptr}, {false, nullptr}, {false, nullptr},
                                             {false, nullptr}, {false, nullptr}, {false, nullptr},
                                             {false, nullptr}, {false, nullptr}, {true, nullptr}};
        for (int i = 0; i < 12; ++i) GetManager()->SetFuncKey(i, &keys[i]);
        testhook::Report(testevent::MenuActivated(reason));
        CFuncWnd::OnActivateForm(reason);
    }
    bool RequestClose() override {
        testhook::Report(testevent::kMenuAskedToClose);
        return CFuncWnd::RequestClose();
    }
};

}  // namespace

void RegisterHookForms() {
    if (!testhook::Enabled() || DecideForm(1, false).action == FormAction::kScreen) return;
    if (!RegisterFormRange({1, 0xFFFF, FormSource::kAny, kHookMenuScreen, kTypeHookMenu, false})) return;
    RegisterFormFactory(kHookMenuScreen, [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
        return new CHookMenuForm(formId);
    });
}
