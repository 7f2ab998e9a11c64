#include "drvinstall/pelmock_action.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "drvinstall/package_check.h"
#include "platform/atomic_file.h"
#include "platform/file_trust.h"

namespace drvinstall {

namespace {

constexpr std::size_t kMaxLogChars = 1023;
constexpr std::uint32_t kErrorMessageType =
    QUENTA_INSTALLMESSAGE_ERROR | QUENTA_MB_OK | QUENTA_MB_ICONEXCLAMATION;

// At most kMaxLogChars bytes, not cutting a UTF-8 sequence.
std::string Clip(const std::string& text) {
    if (text.size() <= kMaxLogChars) return text;
    std::size_t end = kMaxLogChars;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

bool EightHexDigits(const std::string& text, std::uint32_t& value) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    if (end - begin != 8) return false;
    value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<std::uint32_t>(c - 'a' + 10);
        else
            return false;
    }
    return true;
}

}  // namespace

InstallerResult DecodeInstallerResult(std::uint32_t code) {
    InstallerResult result;
    result.bCouldNotInstalled = (code & kInstallerFailed) != 0;
    result.bRequireReboot = (code & kInstallerRebootRequired) != 0;
    result.nCouldNotInstalledCount = (code >> 16) & 0xFF;
    result.nPreInstalledCount = (code >> 8) & 0xFF;
    result.nInstalledCount = code & 0xFF;
    return result;
}

void SetResultSection(CActionConfig& config, std::uint32_t code) {
    const InstallerResult result = DecodeInstallerResult(code);
    config.SetString("Result", "CouldNotInstalled", result.bCouldNotInstalled ? "1" : "0");
    config.SetString("Result", "RequireReboot", result.bRequireReboot ? "1" : "0");
    config.SetString("Result", "CouldNotInstalledCount", std::to_string(result.nCouldNotInstalledCount));
    config.SetString("Result", "PreInstalledCount", std::to_string(result.nPreInstalledCount));
    config.SetString("Result", "InstalledCount", std::to_string(result.nInstalledCount));
}

std::uint32_t InstallerResultOf(const platform::ProgramOutcome& outcome, const std::string* resultText) {
    if (resultText != nullptr) {
        std::uint32_t value = 0;
        return EightHexDigits(*resultText, value) ? value : kInstallerFailed;
    }
    const bool succeeded =
        outcome.bStarted && !outcome.bWaitFailed && outcome.bExited && outcome.nExitStatus == 0;
    return succeeded ? 0 : kInstallerFailed;
}

CPelmockAction::CPelmockAction(QuentaInstallerSession* session, SystemFacts facts, std::string driverStore)
    : m_pSession(session), m_Facts(facts), m_strStore(std::move(driverStore)) {}

void CPelmockAction::Log(const std::string& text) {
    if (m_pSession == nullptr) return;
    platform::CInstallerRecord record(1);
    record.SetString(0, "DriverInstall: [1]");
    record.SetString(1, Clip(text));
    platform::SendInstallerMessage(m_pSession, QUENTA_INSTALLMESSAGE_INFO, record);
}

unsigned CPelmockAction::Run() {
    const std::string configPath = platform::GetInstallerProperty(m_pSession, "CustomActionData");
    Log(FormatLog("DriverInstallConfiguration: %s", configPath.c_str()));
    const std::uint32_t result = Update(configPath);
    Log(FormatLog("Pelmock: Result %08X", result));
    return 0;
}

bool CPelmockAction::Protected(const std::string& path) {
    std::string reason;
    if (platform::IsProtectedFromOthers(path, reason)) return true;
    Log(FormatLog("Error: refused, %s", reason.c_str()));
    return false;
}

std::uint32_t CPelmockAction::Update(const std::string& configPath) {
    CActionConfig config;
    std::string error;
    if (!config.Load(configPath, &error)) {
        Log(FormatLog("Error: configuration not read: %s", error.c_str()));
        return kErrorFileNotFound;
    }
    if (!Protected(configPath)) return kErrorAccessDenied;
    std::string directory = config.GetString("Installer", "Directory");
    if (directory.empty()) {
        Log("Error: [Installer] Directory is empty.");
        return kErrorInvalidParameter;
    }
    std::error_code ec;
    directory = std::filesystem::absolute(directory, ec).lexically_normal().string();
    std::string installer;
    const std::string file = config.GetString("Installer", "File");
    if (!file.empty()) installer = (std::filesystem::path(directory) / file).lexically_normal().string();
    if (platform::FileExists(directory) && !Protected(directory)) return kErrorAccessDenied;
    if (!installer.empty() && platform::FileExists(installer) && !Protected(installer))
        return kErrorAccessDenied;

    Log(FormatLog("SetCurrentDirectory: %s", directory.c_str()));
    CPackageCheck check(m_strStore, m_Facts, [this](const std::string& line) { Log(line); });
    if (check.CheckFolder(directory) != 0) return 1;
    return RunInstaller(configPath, config, directory, installer);
}

