#include "tests/support/quenta_run.h"

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/ui/test_events.h"
#include "platform/settings_store.h"
#include "tests/support/test_folder.h"

using testaction::Await;

namespace e2e {

namespace {

std::string Quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The bytes of a KLINE log line of the given direction, checksum removed; `source` gets the
// sender's address.
bool ParseKLine(const std::string& line, const std::string& kind, std::vector<std::uint8_t>& data,
                std::uint8_t* source = nullptr) {
    const std::size_t at = line.find(" " + kind + " ");
    if (at == std::string::npos) return false;
    std::istringstream words(line.substr(at + kind.size() + 2));
    std::vector<std::uint8_t> bytes;
    for (std::string w; words >> w;) {
        if (w.size() != 2 || w[0] == '(') break;
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(w, nullptr, 16)));
    }
    if (bytes.size() < 3) return false;
    if (source != nullptr) *source = bytes[2];
    // The ISO 9141-2 OBD-II header (68 6A F1 / 48 6B <ecu>) carries no length: the data end at the checksum.
    if ((bytes[0] == 0x68 && bytes[1] == 0x6A) || (bytes[0] == 0x48 && bytes[1] == 0x6B)) {
        if (bytes.size() < 5) return false;
        data.assign(bytes.begin() + 3, bytes.end() - 1);
        return true;
    }
    // Format byte with addresses; a length of 0 in it means a separate length byte.
    std::size_t header = 3;
    std::size_t length = bytes[0] & 0x3F;
    if (length == 0) {
        if (bytes.size() < 4) return false;
        length = bytes[3];
        header = 4;
    }
    if (bytes.size() < header + length) return false;
    data.assign(bytes.begin() + static_cast<long>(header),
                bytes.begin() + static_cast<long>(header + length));
    return true;
}

// Runs the command with the test hook on, the actions and the variables, at
// most `seconds`; stderr is kept in errPath and read back.
QuentaRun RunHooked(const std::string& command, const std::string& actions,
                    const std::map<std::string, std::string>& env, const std::string& errPath, int seconds) {
    std::string cmd =
        "QUENTA_TEST_HOOK=1 LANG=C.UTF-8 LC_ALL= LC_MESSAGES= QUENTA_TEST_ACTIONS=" + Quote(actions);
    for (const auto& [name, value] : env) cmd += " " + name + "=" + Quote(value);
    cmd += " timeout " + std::to_string(seconds) + " " + command + " 2>" + Quote(errPath) + " >/dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    QuentaRun r;
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const std::string& line : ReadLines(errPath)) {
        r.Output += line + "\n";
        if (line.starts_with("quenta: ")) r.Lines.push_back(line.substr(8));
    }
    return r;
}

bool StartsWith(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& start) {
    return data.size() >= start.size() && std::equal(start.begin(), start.end(), data.begin());
}

// The data of the log's frames of one direction that start with the bytes, in log order.
std::vector<std::vector<std::uint8_t>> LoggedFrames(const CBoxProcess& box, const std::string& kind,
                                                    const std::vector<std::uint8_t>& start) {
    std::vector<std::vector<std::uint8_t>> found;
    std::vector<std::uint8_t> data;
    for (const std::string& line : box.LogLines())
        if (ParseKLine(line, kind, data) && StartsWith(data, start)) found.push_back(data);
    return found;
}

}  // namespace

bool QuentaRun::Has(const std::string& text) const {
    return Output.find(text) != std::string::npos;
}

std::vector<std::string> QuentaRun::Starting(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& l : Lines)
        if (l.starts_with(text)) found.push_back(l);
    return found;
}

bool HasToolkitWarnings(const QuentaRun& run) {
    for (const char* kind :
         {"Gtk-WARNING", "Gtk-CRITICAL", "GLib-WARNING", "GLib-CRITICAL", "GLib-GObject-WARNING",
          "GLib-GObject-CRITICAL", "Gdk-WARNING", "Gdk-CRITICAL", "Pango-WARNING"})
        if (run.Has(kind)) return true;
    return false;
}

std::string EndProblems(const QuentaRun& run) {
    std::string problems;
    if (run.ExitCode != 0) problems += "exit code " + std::to_string(run.ExitCode) + "; ";
    for (const char* text :
         {"await timed out", testevent::kNoWindow, "ERROR: AddressSanitizer", "runtime error"})
        if (run.Has(text)) problems += std::string(text) + "; ";
    if (HasToolkitWarnings(run)) problems += "toolkit warnings; ";
    return problems;
}

