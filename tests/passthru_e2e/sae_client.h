// What the stand-alone J2534 clients share: binding a loaded library's functions by name and a
// K-line message as a diagnosis program builds it. They know only the SAE J2534-1 (02.02) interface.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "platform/j2534.h"

namespace saeclient {

// The function or null when the library does not export it.
template <typename F>
F Bind(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

// An ISO 14230 message with its checksum appended.
inline PASSTHRU_MSG Message(const std::vector<unsigned char>& bytes, unsigned long txFlags = 0) {
    PASSTHRU_MSG m;
    std::memset(&m, 0, sizeof m);
    m.ProtocolID = ISO14230;
    m.TxFlags = txFlags;
    unsigned char sum = 0;
    for (unsigned char b : bytes) sum = static_cast<unsigned char>(sum + b);
    std::memcpy(m.Data, bytes.data(), bytes.size());
    m.Data[bytes.size()] = sum;
    m.DataSize = bytes.size() + 1;
    m.ExtraDataIndex = bytes.size();
    return m;
}

}  // namespace saeclient
