#include "core/ui/test_hook.h"

#include <wx/bookctrl.h>
#include <wx/headerctrl.h>
#include <wx/listctrl.h>
#include <wx/propdlg.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "core/session/command_ids.h"
#include "core/ui/func_wnd.h"
#include "core/ui/lamp_status_bar.h"
#include "core/ui/native_print.h"
#include "core/ui/test_events.h"
#include "platform/dynamic_library.h"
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
        std::fprintf(stderr, "%s%s (%.1f ms)\n", testevent::kLinePrefix, text.c_str(), ms);
    } else {
        std::fprintf(stderr, "%s%s\n", testevent::kLinePrefix, text.c_str());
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
    Report(rc == 0 && wxFileExists(file) ? testevent::kScreenshotSaved : testevent::kScreenshotFailed);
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

// Looks in the newest modal dialog first, then under the frame, then in the
// other shown frames (the print preview, the help window).
wxWindow* FindTarget(wxWindow* frame, const wxString& label) {
    if (wxDialog* d = TopModalDialog())
        if (wxWindow* found = FindByLabel(d, label)) return found;
    if (wxWindow* found = FindByLabel(frame, label)) return found;
    for (wxWindow* w : wxTopLevelWindows)
        if (w != frame && w->IsShown() && dynamic_cast<wxFrame*>(w) != nullptr)
            if (wxWindow* found = FindByLabel(w, label)) return found;
    return nullptr;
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

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    for (std::string part; std::getline(ss, part, separator);) parts.push_back(part);
    return parts;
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

// One running action list: the frame, the parsed actions and where it stands.
struct Script {
    wxWindow* frame;
    std::shared_ptr<const std::vector<std::string>> actions;
    std::size_t index;
};

void Next(Script script);
// Runs the action at script.index after `delay` ms, unless the frame is gone by then.
void RunLater(Script script, int delay);

// What a handler asks for after its action: the next action after that many
// ms, the same action again shortly (it waits for something), or nothing (a
// modal loop it started runs the rest).
constexpr int kDefaultDelay = 50;
constexpr int kRetry = -1;
constexpr int kOwnLoop = -2;
// 600 polls of 50 ms: the 30 s every waiting action allows.
constexpr int kMaxPolls = 600;

using Handler = int (*)(const Script& script, const std::string& arg);

// Keys.

// A function key to whatever has the focus now, as a technician presses it.
int FocusedKeyF(const Script&, const std::string& arg) {
    if (!arg.starts_with("F")) return kDefaultDelay;
    const int n = std::atoi(arg.c_str() + 1);
    if (n >= 1 && n <= 12) {
        wxUIActionSimulator sim;
        sim.Char(WXK_F1 + n - 1);
        Report(testevent::PressedF(n));
    }
    return kDefaultDelay;
}

// The same to the frame, raised and focused first.
int KeyF(const Script& script, const std::string& arg) {
    script.frame->Raise();
    script.frame->SetFocus();
    return FocusedKeyF(script, arg);
}

int CtrlKey(const Script&, const std::string& arg) {
    if (const int code = KeyCode(arg)) {
        wxUIActionSimulator sim;
        sim.Char(code, wxMOD_CONTROL);
        Report(testevent::PressedCtrl(arg));
    }
    return kDefaultDelay;
}

// Any other key, to the window that has the focus (an open dialog first
// takes the X input focus, which no window manager gives it here).
int PressKey(const Script&, const std::string& arg) {
    if (wxDialog* d = TopModalDialog()) d->Raise();
    if (const int code = KeyCode(arg)) {
        wxUIActionSimulator sim;
        sim.Char(code);
        Report(testevent::Pressed(arg));
    }
    return kDefaultDelay;
}

// Text typed into the window that has the focus.
int TypeText(const Script&, const std::string& arg) {
    if (wxDialog* d = TopModalDialog()) d->Raise();
    auto* entry = dynamic_cast<wxTextEntry*>(wxWindow::FindFocus());
    wxUIActionSimulator sim;
    sim.Text(arg.c_str());
    // The keys come back through the X server; a loaded machine delivers them late, and the
    // next action (often the dialog's OK) must see all of them.
    const wxString wanted = wxString::FromUTF8(arg).Upper();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (entry != nullptr && wxWindow::FindFocus() != nullptr &&
           dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) == entry &&
           !entry->GetValue().Upper().Contains(wanted) && std::chrono::steady_clock::now() < deadline) {
        wxYield();
        wxMilliSleep(10);
    }
    Report(testevent::Typed(arg));
    return kDefaultDelay;
}

// The mouse.

// "<window id>:<delta>": the pointer goes over the middle of that window and
// a wheel turn arrives there; like the toolkit, a window that leaves the turn
// unhandled passes it to its parent.
int Wheel(const Script& script, const std::string& arg) {
    const std::size_t colon = arg.find(':');
    wxWindow* target =
        colon == std::string::npos ? nullptr : wxWindow::FindWindowById(std::atoi(arg.c_str()), script.frame);
    if (target == nullptr || !target->IsShownOnScreen()) {
        Report(testevent::NoWindow(arg));
        return kDefaultDelay;
    }
    const wxRect r = target->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(centre);
    wxYield();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(target);
    wheel.SetPosition(target->ScreenToClient(centre));
    wheel.m_wheelRotation = std::atoi(arg.c_str() + colon + 1);
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    for (wxWindow* w = target; w != nullptr; w = w->GetParent()) {
        wheel.SetEventObject(w);
        wheel.SetPosition(w->ScreenToClient(centre));
        if (w->GetEventHandler()->ProcessEvent(wheel)) break;
        if (w->IsTopLevel()) break;
    }
    Report(testevent::Wheel(arg));
    return kDefaultDelay;
}

// "<window id>:<from>:<to>": a left-button drag along the middle of that
// window from one fraction of its width to another (percent).
int Drag(const Script& script, const std::string& arg) {
    int id = 0, from = 0, to = 0;
    if (std::sscanf(arg.c_str(), "%d:%d:%d", &id, &from, &to) != 3) return kDefaultDelay;
    wxWindow* target = wxWindow::FindWindowById(id, script.frame);
    if (target == nullptr || !target->IsShownOnScreen()) {
        Report(testevent::NoWindow(arg));
        return kDefaultDelay;
    }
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
    Report(testevent::Dragged(arg));
    return kDefaultDelay;
}

// A left click in the middle of the shown, enabled window with that label;
// waits (up to 30 s) for it to appear.
int Click(const Script& script, const std::string& arg) {
    wxWindow* target = FindTarget(script.frame, wxString::FromUTF8(arg));
    static int clickPolls = 0;
    if ((!target || !target->IsEnabled()) && ++clickPolls < kMaxPolls) return kRetry;
    clickPolls = 0;
    if (target) {
        const wxRect r = target->GetScreenRect();
        wxUIActionSimulator sim;
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        wxYield();
        sim.MouseClick();
        Report(testevent::Clicked(arg));
    } else {
        Report(testevent::NoWindow(arg));
    }
    return kDefaultDelay;
}

// Waiting.

// One poll of a waiting action: again shortly while not done and the 30 s
// last, else on to the next action, the time-out reported.
int Poll(int& polls, bool done, const std::string& what) {
    if (!done && ++polls < kMaxPolls) return kRetry;
    polls = 0;
    if (!done) Report(testevent::AwaitTimedOut(what));
    return kDefaultDelay;
}

int Wait(const Script&, const std::string& arg) {
    return std::max(0, std::atoi(arg.c_str()));
}

// Waits (up to 30 s) until something was reported that starts with the text;
// a fresh wait only counts reports after the one that the previous wait found.
int AwaitReport(const std::string& text, bool fresh) {
    static std::size_t afterFound = 0;
    bool seen = false;
    for (std::size_t i = fresh ? afterFound : 0; i < Reported().size() && !seen; ++i) {
        if (Reported()[i].starts_with(text)) {
            seen = true;
            afterFound = i + 1;
        }
    }
    static int polls = 0;
    return Poll(polls, seen, text);
}

// Waits (up to 30 s) until a modal dialog is open and shown.
int AwaitDialog(const Script&, const std::string&) {
    const wxDialog* d = TopModalDialog();
    static int polls = 0;
    return Poll(polls, d != nullptr && d->IsShownOnScreen(), "dialog");
}

// Settled: twice in a row, a round trip to the X server (so that what the
// server has for the window by then is queued) and then the toolkit's idle
// time with no posted call left. Idle time comes only once every queued event,
// repaint and due timer is handled, also on a screen that polls all along.
int Settle(const Script&, const std::string&) {
    static bool watching = false;
    static bool idled = false;
    if (!watching) {
        wxTheApp->Bind(wxEVT_IDLE, [](wxIdleEvent& event) {
            idled = true;
            event.Skip();
        });
        watching = true;
    }
    constexpr int kRounds = 2;
    static int polls = 0;
    static int rounds = 0;
    const bool roundDone = polls > 0 && idled;
    if (roundDone && !wxTheApp->HasPendingEvents()) ++rounds;
    if (rounds < kRounds && ++polls < kMaxPolls) {
        if (polls == 1 || roundDone) {
            wxGetMousePosition();
            idled = false;
            wxWakeUpIdle();
        }
        return kRetry;
    }
    if (rounds < kRounds) Report(testevent::AwaitTimedOut(testaction::kSettle));
    polls = 0;
    rounds = 0;
    return kDefaultDelay;
}

// Waits (up to 30 s) until the desktop's print dialog is open and ready to print.
int AwaitPrintDialog(const Script&, const std::string&) {
    static int polls = 0;
    return Poll(polls, NativePrintDialogReady(), "print dialog");
}

int Await(const Script&, const std::string& arg) {
    return AwaitReport(arg, false);
}
int AwaitNew(const Script&, const std::string& arg) {
    return AwaitReport(arg, true);
}

// Windows and dialogs.

int CloseFrame(const Script& script, const std::string&) {
    Report(testevent::kClosingFrame);
    script.frame->Close();
    return kDefaultDelay;
}

// The window manager's close request (its close button, Alt+F4), handed to
// the toolkit as it arrives from the window manager, so that it meets what a
// technician's would meet: an open modal dialog may hold it back.
int WindowManagerClose(const Script& script, const std::string&) {
    // GdkEventAny of GTK 3; GDK_DELETE is 0.
    struct DeleteEvent {
        int type;
        void* window;
        signed char sendEvent;
    };
    using WidgetWindowFn = void* (*)(void*);
    using EventNewFn = DeleteEvent* (*)(int);
    using EventFn = void (*)(const DeleteEvent*);
    using RefFn = void* (*)(void*);
    const auto widgetWindow =
        reinterpret_cast<WidgetWindowFn>(platform::FindLoadedSymbol("gtk_widget_get_window"));
    const auto eventNew = reinterpret_cast<EventNewFn>(platform::FindLoadedSymbol("gdk_event_new"));
    const auto eventPut = reinterpret_cast<EventFn>(platform::FindLoadedSymbol("gdk_event_put"));
    const auto eventFree = reinterpret_cast<EventFn>(platform::FindLoadedSymbol("gdk_event_free"));
    const auto ref = reinterpret_cast<RefFn>(platform::FindLoadedSymbol("g_object_ref"));
    void* window =
        widgetWindow && script.frame->GetHandle() ? widgetWindow(script.frame->GetHandle()) : nullptr;
    if (!window || !eventNew || !eventPut || !eventFree || !ref) {
        Report(testevent::kNoWindowManagerClose);
        return kDefaultDelay;
    }
    Report(testevent::kClosingFrame);
    DeleteEvent* event = eventNew(0);
    // The event owns a reference to its window.
    event->window = ref(window);
    event->sendEvent = 1;
    eventPut(event);
    eventFree(event);
    return kDefaultDelay;
}

// The other shown frame: the print preview or the help window.
int CloseWindow(const Script& script, const std::string&) {
    for (wxWindow* w : wxTopLevelWindows) {
        if (w != script.frame && w->IsShown() && dynamic_cast<wxFrame*>(w) != nullptr) {
            Report(testevent::kClosingPreview);
            w->Close(true);
            break;
        }
    }
    return kDefaultDelay;
}

// "print" or "cancel": answers the desktop's print dialog once it is open and
// has selected its printer (up to 30 s).
int PrintDialog(const Script&, const std::string& arg) {
    const bool print = arg == "print";
    static int dialogPolls = 0;
    if (!RespondToNativePrintDialog(print) && ++dialogPolls < kMaxPolls) return kRetry;
    Report(dialogPolls < kMaxPolls ? testevent::kPrintDialogAnswered : testevent::kNoPrintDialog);
    dialogPolls = 0;
    return kDefaultDelay;
}

// A menu command by its number (window id or its 0x8000 form); a modal
// dialog it opens runs the rest of the actions in its own loop.
int MenuCommand(const Script& script, const std::string& arg) {
    const int id = std::atoi(arg.c_str()) & 0x7FFF;
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(script.frame);
    Report(testevent::MenuCommand(id));
    Script rest = script;
    ++rest.index;
    script.frame->CallAfter([rest] { Next(rest); });
    script.frame->GetEventHandler()->ProcessEvent(command);
    return kOwnLoop;
}

// The oldest modal dialog, where one is open.
wxDialog* FirstModalDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) return d;
    return nullptr;
}

