// The driver action in process, over a recording installer session, against
// a private driver store and fixture driver installer scripts.
#include "drvinstall/pelmock_action.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drvinstall/text_encoding.h"
#include "tests/support/test_folder.h"

namespace {

using namespace drvinstall;

const SystemFacts kLinuxAmd64{false, 6, 1, kProcessorAmd64};
const SystemFacts kWin2000{true, 5, 0, kProcessorX86};
const SystemFacts kNtAmd64{true, 6, 1, kProcessorAmd64};

struct SentRecord {
    unsigned type;
    std::vector<std::string> fields;  // field 0 first
};

struct RecordingSession {
    std::map<std::string, std::string> properties;
    std::vector<std::string> info;
    std::vector<SentRecord> others;
    QuentaInstallerSession session{this, &GetProperty, &ProcessMessage};

    static unsigned GetProperty(void* context, const char* name, char* value, unsigned* size) {
        const auto& map = static_cast<RecordingSession*>(context)->properties;
        const auto it = map.find(name);
        return platform::CopyInstallerProperty(it == map.end() ? "" : it->second, value, size);
    }
    static int ProcessMessage(void* context, unsigned type, const QuentaInstallerRecord* record) {
        auto* self = static_cast<RecordingSession*>(context);
        if (type == QUENTA_INSTALLMESSAGE_INFO) {
            EXPECT_EQ(record->nFields, 1u);
            EXPECT_STREQ(record->pFields[0].pszText, "DriverInstall: [1]");
            self->info.push_back(record->pFields[1].pszText);
            return 0;
        }
        SentRecord sent{type, {}};
        for (unsigned n = 0; n <= record->nFields; ++n) {
            const QuentaInstallerField& f = record->pFields[n];
            sent.fields.push_back(f.bInteger ? std::to_string(f.nInteger)
                                             : std::string(f.pszText ? f.pszText : ""));
        }
        self->others.push_back(sent);
        return 1;
    }
};

std::string PackageInf(const std::string& driverVer, const std::string& provider = "KTW") {
    return "[Version]\nProvider=\"" + provider + "\"\nDriverVer=" + driverVer +
           "\n[Manufacturer]\nKTW=Models\n[Models]\nBox=Install,USB\\VID_F055&PID_5A32\n";
}

// A driver installer that records where and how it ran, then reports `report`
// as its result file ("" for none) and exits with `status`.
std::string InstallerScript(const std::string& report, int status) {
    std::string script = "#!/bin/sh\n{ pwd; printf '%s|' \"$@\"; } > \"$QUENTA_DRIVER_STORE/../ran.txt\"\n";
    if (!report.empty()) script += "printf '" + report + "\\n' > \"$PELMOCK_RESULT\"\n";
    script += "exit " + std::to_string(status) + "\n";
    return script;
}

class PelmockActionTest : public ::testing::Test {
protected:
    PelmockActionTest() {
        chmod(m_root.Path().c_str(), 0755);
        std::filesystem::create_directory(Package());
        std::filesystem::create_directory(Store());
        WriteInstaller(InstallerScript("00000001", 0));
        WriteConfig("[Installer]\nDirectory=" + Package() + "\nFile=install-driver\n");
    }
    std::string Package() const { return m_root.File("package"); }
    std::string Store() const { return m_root.File("store"); }
    std::string Config() const { return m_root.File("pelmock.ini"); }
    std::string Installer() const { return Package() + "/install-driver"; }
    bool InstallerRan() const { return std::filesystem::exists(m_root.File("ran.txt")); }

    void WriteInstaller(const std::string& script) {
        WriteText(Installer(), script);
        chmod(Installer().c_str(), 0755);
    }
    void WriteConfig(const std::string& text) {
        WriteText(Config(), text);
        chmod(Config().c_str(), 0644);
    }
    std::uint32_t Update(const SystemFacts& facts = kLinuxAmd64) {
        m_session = RecordingSession{};
        m_session.session.pContext = &m_session;
        CPelmockAction action(&m_session.session, facts, Store());
        return action.Update(Config());
    }
    bool Logged(const std::string& line) const {
        return std::find(m_session.info.begin(), m_session.info.end(), line) != m_session.info.end();
    }
    std::string LogText() const {
        std::string text;
        for (const std::string& line : m_session.info) text += line + "\n";
        return text;
    }
    std::string Result(const char* key) const {
        CActionConfig config;
        config.Load(Config());
        return config.GetString("Result", key);
    }

