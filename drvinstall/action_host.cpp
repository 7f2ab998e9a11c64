// quenta-action-host: runs a custom action library the way the installer
// would, for a package's install script.
//
//   quenta-action-host LIBRARY ENTRY [NAME=VALUE ...]
//
// The properties are given as NAME=VALUE. Information records are printed on
// standard output and every other record on standard error, one line each.
// The exit status is 0 when the action answered success, 1 when it answered
// anything else, 2 when it could not be run.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "platform/dynamic_library.h"
#include "platform/installer_session.h"

namespace {

struct HostContext {
    std::map<std::string, std::string> properties;
};

unsigned GetProperty(void* context, const char* name, char* value, unsigned* size) {
    if (name == nullptr) return QUENTA_INSTALLER_INVALID_PARAMETER;
    const auto& properties = static_cast<HostContext*>(context)->properties;
    const auto it = properties.find(name);
    return platform::CopyInstallerProperty(it == properties.end() ? std::string() : it->second, value, size);
}

int ProcessMessage(void*, unsigned type, const QuentaInstallerRecord* record) {
    if (record == nullptr) return -1;
    const std::string text = platform::FormatInstallerRecord(*record);
    const bool information = (type & 0xFF000000u) == QUENTA_INSTALLMESSAGE_INFO;
    std::FILE* out = information ? stdout : stderr;
    std::fprintf(out, "%s\n", text.c_str());
    std::fflush(out);
    return information ? 0 : 1;  // 1: the OK button
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIBRARY ENTRY [NAME=VALUE ...]\n", argv[0]);
        return 2;
    }
    HostContext context;
    for (int i = 3; i < argc; ++i) {
        const std::string property = argv[i];
        const std::size_t equals = property.find('=');
        if (equals == 0 || equals == std::string::npos) {
            std::fprintf(stderr, "%s: a property is NAME=VALUE: %s\n", argv[0], argv[i]);
            return 2;
        }
        context.properties[property.substr(0, equals)] = property.substr(equals + 1);
    }
    std::error_code ec;
    const std::string library = std::filesystem::absolute(argv[1], ec).string();
    platform::CDynamicLibrary module;
    if (ec || !module.Load(library)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], ec ? ec.message().c_str() : module.LastError().c_str());
        return 2;
    }
    auto entry = module.Function<QuentaCustomAction>(argv[2]);
    if (entry == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[0], module.LastError().c_str());
        return 2;
    }
    QuentaInstallerSession session{&context, &GetProperty, &ProcessMessage};
    return entry(&session) == 0 ? 0 : 1;
}
