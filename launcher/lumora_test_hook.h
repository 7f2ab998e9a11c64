// Observation points for the launcher's window tests. With LUMORA_TEST_HOOK
// unset (as in production) nothing is reported and message boxes are real.
//   LUMORA_TEST_HOOK=1           report events on stderr ("lumora: ..."),
//                                message boxes reported instead of shown
//   LUMORA_TEST_ACTIONS=a;b...   after the dialog is shown: "await:<text>",
//                                "wait:<ms>", "click:install|remove|exit",
//                                "shot:<png path>", "classic", "themed", "close"
#ifndef QUENTA_LAUNCHER_LUMORA_TEST_HOOK_H
#define QUENTA_LAUNCHER_LUMORA_TEST_HOOK_H

#include <string>
#include <string_view>

class CLauncherDlg;

namespace lumorahook {

bool Enabled();
// "lumora: <what><detail>" on stderr.
void Report(std::string_view what, std::string_view detail = {});
void RunActions(CLauncherDlg* dialog);

}  // namespace lumorahook

#endif
