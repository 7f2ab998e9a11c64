// Whether a file or folder that a privileged action is about to use can be
// changed by users other than its owner.
#ifndef QUENTA_PLATFORM_FILE_TRUST_H
#define QUENTA_PLATFORM_FILE_TRUST_H

#include <string>

namespace platform {

// True when `path` (links resolved) and every folder above it are owned by
// root or by this process's effective user and are neither group- nor
// world-writable. A folder with the sticky bit (such as /tmp) may be writable
// by others: they cannot replace entries they do not own. False with `reason`
// naming the entry and the cause otherwise, or when `path` cannot be examined.
bool IsProtectedFromOthers(const std::string& path, std::string& reason);

}  // namespace platform

#endif