int AnswerDialog(int button) {
    if (wxDialog* d = FirstModalDialog(); d != nullptr) {
        wxCommandEvent click(wxEVT_BUTTON, button);
        click.SetEventObject(d);
        d->GetEventHandler()->ProcessEvent(click);
        Report(testevent::Dialog(d->IsModal()));
    }
    return kDefaultDelay;
}

// "ok" or "cancel": that button of the oldest modal dialog.
int DialogButton(const Script&, const std::string& arg) {
    return AnswerDialog(arg == "ok" ? wxID_OK : wxID_CANCEL);
}

int ListRow(const Script& script, const std::string& arg) {
    wxDialog* d = TopModalDialog();
    const bool found = FocusListRow(d ? static_cast<wxWindow*>(d) : script.frame, wxString::FromUTF8(arg));
    Report(testevent::ListRow(found, arg));
    return kDefaultDelay;
}

// "<window id>:<index>": a choice of the modal dialog, as the user would pick it.
int SelectChoice(const Script&, const std::string& arg) {
    const int id = std::atoi(arg.c_str());
    const std::size_t colon = arg.find(':');
    const int entry = colon == std::string::npos ? 0 : std::atoi(arg.c_str() + colon + 1);
    wxDialog* d = FirstModalDialog();
    if (d == nullptr) return kDefaultDelay;
    auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowById(id, d));
    if (!choice || !choice->IsShownOnScreen() || entry >= static_cast<int>(choice->GetCount())) {
        Report(testevent::SelectFailed(id));
        return kDefaultDelay;
    }
    choice->SetSelection(entry);
    wxCommandEvent picked(wxEVT_CHOICE, id);
    picked.SetInt(entry);
    picked.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(picked);
    Report(testevent::Selected(id, entry));
    return kDefaultDelay;
}

