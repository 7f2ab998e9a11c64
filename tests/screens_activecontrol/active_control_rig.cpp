/*
 * Builds the control items and plays the ECU and the screen for the active-control tests. The
 * logic posts transactions to the host, which queues them in posting order and logs each as text;
 * Reply pops the oldest, fills its responses from the rig's answer bytes and hands it back to the
 * logic, which may post again from inside that call. The host also keeps the close state: a close
 * waits until the queue is empty, then lets the logic send a release, and completes once nothing
 * more is sent. Start has to run before the first Reply, since an empty queue fails the assertion
 * there.
 */
#include "tests/screens_activecontrol/active_control_rig.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/comm/request_builder.h"

namespace {

// Fills slots 0 and 1 without a gap, because the first empty slot ends the list. With the default
// answers both hold: byte 0 is 50, within 0 to 100, and no DTC is reported. A byte of 150 breaks
// the first; the record 01 00 60 breaks the second, being code 0x0100 with both status bits of
// 0x60 set.
void AddConditions(CCtrlAcItem& item) {
    auto data = std::make_unique<CCtrlCondData>();
    data->m_bValid = true;
    data->m_nCondId = 0x240001;
    data->m_Request.code = REQ_READ_DATA_BY_LOCAL_ID;
    data->m_Request.params[0] = 0x01;
    data->m_nByteOffset = 0;
    data->m_nLength = 1;
    data->m_nMask = 0xFF;
    data->m_nLower = 0;
    data->m_nUpper = 100;
    data->m_strMessage = "engine too fast";
    auto dtc = std::make_unique<CCtrlCondDtc>();
    dtc->m_bValid = true;
    dtc->m_nCondId = 0x230001;
    dtc->m_nCondFlags = 1;
    dtc->m_Request.code = REQ_READ_DTC_BY_STATUS;
    dtc->m_wCodeMask = 0xFFFF;
    dtc->m_wCodeValue = 0x0100;
    dtc->m_nStatusMask = 0x60;
    dtc->m_nStatusValue = 0x60;
    dtc->m_strMessage = "a DTC is present";
    item.m_Conditions[0] = std::move(data);
    item.m_Conditions[1] = std::move(dtc);
}

CCtrlAcItem BaseControl(std::uint32_t flags) {
    CCtrlAcItem item;
    item.m_nItemId = kControlId;
    item.m_nCtrlFlags = flags;
    item.m_Request.code = REQ_MAKER_CONTROL;
    item.m_Request.params[0] = kControlNumber;
    item.m_nValueLength = 1;
    std::snprintf(item.m_szName, sizeof item.m_szName, "Idle speed");
    item.m_nConvKind = 0;
    item.m_dScale = 1;
    // The doubled percent sign makes snprintf store the format text %.0f itself instead of
    // formatting a number.
    std::snprintf(item.m_szFormat, sizeof item.m_szFormat, "%%.0f");
    AddConditions(item);
    return item;
}

// Prints only the payload ParseHeader locates, so expected log entries need no header bytes.
std::string Hex(const PASSTHRU_MSG& msg) {
    unsigned h = 0;
    unsigned l = 0;
    if (!ParseHeader(&msg, &h, &l)) return "?";
    std::string out;
    for (unsigned i = 0; i < l; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", msg.Data[h + i]);
        out += b;
    }
    return out;
}

}  // namespace

CCtrlAcItem MakeNumericControl(std::uint32_t flags) {
    CCtrlAcItem item = BaseControl(flags);
    item.m_nValueClass = VALUE_CLASS_NUMERIC;
    item.m_nMonitorId = kMonitorId;
    item.m_nValueMin = 40;
    item.m_nValueMax = 120;
    item.m_nPanelWord = 8;
    return item;
}

CCtrlAcItem MakeStateControl(std::uint32_t flags) {
    CCtrlAcItem item = BaseControl(flags);
    item.m_nValueClass = VALUE_CLASS_STATE;
    item.m_nMonitorId = kMonitorId;
    item.m_nValueMin = 0;
    item.m_nValueMax = 2;
    const char* texts[] = {"STOP", "FRONT", "REAR"};
    // Each value equals its index, which matches the range 0 to 2: REAR is value 2 and goes out as
    // "control 05 02 00 00 00", while 3 has no entry.
    for (std::uint32_t v = 0; v < 3; ++v) {
        CStateEntry e;
        e.m_nFlags = STATE_FLAG_SELECTABLE;
        e.m_nMask = 0xFF;
        e.m_nValue = v;
        std::snprintf(e.m_szText, sizeof e.m_szText, "%s", texts[v]);
        item.m_States.m_Entries.push_back(e);
    }
    return item;
}