bool RegisterZeph32(std::string& error) {
    const std::string root = UsePrivateSettingsRoots();
    platform::CSettingsStore machine(root + "/machine");
    const std::string v = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Zeph32";
    const std::string d = v + "\\Devices\\Box";
    const bool ok = machine.SetU32(v, "Id", 1) && machine.SetString(v, "Name", "Demo maker") &&
                    machine.SetU32(d, "DeviceId", 1) && machine.SetString(d, "Name", "Demo box") &&
                    machine.SetString(d, "ProtocolsSupported", "ISO14230") &&
                    machine.SetString(d, "ConfigApplication", "") &&
                    machine.SetString(d, "FunctionLibrary", BinDir() + "/libzeph32.so");
    if (!ok) error = "cannot write the machine settings under " + root;
    return ok;
}

QuentaRun RunQuenta(const std::string& actions, const std::map<std::string, std::string>& env, int seconds) {
    return RunQuentaAt(QUENTA_PROGRAM, actions, env, seconds);
}

QuentaRun RunQuentaAt(const std::string& program, const std::string& actions,
                      const std::map<std::string, std::string>& env, int seconds) {
    const std::string root = UsePrivateSettingsRoots();
    static int runs = 0;
    const std::string err = root + "/quenta-" + std::to_string(++runs) + ".err";
    std::map<std::string, std::string> all = {{"HOME", root}, {"XDG_DATA_HOME", root + "/data"}};
    for (const auto& [name, value] : env) all[name] = value;
    return RunHooked(Quote(program), actions, all, err, seconds);
}

QuentaRun RunDemoScript(const std::string& actions, const std::map<std::string, std::string>& env,
                        const std::string& scriptOptions, const std::string& errPath, int seconds) {
    std::string command = "bash " + Quote(QUENTA_RUN_SCRIPT);
    if (!scriptOptions.empty()) command += " " + scriptOptions;
    command += " " + Quote(QUENTA_BUILD_DIR);
    return RunHooked(command, actions, env, errPath, seconds);
}

OBD_SAMPLE_CHECK CheckObdSamples(
    const QuentaRun& run,
    const std::function<std::vector<std::vector<std::uint8_t>>(std::uint32_t ecu, std::uint8_t pid)>&
        answers) {
    struct Item {
        std::uint32_t nId;
        std::uint8_t nPid;
        std::size_t nBytes;
    };
    static constexpr Item kItems[] = {{0x10000C, 0x0C, 2}, {0x10000D, 0x0D, 1}, {0x100005, 0x05, 1}};
    // With several ECUs each has its own item of the PID: the flag 0x40000000, the ECU's address in
    // bits 16-26 and the module item's low 16 bits.
    constexpr std::uint32_t kEcuItem = 0x40000000;
    OBD_SAMPLE_CHECK check;
    const auto samples = DataListSamples(run);
    for (const Item& item : kItems) {
        std::map<std::uint32_t, std::set<std::uint32_t>> sent;  // by item id
        const auto sentBy = [&](std::uint32_t id) -> const std::set<std::uint32_t>& {
            auto [it, added] = sent.try_emplace(id);
            if (!added) return it->second;
            const std::uint32_t ecu = (id & kEcuItem) != 0 ? (id >> 16) & 0x7FF : 0;
            for (const auto& answer : answers(ecu, item.nPid)) {
                if (answer.size() < 2 + item.nBytes) continue;
                std::uint32_t v = 0;
                for (std::size_t i = 0; i < item.nBytes; ++i) v = (v << 8) | answer[2 + i];
                it->second.insert(v);
            }
            return it->second;
        };
        for (const auto& sample : samples) {
            for (const auto& [id, raw] : sample) {
                if (id != item.nId && ((id & kEcuItem) == 0 || (id & 0xFFFF) != (item.nId & 0xFFFF)))
                    continue;
                ++check.nChecked;
                if (sentBy(id).count(raw) == 0) {
                    std::ostringstream text;
                    text << std::hex << id << ' ' << raw;
                    check.unsent.push_back(text.str());
                }
            }
        }
    }
    return check;
}

std::vector<std::string> FreezeFrameCells(const std::string& report) {
    std::vector<std::string> cells;
    std::size_t at = report.find(" |");
    while (at != std::string::npos) {
        const std::size_t next = report.find(" |", at + 2);
        std::string cell =
            report.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        cell.erase(0, cell.find_first_not_of(' '));
        cells.push_back(cell);
        at = next;
    }
    return cells;
}

