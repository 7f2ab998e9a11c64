/*
 * Checks the dictionary loader and the text lookup on small files written into a scratch folder.
 * Each load turns the bytes of a file into UTF-8, using the code page of the language in the file
 * name, and reports a refusal through a callback that collects the messages. The first tests use a
 * CDictionary of their own. The last two use the one current dictionary that LookupText reads, and
 * must free it because it is shared by the whole process.
 */
#include "core/text/dictionary.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/test_folder.h"

namespace {

const char kColumnMessage[] =
    "Since the column name is not right, processing is interrupted.\nPlease check the column name of this "
    "file.";
// The row number is appended directly, so the cases below add it to this text.
const char kCommaMessage[] =
    "Since the number of commas is not in agreement, processing is interrupted.\nError Row : ";
const char kNoDataMessage[] = "There are no data in this file.";

class DictionaryFiles : public ::testing::Test {
protected:
    // Binary mode keeps the bytes as given, which matters for the CR LF and code page cases. An
    // existing file of that name is replaced.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // Loads and returns the messages shown (none on success).
    bool Load(CDictionary& d, const std::string& path) {
        // Cleared first, so the list holds only the messages of the latest load.
        messages_.clear();
        return d.Load(path, [this](const std::string& text) { messages_.push_back(text); });
    }