// "<window id>": the keyboard goes to that window of the modal dialog.
int FocusWindow(const Script&, const std::string& arg) {
    wxDialog* d = FirstModalDialog();
    wxWindow* target = d ? wxWindow::FindWindowById(std::atoi(arg.c_str()), d) : nullptr;
    if (target == nullptr || !target->IsShownOnScreen()) {
        Report(testevent::NoWindow(arg));
        return kDefaultDelay;
    }
    target->SetFocus();
    return kDefaultDelay;
}

// "<index>": a page of the open property sheet, as a click on its tab.
int SheetPage(const Script&, const std::string& arg) {
    auto* sheet = dynamic_cast<wxPropertySheetDialog*>(TopModalDialog());
    const int page = std::atoi(arg.c_str());
    if (sheet && page >= 0 && static_cast<std::size_t>(page) < sheet->GetBookCtrl()->GetPageCount()) {
        sheet->GetBookCtrl()->SetSelection(static_cast<std::size_t>(page));
        Report(testevent::Page(page));
    } else {
        Report(testevent::PageFailed(page));
    }
    return kDefaultDelay;
}

// Answers to the dialogs a test cannot drive.

struct Answers {
    BoxAnswer box = BoxAnswer::kYes;
    std::deque<std::string> files;
    std::optional<PrintAnswer> print;
};

