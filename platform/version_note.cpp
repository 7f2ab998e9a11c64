#include "platform/version_note.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr std::uint32_t kSectionNote = 7;  // SHT_NOTE
constexpr std::uint32_t kSegmentNote = 4;  // PT_NOTE
// Note areas are small; a larger one is somebody else's data and is not read into memory.
constexpr std::uint64_t kMaxNoteArea = 1u << 20;
constexpr std::uint64_t kMaxHeaders = 1u << 16;

struct NoteArea {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t align = 4;
};

enum class Found { kNo, kYes, kDamaged };

class ElfFile {
public:
    bool Open(const std::string& path, std::string& error) {
        // Non-blocking so that a named pipe given as the path cannot stall the caller.
        m_Fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!m_Fd.Valid()) {
            error = "cannot open '" + path + "': " + std::strerror(errno);
            return false;
        }
        struct stat st {};
        if (::fstat(m_Fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            error = "'" + path + "' is not a regular file";
            return false;
        }
        m_nSize = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    // Reads n bytes at off; false when they are not all inside the file.
    bool Read(std::uint64_t off, void* buf, std::uint64_t n) const {
        if (off > m_nSize || n > m_nSize - off) return false;
        auto* p = static_cast<std::uint8_t*>(buf);
        while (n > 0) {
            const ssize_t r = ::pread(m_Fd.Get(), p, n, static_cast<off_t>(off));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            p += r;
            off += static_cast<std::uint64_t>(r);
            n -= static_cast<std::uint64_t>(r);
        }
        return true;
    }

    std::uint64_t Size() const { return m_nSize; }
    void SetBigEndian(bool big) { m_bBig = big; }

    std::uint16_t U16(const std::uint8_t* p) const { return m_bBig ? ReadU16BE(p) : ReadU16LE(p); }
    std::uint32_t U32(const std::uint8_t* p) const { return m_bBig ? ReadU32BE(p) : ReadU32LE(p); }
    std::uint64_t U64(const std::uint8_t* p) const {
        return m_bBig ? ReadBigEndian<std::uint64_t>(p, 8) : ReadLittleEndian<std::uint64_t>(p, 8);
    }

private:
    CUniqueFd m_Fd;
    std::uint64_t m_nSize = 0;
    bool m_bBig = false;
};

std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) {
    return (v + a - 1) / a * a;
}

// Looks for the version note among the notes of one area.
Found ScanNotes(const ElfFile& f, const NoteArea& area, VersionNote& note) {
    if (area.size == 0) return Found::kNo;
    if (area.size > kMaxNoteArea) return Found::kNo;
    std::vector<std::uint8_t> buf(area.size);
    if (!f.Read(area.offset, buf.data(), buf.size())) return Found::kDamaged;
    const std::uint64_t align = area.align == 8 ? 8 : 4;
    const std::uint64_t n = buf.size();
    std::uint64_t pos = 0;
    while (n - pos >= 12) {
        const std::uint64_t nameSize = f.U32(&buf[pos]);
        const std::uint64_t descSize = f.U32(&buf[pos + 4]);
        const std::uint32_t type = f.U32(&buf[pos + 8]);
        const std::uint64_t name = pos + 12;
        if (nameSize > n - name) return Found::kDamaged;
        const std::uint64_t desc = name + AlignUp(nameSize, align);
        if (desc > n || descSize > n - desc) return Found::kDamaged;
        if (type == kVersionNoteType && nameSize == sizeof kVersionNoteName &&
            std::memcmp(&buf[name], kVersionNoteName, sizeof kVersionNoteName) == 0) {
            if (descSize < 5) return Found::kDamaged;
            const char* text = reinterpret_cast<const char*>(&buf[desc + 4]);
            const void* end = std::memchr(text, '\0', descSize - 4);
            if (!end) return Found::kDamaged;
            note.Language = f.U16(&buf[desc]);
            note.CodePage = f.U16(&buf[desc + 2]);
            note.FileVersion.assign(text, static_cast<const char*>(end));
            return Found::kYes;
        }
        const std::uint64_t next = desc + AlignUp(descSize, align);
        if (next >= n) break;
        pos = next;
    }
    return Found::kNo;
}

struct Header {
    bool is64 = false;
    std::uint64_t tableOffset = 0;
    std::uint64_t entrySize = 0;
    std::uint64_t count = 0;
};

