#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/unique_fd.h"

namespace platform {
namespace {

void SetError(std::string* error, const std::string& what, const std::string& path, int err) {
    if (error) *error = what + " '" + path + "': " + std::strerror(err);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data, std::string* error) {
    if (path.empty() || path.back() == '/') {
        if (error) *error = "cannot write a file without a name: '" + path + "'";
        return false;
    }
    const std::string folder = FolderOf(path);
    const auto slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmpl = folder + "/." + base + ".tmp.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    CUniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.Valid()) {
        SetError(error, "cannot create a temporary file for", path, errno);
        return false;
    }
    const std::string tmp(name.data());
    // Keep the permissions of the file being replaced; new files get 0644.
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    int err = 0;
    if (::fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), data.data(), data.size()) ||
        ::fsync(fd.Get()) != 0)
        err = errno;
    const int closeErr = fd.Close();
    if (err == 0) err = closeErr;
    if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        SetError(error, "cannot write", path, err);
        return false;
    }
    // The rename itself must reach the disk too.
    const CUniqueFd dfd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dfd.Valid()) ::fsync(dfd.Get());
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view text, std::string* error) {
    return WriteFileAtomic(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        error);
}

namespace {

template <typename Buffer>
bool ReadInto(const std::string& path, std::size_t maxBytes, Buffer& out, std::string* error,
              ReadFault* fault) {
    out.clear();
    if (fault) *fault = ReadFault::kNone;
    // Non-blocking, so that a FIFO in place of a file cannot hang the open.
    const CUniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const int fd = file.Get();
    if (fd < 0) {
        SetError(error, "cannot open", path, errno);
        if (fault) *fault = ReadFault::kOpen;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        SetError(error, "cannot read", path, err);
        if (fault) *fault = ReadFault::kRead;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = "not a regular file: '" + path + "'";
        if (fault) *fault = ReadFault::kNotRegular;
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        if (error) *error = "file too large: '" + path + "'";
        if (fault) *fault = ReadFault::kTooLarge;
        return false;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // The file may change size while it is read; never read beyond the cap.
    for (;;) {
        if (got == out.size()) {
            // Probe for more without growing the buffer in the usual case.
            char probe[4096];
            const ssize_t extra = ::read(fd, probe, sizeof probe);
            if (extra < 0 && errno == EINTR) continue;
            if (extra < 0) {
                const int err = errno;
                out.clear();
                SetError(error, "cannot read", path, err);
                if (fault) *fault = ReadFault::kRead;
                return false;
            }
            if (extra == 0) break;
            if (got + static_cast<std::size_t>(extra) > maxBytes) {
                out.clear();
                if (error) *error = "file too large: '" + path + "'";
                if (fault) *fault = ReadFault::kTooLarge;
                return false;
            }
            out.resize(got + static_cast<std::size_t>(extra));
            std::copy(probe, probe + extra, reinterpret_cast<char*>(out.data()) + got);
            got += static_cast<std::size_t>(extra);
            continue;
        }
        const ssize_t r = ::read(fd, reinterpret_cast<char*>(out.data()) + got, out.size() - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            out.clear();
            SetError(error, "cannot read", path, err);
            if (fault) *fault = ReadFault::kRead;
            return false;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                   std::string* error, ReadFault* fault) {
    return ReadInto(path, maxBytes, out, error, fault);
}

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string* error,
                   ReadFault* fault) {
    return ReadInto(path, maxBytes, out, error, fault);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

std::string FindFileNoCase(const std::string& path) {
    if (FileExists(path)) return path;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    auto same = [&name](const std::string& other) {
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    std::string best;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (same(entry) && (best.empty() || entry < best)) best = entry;
    }
    if (best.empty()) return path;
    return slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
}

bool MakeDirectories(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "empty folder name";
        return false;
    }
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            SetError(error, "cannot create folder", part, errno);
            return false;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = "not a folder: '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace platform