    TestFolder m_root;
    RecordingSession m_session;
};

TEST_F(PelmockActionTest, EntryReadsCustomActionDataAndLogsEveryStep) {
    WriteText(Package() + "/box.inf", PackageInf("12/01/2026,1.0.0.0"));
    WriteInstaller(InstallerScript("80010203", 0));
    WriteConfig("[Installer]\nDirectory=" + Package() +
                "\nFile=install-driver\nParameters=\"a b\" $HOME;x\n");
    RecordingSession session;
    session.session.pContext = &session;
    session.properties["CustomActionData"] = Config();
    const std::string before = std::filesystem::current_path().string();
    CPelmockAction action(&session.session, kLinuxAmd64, Store());
    EXPECT_EQ(action.Run(), 0u);

    const std::vector<std::string> expected = {
        "DriverInstallConfiguration: " + Config(),
        "SetCurrentDirectory: " + Package(),
        "==========< " + Package() + "/box.inf >==========",
        "Check Model [Models]",
        "HardwareID [USB\\VID_F055&PID_5A32]",
        "We have newest version INF. Need to install driver.",
        "Executing driver installer.",
        "File: " + Installer(),
        "Parameters: \"a b\" $HOME;x",
        "Director: " + Package(),
        "Driver Installer Result (80010203)",
        "Pelmock: Result 00000000",
    };
    EXPECT_EQ(session.info, expected);
    // Run in the package folder, arguments split without a shell, our own folder unchanged.
    EXPECT_EQ(ReadText(m_root.File("ran.txt")), Package() + "\na b|$HOME;x|");
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    EXPECT_EQ(Result("CouldNotInstalled"), "1");
    EXPECT_EQ(Result("RequireReboot"), "0");
    EXPECT_EQ(Result("CouldNotInstalledCount"), "1");
    EXPECT_EQ(Result("PreInstalledCount"), "2");
    EXPECT_EQ(Result("InstalledCount"), "3");
    ASSERT_EQ(session.others.size(), 1u);
    EXPECT_EQ(session.others[0].type, 0x01000030u);
    EXPECT_EQ(session.others[0].fields,
              (std::vector<std::string>{"", "27000", "\n", Installer(), "1", "2", "3"}));
}

TEST_F(PelmockActionTest, ErrorRecordFollowsErrorReportNumber) {
    const struct {
        const char* name;
        const char* setting;
        const char* report;
        int status;
        const char* recordNumber;  // null: no record
        const char* couldNot;
        bool refused;  // the number is out of range: a logged reason
    } cases[] = {
        {"failure, default number", "", "80000000", 0, "27000", "1", false},
        {"failure, own number", "ErrorReportNumber=31000\n", "80000000", 0, "31000", "1", false},
        {"failure, number 0", "ErrorReportNumber=0\n", "80000000", 0, nullptr, "1", false},
        {"success", "", "00000102", 0, nullptr, "0", false},
        {"exit 1 without result file", "", "", 1, "27000", "1", false},
        {"exit 0 without result file", "", "", 0, nullptr, "0", false},
        {"malformed result file", "", "done", 0, "27000", "1", false},
        {"largest number", "ErrorReportNumber=2147483647\n", "80000000", 0, "2147483647", "1", false},
        // Out of range: refused with a logged reason, the default raised instead.
        {"beyond 64 bits", "ErrorReportNumber=99999999999999999999999\n", "80000000", 0, "27000", "1", true},
        {"2 to the 32", "ErrorReportNumber=4294967296\n", "80000000", 0, "27000", "1", true},
        {"beyond 32 bits", "ErrorReportNumber=2147483648\n", "80000000", 0, "27000", "1", true},
        {"negative", "ErrorReportNumber=-5\n", "80000000", 0, "27000", "1", true},
    };
    for (const auto& c : cases) {
        WriteText(Package() + "/box.inf", PackageInf("12/01/2026,1.0.0.0"));
        WriteInstaller(InstallerScript(c.report, c.status));
        WriteConfig("[Installer]\nDirectory=" + Package() + "\nFile=install-driver\n" + c.setting);
        EXPECT_EQ(Update(), 0u) << c.name;
        EXPECT_EQ(Result("CouldNotInstalled"), c.couldNot) << c.name << "\n" << LogText();
        if (c.recordNumber == nullptr) {
            EXPECT_TRUE(m_session.others.empty()) << c.name;
        } else {
            ASSERT_EQ(m_session.others.size(), 1u) << c.name;
            EXPECT_EQ(m_session.others[0].fields[1], c.recordNumber) << c.name;
        }
        EXPECT_EQ(LogText().find("Error: ErrorReportNumber [") != std::string::npos, c.refused)
            << c.name << "\n"
            << LogText();
    }
}

TEST_F(PelmockActionTest, InstallerThatCannotStartIsReportedAndResultWritten) {
    const struct {
        const char* name;
        const char* file;
        mode_t mode;
        std::uint32_t expected;
    } cases[] = {
        {"missing installer", "absent-installer", 0, 0x80070002},
        {"no installer named", "", 0, 0x80070002},
        {"not executable", "install-driver", 0644, 0x8007000D},
    };
    for (const auto& c : cases) {
        WriteText(Package() + "/box.inf", PackageInf("12/01/2026,1.0.0.0"));
        if (c.mode != 0) chmod(Installer().c_str(), c.mode);
        WriteConfig("[Installer]\nDirectory=" + Package() + "\nFile=" + c.file +
                    "\n[Result]\nInstalledCount=7\n");
        EXPECT_EQ(Update(), c.expected) << c.name;
        char text[64];
        std::snprintf(text, sizeof text, "Error: ShellExecuteEx (%08X)", c.expected);
        EXPECT_TRUE(Logged(text)) << c.name << "\n" << LogText();
        EXPECT_TRUE(Logged("Driver Installer Result (80000000)")) << c.name << "\n" << LogText();
        EXPECT_EQ(Result("CouldNotInstalled"), "1") << c.name;
        EXPECT_EQ(Result("InstalledCount"), "0") << c.name;
        ASSERT_EQ(m_session.others.size(), 1u) << c.name;
        EXPECT_FALSE(InstallerRan()) << c.name;
    }
}

TEST_F(PelmockActionTest, InstalledVersionDecidesWhetherTheInstallerRuns) {
    const struct {
        const char* name;
        const char* installed;  // null: empty store
        bool runs;
    } cases[] = {
        {"empty store", nullptr, true},
        {"same version installed", "12/01/2026,1.0.0.0", false},
        {"older version installed", "11/30/2026,1.0.0.0", true},
        {"newer version installed", "12/01/2026,1.0.0.1", false},
        {"older date, higher number", "11/30/2026,9.0.0.0", true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(m_root.File("ran.txt"));
        std::filesystem::remove_all(Store());
        std::filesystem::create_directory(Store());
        WriteText(Package() + "/box.inf", PackageInf("12/01/2026,1.0.0.0"));
        if (c.installed) WriteText(Store() + "/OEM3.INF", PackageInf(c.installed));
        WriteConfig("[Installer]\nDirectory=" + Package() + "\nFile=install-driver\n");
        EXPECT_EQ(Update(), c.runs ? 0u : 1u) << c.name << "\n" << LogText();
        EXPECT_EQ(InstallerRan(), c.runs) << c.name;
        EXPECT_EQ(Result("InstalledCount"), c.runs ? "1" : "") << c.name;
    }
}

TEST_F(PelmockActionTest, FixtureFoldersAreLoggedAsFound) {
    const char* fixtures = std::getenv("QUENTA_TEST_DATA");
    ASSERT_NE(fixtures, nullptr);
    const struct {
        const char* folder;
        SystemFacts facts;
        std::vector<std::string> logged;
        bool runs;
    } cases[] = {
        {"no_inf", kLinuxAmd64, {"FindFirstFile failure(80070002)"}, false},
        {"no_manufacturer", kLinuxAmd64, {"Error: Manufacturer section not found. (E0000102)"}, true},
        {"missing_models",
         kNtAmd64,
         {"Error: Model[BoxModels.NTamd64] not found.(E0000102)",
          "Error: Model[BoxModels] not found.(E0000102)"},
         true},
        {"missing_models", kLinuxAmd64, {"Skip Model [BoxModels.NTamd64]"}, true},
        {"no_hardware_id",
         kLinuxAmd64,
         {"Error: Model[BoxModels] Line (0), Cannot get HardwareID (80070057)",
          "HardwareID [USB\\VID_F055&PID_5A32]"},
         true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(m_root.File("ran.txt"));
        for (const auto& entry : std::filesystem::directory_iterator(Package()))
            if (entry.path().filename() != "install-driver") std::filesystem::remove(entry.path());
        std::filesystem::copy(
            std::string(fixtures) + "/drvinstall/" + c.folder, Package(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(Update(c.facts), c.runs ? 0u : 1u) << c.folder;
        for (const std::string& line : c.logged)
            EXPECT_TRUE(Logged(line)) << c.folder << ": " << line << "\n" << LogText();
        EXPECT_EQ(InstallerRan(), c.runs) << c.folder;
    }
}

TEST_F(PelmockActionTest, ProviderRuleFollowsTheInjectedFacts) {
    const struct {
        const char* name;
        SystemFacts facts;
        bool deleted;
    } cases[] = {
        {"version 5.0 of the NT family", kWin2000, true},
        {"this system", kLinuxAmd64, false},
        {"other NT version", kNtAmd64, false},
    };
    for (const auto& c : cases) {
        WriteText(Package() + "/box.inf", PackageInf("12/01/2026,2.0"));
        WriteText(Store() + "/oem1.inf", PackageInf("01/01/2026,1.0"));
        WriteText(Store() + "/oem1.pnf", "compiled");
        EXPECT_EQ(Update(c.facts), 0u) << c.name;
        EXPECT_EQ(!std::filesystem::exists(Store() + "/oem1.inf"), c.deleted) << c.name << "\n" << LogText();
        EXPECT_EQ(!std::filesystem::exists(Store() + "/oem1.pnf"), c.deleted) << c.name;
        EXPECT_EQ(Logged("Provider1: KTW"), c.deleted) << c.name;
        EXPECT_TRUE(InstallerRan()) << c.name;
    }
}

TEST_F(PelmockActionTest, RefusedBeforeAnythingRuns) {
    const struct {
        const char* name;
        std::string path;  // made writable by others; empty: none
        mode_t mode;
        std::string config;
        std::string logged;
        std::uint32_t expected;
    } cases[] = {
        {"configuration writable by everyone", Config(), 0646, "", "is writable by other users", 0x80070005},
        {"package folder writable by the group", Package(), 0775, "", "is writable by other users",
         0x80070005},
        {"installer writable by everyone", Installer(), 0757, "", "is writable by other users", 0x80070005},
        {"folder above the package writable", m_root.Path(), 0777, "", "is writable by other users",
         0x80070005},
        {"empty package folder", "", 0, "[Installer]\nDirectory=\nFile=" + Installer() + "\n",
         "Error: [Installer] Directory is empty.", 0x80070057},
        {"no Installer section", "", 0, "[Result]\nInstalledCount=5\n",
         "Error: [Installer] Directory is empty.", 0x80070057},
    };
    for (const auto& c : cases) {
        WriteText(Package() + "/box.inf", PackageInf("12/01/2026,1.0.0.0"));
        const std::string config =
            c.config.empty() ? "[Installer]\nDirectory=" + Package() + "\nFile=install-driver\n" : c.config;
        WriteConfig(config);
        if (!c.path.empty()) chmod(c.path.c_str(), c.mode);
        const std::uint32_t result = Update();
        if (!c.path.empty())
            chmod(c.path.c_str(), c.path == Installer() ? 0755 : c.path == Config() ? 0644 : 0755);
        EXPECT_EQ(result, c.expected) << c.name;
        const bool found =
            std::any_of(m_session.info.begin(), m_session.info.end(),
                        [&](const std::string& line) { return line.find(c.logged) != std::string::npos; });
        EXPECT_TRUE(found) << c.name << "\n" << LogText();
        EXPECT_FALSE(Logged("Executing driver installer.")) << c.name;
        EXPECT_FALSE(InstallerRan()) << c.name;
        EXPECT_EQ(ReadText(Config()), config) << c.name;
        EXPECT_TRUE(m_session.others.empty()) << c.name;
    }
}

TEST_F(PelmockActionTest, AUnicodeConfigurationIsReadAndItsResultWrittenInUnicode) {
    WriteText(Package() + "/box.inf", PackageInf("12/01/2026,1.0.0.0"));
    WriteInstaller(InstallerScript("00000001", 0));
    const std::string text = "[Installer]\r\nDirectory=" + Package() + "\r\nFile=install-driver\r\n";
    WriteConfig(std::string(kUtf16LeMark) + Utf8ToUtf16Le(text));
    EXPECT_EQ(Update(), 0u) << LogText();
    EXPECT_TRUE(InstallerRan()) << LogText();
    EXPECT_FALSE(Logged("Error: [Installer] Directory is empty.")) << LogText();
    EXPECT_EQ(Result("InstalledCount"), "1");
    EXPECT_TRUE(ReadText(Config()).starts_with(kUtf16LeMark));
}

TEST_F(PelmockActionTest, WhatTheInstallerPrintsGoesIntoTheLog) {
    WriteText(Package() + "/box.inf", PackageInf("12/01/2026,1.0.0.0"));
    WriteInstaller(
        "#!/bin/sh\necho copied box.inf\necho 'rule not installed' >&2\nprintf '80000000' "
        ">\"$PELMOCK_RESULT\"\n");
    WriteConfig("[Installer]\nDirectory=" + Package() + "\nFile=install-driver\n");
    EXPECT_EQ(Update(), 0u);
    EXPECT_TRUE(Logged("Installer: copied box.inf")) << LogText();
    EXPECT_TRUE(Logged("Installer: rule not installed")) << LogText();
    EXPECT_EQ(Result("CouldNotInstalled"), "1");
}

TEST_F(PelmockActionTest, MissingConfigurationIsLogged) {
    std::filesystem::remove(Config());
    EXPECT_EQ(Update(), 0x80070002u);
    ASSERT_FALSE(m_session.info.empty());
    EXPECT_EQ(m_session.info[0].rfind("Error: configuration not read: ", 0), 0u) << LogText();
    EXPECT_FALSE(InstallerRan());
}

TEST_F(PelmockActionTest, LongLogLinesAreClippedAndNoSessionLogsNothing) {
    WriteText(Package() + "/box.inf", PackageInf("12/01/2026,1.0.0.0"));
    WriteConfig("[Installer]\nDirectory=" + Package() +
                "\nFile=install-driver\nParameters=" + std::string(2000, 'p') + "\n");
    EXPECT_EQ(Update(), 0u);
    EXPECT_TRUE(Logged("Parameters: " + std::string(1023 - 12, 'p'))) << LogText();

    std::filesystem::remove(m_root.File("ran.txt"));
    CPelmockAction silent(nullptr, kLinuxAmd64, Store());
    EXPECT_EQ(silent.Run(), 0u);
    EXPECT_EQ(silent.Update(Config()), 0u);
    EXPECT_TRUE(InstallerRan());
    EXPECT_EQ(Result("InstalledCount"), "1");
}

}  // namespace
