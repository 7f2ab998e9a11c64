#include "core/ui/test_hook.h"

#include <wx/listctrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "core/ui/command_ids.h"
#include "core/ui/func_wnd.h"
#include "core/ui/lamp_status_bar.h"
#include "platform/thread_clock.h"

namespace testhook {

bool Enabled() {
    static const bool enabled = [] {
        const char* v = std::getenv("QUENTA_TEST_HOOK");
        return v && *v && std::string(v) != "0";
    }();
    return enabled;
}

std::vector<std::string>& Reported() {
    static std::vector<std::string> lines;
    return lines;
}

void Report(const std::string& text) {
    if (!Enabled()) return;
    Reported().push_back(text);
    // QUENTA_TEST_HOOK=time adds the time since the first report.
    static const bool timed = std::string(std::getenv("QUENTA_TEST_HOOK")) == "time";
    static const auto start = std::chrono::steady_clock::now();
    if (timed) {
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "quenta: %s (%.1f ms)\n", text.c_str(), ms);
    } else {
        std::fprintf(stderr, "quenta: %s\n", text.c_str());
    }
    std::fflush(stderr);
}

namespace {

void SaveShot(wxWindow* frame, const std::string& path) {
    // Let pending repaints reach the X server first, then take the picture
    // from the server itself: a screen DC under GTK 3 can hand back the
    // picture of an earlier capture.
    frame->Update();
    wxYield();
    const wxString file = wxString::FromUTF8(path);
    const wxRect r = frame->GetScreenRect();
    const wxString crop = wxString::Format("%dx%d+%d+%d", r.width, r.height, r.x, r.y);
    const wchar_t* argv[] = {L"import", L"-window", L"root", L"-crop", crop.wc_str(), file.wc_str(), nullptr};
    const long rc = wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS);
    Report(rc == 0 && wxFileExists(file) ? "screenshot saved" : "screenshot failed");
}

// A shown window under `root` whose label (with or without its mnemonic) is `label`, depth first.
wxWindow* FindByLabel(wxWindow* root, const wxString& label) {
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsShown()) continue;
        if (child->GetLabel() == label || wxControl::RemoveMnemonics(child->GetLabel()) == label)
            return child;
        if (wxWindow* found = FindByLabel(child, label)) return found;
    }
    return nullptr;
}

// The newest modal dialog, where one is open.
wxDialog* TopModalDialog() {
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it)
        if (auto* d = dynamic_cast<wxDialog*>(*it); d && d->IsModal()) return d;
    return nullptr;
}

// Looks in the newest modal dialog first, then under the frame.
wxWindow* FindTarget(wxWindow* frame, const wxString& label) {
    if (wxDialog* d = TopModalDialog())
        if (wxWindow* found = FindByLabel(d, label)) return found;
    return FindByLabel(frame, label);
}

// Focuses and selects the row with that text in a report list of the newest modal dialog.
bool FocusListRow(wxWindow* root, const wxString& text) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* list = dynamic_cast<wxListCtrl*>(child); list && list->IsShownOnScreen()) {
            const long row = list->FindItem(-1, text);
            if (row >= 0) {
                list->SetFocus();
                list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                list->EnsureVisible(row);
                return true;
            }
        }
        if (FocusListRow(child, text)) return true;
    }
    return false;
}

int KeyCode(const std::string& name) {
    static const std::pair<const char*, int> keys[] = {
        {"Return", WXK_RETURN}, {"Escape", WXK_ESCAPE}, {"Tab", WXK_TAB},       {"Space", WXK_SPACE},
        {"Up", WXK_UP},         {"Down", WXK_DOWN},     {"Left", WXK_LEFT},     {"Right", WXK_RIGHT},
        {"Home", WXK_HOME},     {"End", WXK_END},       {"PageUp", WXK_PAGEUP}, {"PageDown", WXK_PAGEDOWN}};
    for (const auto& [n, code] : keys)
        if (name == n) return code;
    return name.size() == 1 ? name[0] : 0;
}

