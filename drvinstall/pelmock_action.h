// The driver installation action: decides from the driver store whether the
// interface box's driver package is newer than what is installed, runs the
// package's driver installer only then, and records its result in the
// configuration file's [Result] section. Every step is logged as an
// information record of the installer session; a failed installation raises
// the configured error record. Nothing here stops the product installation:
// the entry always answers success.
//
// Error rule of the action: its steps answer 32-bit codes (an error number, or the installer's
// result with bit 31 = failure), which are logged and recorded; the entry answers 0 and lets
// nothing be thrown out of it.
//
// Before anything runs, the configuration file, the package folder and the
// installer must be protected from other users (the action may run with the
// installer's rights), and the package folder must be named.
//
// The driver installer runs without a shell in the package folder, its
// standard output and error logged line by line ("Installer: ..."), with the
// variable PELMOCK_RESULT naming a file for its 32-bit result (eight hex
// digits) and QUENTA_DRIVER_STORE naming the store. Without that file an exit
// status of 0 means 0 and any other end means failure (bit 31); a file that
// does not hold eight hex digits is a failure as well.
#ifndef QUENTA_DRVINSTALL_PELMOCK_ACTION_H
#define QUENTA_DRVINSTALL_PELMOCK_ACTION_H

#include <cstdint>
#include <string>

#include "drvinstall/action_config.h"
#include "drvinstall/driver_version.h"
#include "platform/child_process.h"
#include "platform/installer_session.h"

namespace drvinstall {

constexpr std::uint32_t kInstallerFailed = 0x80000000u;
constexpr std::uint32_t kInstallerRebootRequired = 0x40000000u;
constexpr long kDefaultErrorReportNumber = 27000;
// The record's integer field is 32 bits wide; 0 means "no error message".
constexpr long kMaxErrorReportNumber = 0x7FFFFFFF;
constexpr std::uint32_t kErrorAccessDenied = 0x80070005;

// The exit-code layout of the driver installer.
struct InstallerResult {
    bool bCouldNotInstalled = false;
    bool bRequireReboot = false;
    unsigned nCouldNotInstalledCount = 0;
    unsigned nPreInstalledCount = 0;
    unsigned nInstalledCount = 0;
};

InstallerResult DecodeInstallerResult(std::uint32_t code);
// The five [Result] values of `code`, other lines of the file kept.
void SetResultSection(CActionConfig& config, std::uint32_t code);

// The installer's 32-bit result from how it ended and the text of its result
// file (null when it wrote none).
std::uint32_t InstallerResultOf(const platform::ProgramOutcome& outcome, const std::string* resultText);

class CPelmockAction {
public:
    // `session` may be null: nothing is logged then.
    CPelmockAction(QuentaInstallerSession* session, SystemFacts facts, std::string driverStore);

    // The custom action: CustomActionData names the configuration file.
    // Always 0.
    unsigned Run();

    // 0 once the installer ran (its outcome is in [Result]), 1 when nothing
    // needed installing, an error code (HRESULT form) when the action was
    // refused or the installer could not be started or waited for.
    std::uint32_t Update(const std::string& configPath);

private:
    std::uint32_t RunInstaller(const std::string& configPath, CActionConfig& config,
                               const std::string& directory, const std::string& installer);
    bool Protected(const std::string& path);
    void Log(const std::string& text);

    QuentaInstallerSession* m_pSession;
    SystemFacts m_Facts;
    std::string m_strStore;
};

}  // namespace drvinstall

#endif
