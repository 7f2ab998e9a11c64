// Observation points for the window tests. With QUENTA_TEST_HOOK unset (as in
// production) every function here does nothing and message boxes are real.
//   QUENTA_TEST_HOOK=1         report events on stderr, answer message boxes
//   QUENTA_TEST_ACTIONS=a;b... actions after the frame is shown: "key:F12",
//                              "close", "wait:<ms>" (a span of time the test needs),
//                              "await:<reported text>",
//                              "shot:<png path>", "options", "dialog-ok",
//                              "dialog-cancel", "report-keys",
//                              "report-cpu" (the window thread's CPU ms),
//                              "label:<window id>",
//                              "press:<Return|Down|...|a>", "click:<label>",
//                              "menu:<command number>", "type:<text>",
//                              "listrow:<row text>" (focuses a list row of the open dialog),
//                              "select:<choice id>:<index>" (in the modal dialog),
//                              "focus:<window id>" (in the modal dialog),
//                              "awaitnew:<text>" (after what the last wait found),
//                              "awaitdialog" (until a modal dialog is shown),
//                              "awaitprintdialog" (until the desktop's print dialog can print),
//                              "settle" (until the window has handled all it was sent),
//                              "report-lamp" (the status bar's lamp image),
//                              "fkey:F<n>" (no focus change), "ctrl:<key>",
//                              "wheel:<window id>:<delta>", "close-preview", "rootshot:<png>",
//                              "page:<index>" (of the open property sheet), "dialogshot:<png>"
#ifndef QUENTA_CORE_UI_TEST_HOOK_H
#define QUENTA_CORE_UI_TEST_HOOK_H

#include <string>

class wxWindow;

namespace testhook {

bool Enabled();
// The value of a QUENTA_TEST_* setting of the environment; null unless the hook is on.
const char* Setting(const char* name);
// One line "quenta: <text>" on stderr.
void Report(const std::string& text);
// Starts the action list against the frame (once, after it is shown).
void RunActions(wxWindow* frame);

}  // namespace testhook

// Registers the blank test menu when the hook is on and no menu exists.
void RegisterHookForms();

#endif