// Reads one header table (sections or segments) and scans the note areas it names.
Found ScanTable(const ElfFile& f, const Header& h, bool sections, VersionNote& note) {
    if (h.tableOffset == 0 || h.count == 0) return Found::kNo;
    const std::uint64_t need = sections ? (h.is64 ? 64 : 40) : (h.is64 ? 56 : 32);
    if (h.entrySize < need || h.count > kMaxHeaders) return Found::kDamaged;
    if (h.tableOffset > f.Size() || h.count * h.entrySize > f.Size() - h.tableOffset) return Found::kDamaged;
    bool damaged = false;
    std::vector<std::uint8_t> e(need);
    for (std::uint64_t i = 0; i < h.count; ++i) {
        if (!f.Read(h.tableOffset + i * h.entrySize, e.data(), need)) return Found::kDamaged;
        NoteArea area;
        const std::uint8_t* p = e.data();
        if (sections) {
            if (f.U32(p + 4) != kSectionNote) continue;
            area.offset = h.is64 ? f.U64(p + 24) : f.U32(p + 16);
            area.size = h.is64 ? f.U64(p + 32) : f.U32(p + 20);
            area.align = h.is64 ? f.U64(p + 48) : f.U32(p + 32);
        } else {
            if (f.U32(p) != kSegmentNote) continue;
            area.offset = h.is64 ? f.U64(p + 8) : f.U32(p + 4);
            area.size = h.is64 ? f.U64(p + 32) : f.U32(p + 16);
            area.align = h.is64 ? f.U64(p + 48) : f.U32(p + 28);
        }
        const Found found = ScanNotes(f, area, note);
        if (found == Found::kYes) return found;
        if (found == Found::kDamaged) damaged = true;
    }
    return damaged ? Found::kDamaged : Found::kNo;
}

}  // namespace

bool ReadVersionNote(const std::string& path, VersionNote& note, std::string& error) {
    ElfFile f;
    if (!f.Open(path, error)) return false;
    std::uint8_t ident[64] = {};
    if (!f.Read(0, ident, 16) || std::memcmp(ident,
                                             "\x7f"
                                             "ELF",
                                             4) != 0) {
        error = "'" + path + "' is not an ELF file";
        return false;
    }
    const std::uint8_t cls = ident[4];
    const std::uint8_t data = ident[5];
    if ((cls != 1 && cls != 2) || (data != 1 && data != 2)) {
        error = "'" + path + "' has an unknown ELF class or byte order";
        return false;
    }
    Header sections, segments;
    sections.is64 = segments.is64 = cls == 2;
    f.SetBigEndian(data == 2);
    const std::uint64_t headerSize = sections.is64 ? 64 : 52;
    if (!f.Read(0, ident, headerSize)) {
        error = "'" + path + "' is cut short inside its ELF header";
        return false;
    }
    // Where the ELF header keeps the two tables: offsets of phoff, shoff, phentsize, phnum,
    // shentsize and shnum for 64 and 32 bits.
    static constexpr std::uint64_t kFields[2][6] = {{32, 40, 54, 56, 58, 60}, {28, 32, 42, 44, 46, 48}};
    const std::uint64_t* at = kFields[sections.is64 ? 0 : 1];
    auto word = [&](std::uint64_t off) { return sections.is64 ? f.U64(ident + off) : f.U32(ident + off); };
    segments.tableOffset = word(at[0]);
    sections.tableOffset = word(at[1]);
    segments.entrySize = f.U16(ident + at[2]);
    segments.count = f.U16(ident + at[3]);
    sections.entrySize = f.U16(ident + at[4]);
    sections.count = f.U16(ident + at[5]);
    VersionNote found;
    // The note segments are read only for a file whose section table is gone (stripped).
    Found result = ScanTable(f, sections, true, found);
    if (result == Found::kNo && (sections.tableOffset == 0 || sections.count == 0))
        result = ScanTable(f, segments, false, found);
    if (result == Found::kYes) {
        note = std::move(found);
        return true;
    }
    if (result == Found::kDamaged) {
        error = "'" + path + "' is damaged: its headers or notes reach past the file or do not add up";
        return false;
    }
    error = "'" + path + "' carries no version note";
    return false;
}

std::string GetFileVersionText(const std::string& path) {
    VersionNote note;
    std::string error;
    return ReadVersionNote(path, note, error) ? note.FileVersion : std::string();
}

}  // namespace platform