std::uint32_t CPelmockAction::RunInstaller(const std::string& configPath, CActionConfig& config,
                                           const std::string& directory, const std::string& installer) {
    Log("Executing driver installer.");
    long errorReportNumber = kDefaultErrorReportNumber;
    if (!config.GetIntInRange("Installer", "ErrorReportNumber", kDefaultErrorReportNumber, 0,
                              kMaxErrorReportNumber, errorReportNumber)) {
        const std::string given = config.GetString("Installer", "ErrorReportNumber");
        Log(FormatLog("Error: ErrorReportNumber [%s] is outside 0 to %ld; %ld is used.", given.c_str(),
                      kMaxErrorReportNumber, kDefaultErrorReportNumber));
    }
    const std::string parameters = config.GetString("Installer", "Parameters");
    Log(FormatLog("File: %s", installer.c_str()));
    Log(FormatLog("Parameters: %s", parameters.c_str()));
    Log(FormatLog("Director: %s", directory.c_str()));

    std::uint32_t returned = 0;
    std::uint32_t code = kInstallerFailed;
    const std::string resultFolder = platform::MakeTempFolder("pelmock-");
    if (resultFolder.empty()) {
        returned = HResultFromError(errno);
        Log(FormatLog("Error: ShellExecuteEx (%08X)", returned));
    } else {
        const std::string resultPath = resultFolder + "/result";
        platform::ProgramRun run;
        run.argv.push_back(installer);
        for (std::string& argument : platform::SplitArguments(parameters))
            run.argv.push_back(std::move(argument));
        run.workingFolder = directory;
        run.extraEnvironment = {"PELMOCK_RESULT=" + resultPath, "QUENTA_DRIVER_STORE=" + m_strStore};
        run.captureOutput = true;
        const platform::ProgramOutcome outcome = platform::RunProgram(run);
        // What the installer printed belongs to the action's log.
        std::size_t begin = 0;
        while (begin < outcome.output.size()) {
            std::size_t end = outcome.output.find('\n', begin);
            if (end == std::string::npos) end = outcome.output.size();
            std::string line = outcome.output.substr(begin, end - begin);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) Log("Installer: " + line);
            begin = end + 1;
        }
        if (!outcome.bStarted) {
            returned = HResultFromError(outcome.nError);
            Log(FormatLog("Error: ShellExecuteEx (%08X)", returned));
        } else if (outcome.bWaitFailed) {
            returned = HResultFromError(outcome.nError);
            Log(FormatLog("Error: WaitForSingleObject (%08X)", returned));
        } else {
            std::error_code ec;
            const bool written = std::filesystem::symlink_status(resultPath, ec).type() !=
                                 std::filesystem::file_type::not_found;
            std::string text;
            if (written && !platform::ReadWholeFile(resultPath, 64, text)) text.clear();
            code = InstallerResultOf(outcome, written ? &text : nullptr);
        }
        std::error_code ec;
        std::filesystem::remove_all(resultFolder, ec);
    }

    // The installer may have changed the file meanwhile: [Result] goes into what is there now.
    CActionConfig current;
    if (!current.Load(configPath)) current = config;
    SetResultSection(current, code);
    std::string error;
    if (!current.Save(configPath, &error)) Log(FormatLog("Error: [Result] not written: %s", error.c_str()));
    Log(FormatLog("Driver Installer Result (%08X)", code));

    if ((code & kInstallerFailed) != 0 && m_pSession != nullptr && errorReportNumber != 0) {
        const InstallerResult result = DecodeInstallerResult(code);
        platform::CInstallerRecord record(6);
        record.SetInteger(1, static_cast<int>(errorReportNumber));
        record.SetString(2, "\n");
        record.SetString(3, installer);
        record.SetInteger(4, static_cast<int>(result.nCouldNotInstalledCount));
        record.SetInteger(5, static_cast<int>(result.nPreInstalledCount));
        record.SetInteger(6, static_cast<int>(result.nInstalledCount));
        platform::SendInstallerMessage(m_pSession, kErrorMessageType, record);
    }
    return returned;
}

}  // namespace drvinstall
