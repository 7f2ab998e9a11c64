// quenta-register: adds or removes a J2534 library's registration in the
// machine root, for a package's install scripts: the interface box's
// (zeph32, the default) or the ELM327 adapters' (elm327).
//
//   quenta-register [--root FOLDER] [--device zeph32|elm327] --add LIBRARY
//   quenta-register [--root FOLDER] [--device zeph32|elm327] --remove
//
// Without --root the machine root is the program's own. Exit status 0 on
// success, 1 when the settings could not be changed, 2 on a usage error.
#include <cstdio>
#include <string>

#include "drvinstall/interface_registration.h"

namespace {

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--root FOLDER] [--device zeph32|elm327] --add LIBRARY | --remove\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = platform::CSettingsStore::MachineFolder();
    std::string library;
    bool add = false;
    bool remove = false;
    const drvinstall::LibraryRegistration* registration = &drvinstall::kBoxRegistration;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (argument == "--add" && i + 1 < argc) {
            add = true;
            library = argv[++i];
        } else if (argument == "--device" && i + 1 < argc) {
            const std::string device = argv[++i];
            if (device == "elm327") {
                registration = &drvinstall::kElmRegistration;
            } else if (device != "zeph32") {
                return Usage(argv[0]);
            }
        } else if (argument == "--remove") {
            remove = true;
        } else {
            return Usage(argv[0]);
        }
    }
    if (add == remove || root.empty()) return Usage(argv[0]);

    platform::CSettingsStore store(root);
    std::string error;
    if (remove) {
        if (!drvinstall::UnregisterLibrary(store, *registration, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            return 1;
        }
        return 0;
    }
    switch (drvinstall::RegisterLibrary(store, *registration, library, error)) {
        case drvinstall::RegistrationOutcome::kAdded:
            std::printf("Registered %s in %s\n", library.c_str(), store.FilePath().c_str());
            return 0;
        case drvinstall::RegistrationOutcome::kCompleted:
            std::printf("Completed the existing registration in %s\n", store.FilePath().c_str());
            return 0;
        case drvinstall::RegistrationOutcome::kKept:
            std::printf("Kept the existing registration in %s\n", store.FilePath().c_str());
            return 0;
        case drvinstall::RegistrationOutcome::kFailed:
            break;
    }
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
}
