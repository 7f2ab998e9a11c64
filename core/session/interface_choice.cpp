#include "core/session/interface_choice.h"

int FindRegistrationIndex(const std::vector<RegistrationPaths>& list, const std::string& vendorPath,
                          const std::string& devicePath) {
    int found = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (EqualsNoCase(list[i].VendorPath, vendorPath) && EqualsNoCase(list[i].DevicePath, devicePath))
            found = static_cast<int>(i);
    }
    return found;
}
