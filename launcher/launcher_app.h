// The launcher program: start-up (program folder, command line, language,
// LangID, locale, INI files), the product identity and the install state.
// Error rule of the launcher: bool with an error text, or an empty std::optional for what could not
// be read; the window shows the messages. Nothing is thrown.
#ifndef QUENTA_LAUNCHER_LAUNCHER_APP_H
#define QUENTA_LAUNCHER_LAUNCHER_APP_H

#include <wx/app.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/launcher_config.h"
#include "launcher/product_state.h"

class CLauncherApp : public wxApp {
public:
    bool OnInit() override;

    const CIniFile& GetIniFile() const { return m_Config.ini; }
    const LauncherConfig& Config() const { return m_Config; }
    // Without refresh the cached flags; with refresh a new evaluation.
    std::uint32_t GetInstallState(bool refresh);
    // The product information read again: the dialog's version line.
    std::string GetProductVersion();
    const std::string& Title() const { return m_Config.title; }

private:
    std::vector<ProductIdentitySource> IdentitySources() const;

    LauncherConfig m_Config;
    CLauncherCommandLineInfo m_CommandLine;
    ProductIdentity m_Identity;
    std::uint32_t m_nInstallState = 0;
};

wxDECLARE_APP(CLauncherApp);

#endif