Answers& TestAnswers() {
    static Answers answers;
    return answers;
}

// "yes", "no", "show", "file=<answer>" or "print=<file>[|native[|<from>-<to>]]".
int Answer(const Script&, const std::string& arg) {
    Answers& a = TestAnswers();
    if (arg == "yes" || arg == "no" || arg == "show") {
        a.box = arg == "yes" ? BoxAnswer::kYes : arg == "no" ? BoxAnswer::kNo : BoxAnswer::kShow;
    } else if (arg.starts_with("file=")) {
        a.files.push_back(arg.substr(5));
    } else if (arg.starts_with("print=")) {
        const std::vector<std::string> parts = Split(arg.substr(6), '|');
        PrintAnswer print;
        print.file = parts.empty() ? std::string() : parts[0];
        print.native = parts.size() > 1 && parts[1] == "native";
        if (parts.size() > 2) std::sscanf(parts[2].c_str(), "%d-%d", &print.from, &print.to);
        a.print = print;
    } else {
        Report(testevent::AnswerRefused(arg));
    }
    return kDefaultDelay;
}

// Screenshots.

int FrameShot(const Script& script, const std::string& arg) {
    SaveShot(script.frame, arg);
    return kDefaultDelay;
}

// The whole screen, for windows other than the frame.
int RootShot(const Script&, const std::string& arg) {
    wxYield();
    const wxString file = wxString::FromUTF8(arg);
    const wchar_t* argv[] = {L"import", L"-window", L"root", file.wc_str(), nullptr};
    const long rc = wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS);
    Report(rc == 0 && wxFileExists(file) ? testevent::kScreenshotSaved : testevent::kScreenshotFailed);
    return kDefaultDelay;
}

