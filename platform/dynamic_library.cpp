#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

CDynamicLibrary::~CDynamicLibrary() {
    Unload();
}

CDynamicLibrary::CDynamicLibrary(CDynamicLibrary&& other) noexcept
    : m_pHandle(std::exchange(other.m_pHandle, nullptr)),
      m_strPath(std::move(other.m_strPath)),
      m_strLastError(std::move(other.m_strLastError)) {}

CDynamicLibrary& CDynamicLibrary::operator=(CDynamicLibrary&& other) noexcept {
    if (this != &other) {
        Unload();
        m_pHandle = std::exchange(other.m_pHandle, nullptr);
        m_strPath = std::move(other.m_strPath);
        m_strLastError = std::move(other.m_strLastError);
    }
    return *this;
}

bool CDynamicLibrary::Load(const std::string& absolutePath) {
    Unload();
    if (absolutePath.empty() || absolutePath.front() != '/') {
        m_strLastError = "library path is not absolute: '" + absolutePath + "'";
        return false;
    }
    dlerror();
    m_pHandle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_pHandle) {
        const char* err = dlerror();
        m_strLastError = err ? err : "cannot load '" + absolutePath + "'";
        return false;
    }
    m_strPath = absolutePath;
    m_strLastError.clear();
    return true;
}

void CDynamicLibrary::Unload() {
    if (m_pHandle) {
        dlclose(m_pHandle);
        m_pHandle = nullptr;
    }
    m_strPath.clear();
}

void* CDynamicLibrary::Symbol(const char* name) {
    if (!m_pHandle) {
        m_strLastError = "no library is loaded";
        return nullptr;
    }
    if (!name || !*name) {
        m_strLastError = "empty symbol name";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_pHandle, name);
    if (!address) {
        const char* err = dlerror();
        m_strLastError = err ? err : std::string("symbol '") + name + "' is null in '" + m_strPath + "'";
        return nullptr;
    }
    m_strLastError.clear();
    return address;
}

void* FindLoadedSymbol(const char* name) {
    return name != nullptr ? dlsym(RTLD_DEFAULT, name) : nullptr;
}

}  // namespace platform
