// Fuzz target of Lumora's INI files, their code pages, its run entries and
// its command line. The first byte picks the file's language; the rest is
// the file, and its text after a NUL is the command line. A loaded file
// gives UTF-8 values, and a run entry either plans a command or says why not.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/ini_file.h"
#include "launcher/launcher_rules.h"
#include "launcher/product_state.h"
#include "launcher/run_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::uint16_t kLangIds[] = {0x0409, 0x0407, 0x0419, 0x0405, 0x0408,
                                      0x041F, 0x0411, 0x0804, 0x0412, 0x0404};

struct Key {
    const char* section;
    const char* key;
};
constexpr Key kKeys[] = {
    {"Lumora", "DefaultLangID"},
    {"Lumora", "UpgradeCode"},
    {"Lumora", "ProductVersion"},
    {"Lumora", "MsiFile"},
    {"Lumora", "Setup.exe"},
    {"MainDialog", "TITLE"},
    {"MainDialog", "FontName"},
    {"MainDialog\\Strings", "MSG_VERSION"},
    {"Html", "URL"},
    {"MainDialog\\Strings", "ERRMSG_NEWER_VERSION_INSTALLED"},
};

void CheckRunEntry(const CIniFile& ini, const char* section, bool programs) {
    const RunEntry entry = ReadRunEntry(ini, section);
    LaunchContext context;
    context.programFolder = "/medium/";
    context.langId = "1033";
    context.lookup = [](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME") return std::string("/home/%HOME%");
        return std::nullopt;
    };
    context.isProgram = [programs](const std::string&) { return programs; };
    context.exists = [programs](const std::string&) { return programs; };
    const LaunchPlan plan = PlanLaunch(entry, context);
    if (!plan.ok) {
        fuzz::Require(!plan.error.empty(), "a refused run entry says why");
        return;
    }
    fuzz::Require(!plan.argv.empty() && !plan.argv[0].empty(), "a planned command names a program");
    for (const std::string& arg : plan.argv) {
        fuzz::Require(fuzz::IsUtf8(arg), "arguments are UTF-8");
        fuzz::Require(arg.find('\0') == std::string::npos, "arguments hold no NUL");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CInput in(data, size);
    const std::uint8_t choice = in.U8();
    const std::uint32_t codePage = LanguageCodePage(kLangIds[choice % std::size(kLangIds)]);
    const std::string rest = in.RestText();
    const std::string file = rest.substr(0, rest.find('\0'));

    CIniFile ini;
    if (!ini.LoadText(file, codePage)) {
        fuzz::Require(!ini.HasKey("MainDialog", "TITLE"), "a refused file leaves the store empty");
    } else {
        const std::vector<std::string> inserts = {"A%1", "B"};
        for (const Key& k : kKeys) {
            fuzz::Require(fuzz::IsUtf8(ini.GetRaw(k.section, k.key)), "values are UTF-8");
            fuzz::Require(fuzz::IsUtf8(ini.GetString(k.section, k.key)), "texts are UTF-8");
            fuzz::Require(fuzz::IsUtf8(ini.GetFormatted(k.section, k.key, inserts)),
                          "formatted texts are UTF-8");
            ini.GetInt(k.section, k.key);
        }
        if (const std::optional<ProductIdentity> id = ReadProductInfoFromIni(ini))
            fuzz::Require(!id->upgradeCode.empty(), "an identity has an upgrade code");
        CheckRunEntry(ini, "Lumora\\Install", (choice & 0x80) != 0);
        CheckRunEntry(ini, "Lumora\\Remove", (choice & 0x40) != 0);
    }

    std::vector<std::string> args = {"lumora"};
    if (rest.size() > file.size()) {
        std::string_view tail(rest);
        tail.remove_prefix(file.size() + 1);
        while (!tail.empty()) {
            const std::size_t end = std::min(tail.find('\0'), tail.size());
            args.emplace_back(tail.substr(0, end));
            tail.remove_prefix(std::min(end + 1, tail.size()));
        }
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    CLauncherCommandLineInfo commandLine;
    commandLine.Parse(static_cast<int>(argv.size()), argv.data());
    bool flag = false;
    for (std::size_t i = 1; i < args.size(); ++i)
        flag = flag || LowerAscii(args[i]) == "/b=autorun" || LowerAscii(args[i]) == "-b=autorun";
    fuzz::Require(commandLine.IsAutoRun() == flag, "only B=AutoRun sets the auto-run flag");
    return 0;
}