// Runs one action, then schedules the rest.
void Next(wxWindow* frame, std::shared_ptr<std::vector<std::string>> actions, std::size_t index) {
    if (index >= actions->size()) return;
    const std::string action = (*actions)[index];
    int delay = 50;
    if (action.starts_with("key:F")) {
        const int n = std::atoi(action.c_str() + 5);
        if (n >= 1 && n <= 12) {
            frame->Raise();
            frame->SetFocus();
            wxUIActionSimulator sim;
            sim.Char(WXK_F1 + n - 1);
            Report("pressed F" + std::to_string(n));
        }
    } else if (action.starts_with("fkey:F")) {
        // A function key to whatever has the focus now, as a technician presses it.
        const int n = std::atoi(action.c_str() + 6);
        if (n >= 1 && n <= 12) {
            wxUIActionSimulator sim;
            sim.Char(WXK_F1 + n - 1);
            Report("pressed F" + std::to_string(n));
        }
    } else if (action.starts_with("ctrl:")) {
        if (const int code = KeyCode(action.substr(5))) {
            wxUIActionSimulator sim;
            sim.Char(code, wxMOD_CONTROL);
            Report("pressed Ctrl+" + action.substr(5));
        }
    } else if (action.starts_with("wheel:")) {
        // "wheel:<window id>:<delta>": the pointer goes over the middle of that
        // window and a wheel turn arrives there; like the toolkit, a window that
        // leaves the turn unhandled passes it to its parent.
        const std::string wheelArgs = action.substr(6);
        const std::size_t colon = wheelArgs.find(':');
        wxWindow* target =
            colon == std::string::npos ? nullptr : wxWindow::FindWindowById(std::atoi(wheelArgs.c_str()), frame);
        if (target != nullptr && target->IsShownOnScreen()) {
            const wxRect r = target->GetScreenRect();
            const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
            wxUIActionSimulator sim;
            sim.MouseMove(centre);
            wxYield();
            wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
            wheel.SetEventObject(target);
            wheel.SetPosition(target->ScreenToClient(centre));
            wheel.m_wheelRotation = std::atoi(wheelArgs.c_str() + colon + 1);
            wheel.m_wheelDelta = 120;
            wheel.m_linesPerAction = 3;
            wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
            for (wxWindow* w = target; w != nullptr; w = w->GetParent()) {
                wheel.SetEventObject(w);
                wheel.SetPosition(w->ScreenToClient(centre));
                if (w->GetEventHandler()->ProcessEvent(wheel)) break;
                if (w->IsTopLevel()) break;
            }
            Report("wheel " + wheelArgs);
        } else {
            Report("no window " + wheelArgs);
        }
    } else if (action.starts_with("drag:")) {
        // "drag:<window id>:<from>:<to>": a left-button drag along the middle
        // of that window from one fraction of its width to another (percent).
        int id = 0, from = 0, to = 0;
        if (std::sscanf(action.c_str() + 5, "%d:%d:%d", &id, &from, &to) == 3) {
            wxWindow* target = wxWindow::FindWindowById(id, frame);
            if (target != nullptr && target->IsShownOnScreen()) {
                const wxRect r = target->GetScreenRect();
                const int y = r.y + r.height / 2;
                auto x = [&r](int percent) { return r.x + std::clamp(r.width * percent / 100, 1, r.width - 2); };
                wxUIActionSimulator sim;
                sim.MouseMove(x(from), y);
                wxYield();
                sim.MouseDown();
                wxYield();
                for (int step = 1; step <= 8; ++step) {
                    sim.MouseMove(x(from + (to - from) * step / 8), y);
                    wxYield();
                }
                sim.MouseUp();
                Report("dragged " + action.substr(5));
            } else {
                Report("no window " + action.substr(5));
            }
        }
    } else if (action == "report-focus") {
        const wxWindow* focus = wxWindow::FindFocus();
        Report(focus ? "focus " + std::to_string(focus->GetId()) + " " +
                           wxString(focus->GetClassInfo()->GetClassName()).utf8_string()
                     : std::string("focus none"));
    } else if (action == "close-preview") {
        for (wxWindow* w : wxTopLevelWindows) {
            if (w != frame && w->IsShown() && dynamic_cast<wxFrame*>(w) != nullptr) {
                Report("closing preview");
                w->Close(true);
                break;
            }
        }
    } else if (action.starts_with("rootshot:")) {
        // The whole screen, for windows other than the frame.
        wxYield();
        const wxString file = wxString::FromUTF8(action.substr(9));
        const wchar_t* argv[] = {L"import", L"-window", L"root", file.wc_str(), nullptr};
        const long rc = wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS);
        Report(rc == 0 && wxFileExists(file) ? "screenshot saved" : "screenshot failed");
    } else if (action.starts_with("press:")) {
        // Any other key, to the window that has the focus (an open dialog
        // first takes the X input focus, which no window manager gives it here).
        if (wxDialog* d = TopModalDialog()) d->Raise();
        if (const int code = KeyCode(action.substr(6))) {
            wxUIActionSimulator sim;
            sim.Char(code);
            Report("pressed " + action.substr(6));
        }
    } else if (action.starts_with("click:")) {
        // A left click in the middle of the shown, enabled window with that
        // label; waits (up to 30 s) for it to appear.
        wxWindow* target = FindTarget(frame, wxString::FromUTF8(action.substr(6)));
        static int clickPolls = 0;
        if ((!target || !target->IsEnabled()) && ++clickPolls < 600) {
            wxWeakRef<wxWindow> weak(frame);
            auto timer = new wxTimer();
            timer->Bind(wxEVT_TIMER, [weak, actions, index, timer](wxTimerEvent&) {
                timer->Stop();
                if (weak) Next(weak.get(), actions, index);
                wxTheApp->CallAfter([timer] { delete timer; });
            });
            timer->StartOnce(50);
            return;
        }
        clickPolls = 0;
        if (target) {
            const wxRect r = target->GetScreenRect();
            wxUIActionSimulator sim;
            sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
            wxYield();
            sim.MouseClick();
            Report("clicked " + action.substr(6));
        } else {
            Report("no window " + action.substr(6));
        }
    } else if (action.starts_with("type:")) {
        // Text typed into the window that has the focus.
        if (wxDialog* d = TopModalDialog()) d->Raise();
        wxUIActionSimulator sim;
        sim.Text(action.substr(5).c_str());
        Report("typed " + action.substr(5));
    } else if (action.starts_with("listrow:")) {
        wxDialog* d = TopModalDialog();
        const bool found =
            FocusListRow(d ? static_cast<wxWindow*>(d) : frame, wxString::FromUTF8(action.substr(8)));
        Report((found ? "list row " : "no list row ") + action.substr(8));
    } else if (action == "close") {
        Report("closing frame");
        frame->Close();
    } else if (action.starts_with("wait:")) {
        delay = std::atoi(action.c_str() + 5);
    } else if (action.starts_with("await:") || action.starts_with("awaitnew:")) {
        // Waits (up to 30 s) until something was reported that starts with the text;
        // "awaitnew:" only counts reports after the one that the previous wait found.
        const bool fresh = action.starts_with("awaitnew:");
        const std::string text = action.substr(fresh ? 9 : 6);
        static std::size_t afterFound = 0;
        bool seen = false;
        for (std::size_t i = fresh ? afterFound : 0; i < Reported().size() && !seen; ++i) {
            if (Reported()[i].starts_with(text)) {
                seen = true;
                afterFound = i + 1;
            }
        }
        static int polls = 0;
        if (!seen && ++polls < 600) {
            wxWeakRef<wxWindow> weak(frame);
            auto timer = new wxTimer();
            timer->Bind(wxEVT_TIMER, [weak, actions, index, timer](wxTimerEvent&) {
                timer->Stop();
                if (weak) Next(weak.get(), actions, index);
                wxTheApp->CallAfter([timer] { delete timer; });
            });
            timer->StartOnce(50);
            return;
        }
        polls = 0;
        if (!seen) Report("await timed out: " + text);
    } else if (action.starts_with("shot:")) {
        SaveShot(frame, action.substr(5));
    } else if (action == "options") {
        wxCommandEvent command(wxEVT_MENU, ID_TOOL_OPTION);
        command.SetEventObject(frame);
        // A modal sheet: its own loop runs the rest of the actions.
        frame->CallAfter([frame, actions, index] { Next(frame, actions, index + 1); });
        frame->GetEventHandler()->ProcessEvent(command);
        return;
    } else if (action.starts_with("menu:")) {
        // A menu command by its number (window id or its 0x8000 form); a
        // modal dialog it opens runs the rest of the actions in its own loop.
        const int id = std::atoi(action.c_str() + 5) & 0x7FFF;
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(frame);
        Report("menu " + std::to_string(id));
        frame->CallAfter([frame, actions, index] { Next(frame, actions, index + 1); });
        frame->GetEventHandler()->ProcessEvent(command);
        return;
    } else if (action == "dialog-ok" || action == "dialog-cancel") {
        for (wxWindow* w : wxTopLevelWindows) {
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) {
                wxCommandEvent click(wxEVT_BUTTON, action == "dialog-ok" ? wxID_OK : wxID_CANCEL);
                click.SetEventObject(d);
                d->GetEventHandler()->ProcessEvent(click);
                Report(std::string("dialog ") + (d->IsModal() ? "stays open" : "closed"));
                break;
            }
        }
    } else if (action.starts_with("select:")) {
        // "select:<window id>:<index>": a choice of the modal dialog, as the user would pick it.
        const int id = std::atoi(action.c_str() + 7);
        const std::size_t colon = action.find(':', 7);
        const int entry = colon == std::string::npos ? 0 : std::atoi(action.c_str() + colon + 1);
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<wxDialog*>(w);
            if (!d || !d->IsModal()) continue;
            auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowById(id, d));
            if (!choice || !choice->IsShownOnScreen() || entry >= static_cast<int>(choice->GetCount())) {
                Report("select failed " + std::to_string(id));
                break;
            }
            choice->SetSelection(entry);
            wxCommandEvent picked(wxEVT_CHOICE, id);
            picked.SetInt(entry);
            picked.SetEventObject(choice);
            choice->GetEventHandler()->ProcessEvent(picked);
            Report("selected " + std::to_string(id) + " " + std::to_string(entry));
            break;
        }
    } else if (action.starts_with("label:")) {
        // The text of the shown window with that id.
        const int id = std::atoi(action.c_str() + 6);
        wxWindow* w = wxWindow::FindWindowById(id, frame);
        Report("label " + std::to_string(id) + " " + (w ? w->GetLabel().utf8_string() : std::string("(none)")));
    } else if (action == "report-cpu") {
        // Processor time of the window thread, for measuring programs.
        char text[48];
        std::snprintf(text, sizeof text, "cpu %.3f", platform::ThreadCpuMilliseconds());
        Report(text);
    } else if (action == "report-lamp") {
        auto* bar = dynamic_cast<CLampStatusBar*>(static_cast<wxFrame*>(frame)->GetStatusBar());
        Report(bar ? "lamp image " + std::to_string(bar->GetLampImage()) : std::string("no lamp"));
    } else if (action == "report-keys") {
        std::string text = "keys";
        for (int i = 0; i < 12; ++i) {
            wxWindow* b = wxWindow::FindWindowById(ID_FUNCKEY_F1_CMD + i, frame);
            text += b && b->IsShown() ? (b->IsEnabled() ? " on" : " off") : " missing";
        }
        Report(text);
        std::string captions = "captions";
        for (int i = 0; i < 12; ++i) {
            wxWindow* b = wxWindow::FindWindowById(ID_FUNCKEY_F1_CMD + i, frame);
            captions += "|" + (b ? b->GetLabel().utf8_string() : std::string());
        }
        Report(captions);
        Report(std::string("status bar ") + (static_cast<wxFrame*>(frame)->GetStatusBar() &&
                                                     static_cast<wxFrame*>(frame)->GetStatusBar()->IsShown()
                                                 ? "shown"
                                                 : "missing"));
    }
    wxWeakRef<wxWindow> weak(frame);
    auto timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [weak, actions, index, timer](wxTimerEvent&) {
        timer->Stop();
        if (weak) Next(weak.get(), actions, index + 1);
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->StartOnce(delay);
}

}  // namespace

void RunActions(wxWindow* frame) {
    if (!Enabled()) return;
    const char* v = std::getenv("QUENTA_TEST_ACTIONS");
    if (!v || !*v) return;
    auto actions = std::make_shared<std::vector<std::string>>();
    std::stringstream ss(v);
    std::string item;
    while (std::getline(ss, item, ';'))
        if (!item.empty()) actions->push_back(item);
    frame->CallAfter([frame, actions] { Next(frame, actions, 0); });
}

}  // namespace testhook