// The open dialog alone.
int DialogShot(const Script&, const std::string& arg) {
    if (wxDialog* d = TopModalDialog()) {
        SaveShot(d, arg);
    } else {
        Report(testevent::kScreenshotFailedNoDialog);
    }
    return kDefaultDelay;
}

// Reports of what the window shows.

int ReportFocus(const Script&, const std::string&) {
    const wxWindow* focus = wxWindow::FindFocus();
    Report(focus ? testevent::Focus(focus->GetId(),
                                    wxString(focus->GetClassInfo()->GetClassName()).utf8_string())
                 : std::string(testevent::kFocusNone));
    return kDefaultDelay;
}

// The text of the shown window with that id.
int ReportLabel(const Script& script, const std::string& arg) {
    const int id = std::atoi(arg.c_str());
    wxWindow* w = wxWindow::FindWindowById(id, script.frame);
    // Then in every window, the print preview's among them.
    if (w == nullptr) w = wxWindow::FindWindowById(id);
    Report(testevent::Label(id, w ? w->GetLabel().utf8_string() : std::string("(none)")));
    return kDefaultDelay;
}

// wxWidgets lets only a header's own class read its columns; tests read them
// through the member it names.
struct HeaderColumnAccess : wxHeaderCtrlBase {
    static constexpr auto kColumn = &HeaderColumnAccess::GetColumn;
};

