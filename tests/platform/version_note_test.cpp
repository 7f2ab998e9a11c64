#include "platform/version_note.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "tests/support/test_folder.h"

using platform::ReadVersionNote;
using platform::VersionNote;

namespace {

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// Where the version note lies in a built (64-bit, little-endian) file.
struct NoteSection {
    std::uint64_t headerOffset = 0;  // of its section header
    std::uint64_t offset = 0;        // of its contents
};

NoteSection FindNoteSection(const std::vector<std::uint8_t>& f) {
    Elf64_Ehdr eh;
    std::memcpy(&eh, f.data(), sizeof eh);
    Elf64_Shdr strtab;
    std::memcpy(&strtab, &f[eh.e_shoff + eh.e_shstrndx * sizeof(Elf64_Shdr)], sizeof strtab);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        const std::uint64_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
        std::memcpy(&sh, &f[at], sizeof sh);
        if (std::strcmp(reinterpret_cast<const char*>(&f[strtab.sh_offset + sh.sh_name]),
                        ".note.ktw.version") == 0)
            return {at, sh.sh_offset};
    }
    ADD_FAILURE() << "no .note.ktw.version section";
    return {};
}

TEST(VersionNote, BuiltFilesCarryTheirVersions) {
    struct Case {
        const char* path;
        const char* version;
        std::uint16_t language, codePage;
    } cases[] = {
        {QUENTA_TEST_ZEPH32, QUENTA_TEST_PROJECT_VERSION, 0x0409, 0x04B0},
        {QUENTA_TEST_DB_MODULE, "1, 0, 0, 1", 0x0409, 0x04B0},
        {QUENTA_TEST_NOTED_PLUGIN, "2.5.0.7", 0x0411, 0x03A4},
#ifdef QUENTA_TEST_PROGRAM
        {QUENTA_TEST_PROGRAM, QUENTA_TEST_PROJECT_VERSION, 0x0409, 0x04B0},
#endif
    };
    for (const Case& c : cases) {
        VersionNote note;
        std::string error;
        ASSERT_TRUE(ReadVersionNote(c.path, note, error)) << c.path << ": " << error;
        EXPECT_EQ(note.FileVersion, c.version) << c.path;
        EXPECT_EQ(note.Language, c.language) << c.path;
        EXPECT_EQ(note.CodePage, c.codePage) << c.path;
        EXPECT_EQ(platform::GetFileVersionText(c.path), c.version) << c.path;
    }
}

