// Observation points for the window tests. With QUENTA_TEST_HOOK unset (as in
// production) every function here does nothing and every dialog is real.
// The hook reads two variables and changes nothing the product does: a test
// reaches the screens through the keys, clicks and settings a user has, and
// the hook stands in only for the dialogs a test cannot drive under Xvfb
// (message boxes, the desktop's file chooser and print dialog), answering
// them as a user would.
//   QUENTA_TEST_HOOK=1 (or "time": reports carry their time) reports events on stderr
//   QUENTA_TEST_ACTIONS=a;b... actions after the frame is shown (kActions in
//     test_hook.cpp names them all): "key:F12", "click:<label>", "type:<text>",
//     "press:<Return|Down|...|a>", "await:<reported text>", "settle",
//     "shot:<png path>", "menu:<command number>", "dialog:ok|cancel", ...
//     "answer:yes|no|show": message boxes from then on are answered Yes (the
//       default) or No, or shown for the test to click;
//     "answer:file=<path>[|<frame number>|<comment>]", "answer:file=accept"
//       (the proposed name in the proposed folder), "answer:file=cancel": the
//       next file chooser, in turn;
//     "answer:print=<file>[|native[|<from>-<to>]]" (before the first print):
//       printing goes to that PostScript file, or through the desktop's
//       dialog opened on it.
#ifndef QUENTA_CORE_UI_TEST_HOOK_H
#define QUENTA_CORE_UI_TEST_HOOK_H

#include <string>
#include <vector>

class wxWindow;

namespace testhook {

bool Enabled();
// One line "quenta: <text>" on stderr.
void Report(const std::string& text);
// Starts the action list against the frame (once, after it is shown).
void RunActions(wxWindow* frame);

// How a message box is answered under the hook.
enum class BoxAnswer { kYes, kNo, kShow };
BoxAnswer MessageBoxAnswer();

// A file chooser as the product opens it.
struct FileChooser {
    bool save = false;
    std::string title;
    std::string folder;
    std::string name;  // the proposed file name
};
// Under the hook the test's next "answer:file=" stands in for the chooser:
// true when answered, with the chosen path first in `fields` (then the typed
// frame number and comment); no fields is a cancel.
bool AnswerFileChooser(const FileChooser& chooser, std::vector<std::string>& fields);

// The test's "answer:print=": where printing goes; null without one.
struct PrintAnswer {
    std::string file;
    bool native = false;  // through the desktop's dialog
    int from = 0;         // its page range; 0 for every page
    int to = 0;
};
const PrintAnswer* PrintTarget();

}  // namespace testhook

// Registers the blank test menu when the hook is on and no menu exists.
void RegisterHookForms();

#endif
