#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/test_folder.h"

using platform::CSettingsStore;

namespace {

constexpr char kKey[] = "SOFTWARE\\KTW\\Quenta\\Settings";

TEST(SettingsStore, TypedValuesRoundTrip) {
    TestFolder folder;
    {
        CSettingsStore store(folder.Path());
        for (std::uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            ASSERT_TRUE(store.SetU32(kKey, "Number", v)) << store.LastError();
            std::uint32_t back = 1234;
            ASSERT_TRUE(store.GetU32(kKey, "Number", back));
            EXPECT_EQ(back, v);
        }
        const std::string texts[] = {"",
                                     "plain",
                                     "quote \" and backslash \\ and ]",
                                     "line\nbreak\r\ttab",
                                     "ctl \x01\x7F",
                                     "UTF-8 \xC3\xA4\xE6\x97\xA5",
                                     "/home/u/a b.pds"};
        for (const auto& s : texts) {
            ASSERT_TRUE(store.SetString(kKey, "Text", s));
            std::string back = "x";
            ASSERT_TRUE(store.GetString(kKey, "Text", back));
            EXPECT_EQ(back, s);
        }
        const std::vector<std::string> lists[] = {{}, {""}, {"one"}, {"a,b", "\"q\"", "", "x\ny"}};
        for (const auto& l : lists) {
            ASSERT_TRUE(store.SetStringList(kKey, "List", l));
            std::vector<std::string> back{"stale"};
            ASSERT_TRUE(store.GetStringList(kKey, "List", back));
            EXPECT_EQ(back, l);
        }
        ASSERT_TRUE(store.SetString(kKey, "", "default value"));
    }
    // A new object reads the same from the file.
    CSettingsStore again(folder.Path());
    std::uint32_t n = 0;
    EXPECT_TRUE(again.GetU32(kKey, "Number", n));
    EXPECT_EQ(n, 0xFFFFFFFFu);
    std::string s;
    EXPECT_TRUE(again.GetString(kKey, "Text", s));
    EXPECT_EQ(s, "/home/u/a b.pds");
    EXPECT_TRUE(again.GetString(kKey, "", s));
    EXPECT_EQ(s, "default value");
    std::vector<std::string> l;
    EXPECT_TRUE(again.GetStringList(kKey, "List", l));
    EXPECT_EQ(l, (std::vector<std::string>{"a,b", "\"q\"", "", "x\ny"}));
    // The file is text that a person can read.
    const std::string text = ReadText(again.FilePath());
    EXPECT_NE(text.find("[SOFTWARE\\KTW\\Quenta\\Settings]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Number\"=dword:ffffffff"), std::string::npos) << text;
}

TEST(SettingsStore, MissingValuesAndOtherTypesAreNotRead) {
    TestFolder folder;
    CSettingsStore store(folder.Path());
    std::uint32_t n = 5;
    std::string s = "keep";
    EXPECT_FALSE(store.GetU32(kKey, "Nothing", n));
    EXPECT_FALSE(store.KeyExists(kKey));
    EXPECT_TRUE(store.LastError().empty());
    ASSERT_TRUE(store.SetString(kKey, "Value", "text"));
    EXPECT_FALSE(store.GetU32(kKey, "Value", n));
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(store.GetType(kKey, "Value"), CSettingsStore::ValueType::kString);
    EXPECT_EQ(store.GetType(kKey, "Nothing"), CSettingsStore::ValueType::kNone);
    // Changing the type replaces the value.
    ASSERT_TRUE(store.SetU32(kKey, "Value", 9));
    EXPECT_FALSE(store.GetString(kKey, "Value", s));
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(store.GetU32(kKey, "Value", n));
    EXPECT_EQ(n, 9u);
}

TEST(SettingsStore, KeysAndNamesIgnoreCaseAndKeepTheirSpelling) {
    TestFolder folder;
    CSettingsStore store(folder.Path());
    ASSERT_TRUE(store.SetU32("Software\\KTW\\Quenta", "LanguageId", 0x407));
    std::uint32_t n = 0;
    EXPECT_TRUE(store.GetU32("SOFTWARE\\ktw\\QUENTA", "languageid", n));
    EXPECT_EQ(n, 0x407u);
    ASSERT_TRUE(store.SetU32("SOFTWARE\\KTW\\QUENTA", "LANGUAGEID", 0x409));
    EXPECT_EQ(store.EnumValueNames("software\\ktw\\quenta"), std::vector<std::string>{"LanguageId"});
    EXPECT_TRUE(store.GetU32("Software\\KTW\\Quenta", "LanguageId", n));
    EXPECT_EQ(n, 0x409u);
    EXPECT_EQ(store.EnumSubkeys("software"), std::vector<std::string>{"KTW"});
    EXPECT_EQ(store.EnumSubkeys(""), std::vector<std::string>{"Software"});
}

TEST(SettingsStore, SubkeysAndValueNamesEnumerateSorted) {
    TestFolder folder;
    CSettingsStore store(folder.Path());
    const std::string base = "SOFTWARE\\KTW\\Quenta\\PassThruDevice";
    for (const char* name : {"zeph32", "Alpha", "beta", "Zulu\\Inner"}) {
        ASSERT_TRUE(store.SetString(base + "\\" + name, "FunctionLibrary", "/x.so"));
    }
    EXPECT_EQ(store.EnumSubkeys(base), (std::vector<std::string>{"Alpha", "beta", "zeph32", "Zulu"}));
    EXPECT_EQ(store.EnumSubkeys(base + "\\Zulu"), std::vector<std::string>{"Inner"});
    EXPECT_TRUE(store.EnumSubkeys(base + "\\Alpha").empty());
    EXPECT_TRUE(store.EnumSubkeys("No\\Such").empty());
    for (const char* name : {"b", "C", "a"}) ASSERT_TRUE(store.SetU32(base, name, 1));
    EXPECT_EQ(store.EnumValueNames(base), (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_TRUE(store.KeyExists("software\\ktw"));
    EXPECT_TRUE(store.KeyExists(base + "\\zulu\\inner"));
    EXPECT_FALSE(store.KeyExists(base + "\\Zul"));
    EXPECT_TRUE(store.CreateKey(base + "\\Empty"));
    EXPECT_TRUE(store.KeyExists(base + "\\EMPTY"));
    EXPECT_TRUE(store.EnumValueNames(base + "\\Empty").empty());
}

TEST(SettingsStore, DeleteValueAndKeyWithSubkeys) {
    TestFolder folder;
    CSettingsStore store(folder.Path());
    ASSERT_TRUE(store.SetU32("A\\B", "v", 1));
    ASSERT_TRUE(store.SetU32("A\\B", "w", 2));
    ASSERT_TRUE(store.SetU32("A\\B\\C\\D", "v", 3));
    ASSERT_TRUE(store.SetU32("A\\BB", "v", 4));
    EXPECT_TRUE(store.DeleteValue("a\\b", "V"));
    EXPECT_FALSE(store.DeleteValue("a\\b", "v"));
    EXPECT_FALSE(store.DeleteValue("no\\key", "v"));
    EXPECT_EQ(store.EnumValueNames("A\\B"), std::vector<std::string>{"w"});
    EXPECT_TRUE(store.DeleteKey("a\\B"));
    EXPECT_FALSE(store.KeyExists("A\\B"));
    EXPECT_FALSE(store.KeyExists("A\\B\\C\\D"));
    EXPECT_FALSE(store.DeleteKey("A\\B"));
    // A key whose name merely starts with the deleted one stays.
    std::uint32_t n = 0;
    EXPECT_TRUE(store.GetU32("A\\BB", "v", n));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(store.EnumSubkeys("A"), std::vector<std::string>{"BB"});
}

TEST(SettingsStore, BadKeysAreRefused) {
    TestFolder folder;
    CSettingsStore store(folder.Path());
    for (const std::string& key : {std::string(), std::string("A\\\\B"), std::string("\\A"),
                                   std::string("A\\"), std::string("A]"), std::string("A\nB")}) {
        EXPECT_FALSE(store.SetU32(key, "v", 1)) << key;
        EXPECT_FALSE(store.LastError().empty()) << key;
    }
    EXPECT_FALSE(platform::CSettingsStore(folder.Path()).KeyExists(""));
    EXPECT_TRUE(folder.List().empty() || !store.KeyExists("A"));
}

TEST(SettingsStore, TwoObjectsOnOneFolderSeeEachOthersChanges) {
    TestFolder folder;
    CSettingsStore a(folder.Path());
    CSettingsStore b(folder.Path());
    ASSERT_TRUE(a.SetU32(kKey, "ViewBarFlags", 0x1001B));
    std::uint32_t n = 0;
    EXPECT_TRUE(b.GetU32(kKey, "ViewBarFlags", n));
    EXPECT_EQ(n, 0x1001Bu);
    ASSERT_TRUE(b.SetString(kKey, "DocDir", "/data"));
    ASSERT_TRUE(a.SetU32(kKey, "SIUnit", 1));
    std::string s;
    EXPECT_TRUE(a.GetString(kKey, "DocDir", s));
    EXPECT_TRUE(b.GetU32(kKey, "SIUnit", n));
    EXPECT_TRUE(b.DeleteValue(kKey, "DocDir"));
    EXPECT_FALSE(a.GetString(kKey, "DocDir", s));
}

TEST(SettingsStore, ConcurrentWritersInThreadsAndProcessesLoseNothing) {
    TestFolder folder;
    constexpr int kPerWriter = 40;
    auto writer = [&](const std::string& prefix) {
        CSettingsStore store(folder.Path());
        for (int i = 0; i < kPerWriter; ++i) {
            if (!store.SetU32(kKey, prefix + std::to_string(i), static_cast<std::uint32_t>(i))) return false;
        }
        return true;
    };
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(writer("proc" + std::to_string(p) + "_") ? 0 : 1);
        children.push_back(pid);
    }
    bool ok1 = false, ok2 = false;
    std::thread t1([&] { ok1 = writer("t1_"); });
    std::thread t2([&] { ok2 = writer("t2_"); });
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1 && ok2);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CSettingsStore check(folder.Path());
    EXPECT_EQ(check.EnumValueNames(kKey).size(), 4u * kPerWriter);
    std::uint32_t n = 0;
    EXPECT_TRUE(check.GetU32(kKey, "proc1_39", n));
    EXPECT_EQ(n, 39u);
}

TEST(SettingsStore, AStrayTemporaryFileDoesNotDisturbTheStore) {
    TestFolder folder;
    CSettingsStore store(folder.Path());
    ASSERT_TRUE(store.SetU32(kKey, "Kept", 7));
    // What a crash between writing and renaming leaves behind.
    WriteText(folder.File(".settings.reg.tmp.AbC123"), "[half");
    std::uint32_t n = 0;
    EXPECT_TRUE(store.GetU32(kKey, "Kept", n));
    EXPECT_EQ(n, 7u);
    EXPECT_TRUE(store.SetU32(kKey, "More", 8));
    EXPECT_TRUE(store.GetU32(kKey, "Kept", n));
}

TEST(SettingsStore, AWriterKilledMidWriteLeavesAWholeFile) {
    TestFolder folder;
    {
        CSettingsStore store(folder.Path());
        ASSERT_TRUE(store.SetString(kKey, "Big", std::string(200000, 'a')));
    }
    for (int round = 0; round < 6; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CSettingsStore store(folder.Path());
            for (int i = 0;; ++i) store.SetString(kKey, "Big", std::string(200000 + i % 1000, 'a' + i % 26));
        }
        usleep(static_cast<useconds_t>(3000 + round * 7000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        CSettingsStore check(folder.Path());
        std::string s;
        ASSERT_TRUE(check.GetString(kKey, "Big", s)) << check.LastError();
        EXPECT_TRUE(check.LastError().empty()) << check.LastError();
        ASSERT_GE(s.size(), 200000u);
        EXPECT_EQ(s.find_first_not_of(s[0]), std::string::npos);
        // The lock of the killed writer is gone with it.
        EXPECT_TRUE(check.SetU32(kKey, "Round", static_cast<std::uint32_t>(round))) << check.LastError();
    }
}

// Collects what the store tells the user while it lives.
class Notices {
public:
    Notices() {
        CSettingsStore::SetNoticeHandler([this](const std::string& n) { texts.push_back(n); });
    }
    ~Notices() { CSettingsStore::SetNoticeHandler({}); }
    std::vector<std::string> texts;
};

TEST(SettingsStore, MalformedFileIsKeptAsideAndTheChangeWrittenWithTheReadableLines) {
    TestFolder folder;
    const std::string text =
        "; Quenta settings\n"
        "[SOFTWARE\\KTW\\Quenta]\n"
        "\"Good\"=dword:0000002a\n"
        "\"Broken\"=dword:xyz\n"
        "garbage line\n"
        "\"Also\"=\"readable\"\n";
    CSettingsStore store(folder.Path());
    WriteText(store.FilePath(), text);
    Notices notices;
    std::uint32_t n = 0;
    EXPECT_TRUE(store.GetU32("SOFTWARE\\KTW\\Quenta", "Good", n));
    EXPECT_EQ(n, 42u);
    EXPECT_NE(store.LastError().find("line 4"), std::string::npos) << store.LastError();
    EXPECT_TRUE(notices.texts.empty());  // reading changes nothing

    ASSERT_TRUE(store.SetU32("SOFTWARE\\KTW\\Quenta", "New", 1)) << store.LastError();
    const std::string kept = store.FilePath() + ".unreadable";
    EXPECT_EQ(ReadText(kept), text);
    ASSERT_EQ(notices.texts.size(), 1u);
    EXPECT_NE(notices.texts[0].find("'" + store.FilePath() + "'"), std::string::npos) << notices.texts[0];
    EXPECT_NE(notices.texts[0].find("'" + kept + "'"), std::string::npos) << notices.texts[0];
    EXPECT_NE(notices.texts[0].find("line 4"), std::string::npos) << notices.texts[0];

    std::string s;
    EXPECT_TRUE(store.GetString("SOFTWARE\\KTW\\Quenta", "Also", s));
    EXPECT_EQ(s, "readable");
    EXPECT_TRUE(store.GetU32("SOFTWARE\\KTW\\Quenta", "Good", n));
    EXPECT_TRUE(store.GetU32("SOFTWARE\\KTW\\Quenta", "New", n));
    EXPECT_EQ(store.GetType("SOFTWARE\\KTW\\Quenta", "Broken"), CSettingsStore::ValueType::kNone);
    EXPECT_TRUE(store.LastError().empty()) << store.LastError();
    // The file is clean again: later changes are plain and told nothing.
    EXPECT_TRUE(store.SetU32("SOFTWARE\\KTW\\Quenta", "Later", 2));
    EXPECT_EQ(notices.texts.size(), 1u);
    EXPECT_EQ(ReadText(kept), text);
}

TEST(SettingsStore, EveryKindOfMalformedLineIsRepairedAndKept) {
    const char* bad[] = {
        "[Unclosed\n",
        "\"NoKey\"=dword:1\n",
        "[K]\n\"v\"=\"unterminated\n",
        "[K]\n\"v\"=\"bad escape \\q\"\n",
        "[K]\n\"v\"=dword:123456789\n",
        "[K]\n\"v\"=multi:\"a\",\n",
        "[K]\n\"v\"=qword:1\n",
        "[K\\\\L]\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        TestFolder folder;
        CSettingsStore store(folder.Path());
        WriteText(store.FilePath(), text);
        Notices notices;
        EXPECT_TRUE(store.Repair()) << store.LastError();
        EXPECT_EQ(notices.texts.size(), 1u);
        EXPECT_EQ(ReadText(store.FilePath() + ".unreadable"), text);
        EXPECT_FALSE(store.KeyExists("Nothing"));
        EXPECT_TRUE(store.LastError().empty()) << store.LastError();
        EXPECT_TRUE(store.Repair());
        EXPECT_EQ(notices.texts.size(), 1u);
    }
}

TEST(SettingsStore, KeptFilesNeverReplaceEachOtherAndAnUnreadableFileIsMoved) {
    TestFolder folder;
    CSettingsStore store(folder.Path());
    WriteText(store.FilePath() + ".unreadable", "older");
    // A settings "file" that cannot be read at all.
    ASSERT_EQ(::mkdir(store.FilePath().c_str(), 0755), 0);
    Notices notices;
    ASSERT_TRUE(store.SetString(kKey, "x", "y")) << store.LastError();
    EXPECT_EQ(ReadText(store.FilePath() + ".unreadable"), "older");
    ASSERT_EQ(notices.texts.size(), 1u);
    EXPECT_NE(notices.texts[0].find(store.FilePath() + ".unreadable.2"), std::string::npos)
        << notices.texts[0];
    std::string s;
    EXPECT_TRUE(store.GetString(kKey, "x", s));
    EXPECT_EQ(s, "y");
}

// Something at the file's place that is not a regular file is unreadable,
// not "no settings": it is kept aside and told, never silently replaced.
TEST(SettingsStore, ANonRegularFileIsKeptAsideAndTold) {
    struct Case {
        const char* what;
        int (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644); }},
        {"link to /dev/zero", [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()); }},
        {"dangling link", [](const std::string& path) { return ::symlink("nowhere", path.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        CSettingsStore store(folder.Path());
        ASSERT_EQ(c.make(store.FilePath()), 0);
        std::string s;
        EXPECT_FALSE(store.GetString(kKey, "x", s));
        EXPECT_FALSE(store.LastError().empty());
        Notices notices;
        ASSERT_TRUE(store.SetString(kKey, "x", "y")) << store.LastError();
        const std::string kept = store.FilePath() + ".unreadable";
        struct stat st {};
        ASSERT_EQ(::lstat(kept.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
        ASSERT_EQ(notices.texts.size(), 1u);
        EXPECT_NE(notices.texts[0].find("'" + kept + "'"), std::string::npos) << notices.texts[0];
        EXPECT_TRUE(store.GetString(kKey, "x", s));
        EXPECT_EQ(s, "y");
        // A second one never replaces the first that was kept.
        ASSERT_EQ(::unlink(store.FilePath().c_str()), 0);
        ASSERT_EQ(c.make(store.FilePath()), 0);
        ASSERT_TRUE(store.SetString(kKey, "x", "z")) << store.LastError();
        EXPECT_EQ(::lstat(kept.c_str(), &st), 0);
        EXPECT_EQ(::lstat((kept + ".2").c_str(), &st), 0);
    }
}

TEST(SettingsStore, ACleanOrMissingFileNeedsNoRepair) {
    TestFolder folder;
    CSettingsStore store(folder.Path());
    Notices notices;
    EXPECT_TRUE(store.Repair());
    ASSERT_TRUE(store.SetU32(kKey, "v", 1));
    EXPECT_TRUE(store.Repair());
    EXPECT_TRUE(notices.texts.empty());
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"settings.lock", "settings.reg"}));
}

TEST(SettingsStore, AChangeThatCannotBeWrittenIsToldOnce) {
    TestFolder folder;
    WriteText(folder.File("file"), "x");
    CSettingsStore store(folder.File("file/sub"));
    Notices notices;
    EXPECT_FALSE(store.SetU32("K", "v", 1));
    EXPECT_FALSE(store.SetU32("K", "w", 1));
    ASSERT_EQ(notices.texts.size(), 1u);
    EXPECT_NE(notices.texts[0].find("file/sub"), std::string::npos) << notices.texts[0];
    // A refusal of the caller's own argument is not a lost change.
    EXPECT_FALSE(store.SetU32("", "v", 1));
    EXPECT_EQ(notices.texts.size(), 1u);
}

TEST(SettingsStore, UnwritableFolderGivesAnError) {
    TestFolder folder;
    WriteText(folder.File("file"), "x");
    CSettingsStore store(folder.File("file/sub"));
    EXPECT_FALSE(store.SetU32("K", "v", 1));
    EXPECT_FALSE(store.LastError().empty());
    std::uint32_t n = 0;
    EXPECT_FALSE(store.GetU32("K", "v", n));
}

TEST(SettingsStore, RootsFollowTheEnvironment) {
    TestFolder folder;
    const std::string machine = folder.File("machine");
    ASSERT_EQ(setenv("QUENTA_MACHINE_ROOT", machine.c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1), 0);
    EXPECT_EQ(CSettingsStore::MachineFolder(), machine);
    EXPECT_EQ(CSettingsStore::UserFolder(), folder.Path() + "/quenta");
    EXPECT_EQ(CSettingsStore::Machine().Folder(), machine);
    EXPECT_EQ(&CSettingsStore::Machine(), &CSettingsStore::Machine());
    ASSERT_TRUE(CSettingsStore::User().SetU32(kKey, "x", 1));
    EXPECT_TRUE(platform::CSettingsStore(folder.Path() + "/quenta").KeyExists(kKey));

    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", "relative", 1), 0);
    ASSERT_EQ(setenv("HOME", folder.Path().c_str(), 1), 0);
    EXPECT_EQ(CSettingsStore::UserFolder(), folder.Path() + "/.config/quenta");
    unsetenv("QUENTA_MACHINE_ROOT");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(CSettingsStore::MachineFolder().empty());
}

}  // namespace