    // Declared before the path that is taken from it.
    TestFolder scratch_;
    const std::string folder_{scratch_.Path()};
    std::vector<std::string> messages_;
};

struct LoadCase {
    const char* name;
    const char* file;  // file name; its last seven characters give the language
    std::string bytes;
    std::string message;  // empty: the load succeeds
    // Keys with the text expected for them, in UTF-8 whatever the code page of the file.
    std::vector<std::pair<std::string, std::string>> lookups;
};

TEST_F(DictionaryFiles, LoaderRulesTable) {
    // Exactly 255 fields, the largest number accepted: ID1, ENU and X2 to X254. The data line gets
    // one comma for each added column, 254 in all, to agree with the header.
    const std::string many = [] {
        std::string header = "ID1,ENU";
        std::string line = "K,t";
        for (int i = 2; i < 255; ++i) {
            header += ",X" + std::to_string(i);
            line += ",";
        }
        return header + "\n" + line + "\n";
    }();
    // One column more, 256 in all. The header itself is refused, so the error names row 1 and the
    // absence of data lines is not reported.
    const std::string tooMany = [] {
        std::string header = "ID1,ENU";
        for (int i = 2; i < 256; ++i) header += ",X" + std::to_string(i);
        return header + "\n";
    }();
    // Row numbers in the messages count lines of the file from 1, header included: after "ID1,ENU"
    // and "A,1", a faulty third line gives 3. An unterminated quote is reported at the line where
    // it opens, because a record ends with its line.
    const LoadCase cases[] = {
        {"quoted comma and doubled quotes",
         "ENU.csv",
         "ID1,ENU\nK1,\"a, \"\"b\"\"\"\nK2,plain\n",
         "",
         {{"K1", "a, \"b\""}, {"K2", "plain"}}},
        {"quoted key and empty quoted text",
         "ENU.csv",
         "ID1,ENU\n\"K,1\",\"\"\nK2,\n",
         "",
         {{"K,1", ""}, {"K2", ""}}},
        {"first of a duplicate key wins", "ENU.csv", "ID1,ENU\nK,first\nK,second\n", "", {{"K", "first"}}},
        {"extra DEU column ignored", "ENU.csv", "ID1,ENU,DEU\nK,english,deutsch\n", "", {{"K", "english"}}},
        {"columns in any order", "ENU.csv", "NOTE,ENU,ID1\nn,text,K\n", "", {{"K", "text"}}},
        {"CR LF line ends", "ENU.csv", "ID1,ENU\r\nA,one\r\nB,two\r\n", "", {{"A", "one"}, {"B", "two"}}},
        {"no line end after the last line", "ENU.csv", "ID1,ENU\nA,one", "", {{"A", "one"}}},
        {"255 fields", "ENU.csv", many, "", {{"K", "t"}}},
        {"DEU text in CP1252",
         "/x/DEU.csv",
         "ID1,DEU\nK,\xE4\xF6\xFC\xDF \x80\n",
         "",
         {{"K", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xE2\x82\xAC"}}},
        {"JPN text in CP932",
         "JPN.csv",
         "ID1,JPN\nK,\x93\xFA\x96\x7B\n",
         "",
         {{"K", "\xE6\x97\xA5\xE6\x9C\xAC"}}},
        {"CHS text in CP936", "CHS.csv", "ID1,CHS\nK,\xD6\xD0\n", "", {{"K", "\xE4\xB8\xAD"}}},
        {"RUS text in CP1251", "RUS.csv", "ID1,RUS\nK,\xC4\xE0\n", "", {{"K", "\xD0\x94\xD0\xB0"}}},
        {"unknown language read as CP1252", "XYZ.csv", "ID1,XYZ\nK,\xE9\n", "", {{"K", "\xC3\xA9"}}},
        {"ID1 twice", "ENU.csv", "ID1,ENU,ID1\nK,t,u\n", kColumnMessage, {}},
        {"ENU twice", "ENU.csv", "ID1,ENU,ENU\nK,t,u\n", kColumnMessage, {}},
        {"language column missing", "ENU.csv", "ID1,DEU\nK,t\n", kColumnMessage, {}},
        {"key column missing", "ENU.csv", "KEY,ENU\nK,t\n", kColumnMessage, {}},
        {"column names compared exactly", "ENU.csv", "id1,ENU\nK,t\n", kColumnMessage, {}},
        {"comma mismatch names its line",
         "ENU.csv",
         "ID1,ENU\nA,1\nB,2,3\n",
         std::string(kCommaMessage) + "3",
         {}},
        {"too few commas", "ENU.csv", "ID1,ENU,DEU\nA,1,2\nB,2\n", std::string(kCommaMessage) + "3", {}},
        {"blank line inside", "ENU.csv", "ID1,ENU\nA,1\n\nB,2\n", std::string(kCommaMessage) + "3", {}},
        {"blank line at the end", "ENU.csv", "ID1,ENU\nA,1\n\n", std::string(kCommaMessage) + "3", {}},
        {"empty key", "ENU.csv", "ID1,ENU\nA,1\n,2\n", std::string(kCommaMessage) + "3", {}},
        {"header only", "ENU.csv", "ID1,ENU\n", kNoDataMessage, {}},
        {"empty file", "ENU.csv", "", kNoDataMessage, {}},
        {"more than 255 fields", "ENU.csv", tooMany, std::string(kCommaMessage) + "1", {}},
        {"text after a closing quote",
         "ENU.csv",
         "ID1,ENU\nK,\"a\"b\n",
         std::string(kCommaMessage) + "2",
         {}},
        {"quote inside an unquoted field",
         "ENU.csv",
         "ID1,ENU\nK,a\"b\n",
         std::string(kCommaMessage) + "2",
         {}},
        {"unterminated quote", "ENU.csv", "ID1,ENU\nK,\"abc\nL,x\n", std::string(kCommaMessage) + "2", {}},
        {"a record cannot span lines",
         "ENU.csv",
         "ID1,ENU\nK,\"a\nb\"\n",
         std::string(kCommaMessage) + "2",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the file name is kept from the case, so "/x/DEU.csv" is written to the scratch
        // folder as DEU.csv.
        const std::string path = Write(std::filesystem::path(c.file).filename().string(), c.bytes);
        CDictionary d;
        const bool ok = Load(d, path);
        // An empty message marks a case that must load.
        if (c.message.empty()) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);
            for (const auto& [key, text] : c.lookups) EXPECT_EQ(d.Lookup(key), text) << key;
        } else {
            EXPECT_FALSE(ok);
            // A refused load shows exactly one message. The check also guards the index below.
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0], c.message);
            EXPECT_FALSE(d.IsLoaded());
        }
    }
}

TEST_F(DictionaryFiles, BytesInvalidInTheCodePageAreRefusedWithTheLine) {
    struct Case {
        const char* file;
        std::string bytes;
    };
    // The last case gives its length of 21 because the text holds a zero byte, at which a plain
    // literal would be cut. In the second, the comma cannot be the second byte of a CP932
    // character, so 0x82 stands alone.
    const Case cases[] = {
        {"ENU.csv", "ID1,ENU\nA,ok\nB,bad \x81 byte\n"},  // undefined in CP1252
        {"JPN.csv", "ID1,JPN\nA,ok\nB,\x82,\n"},          // lead byte without its trail byte
        {"JPN.csv", "ID1,JPN\nA,ok\nB,\x93"},             // cut at the end of the file
        {"ENU.csv", std::string("ID1,ENU\nA,ok\nB,nul\0x\n", 21)},
    };
    for (const auto& c : cases) {
        CDictionary d;
        EXPECT_FALSE(Load(d, Write(c.file, c.bytes)));
        ASSERT_EQ(messages_.size(), 1u);
        // Only the row is looked for, which leaves the rest of the wording open.
        EXPECT_NE(messages_[0].find("Error Row : 3"), std::string::npos) << messages_[0];
        EXPECT_FALSE(d.IsLoaded());
    }
}

TEST_F(DictionaryFiles, MissingFileNamesThePath) {
    CDictionary d;
    const std::string path = folder_ + "/Locale/ENU.csv";
    EXPECT_FALSE(Load(d, path));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "[" + path + "] file was not able to be opened.");
    // A folder is not a dictionary either.
    std::filesystem::create_directory(folder_ + "/DEU.csv");
    EXPECT_FALSE(Load(d, folder_ + "/DEU.csv"));
    EXPECT_EQ(messages_.at(0), "[" + folder_ + "/DEU.csv] file was not able to be opened.");
}