void CAcRigHost::PostTransaction(PT_TRANSACTION* transaction) {
    FakeDataListHost::PostTransaction(transaction);
    outstanding.push_back(transaction);
    // The control transaction also carries the read of the monitored item, so the first payload
    // byte tells them apart. "A5 05 00 00 50 00" loses its first three characters and is logged as
    // "control 05 00 00 50 00"; "21 01" is kept whole as "read 21 01".
    if (logic != nullptr && transaction == logic->GetControlTransaction()) {
        const std::string bytes = Hex(transaction->Requests[0]);
        std::string entry = bytes.rfind("A5", 0) == 0 ? "control " : "read ";
        entry.append(bytes, bytes.rfind("A5", 0) == 0 ? 3 : 0, std::string::npos);
        log.push_back(entry);
    } else {
        log.push_back("poll");
    }
}

bool CAcRigHost::CheckPendingClose() {
    if (!closePending) return false;
    // Cleared first, because RequestClose returns at once while a close is pending. It may set the
    // flag again, for an outstanding reply or for the release.
    closePending = false;
    RequestClose();
    return true;
}

void CAcRigHost::LeaveScreen() {
    FakeDataListHost::LeaveScreen();
    RequestClose();
}

void CAcRigHost::RequestClose() {
    if (closePending || closed) return;
    if (IsWaitingReply()) {
        closePending = true;
        return;
    }
    if (logic->OnCloseRequested() == CActiveControlLogic::CloseStep::kReleaseSent) {
        closePending = true;
        return;
    }
    closed = true;
}

bool CAcRigHost::AskExecute(const std::string& name) {
    ++asks;
    messages.push_back("ask " + name);
    // The modal flag is up while duringAsk runs, so a reply delivered there meets an open box, and
    // it is down again before the answer is returned.
    modal = true;
    if (duringAsk) duringAsk();
    modal = false;
    return askAnswer;
}

void CAcRigHost::PanelSelect(const PANEL_ITEM& item, const std::vector<std::string>& opts) {
    selected.push_back(item);
    options.push_back(opts);
}

// The host is declared before the logic, which takes it by reference, and the host gets a pointer
// back. A copied or moved rig would still point into the old one, so keep it where it was built.
ActiveControlRig::ActiveControlRig(CCtrlAcItem item) : control(std::move(item)), logic(host, 0x60004) {
    host.logic = &logic;
    logic.SetControlHost(&host);
    items.push_back(MakeItem(kMonitorId, 0x01, 0, 1));
    record.id = 0x20000;
    record.dtcRequest.code = REQ_READ_DTC_BY_STATUS;
    logic.Buffer(0).SetTickSource(&TestTicks);
}

void ActiveControlRig::Start() {
    logic.Attach(&record, &items, &dtcs, 3);
    logic.AttachControl(&control);
    // On failure this leaves only Start, not the calling test, and sampling is not started.
    ASSERT_TRUE(logic.StartControl());
    logic.SetMode(DL_MODE_START, 0);
}

bool ActiveControlRig::OldestIsPoll() const {
    return !host.outstanding.empty() && host.outstanding.front() == logic.Transaction();
}

bool ActiveControlRig::OldestIsControl() const {
    return !host.outstanding.empty() && host.outstanding.front() == logic.GetControlTransaction();
}

void ActiveControlRig::Reply(std::uint32_t status) {
    ASSERT_FALSE(host.outstanding.empty());
    PT_TRANSACTION* t = host.outstanding.front();
    // Popped before OnReply, so that a transaction posted during the reply joins the queue behind
    // those still outstanding and IsWaitingReply no longer counts this one.
    host.outstanding.pop_front();
    host.waiting = !host.outstanding.empty();
    for (std::uint32_t i = 0; i < t->MsgCount; ++i) {
        const PASSTHRU_MSG& req = t->Requests[i];
        const std::uint8_t service = RequestService(req);
        if (service == 0x18) {
            // One poll can hold several requests, so each is answered by its own service: DTC
            // read, local id read, or anything else as a control.
            SetAnswer(t->Responses[i], dtcAnswer);
        } else if (service == 0x21) {
            std::vector<std::uint8_t> data;
            data.reserve(lid1.size() + 2);
            data.push_back(0x61);
            // Echoes the requested id, whichever it is, before the bytes of lid1: with the default
            // 50, LID 1 is answered 61 01 32. An empty lid1 leaves just those first two bytes, an
            // answer too short to hold the value.
            data.push_back(RequestLid(req));
            for (std::uint8_t b : lid1) data.push_back(b);
            SetAnswer(t->Responses[i], data);
        } else {
            SetAnswer(t->Responses[i], controlAnswer);
        }
    }
    logic.OnReply(t, status);
}