TEST(VersionNote, ReadingDoesNotLoadTheLibrary) {
    VersionNote note;
    std::string error;
    ASSERT_TRUE(ReadVersionNote(QUENTA_TEST_DB_MODULE, note, error)) << error;
    EXPECT_EQ(dlopen(QUENTA_TEST_DB_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(VersionNote, FilesWithoutANoteOrNotElfAreRefused) {
    TestFolder dir;
    WriteText(dir.File("text.so"), "not an ELF file at all, just text\n");
    WriteText(dir.File("empty.so"), "");
    WriteText(dir.File("magic.so"),
              "\x7f"
              "ELF");
    ASSERT_EQ(::mkfifo(dir.File("pipe.so").c_str(), 0600), 0);
    for (const std::string& path :
         {std::string(PLATFORM_TEST_PLUGIN), dir.File("text.so"), dir.File("empty.so"), dir.File("magic.so"),
          dir.File("pipe.so"), dir.Path(), dir.File("missing.so"), std::string()}) {
        VersionNote note;
        std::string error;
        EXPECT_FALSE(ReadVersionNote(path, note, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_EQ(platform::GetFileVersionText(path), "") << path;
    }
    VersionNote note;
    std::string error;
    ReadVersionNote(PLATFORM_TEST_PLUGIN, note, error);
    EXPECT_NE(error.find("no version note"), std::string::npos) << error;
}

TEST(VersionNote, TruncatedCopiesAreRefused) {
    const std::vector<std::uint8_t> original = ReadBytes(QUENTA_TEST_ZEPH32);
    ASSERT_GT(original.size(), 4096u);
    const NoteSection note = FindNoteSection(original);
    TestFolder dir;
    // Cut inside the ELF header, inside the note, and inside the section table at the end.
    for (std::size_t length :
         {std::size_t{4}, std::size_t{20}, std::size_t{63}, std::size_t(note.offset + 14),
          std::size_t(note.offset + 24), original.size() / 2, original.size() - 1}) {
        std::vector<std::uint8_t> cut(original.begin(),
                                      original.begin() + static_cast<std::ptrdiff_t>(length));
        WriteBytes(dir.File("cut.so"), cut);
        VersionNote read;
        std::string error;
        EXPECT_FALSE(ReadVersionNote(dir.File("cut.so"), read, error)) << length;
        EXPECT_FALSE(error.empty()) << length;
    }
}

TEST(VersionNote, CorruptedCopiesAreRefusedWithoutReadingOutside) {
    const std::vector<std::uint8_t> original = ReadBytes(QUENTA_TEST_ZEPH32);
    const NoteSection note = FindNoteSection(original);
    const auto put32 = [](std::vector<std::uint8_t>& f, std::uint64_t at, std::uint32_t v) {
        std::memcpy(&f[at], &v, 4);
    };
    const auto put64 = [](std::vector<std::uint8_t>& f, std::uint64_t at, std::uint64_t v) {
        std::memcpy(&f[at], &v, 8);
    };
    const auto put16 = [](std::vector<std::uint8_t>& f, std::uint64_t at, std::uint16_t v) {
        std::memcpy(&f[at], &v, 2);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"unknown class", [](auto& f) { f[EI_CLASS] = 3; }},
        {"unknown byte order", [](auto& f) { f[EI_DATA] = 0; }},
        {"section table past the end", [&](auto& f) { put64(f, offsetof(Elf64_Ehdr, e_shoff), f.size()); }},
        {"section table offset wraps", [&](auto& f) { put64(f, offsetof(Elf64_Ehdr, e_shoff), ~0ull - 8); }},
        {"section entries too small", [&](auto& f) { put16(f, offsetof(Elf64_Ehdr, e_shentsize), 8); }},
        {"section count past the end", [&](auto& f) { put16(f, offsetof(Elf64_Ehdr, e_shnum), 0xFFFF); }},
        {"note section past the end",
         [&](auto& f) { put64(f, note.headerOffset + offsetof(Elf64_Shdr, sh_offset), f.size() - 8); }},
        {"note section size wraps",
         [&](auto& f) { put64(f, note.headerOffset + offsetof(Elf64_Shdr, sh_size), ~0ull); }},
        {"name size too large", [&](auto& f) { put32(f, note.offset, 0xFFFFFFF0u); }},
        {"descriptor size too large", [&](auto& f) { put32(f, note.offset + 4, 0x7FFFFFFFu); }},
        {"descriptor without its text's end", [&](auto& f) { put32(f, note.offset + 4, 4 + 5); }},
        {"descriptor shorter than its fields", [&](auto& f) { put32(f, note.offset + 4, 3); }},
    };
    TestFolder dir;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = original;
        c.damage(bad);
        WriteBytes(dir.File("bad.so"), bad);
        VersionNote read;
        std::string error;
        EXPECT_FALSE(ReadVersionNote(dir.File("bad.so"), read, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(read.FileVersion.empty()) << c.what;
    }
}

// A minimal ELF file of either class and byte order: a foreign note and the version note in one
// note area, named by a section header, a program header, or both.
std::vector<std::uint8_t> BuildElf(bool is64, bool big, bool withSections, bool withSegments) {
    std::vector<std::uint8_t> f(0x400, 0);
    auto put = [&](std::size_t at, std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i)
            f[at + static_cast<std::size_t>(big ? size - 1 - i : i)] =
                static_cast<std::uint8_t>(v >> (8 * i));
    };
    std::memcpy(f.data(),
                "\x7f"
                "ELF",
                4);
    f[EI_CLASS] = is64 ? ELFCLASS64 : ELFCLASS32;
    f[EI_DATA] = big ? ELFDATA2MSB : ELFDATA2LSB;
    f[EI_VERSION] = EV_CURRENT;
    const std::size_t notes = 0x100, phdrs = 0x200, shdrs = 0x300;
    // A build-id style note first, then ours.
    std::size_t at = notes;
    put(at, 4, 4), put(at + 4, 6, 4), put(at + 8, 3, 4);
    std::memcpy(&f[at + 12], "GNU", 4);
    at += 12 + 4 + 8;
    const std::string text = "9.8.7";
    put(at, 4, 4), put(at + 4, 4 + text.size() + 1, 4), put(at + 8, 1, 4);
    std::memcpy(&f[at + 12], "KTW", 4);
    put(at + 16, 0x0411, 2), put(at + 18, 0x03A4, 2);
    std::memcpy(&f[at + 20], text.c_str(), text.size() + 1);
    const std::size_t notesSize = at + 20 + 8 - notes;
    if (is64) {
        put(32, withSegments ? phdrs : 0, 8), put(40, withSections ? shdrs : 0, 8);
        put(54, 56, 2), put(56, withSegments ? 1 : 0, 2), put(58, 64, 2), put(60, withSections ? 2 : 0, 2);
        put(phdrs, PT_NOTE, 4), put(phdrs + 8, notes, 8), put(phdrs + 32, notesSize, 8),
            put(phdrs + 48, 4, 8);
        put(shdrs + 64 + 4, SHT_NOTE, 4), put(shdrs + 64 + 24, notes, 8), put(shdrs + 64 + 32, notesSize, 8);
        put(shdrs + 64 + 48, 4, 8);
    } else {
        put(28, withSegments ? phdrs : 0, 4), put(32, withSections ? shdrs : 0, 4);
        put(42, 32, 2), put(44, withSegments ? 1 : 0, 2), put(46, 40, 2), put(48, withSections ? 2 : 0, 2);
        put(phdrs, PT_NOTE, 4), put(phdrs + 4, notes, 4), put(phdrs + 16, notesSize, 4),
            put(phdrs + 28, 4, 4);
        put(shdrs + 40 + 4, SHT_NOTE, 4), put(shdrs + 40 + 16, notes, 4), put(shdrs + 40 + 20, notesSize, 4);
        put(shdrs + 40 + 32, 4, 4);
    }
    return f;
}

TEST(VersionNote, EveryClassAndByteOrderThroughSectionsOrSegments) {
    struct Case {
        bool is64, big, sections, segments, found;
    } cases[] = {
        {true, false, true, false, true},  {true, true, true, false, true},
        {false, false, true, false, true}, {false, true, true, false, true},
        {true, false, false, true, true},  {false, true, false, true, true},
        {true, false, true, true, true},   {false, false, false, false, false},
    };
    TestFolder dir;
    for (const Case& c : cases) {
        const std::string label = std::string(c.is64 ? "ELF64" : "ELF32") + (c.big ? " MSB" : " LSB") +
                                  (c.sections ? " sections" : "") + (c.segments ? " segments" : "");
        WriteBytes(dir.File("x.so"), BuildElf(c.is64, c.big, c.sections, c.segments));
        VersionNote note;
        std::string error;
        EXPECT_EQ(ReadVersionNote(dir.File("x.so"), note, error), c.found) << label << ": " << error;
        if (!c.found) continue;
        EXPECT_EQ(note.FileVersion, "9.8.7") << label;
        EXPECT_EQ(note.Language, 0x0411) << label;
        EXPECT_EQ(note.CodePage, 0x03A4) << label;
    }
}

}  // namespace
