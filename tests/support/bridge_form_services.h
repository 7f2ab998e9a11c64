// Form services for tests of screen logic over a session bridge: nothing is
// modal, settings always save, and a closed screen and every error box are
// written to the rig's event list. The rig (CRTP) has `bridge` and `events`.
#ifndef QUENTA_TESTS_SUPPORT_BRIDGE_FORM_SERVICES_H
#define QUENTA_TESTS_SUPPORT_BRIDGE_FORM_SERVICES_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/session/form_base.h"

template <class Rig>
class CBridgeFormServices : public IFormServices {
public:
    bool IsWaiting(const CFormBase* f) const override { return Self().bridge.IsWaiting(f); }
    void PostFormClosed(CFormBase*) override { Self().events.push_back("closed"); }
    bool SaveFormSettings(CFormBase*) override { return true; }
    bool ChangeForm(std::uint32_t, std::uint32_t) override { return true; }
    void BeginModal() override {}
    bool EndModal() override { return true; }
    bool IsModal() const override { return false; }
    bool IsSessionActive() const override { return true; }
    std::uint32_t GetLastError() const override { return Self().bridge.LastError(); }
    void SetLastError(std::uint32_t code) override { Self().bridge.SetLastError(code); }
    int ShowErrorBox(std::uint32_t code, unsigned) override {
        char text[32];
        std::snprintf(text, sizeof text, "error %X", code);
        Self().events.push_back(text);
        return 1;
    }

private:
    Rig& Self() { return static_cast<Rig&>(*this); }
    const Rig& Self() const { return static_cast<const Rig&>(*this); }
};

#endif
