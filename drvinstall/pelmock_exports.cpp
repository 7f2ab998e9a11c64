// libpelmock.so: the custom action entry, the only visible symbol.
#include "drvinstall/pelmock_action.h"
#include "platform/installer_session.h"
#include "platform/system_facts.h"

extern "C" __attribute__((visibility("default"))) unsigned Pelmock(QuentaInstallerSession* hSession) {
    // Nothing may stop the product installation, not even a failure to allocate.
    try {
        drvinstall::CPelmockAction action(hSession, platform::CurrentSystemFacts(),
                                          platform::DriverStoreFolder());
        return action.Run();
    } catch (...) {
        return 0;
    }
}
