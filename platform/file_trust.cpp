#include "platform/file_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool CheckEntry(const std::string& path, bool last, std::string& reason) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        reason = path + ": " + std::strerror(errno);
        return false;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        reason = path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        return false;
    }
    const bool writableByOthers = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool stickyFolder = !last && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
    if (writableByOthers && !stickyFolder) {
        reason = path + " is writable by other users";
        return false;
    }
    return true;
}

}  // namespace

bool IsProtectedFromOthers(const std::string& path, std::string& reason) {
    char resolved[PATH_MAX];
    if (path.empty() || ::realpath(path.c_str(), resolved) == nullptr) {
        reason = path + ": " + std::strerror(path.empty() ? ENOENT : errno);
        return false;
    }
    std::string full = resolved;
    if (!CheckEntry(full, true, reason)) return false;
    while (full.size() > 1) {
        const std::size_t slash = full.rfind('/');
        full.resize(slash == 0 ? 1 : slash);
        if (!CheckEntry(full, false, reason)) return false;
    }
    return true;
}

}  // namespace platform
