#include "launcher/run_entry.h"

#include "launcher/launcher_rules.h"
#include "platform/child_process.h"

namespace {

std::string Resolve(const std::string& path, const std::string& folder) {
    std::string out = path;
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    if (out.empty() || out.front() == '/' || folder.empty()) return out;
    std::string full = folder;
    if (full.back() != '/') full += '/';
    full += out;
    return full;
}

}  // namespace

RunEntry ReadRunEntry(const CIniFile& ini, std::string_view section) {
    RunEntry entry;
    entry.operation = ini.GetString(section, "Operation");
    entry.file = ini.GetString(section, "File");
    entry.parameters = ini.GetString(section, "Parameters");
    entry.directory = ini.GetString(section, "Directory");
    if (entry.operation.empty()) entry.operation = "open";
    return entry;
}

std::string ExpandEnvironmentReferences(std::string_view text, const EnvironmentLookup& lookup) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('%', pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        const std::string name(text.substr(open + 1, close - open - 1));
        std::optional<std::string> value;
        if (!name.empty() && lookup) value = lookup(name);
        if (value) {
            out += *value;
            pos = close + 1;
        } else {
            // Kept as written; the closing "%" may open the next reference.
            out += '%';
            out += name;
            pos = close;
        }
    }
    out.append(text.substr(pos));
    return out;
}

LaunchPlan PlanLaunch(const RunEntry& entry, const LaunchContext& context) {
    LaunchPlan plan;
    const std::string operation =
        LowerAscii(entry.operation.empty() ? std::string_view("open") : entry.operation);
    const std::string file = ExpandEnvironmentReferences(entry.file, context.lookup);
    if (file.empty()) {
        plan.error = "no file named";
        return plan;
    }
    std::vector<std::string> args = platform::SplitArguments(entry.parameters);
    for (std::string& arg : args) arg = ExpandEnvironmentReferences(arg, context.lookup);
    const std::string directory = ExpandEnvironmentReferences(entry.directory, context.lookup);
    plan.workingFolder =
        directory.empty() ? context.programFolder : Resolve(directory, context.programFolder);

    const bool web = ResolveStartPage(file, "").isWebAddress;
    const std::string path = web ? file : Resolve(file, plan.workingFolder);
    if (!web && context.exists && !context.exists(path)) {
        plan.error = "No such file or directory";
        return plan;
    }
    if (operation == "open") {
        if (!web && context.isProgram && context.isProgram(path)) {
            plan.argv.push_back(path);
            plan.argv.insert(plan.argv.end(), args.begin(), args.end());
        } else {
            plan.argv = {"xdg-open", path};
            plan.searchPath = true;
        }
    } else if (operation == "runas") {
        if (web) {
            plan.error = "a web address cannot be run as administrator";
            return plan;
        }
        // pkexec clears the environment: env hands LangID on to the program.
        std::string langId = "LangID=";
        langId += context.langId;
        plan.argv = {"pkexec", "/usr/bin/env", langId, path};
        plan.argv.insert(plan.argv.end(), args.begin(), args.end());
        plan.searchPath = true;
    } else {
        plan.error = "unknown operation \"";
        plan.error += entry.operation;
        plan.error += '"';
        return plan;
    }
    plan.ok = true;
    return plan;
}

bool CRunEntrySequence::Begin(const CIniFile& ini, std::string_view section, const LaunchContext& context) {
    if (m_bRunning) return false;
    const RunEntry entry = ReadRunEntry(ini, section);
    const LaunchPlan plan = PlanLaunch(entry, context);
    std::string error = plan.error;
    if (!plan.ok || !m_Runner.Start(plan, error)) {
        m_Host.ReportStartFailure(entry.file, error);
        return false;
    }
    m_bRunning = true;
    m_strFile = entry.file;
    m_LastExit.reset();
    m_Host.HideDialog();
    return true;
}

bool CRunEntrySequence::Poll() {
    if (!m_bRunning) return false;
    std::optional<int> exit = m_Runner.Poll();
    if (!exit) return false;
    m_bRunning = false;
    m_LastExit = exit;
    m_Host.RefreshState();
    m_Host.ShowDialog();
    if (*exit != 0) m_Host.ReportCommandFailure(m_strFile, *exit);
    return true;
}
