/*
 * Checks writing a file as a whole, reading it back under a size limit, and creating folder
 * chains. Each test works in a TestFolder of its own, whose listing shows whether a write left a
 * temporary file behind. Failures come back as false, with an optional error text and, for reads,
 * an optional ReadFault, so the tests check both the result and what was reported.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_folder.h"

namespace {

TEST(AtomicFile, WritesAndReadsBackTheWholeFile) {
    TestFolder folder;
    const std::string path = folder.File("data.bin");
    std::string error;
    // The 15 bytes include a zero and 0xFF, so content that is cut at a terminator or treated as
    // text would not compare equal.
    std::string content("line 1\n\0binary\xFF", 15);
    ASSERT_TRUE(platform::WriteFileAtomic(path, content, &error)) << error;
    std::string back;
    ASSERT_TRUE(platform::ReadWholeFile(path, 1024, back, &error)) << error;
    EXPECT_EQ(back, content);
    // Replacing keeps only the new content and leaves no temporary file.
    ASSERT_TRUE(platform::WriteFileAtomic(path, std::string_view("new"), &error));
    // The same function also fills a byte vector, and gives the same content as for a string.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, 1024, bytes, &error));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(folder.List(), std::vector<std::string>{"data.bin"});
}

TEST(AtomicFile, ReplacingKeepsThePermissions) {
    TestFolder folder;
    const std::string path = folder.File("p.txt");
    WriteText(path, "old");
    // Set by chmod because the mode given at creation depends on the umask. A rename puts a
    // different file under the name, so the old mode survives only if it is carried over.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(platform::WriteFileAtomic(path, std::string_view("new")));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TestFolder folder;
    // The target is a folder: the rename fails after the temporary file was written.
    const std::string target = folder.File("target");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    // This file shows afterwards that the folder and its content were left untouched.
    WriteText(target + "/inside", "keep");
    std::string error;
    EXPECT_FALSE(platform::WriteFileAtomic(target, std::string_view("x"), &error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_EQ(folder.List(), std::vector<std::string>{"target"});
    EXPECT_EQ(ReadText(target + "/inside"), "keep");

    // Cleared so that the text checked below can only come from the second failure. Missing parent
    // folders make the write fail; they are not created on the way.
    error.clear();
    EXPECT_FALSE(platform::WriteFileAtomic(folder.File("missing/dir/file"), std::string_view("x"), &error));
    EXPECT_FALSE(error.empty());
}

TEST(AtomicFile, ReadRefusesMissingLargeAndNonRegularFiles) {
    TestFolder folder;
    // Starts non-empty to show that a refused read empties the output instead of leaving old
    // content that a caller could take for the file's.
    std::string out = "stale";
    std::string error;
    EXPECT_FALSE(platform::ReadWholeFile(folder.File("none"), 100, out, &error));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(error.find("none"), std::string::npos);

    // The limit is inclusive: 101 bytes are refused at a limit of 100 and accepted at 101.
    WriteText(folder.File("big"), std::string(101, 'b'));
    EXPECT_FALSE(platform::ReadWholeFile(folder.File("big"), 100, out, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(platform::ReadWholeFile(folder.File("big"), 101, out, &error));
    EXPECT_EQ(out.size(), 101u);

    EXPECT_FALSE(platform::ReadWholeFile(folder.Path(), 100, out, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    // A FIFO without a writer is refused at once instead of blocking.
    ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(platform::ReadWholeFile(folder.File("fifo"), 100, out, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(AtomicFile, ReadFaultNamesTheRefusal) {
    TestFolder folder;
    WriteText(folder.File("small"), "abc");
    ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        platform::ReadFault fault;
    };
    const Case cases[] = {
        {folder.File("small"), platform::ReadFault::kNone},
        {folder.File("none"), platform::ReadFault::kOpen},
        {folder.Path(), platform::ReadFault::kNotRegular},
        {folder.File("fifo"), platform::ReadFault::kNotRegular},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        // Starts as kRead, which no case expects, so a call that leaves the fault unset is
        // noticed, also on success, where kNone must be written. The null error pointer shows that
        // the text is optional.
        platform::ReadFault fault = platform::ReadFault::kRead;
        EXPECT_EQ(platform::ReadWholeFile(c.path, 100, out, nullptr, &fault),
                  c.fault == platform::ReadFault::kNone)
            << c.path;
        EXPECT_EQ(fault, c.fault) << c.path;
    }
    std::string text;
    platform::ReadFault fault = platform::ReadFault::kNone;
    // Three bytes against a limit of 2. The fault starts as kNone here, so kTooLarge must come
    // from this call.
    EXPECT_FALSE(platform::ReadWholeFile(folder.File("small"), 2, text, nullptr, &fault));
    EXPECT_EQ(fault, platform::ReadFault::kTooLarge);
}

TEST(AtomicFile, MakeDirectoriesCreatesTheChain) {
    TestFolder folder;
    const std::string deep = folder.File("a/b/c");
    EXPECT_TRUE(platform::MakeDirectories(deep));
    EXPECT_TRUE(platform::FileExists(deep));
    // A chain that already exists counts as success, so callers need not check for it first.
    EXPECT_TRUE(platform::MakeDirectories(deep));
    WriteText(folder.File("file"), "x");
    std::string error;
    // "file" is a regular file and cannot hold a subfolder, so the chain fails at its first part.
    EXPECT_FALSE(platform::MakeDirectories(folder.File("file/sub"), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
