// What the trouble-code and freeze-frame screens' decisions need from their
// window, the manager and the dictionary; the window classes implement it,
// tests use fakes.
#ifndef QUENTA_SCREENS_DTC_DTC_SCREEN_HOST_H
#define QUENTA_SCREENS_DTC_DTC_SCREEN_HOST_H

#include <cstdint>
#include <string>

#include "controls/win_names.h"
#include "core/comm/pass_thru_requests.h"
#include "core/session/func_keys.h"
#include "core/session/session_bridge.h"
#include "dbmodule/db_records.h"

class IDiagScreenHost {
public:
    virtual ~IDiagScreenHost() = default;

    // Requests with the session's addresses and header form.
    virtual void BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) = 0;
    virtual void PostTransaction(PT_TRANSACTION* transaction) = 0;
    virtual bool IsWaitingReply() const = 0;
    // True when a pending close was completed instead; the reply is not used.
    virtual bool CheckPendingClose() = 0;
    // The screen was asked to close (now or when its reply arrives).
    virtual bool IsLeaving() const = 0;

    // Errors, message boxes and leaving.
    virtual bool IsModal() const = 0;
    virtual std::uint32_t GetLastError() const = 0;
    virtual void SetLastError(std::uint32_t code) = 0;
    virtual void ShowError(std::uint32_t code) = 0;
    // The failure is shown, and the screen left, when the last modal box closes.
    virtual void DeferError() = 0;
    // A message box bracketed as modal; its answer.
    virtual int ShowMessage(const std::string& text, unsigned type) = 0;
    // ChangeForm(formId, 0); formId 0 leaves the screen. False when nothing opened.
    virtual bool ChangeForm(std::uint32_t formId) = 0;

    virtual void SetFuncKey(int index, const FUNCKEY_DEF& def) = 0;
    virtual bool TestOption(std::uint8_t index, std::uint8_t mask) const = 0;
    virtual DTC_TEXT GetDtcText(std::uint16_t code, std::uint8_t status) const = 0;
    virtual std::string LookupText(const std::string& key) const = 0;
};

// A reply's failure: shown and the screen left, or, while a modal box is
// open, recorded (unless an earlier one is) and deferred to the box's end, so
// that the screen never stays with nothing outstanding and nothing to show.
void ReportScreenFailure(IDiagScreenHost& host, std::uint32_t status);

// Mouse-wheel units carried between wheel messages; a change of target
// (horizontal or vertical scrolling) drops what was carried.
class CWheelCarry {
public:
    // Adds a wheel delta; returns the whole lines: positive lines up (SB_LINEUP), negative down.
    int Add(bool horizontal, int delta);
    int Carried() const { return m_nDelta; }

private:
    bool m_bHorizontal = false;
    int m_nDelta = 0;
};

#endif
