#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

CDynamicLibrary::~CDynamicLibrary() {
    Unload();
}

CDynamicLibrary::CDynamicLibrary(CDynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      lastError_(std::move(other.lastError_)) {}

CDynamicLibrary& CDynamicLibrary::operator=(CDynamicLibrary&& other) noexcept {
    if (this != &other) {
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        lastError_ = std::move(other.lastError_);
    }
    return *this;
}

bool CDynamicLibrary::Load(const std::string& absolutePath) {
    Unload();
    if (absolutePath.empty() || absolutePath.front() != '/') {
        lastError_ = "library path is not absolute: '" + absolutePath + "'";
        return false;
    }
    dlerror();
    handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* err = dlerror();
        lastError_ = err ? err : "cannot load '" + absolutePath + "'";
        return false;
    }
    path_ = absolutePath;
    lastError_.clear();
    return true;
}

void CDynamicLibrary::Unload() {
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
    path_.clear();
}

void* CDynamicLibrary::Symbol(const char* name) {
    if (!handle_) {
        lastError_ = "no library is loaded";
        return nullptr;
    }
    if (!name || !*name) {
        lastError_ = "empty symbol name";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* err = dlerror();
        lastError_ = err ? err : std::string("symbol '") + name + "' is null in '" + path_ + "'";
        return nullptr;
    }
    lastError_.clear();
    return address;
}

void* FindLoadedSymbol(const char* name) {
    return name != nullptr ? dlsym(RTLD_DEFAULT, name) : nullptr;
}

}  // namespace platform
