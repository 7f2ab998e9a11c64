#include "launcher/lumora_test_hook.h"

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "launcher/icon_button.h"
#include "launcher/launcher_dlg.h"

namespace lumorahook {

namespace {

std::vector<std::string>& Reported() {
    static std::vector<std::string> lines;
    return lines;
}

std::vector<std::string> SplitActions(const std::string& text) {
    std::vector<std::string> actions;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = text.find(';', pos);
        const std::string action = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!action.empty()) actions.push_back(action);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return actions;
}

void SaveShot(const std::string& path) {
    wxYield();
    const wxString file = wxString::FromUTF8(path);
    const wchar_t* argv[] = {L"import", L"-window", L"root", file.wc_str(), nullptr};
    const long rc = wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS);
    Report(rc == 0 && wxFileExists(file) ? "screenshot saved" : "screenshot failed");
}

void Next(wxWeakRef<CLauncherDlg> dialog, std::shared_ptr<std::vector<std::string>> actions,
          std::size_t index);

void After(int ms, wxWeakRef<CLauncherDlg> dialog, std::shared_ptr<std::vector<std::string>> actions,
           std::size_t index) {
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, dialog, actions, index](wxTimerEvent&) {
        timer->Stop();
        wxTheApp->CallAfter([timer] { delete timer; });
        Next(dialog, actions, index);
    });
    timer->StartOnce(ms);
}

void Next(wxWeakRef<CLauncherDlg> dialog, std::shared_ptr<std::vector<std::string>> actions,
          std::size_t index) {
    if (!dialog || index >= actions->size()) return;
    const std::string& action = (*actions)[index];
    if (action.starts_with("await:")) {
        const std::string text = action.substr(6);
        bool seen = false;
        for (const std::string& line : Reported()) seen = seen || line.starts_with(text);
        static int polls = 0;
        if (!seen && ++polls < 1200) {
            After(50, dialog, actions, index);
            return;
        }
        polls = 0;
        if (!seen) Report("await timed out: ", text);
    } else if (action.starts_with("wait:")) {
        After(std::atoi(action.c_str() + 5), dialog, actions, index + 1);
        return;
    } else if (action.starts_with("click:")) {
        const std::string which = action.substr(6);
        CIconButton* button = which == "install"  ? dialog->InstallButton()
                              : which == "remove" ? dialog->RemoveButton()
                                                  : dialog->ExitButton();
        if (!button->IsShown() || !button->IsEnabled()) {
            Report("click refused ", which);
        } else {
            // Later awaits look only at what the click brings.
            Reported().clear();
            Report("click ", which);
            // The rest goes on after the click's own work.
            dialog->CallAfter([dialog, actions, index] { Next(dialog, actions, index + 1); });
            button->Click();
            return;
        }
    } else if (action.starts_with("shot:")) {
        SaveShot(action.substr(5));
    } else if (action == "classic" || action == "themed") {
        dialog->SetThemed(action == "themed");
        dialog->Update();
        Report(action, " look");
    } else if (action == "close") {
        Report("closing");
        dialog->Close();
        return;
    }
    dialog->CallAfter([dialog, actions, index] { Next(dialog, actions, index + 1); });
}

}  // namespace

bool Enabled() {
    static const bool on = [] {
        const char* value = std::getenv("LUMORA_TEST_HOOK");
        return value && *value && std::string(value) != "0";
    }();
    return on;
}

void Report(std::string_view what, std::string_view detail) {
    if (!Enabled()) return;
    std::string text(what);
    text += detail;
    Reported().push_back(text);
    std::fprintf(stderr, "lumora: %s\n", text.c_str());
    std::fflush(stderr);
}

void RunActions(CLauncherDlg* dialog) {
    if (!Enabled()) return;
    const char* text = std::getenv("LUMORA_TEST_ACTIONS");
    if (!text) return;
    auto actions = std::make_shared<std::vector<std::string>>(SplitActions(text));
    wxWeakRef<CLauncherDlg> weak(dialog);
    After(300, weak, actions, 0);
}

}  // namespace lumorahook