// Every shown list header under `root`, with the bars of the window it heads.
void ReportHeaders(wxWindow* root) {
    for (wxWindow* child : root->GetChildren()) {
        auto* header = dynamic_cast<wxHeaderCtrl*>(child);
        if (header == nullptr || !header->IsShownOnScreen()) {
            ReportHeaders(child);
            continue;
        }
        std::vector<int> widths;
        for (unsigned i = 0; i < header->GetColumnCount(); ++i) {
            const wxHeaderColumn& column = (header->*HeaderColumnAccess::kColumn)(i);
            if (column.IsShown()) widths.push_back(column.GetWidth());
        }
        wxWindow* list = header->GetParent();
        bool hBar = false, vBar = false;
        int room = list->GetClientSize().x;
        for (wxWindow* sibling : list->GetChildren()) {
            auto* bar = dynamic_cast<wxScrollBar*>(sibling);
            if (bar == nullptr || !bar->IsShown()) continue;
            (bar->IsVertical() ? vBar : hBar) = true;
            if (bar->IsVertical()) room -= bar->GetSize().x;
        }
        Report(testevent::Header(widths, header->GetPosition().x, room, hBar, vBar));
    }
}

int ReportHeadersAction(const Script& script, const std::string&) {
    ReportHeaders(script.frame);
    return kDefaultDelay;
}

// Processor time of the window thread, for measuring programs.
int ReportCpu(const Script&, const std::string&) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.3f", platform::ThreadCpuMilliseconds());
    std::string text = testevent::kCpu;
    text += ms;
    Report(text);
    return kDefaultDelay;
}

int ReportLamp(const Script& script, const std::string&) {
    auto* bar = dynamic_cast<CLampStatusBar*>(static_cast<wxFrame*>(script.frame)->GetStatusBar());
    Report(bar ? testevent::LampImage(bar->GetLampImage()) : std::string(testevent::kNoLamp));
    return kDefaultDelay;
}

int ReportKeys(const Script& script, const std::string&) {
    std::string text = testevent::kKeys;
    for (int i = 0; i < 12; ++i) {
        wxWindow* b = wxWindow::FindWindowById(ID_FUNCKEY_F1_CMD + i, script.frame);
        text += b && b->IsShown() ? (b->IsEnabled() ? " on" : " off") : " missing";
    }
    Report(text);
    std::string captions = testevent::kCaptions;
    for (int i = 0; i < 12; ++i) {
        wxWindow* b = wxWindow::FindWindowById(ID_FUNCKEY_F1_CMD + i, script.frame);
        captions += '|';
        if (b) captions += b->GetLabel().utf8_string();
    }
    Report(captions);
    const wxStatusBar* status = static_cast<wxFrame*>(script.frame)->GetStatusBar();
    Report(testevent::StatusBar(status && status->IsShown()));
    // Where each key lies inside its bar, in the bar's own coordinates.
    const wxWindow* bar = wxWindow::FindWindowById(ID_FUNCKEY_BAR, script.frame);
    if (!bar) return kDefaultDelay;
    for (int i = 0; i < 12; ++i) {
        const wxWindow* b = wxWindow::FindWindowById(ID_FUNCKEY_F1_CMD + i, script.frame);
        if (!b) continue;
        const wxRect r = b->GetRect();
        // The part of the bar inside the frame's client area.
        wxSize inside = bar->GetClientSize();
        inside.y = std::min(inside.y, script.frame->GetClientSize().y - bar->GetPosition().y);
        Report(testevent::KeyRect(i + 1, r.x, r.y, r.width, r.height, inside.x, inside.y));
    }
    return kDefaultDelay;
}

// "<width>,<height>": the frame resized as a window manager would; the frame's
// own minimum holds. Reports the size it took.
int FrameSize(const Script& script, const std::string& arg) {
    int width = 0;
    int height = 0;
    if (std::sscanf(arg.c_str(), "%d,%d", &width, &height) == 2) {
        const wxSize least = script.frame->GetMinSize();
        script.frame->SetSize(std::max(width, least.x), std::max(height, least.y));
        script.frame->Layout();
    }
    const wxSize size = script.frame->GetSize();
    Report(testevent::FrameSize(size.x, size.y));
    return kDefaultDelay;
}

// The actions by name; `takesArg` ones are written "name:<argument>", the
// others alone. Anything else is skipped.
struct ActionEntry {
    const char* name;
    bool takesArg;
    Handler handler;
};

