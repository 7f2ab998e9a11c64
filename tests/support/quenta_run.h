// Runs the real program against a boxsim child: private settings roots with
// libzeph32.so registered as the interface and pointed at the box's
// pseudo-terminal, the test hook on, and the program's reports collected.
#ifndef QUENTA_TESTS_SUPPORT_QUENTA_RUN_H
#define QUENTA_TESTS_SUPPORT_QUENTA_RUN_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/e2e_harness.h"

namespace e2e {

struct QuentaRun {
    int ExitCode = -1;
    double Seconds = 0;
    std::vector<std::string> Lines;  // the "quenta: " reports, prefix removed
    std::string Output;              // all of stderr
    bool Has(const std::string& text) const;
    // Reports that start with the text.
    std::vector<std::string> Starting(const std::string& text) const;
};

// What went wrong at the end of a run that should have ended cleanly: a
// non-zero exit, a timed-out wait, a missing window, a sanitizer report or a
// toolkit warning; empty when nothing did.
std::string EndProblems(const QuentaRun& run);

// Whether the program's stderr holds a toolkit (Gtk, GLib, GLib-GObject) warning or critical.
bool HasToolkitWarnings(const QuentaRun& run);

// Registers libzeph32.so of the build as the only interface in the machine root.
bool RegisterZeph32(std::string& error);

// Runs quenta to its end (at most `seconds`) with the test actions and extra environment.
QuentaRun RunQuenta(const std::string& actions, const std::map<std::string, std::string>& env = {},
                    int seconds = 90);
// The same with another program file: a link to the program in a folder of
// its own, which then finds its Database folder beside itself.
QuentaRun RunQuentaAt(const std::string& program, const std::string& actions,
                      const std::map<std::string, std::string>& env = {}, int seconds = 90);
// The demonstration (scripts/run-quenta.sh on this build: boxsim, Zeph32
// registered for its port, quenta) run to its end with the test actions, the
// variables in `env` and the script's options; its stderr is kept in `errPath`.
QuentaRun RunDemoScript(const std::string& actions, const std::map<std::string, std::string>& env,
                        const std::string& scriptOptions, const std::string& errPath, int seconds = 150);

// The raw channel values (item id -> raw value) of every "datalist sample" event, in order.
std::vector<std::map<std::uint32_t, std::uint32_t>> DataListSamples(const QuentaRun& run);

// The generic OBD-II samples of engine speed (PID 0x0C), vehicle speed (0x0D) and coolant
// temperature (0x05) held against what the ECUs sent: `answers(ecu, pid)` gives the 0x41 answers
// for a PID (service byte first) of one ECU (K-line address or CAN id), or of any ECU for 0 (the
// module's item, one answering ECU). Counts the values checked and names those no answer carried.
struct OBD_SAMPLE_CHECK {
    std::size_t nChecked = 0;
    std::vector<std::string> unsent;  // "<item id> <raw value>", hexadecimal
};
OBD_SAMPLE_CHECK CheckObdSamples(
    const QuentaRun& run,
    const std::function<std::vector<std::vector<std::uint8_t>>(std::uint32_t ecu, std::uint8_t pid)>&
        answers);

// The cells of a freeze-frame report ("freezeframe frame <n> dtc <code> | <cell> | ..."), one a row.
std::vector<std::string> FreezeFrameCells(const std::string& report);

// A generic OBD-II freeze frame's cells held against what the ECU stored: cell i shows PID
// pids[i] of frame 0, `answers(pid)` gives the 0x42 answers for a PID (42 PID 00 A B ...), and a
// cell is right within half a step of the shown resolution. Names each cell that is wrong or
// that no answer carried, and a row count other than the PIDs'.
std::vector<std::string> CheckObdFreezeFrame(
    const std::vector<std::string>& cells, const std::vector<std::uint8_t>& pids,
    const std::function<std::vector<std::vector<std::uint8_t>>(std::uint8_t)>& answers);

// Actions from the main menu to the engine's data list.
std::string ToEngineDataList();

// Actions on a polling data list that arm a data trigger in the wizard, as a
// technician does: F4, Data, the item's row ticked with Space, the level typed
// (slope Rising), the post-trigger count typed, Finish; they end once the
// wizard reported it finished.
std::string ArmDataTriggerInWizard(const std::string& item, std::uint32_t level, std::size_t postCount);

// The data bytes of every answer in the box log that starts with the given
// service bytes (e.g. {0x61, 0x01}), in log order, header and checksum removed.
std::vector<std::vector<std::uint8_t>> LoggedAnswers(const CBoxProcess& box,
                                                     const std::vector<std::uint8_t>& start);
// The same with the address of the ECU that sent each answer.
std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> LoggedAnswersByEcu(
    const CBoxProcess& box, const std::vector<std::uint8_t>& start);
// The data bytes of every request in the box log that starts with the given bytes, in log order.
std::vector<std::vector<std::uint8_t>> LoggedRequestData(const CBoxProcess& box,
                                                         const std::vector<std::uint8_t>& start);
// How many requests in the log start with the given bytes.
std::size_t LoggedRequests(const CBoxProcess& box, const std::vector<std::uint8_t>& start);

}  // namespace e2e

#endif