TEST_F(DictionaryFiles, FileIsFoundWhateverTheCaseOfItsName) {
    for (const char* name : {"enu.csv", "Enu.CSV", "ENU.csv"}) {
        SCOPED_TRACE(name);
        // Removing the folder leaves one spelling on disk at a time, so a file from an earlier
        // round cannot be found instead.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ + "/Locale");
        Write(std::string("Locale/") + name, "ID1,ENU\nIDL_A,alpha\n");
        CDictionary d;
        ASSERT_TRUE(Load(d, folder_ + "/Locale/ENU.csv")) << (messages_.empty() ? "" : messages_[0]);
        EXPECT_EQ(d.Lookup("IDL_A"), "alpha");
    }
}

TEST_F(DictionaryFiles, LookupIsExactAndMissingKeysGiveEmptyText) {
    CDictionary d;
    ASSERT_TRUE(Load(d, Write("ENU.csv", "ID1,ENU\nIDL_A,Alpha\nIDL_B,\nIDL_C,Gamma\n")));
    // A key with empty text counts as an entry, though Lookup gives the same empty answer for it
    // as for a missing key.
    EXPECT_EQ(d.Size(), 3u);
    EXPECT_EQ(d.Lookup("IDL_A"), "Alpha");
    EXPECT_EQ(d.Lookup("IDL_C"), "Gamma");
    EXPECT_EQ(d.Lookup("IDL_B"), "");
    EXPECT_EQ(d.Lookup("idl_a"), "");
    // The trailing space is not trimmed, and a mere prefix of a key finds nothing either.
    EXPECT_EQ(d.Lookup("IDL_A "), "");
    EXPECT_EQ(d.Lookup("IDL_"), "");
    EXPECT_EQ(d.Lookup("IDL_D"), "");
    EXPECT_EQ(d.Lookup(""), "");
    EXPECT_EQ(d.Entries().front().key, "IDL_A");
}

TEST_F(DictionaryFiles, FailedReloadLeavesNoTable) {
    CDictionary d;
    ASSERT_TRUE(Load(d, Write("ENU.csv", "ID1,ENU\nK,v\n")));
    // The file name asks for a DEU column that the header does not have. The load fails, and the
    // table from before is gone as well.
    EXPECT_FALSE(Load(d, Write("DEU.csv", "ID1,ENU\nK,v\n")));
    EXPECT_FALSE(d.IsLoaded());
    EXPECT_EQ(d.Lookup("K"), "");
    // A failed load does not spoil the object; it can be loaded again.
    ASSERT_TRUE(Load(d, Write("ENU.csv", "ID1,ENU\nK,again\n")));
    d.Free();
    EXPECT_EQ(d.Lookup("K"), "");
    // Loading without a message box shows nothing and still refuses.
    EXPECT_FALSE(d.Load(folder_ + "/none/ENU.csv", nullptr));
}

TEST_F(DictionaryFiles, CurrentDictionaryServesLookupText) {
    // Another test in the same process may have left a dictionary behind.
    FreeDictionary();
    EXPECT_EQ(LookupText("K"), "");
    std::vector<std::string> shown;
    auto box = [&](const std::string& t) { shown.push_back(t); };
    ASSERT_TRUE(LoadDictionary(Write("ENU.csv", "ID1,ENU\nK,current\n"), box));
    EXPECT_EQ(LookupText("K"), "current");
    ASSERT_NE(CurrentDictionary(), nullptr);
    // A failed load frees the old table first.
    EXPECT_FALSE(LoadDictionary(Write("ENU.csv", "ID1,ENU\n"), box));
    EXPECT_EQ(shown, std::vector<std::string>{kNoDataMessage});
    EXPECT_EQ(LookupText("K"), "");
    EXPECT_EQ(CurrentDictionary(), nullptr);
    ASSERT_TRUE(LoadDictionary(Write("ENU.csv", "ID1,ENU\nK,again\n"), box));
    FreeDictionary();
    EXPECT_EQ(LookupText("K"), "");
}

TEST_F(DictionaryFiles, LookupsFromOtherThreadsSurviveReplacement) {
    const std::string a = Write("ENU.csv", "ID1,ENU\nK,a\n");
    ASSERT_TRUE(LoadDictionary(a, nullptr));
    std::atomic<bool> stop{false};
    // The readers count wrong texts, and the result is checked once after they have ended.
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const std::string t = LookupText("K");
                // Empty text is allowed, since a reader may come between the freeing of one table
                // and the arrival of the next. Anything else but "a" would mean a damaged read.
                if (t != "a" && !t.empty()) ++bad;
            }
        });
    }
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(LoadDictionary(a, nullptr));
        // Frees the dictionary in 10 of the 50 rounds, so readers also meet a longer time without
        // a table.
        if (i % 5 == 0) FreeDictionary();
    }
    // Must be set before the joins, or the readers would never leave their loops.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad, 0);
    FreeDictionary();
}

}  // namespace