constexpr ActionEntry kActions[] = {
    {"key", true, KeyF},
    {"fkey", true, FocusedKeyF},
    {"ctrl", true, CtrlKey},
    {"press", true, PressKey},
    {"type", true, TypeText},
    {"wheel", true, Wheel},
    {"drag", true, Drag},
    {"click", true, Click},
    {"wait", true, Wait},
    {testaction::kAwait, true, Await},
    {testaction::kAwaitNew, true, AwaitNew},
    {"awaitdialog", false, AwaitDialog},
    {"awaitprintdialog", false, AwaitPrintDialog},
    {testaction::kSettle, false, Settle},
    {"close", false, CloseFrame},
    {"close-window", false, CloseWindow},
    {"wm-close", false, WindowManagerClose},
    {"print-dialog", true, PrintDialog},
    {"answer", true, Answer},
    {"menu", true, MenuCommand},
    {"dialog", true, DialogButton},
    {"listrow", true, ListRow},
    {"select", true, SelectChoice},
    {"focus", true, FocusWindow},
    {"page", true, SheetPage},
    {"shot", true, FrameShot},
    {"rootshot", true, RootShot},
    {"dialogshot", true, DialogShot},
    {"report-focus", false, ReportFocus},
    {"label", true, ReportLabel},
    {"report-cpu", false, ReportCpu},
    {"report-lamp", false, ReportLamp},
    {"report-keys", false, ReportKeys},
    {"frame-size", true, FrameSize},
    {"report-headers", false, ReportHeadersAction},
};

// Runs one action, then schedules the rest.
void Next(Script script) {
    if (script.index >= script.actions->size()) return;
    const std::string& action = (*script.actions)[script.index];
    const std::size_t colon = action.find(':');
    const std::string name = action.substr(0, colon);
    const std::string arg = colon == std::string::npos ? std::string() : action.substr(colon + 1);
    int delay = kDefaultDelay;
    for (const ActionEntry& entry : kActions) {
        if (name == entry.name && entry.takesArg == (colon != std::string::npos)) {
            delay = entry.handler(script, arg);
            break;
        }
    }
    if (delay == kOwnLoop) return;
    if (delay == kRetry) {
        RunLater(script, kDefaultDelay);
        return;
    }
    ++script.index;
    RunLater(script, delay);
}

void RunLater(Script script, int delay) {
    wxWeakRef<wxWindow> weak(script.frame);
    auto timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [weak, script, timer](wxTimerEvent&) {
        timer->Stop();
        if (weak) Next(script);
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->StartOnce(delay);
}

// "a;b;c" into its non-empty actions.
std::vector<std::string> ParseActions(const char* list) {
    std::vector<std::string> actions = Split(list, ';');
    std::erase(actions, std::string());
    return actions;
}

}  // namespace

void RunActions(wxWindow* frame) {
    const char* v = Enabled() ? std::getenv("QUENTA_TEST_ACTIONS") : nullptr;
    if (!v || !*v) return;
    Script script{frame, std::make_shared<const std::vector<std::string>>(ParseActions(v)), 0};
    frame->CallAfter([script] { Next(script); });
}

BoxAnswer MessageBoxAnswer() {
    return TestAnswers().box;
}

bool AnswerFileChooser(const FileChooser& chooser, std::vector<std::string>& fields) {
    if (!Enabled()) return false;
    Report(testevent::FileDialogTitle(chooser.title));
    Report(testevent::FileDialogFolder(chooser.folder));
    fields.clear();
    std::deque<std::string>& answers = TestAnswers().files;
    if (answers.empty()) {
        // Never the desktop's dialog: nobody would answer it.
        Report(testevent::kFileDialogWithoutAnswer);
        return true;
    }
    const std::string answer = answers.front();
    answers.pop_front();
    Report(testevent::FileDialog(chooser.save, answer));
    if (answer == "cancel") return true;
    if (answer == "accept") {
        fields.push_back(chooser.folder + "/" + chooser.name);
    } else {
        fields = Split(answer, '|');
    }
    return true;
}

const PrintAnswer* PrintTarget() {
    const std::optional<PrintAnswer>& print = TestAnswers().print;
    return Enabled() && print ? &*print : nullptr;
}

}  // namespace testhook
