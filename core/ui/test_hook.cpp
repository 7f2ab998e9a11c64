#include "core/ui/test_hook.h"

#include <wx/dcscreen.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "core/ui/command_ids.h"
#include "core/ui/func_wnd.h"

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
    const wxRect r = frame->GetScreenRect();
    wxBitmap bmp(r.width, r.height);
    wxMemoryDC mem(bmp);
    wxScreenDC screen;
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    mem.SelectObject(wxNullBitmap);
    Report(bmp.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) ? "screenshot saved"
                                                                     : "screenshot failed");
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
    } else if (action == "close") {
        Report("closing frame");
        frame->Close();
    } else if (action.starts_with("wait:")) {
        delay = std::atoi(action.c_str() + 5);
    } else if (action.starts_with("await:")) {
        // Waits (up to 30 s) until something was reported that starts with the text.
        const std::string text = action.substr(6);
        bool seen = false;
        for (const std::string& line : Reported()) seen = seen || line.starts_with(text);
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
    } else if (action == "report-keys") {
        std::string text = "keys";
        for (int i = 0; i < 12; ++i) {
            wxWindow* b = wxWindow::FindWindowById(ID_FUNCKEY_F1_CMD + i, frame);
            text += b && b->IsShown() ? (b->IsEnabled() ? " on" : " off") : " missing";
        }
        Report(text);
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
