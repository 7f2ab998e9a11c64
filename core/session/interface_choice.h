// The interface page's decisions: which registration the stored paths
// select, and whether the page may be confirmed.
#ifndef QUENTA_CORE_SESSION_INTERFACE_CHOICE_H
#define QUENTA_CORE_SESSION_INTERFACE_CHOICE_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/session/manager_settings.h"

// Message refused when no interface is chosen.
constexpr unsigned kMsgNoInterfaceChosen = 4205;

// Index of the last registration whose two paths equal the given ones
// without regard to case; -1 when none does.
int FindRegistrationIndex(const std::vector<RegistrationPaths>& list, const std::string& vendorPath,
                          const std::string& devicePath);

// Focus order helper of screens: the index of the pair that gets the focus
// next. `current` is the pair holding the focus (-1 when none does);
// `usable(i)` tells whether pair i can take it. -1 when none can.
template <typename Usable>
int NextPaneIndex(int current, int count, Usable usable) {
    if (count <= 0) return -1;
    const int start = current < 0 ? count - 1 : current;
    for (int step = 1; step <= count; ++step) {
        const int i = (start + step) % count;
        if (usable(i)) return i;
    }
    return -1;
}

#endif
