#include "screens/dtc/dtc_screen_host.h"

void ReportScreenFailure(IDiagScreenHost& host, std::uint32_t status) {
    if (host.IsModal()) {
        if (host.GetLastError() == 0) host.SetLastError(status);
        host.DeferError();
        return;
    }
    host.SetLastError(status);
    host.ShowError(status);
    // A close asked for while the box was open has already taken the screen away.
    if (!host.IsLeaving()) host.ChangeForm(0);
}

int CWheelCarry::Add(bool horizontal, int delta) {
    if (horizontal != m_bHorizontal) {
        m_bHorizontal = horizontal;
        m_nDelta = 0;
    }
    const long long total = static_cast<long long>(m_nDelta) + delta;
    const long long lines = total / 120;
    m_nDelta = static_cast<int>(total - lines * 120);
    return static_cast<int>(lines);
}
