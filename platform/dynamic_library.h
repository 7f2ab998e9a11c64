// Shared libraries loaded at run time.
#ifndef QUENTA_PLATFORM_DYNAMIC_LIBRARY_H
#define QUENTA_PLATFORM_DYNAMIC_LIBRARY_H

#include <string>

namespace platform {

// One loaded shared library. Loading binds every symbol at once and keeps the
// library's symbols to itself (RTLD_NOW | RTLD_LOCAL). The library is
// unloaded by Unload() or when the object is destroyed. Move-only.
class CDynamicLibrary {
public:
    CDynamicLibrary() = default;
    ~CDynamicLibrary();
    CDynamicLibrary(const CDynamicLibrary&) = delete;
    CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;
    CDynamicLibrary(CDynamicLibrary&& other) noexcept;
    CDynamicLibrary& operator=(CDynamicLibrary&& other) noexcept;

    // Loads the library at an absolute path (a relative path or an empty one
    // is refused, so no search path is consulted). Unloads a previous one
    // first. False with LastError() set on failure.
    bool Load(const std::string& absolutePath);
    void Unload();
    bool IsLoaded() const { return m_pHandle != nullptr; }
    const std::string& Path() const { return m_strPath; }

    // The address of an exported symbol, or nullptr with LastError() set.
    void* Symbol(const char* name);

    // The symbol converted to a function pointer type, or nullptr.
    template <typename F>
    F Function(const char* name) {
        return reinterpret_cast<F>(Symbol(name));
    }

    // The text of the last failure of this object (empty after a success).
    const std::string& LastError() const { return m_strLastError; }

private:
    void* m_pHandle = nullptr;
    std::string m_strPath;
    std::string m_strLastError;
};

// The address of a symbol of a library the process has already loaded (the
// toolkit under the window library), or nullptr. Loads nothing.
void* FindLoadedSymbol(const char* name);

}  // namespace platform

#endif