std::vector<std::string> CheckObdFreezeFrame(
    const std::vector<std::string>& cells, const std::vector<std::uint8_t>& pids,
    const std::function<std::vector<std::vector<std::uint8_t>>(std::uint8_t)>& answers) {
    std::vector<std::string> wrong;
    if (cells.size() != pids.size())
        wrong.push_back(std::to_string(cells.size()) + " rows for " + std::to_string(pids.size()) + " PIDs");
    for (std::size_t i = 0; i < cells.size() && i < pids.size(); ++i) {
        const std::uint8_t pid = pids[i];
        const std::string name = "PID " + std::to_string(pid) + " \"" + cells[i] + "\"";
        const std::vector<std::vector<std::uint8_t>> sent = answers(pid);
        if (sent.empty() || sent.front().size() < 4) {
            wrong.push_back(name + ": not sent");
            continue;
        }
        const std::vector<std::uint8_t>& a = sent.front();
        // The module's J1979 formulas for the PIDs the test vehicles store in a frame.
        double want = a[3], tolerance = 0.5;
        switch (pid) {
            case 0x04:
            case 0x11:
                want = a[3] * 100.0 / 255;
                tolerance = 0.05;
                break;
            case 0x05:
                want = a[3] - 40.0;
                break;
            case 0x0C:
                want = a.size() < 5 ? -1.0 : (a[3] * 256.0 + a[4]) / 4;
                break;
            default:
                break;
        }
        char* end = nullptr;
        const double shown = std::strtod(cells[i].c_str(), &end);
        if (end == cells[i].c_str() || std::abs(shown - want) > tolerance)
            wrong.push_back(name + ": sent " + std::to_string(want));
    }
    return wrong;
}

std::string ToEngineDataList() {
    return Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:Engine;" +
           Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
           ";awaitdialog;dialog:cancel;" + Await(testevent::kFrameNumberKept) + ";click:Data list;" +
           Await(testevent::kDataListOpened);
}

std::string ArmDataTriggerInWizard(const std::string& item, std::uint32_t level, std::size_t postCount) {
    return "key:F4;" + Await(testevent::kTriggerWizardPageType) + ";settle;click:Data;settle;click:Next >;" +
           Await(testevent::kTriggerWizardPageData) + ";settle;listrow:" + item + ";press:Space;" +
           Await(testevent::kTriggerSetupOpened) + ";settle;type:" + std::to_string(level) +
           ";settle;click:Rising;settle;click:OK;" + Await(testevent::kTriggerSetupOk) +
           ";settle;click:Next >;" + Await(testevent::kTriggerWizardPagePostSampling) +
           ";settle;type:" + std::to_string(postCount) + ";settle;click:Finish;" +
           Await(testevent::kTriggerWizardFinished);
}

std::vector<std::map<std::uint32_t, std::uint32_t>> DataListSamples(const QuentaRun& run) {
    std::vector<std::map<std::uint32_t, std::uint32_t>> samples;
    for (const std::string& line : run.Starting(testevent::kDataListSample)) {
        std::istringstream words(line.substr(std::string(testevent::kDataListSample).size()));
        std::uint32_t number = 0, time = 0, flags = 0;
        words >> number >> time >> std::hex >> flags;
        std::map<std::uint32_t, std::uint32_t> values;
        for (std::string w; words >> w;) {
            const std::size_t eq = w.find('=');
            if (eq == std::string::npos) continue;
            values[static_cast<std::uint32_t>(std::stoul(w.substr(0, eq), nullptr, 16))] =
                static_cast<std::uint32_t>(std::stoul(w.substr(eq + 1), nullptr, 16));
        }
        samples.push_back(values);
    }
    return samples;
}

std::vector<std::vector<std::uint8_t>> LoggedAnswers(const CBoxProcess& box,
                                                     const std::vector<std::uint8_t>& start) {
    return LoggedFrames(box, "KLINE<", start);
}

std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> LoggedAnswersByEcu(
    const CBoxProcess& box, const std::vector<std::uint8_t>& start) {
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> found;
    std::vector<std::uint8_t> data;
    std::uint8_t source = 0;
    for (const std::string& line : box.LogLines())
        if (ParseKLine(line, "KLINE<", data, &source) && StartsWith(data, start))
            found.emplace_back(source, data);
    return found;
}

std::vector<std::vector<std::uint8_t>> LoggedRequestData(const CBoxProcess& box,
                                                         const std::vector<std::uint8_t>& start) {
    return LoggedFrames(box, "KLINE>", start);
}

std::size_t LoggedRequests(const CBoxProcess& box, const std::vector<std::uint8_t>& start) {
    return LoggedFrames(box, "KLINE>", start).size();
}

}  // namespace e2e
