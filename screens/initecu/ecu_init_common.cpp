/*
 * Builds and posts the requests that wake, identify and release an ECU, and decodes the answers.
 * Each Post method fills member structures, gives the bridge pointers to them and returns; the
 * result arrives later at the form. The structures are shared, so only one request may be out at a
 * time, and an answer must be read before the next post clears it. StartSession puts the addresses
 * and header flags into the bridge before PostIdentify builds from them. For generic OBD-II, the
 * two Continue methods each read one answer and post the next request until they return false.
 */
#include <algorithm>
#include <cstring>

#include "core/comm/obd_messages.h"
#include "core/comm/request_builder.h"
#include "core/session/form_base.h"
#include "core/session/session_bridge.h"
#include "platform/byte_order.h"
#include "screens/initecu/init_ecu_logic.h"

namespace {

// A positive answer repeats the request's service number plus 0x40: 0x81 gives 0xC1, 0x1A gives
// 0x5A and 0x01 gives 0x41.
constexpr std::uint8_t kPositiveStartCommunication = 0xC1;
constexpr std::uint8_t kPositiveIdentification = 0x5A;
constexpr std::uint8_t kPositiveObdCurrentData = 0x41;
// Header flags for the start request itself; the ECU's own key bytes are known only from its
// answer.
constexpr std::uint16_t kInitHeaderFlags = 0x8FE9;

void ClearMessage(PASSTHRU_MSG& msg) {
    std::memset(&msg, 0, sizeof msg);
}

}  // namespace

// Needs the service byte and two key bytes, low byte first: C1 E9 8F gives 0x8FE9. On false,
// keyBytes is left as it was. Here and below, h is where the payload starts in Data and n is its
// length.
bool CEcuInitCommon::KeyBytesFromFastInit(const PASSTHRU_MSG& response, std::uint16_t& keyBytes) {
    unsigned h = 0;
    unsigned n = 0;
    if (!ParseHeader(&response, &h, &n) || n < 3 || response.Data[h] != kPositiveStartCommunication)
        return false;
    keyBytes = platform::ReadU16LE(response.Data + h + 1);
    return true;
}

bool CEcuInitCommon::IsFastInitKind(std::uint32_t kind) {
    return kind == DIAG_INIT_FAST || kind == DIAG_INIT_OBD_FAST;
}

bool CEcuInitCommon::IsFiveBaudKind(std::uint32_t kind) {
    return kind == DIAG_INIT_FIVE_BAUD || kind == DIAG_INIT_OBD_FIVE_BAUD;
}

// Every other kind, the plain five-baud one included, runs on ISO14230.
unsigned long CEcuInitCommon::EntryProtocol(std::uint32_t kind) {
    if (kind == DIAG_INIT_OBD_CAN) return ISO15765;
    return kind == DIAG_INIT_OBD_FIVE_BAUD ? ISO9141 : ISO14230;
}

// The identification starts after the service byte and the byte that follows it. It is cleared
// first, so a short one ends in zeros and a failed one is all zeros. An answer with n = 12 yields
// 10 bytes; n = 2 is accepted with none.
bool CEcuInitCommon::IdentFromResponse(const PASSTHRU_MSG& response, std::uint8_t ident[16]) {
    std::memset(ident, 0, 16);
    unsigned h = 0;
    unsigned n = 0;
    if (!ParseHeader(&response, &h, &n) || n < 2 || response.Data[h] != kPositiveIdentification) return false;
    // Longer identifications are cut to the 16 bytes the buffer holds.
    const unsigned count = n - 2 < 16 ? n - 2 : 16;
    std::memcpy(ident, response.Data + h + 2, count);
    return true;
}

// Accepts the answer to PID 0x00: 41 00 and four bitmap bytes, hence at least 6. The ident is then
// a fixed key, the same for every such ECU, and takes nothing from the answer; the key must fit
// into 16 bytes.
bool CEcuInitCommon::ObdIdentFromResponse(const PASSTHRU_MSG& response, std::uint8_t ident[16]) {
    std::memset(ident, 0, 16);
    unsigned h = 0;
    unsigned n = 0;
    if (!ParseHeader(&response, &h, &n) || n < 6 || response.Data[h] != kPositiveObdCurrentData ||
        response.Data[h + 1] != 0x00)
        return false;
    std::memcpy(ident, kObdIdentKey, sizeof kObdIdentKey);
    return true;
}

// The structure is a member because the bridge gets its address and the completion comes after
// this method has returned.
void CEcuInitCommon::PostConnect(unsigned long protocol) {
    m_Connect = PT_CONNECT{static_cast<std::uint32_t>(protocol), 0};
    m_Services.Bridge().PostConnect(&m_Connect, &m_Form);
}

// Copies parameters up to the first zero one, or 32 at most. False means that nothing was posted
// and no completion will follow, so the caller has to go on by itself.
bool CEcuInitCommon::PostSetConfig(const DIAG_SYSTEM& row) {
    unsigned n = 0;
    while (n < 32 && row.config[n].nParameter != 0) {
        m_Config[n].Parameter = row.config[n].nParameter;
        m_Config[n].Value = row.config[n].nValue;
        ++n;
    }
    if (n == 0) return false;
    m_ConfigList.NumOfParams = n;
    m_ConfigList.ConfigPtr = m_Config;
    m_Services.Bridge().PostSetConfig(&m_ConfigList, &m_Form);
    return true;
}

void CEcuInitCommon::PostFastInit(const DIAG_INIT_ENTRY& entry) {
    CSessionBridge& bridge = m_Services.Bridge();
    ClearMessage(m_Requests[0]);
    ClearMessage(m_Responses[0]);
    const std::uint16_t functional = entry.nKind == DIAG_INIT_OBD_FAST ? HEADER_FUNCTIONAL : 0;
    // The addresses come from the entry because StartSession puts them into the bridge only once
    // the key bytes are known.
    BuildRequest(&m_Requests[0], REQ_START_COMMUNICATION, nullptr, entry.nTesterAddress, entry.nEcuAddress,
                 kInitHeaderFlags | functional, bridge.GetRequestSession());
    m_Requests[0].ProtocolID = ISO14230;
    m_FastInit = PT_FASTINIT{&m_Requests[0], &m_Responses[0]};
    bridge.PostFastInit(&m_FastInit, &m_Form);
}

void CEcuInitCommon::PostFiveBaud(const DIAG_INIT_ENTRY& entry) {
    // Only the address goes in; the other fields start at zero.
    m_FiveBaud = PT_FIVEBAUD{entry.nEcuAddress, 0, 0};
    m_Services.Bridge().PostFiveBaudInit(&m_FiveBaud, &m_Form);
}

// Call this once the ECU is awake. The order matters: PostIdentify takes the request session from
// the bridge, so system, addresses and header flags have to be there first.
void CEcuInitCommon::StartSession(const DIAG_SYSTEM& row, const DIAG_INIT_ENTRY& entry,
                                  std::uint16_t keyBytes) {
    m_Services.SetSessionActive(true);
    CSessionBridge& bridge = m_Services.Bridge();
    bridge.SetSystemId(row.nSystemId);
    bridge.SetTesterAddress(entry.nTesterAddress);
    bridge.SetEcuAddress(entry.nEcuAddress);
    bridge.SetHeaderFlags(keyBytes);
    // The OBD-II forms are fixed by the bus, whatever the key bytes say.
    if (entry.nKind == DIAG_INIT_OBD_FAST) bridge.SetHeaderFlags(keyBytes | HEADER_FUNCTIONAL);
    // Replaces the key bytes altogether, while the fast OBD-II case above keeps them and adds the
    // functional flag.
    if (entry.nKind == DIAG_INIT_OBD_FIVE_BAUD) bridge.SetHeaderFlags(HEADER_ISO9141);
    PostIdentify(row);
}

void CEcuInitCommon::PostIdentify(const DIAG_SYSTEM& row) {
    CSessionBridge& bridge = m_Services.Bridge();
    const REQUEST_SESSION session = bridge.GetRequestSession();
    // Both slots are cleared, even if one request is sent, so that no earlier answer can be taken
    // for a new one.
    for (PASSTHRU_MSG& m : m_Requests) ClearMessage(m);
    for (PASSTHRU_MSG& m : m_Responses) ClearMessage(m);
    BuildRequest(&m_Requests[0], row.ident1.code, row.ident1.params, 0, 0, 0, session);
    BuildRequest(&m_Requests[1], row.ident2.code, row.ident2.params, 0, 0, 0, session);
    // On ISO15765 the messages keep the protocol that BuildRequest gave them; otherwise it is
    // ISO9141 if the bridge says so, else ISO14230.
    if (bridge.GetProtocolId() != ISO15765)
        m_Requests[0].ProtocolID = m_Requests[1].ProtocolID =
            bridge.GetProtocolId() == ISO9141 ? ISO9141 : ISO14230;
    // A row without a second identification request (generic OBD-II) sends one.
    const std::uint32_t count = row.ident2.code != 0 ? 2 : 1;
    m_Transaction = PT_TRANSACTION{3, count, 1000, 1000, 2, m_Requests, m_Responses};
    // Generic OBD-II starts its PID collection afresh. Several ECUs may answer one request, so the
    // further answers go to m_ObdMore, which must be empty before the post.
    if (row.nSystemId == SYSTEM_ID_OBD) {
        m_ObdMore.clear();
        m_nObdBitmapBase = 0;
        bridge.SetObdSupportedPids({});
        bridge.SetObdEcuPids({});
        m_Transaction.MoreAnswers = &m_ObdMore;
    }
    bridge.PostTransaction(&m_Transaction, &m_Form);
}

// Adds the last answers to the PIDs known in the bridge, for all ECUs together and for each one,
// then asks for the next bitmap. True means a request is out and this is to be called again on its
// answer; false means the bitmaps are complete. TakeIdents has to run before, as the next request
// clears the first answer.
bool CEcuInitCommon::ContinueObdBitmaps() {
    CSessionBridge& bridge = m_Services.Bridge();
    const ObdBus bus = ObdBusOfProtocol(bridge.GetProtocolId());
    std::bitset<256> supported = bridge.ObdSupportedPids();
    std::vector<OBD_ECU_PIDS> ecus = bridge.ObdEcuPids();
    const std::vector<OBD_ANSWER> answers = ObdAnswersOf(bus, m_Responses[0], m_ObdMore);
    for (const OBD_ANSWER& answer : answers) DecodeSupportedPids(answer.data, supported);
    AddSupportedPidsByEcu(ecus, answers);
    bridge.SetObdSupportedPids(supported);
    bridge.SetObdEcuPids(ecus);
    // Kept wider than a byte so that the end is seen: after base 0xE0 the next is 0x100, which
    // stops the loop instead of wrapping to 0. From base 0x00, bitmap 0x20 is asked if any ECU
    // named PID 0x20.
    const unsigned next = m_nObdBitmapBase + 0x20u;
    // PID 0x20, 0x40, ... supported: the ECU has the bitmap of the next 32 PIDs.
    if (next > 0xE0 || !bridge.ObdSupportedPids().test(next)) return false;
    m_nObdBitmapBase = static_cast<std::uint8_t>(next);
    ClearMessage(m_Requests[0]);
    ClearMessage(m_Responses[0]);
    m_ObdMore.clear();
    BuildRequest(&m_Requests[0], REQ_OBD_CURRENT_DATA, &m_nObdBitmapBase, 0, 0, 0,
                 bridge.GetRequestSession());
    m_Transaction = PT_TRANSACTION{1, 1, 1000, 1000, 2, m_Requests, m_Responses};
    m_Transaction.MoreAnswers = &m_ObdMore;
    bridge.PostTransaction(&m_Transaction, &m_Form);
    return true;
}

// Walks through the info types, one request per call. A negative step starts the walk: it clears
// the old texts and asks for the VIN. Later calls store the answer of the current step and ask for
// the next type; without an answer the step is just skipped. After the CVN step it returns false
// and resets itself for another walk.
bool CEcuInitCommon::ContinueObdInfo(bool answered) {
    static constexpr std::uint8_t kInfoTypes[] = {OBD_INFO_VIN, OBD_INFO_CALID, OBD_INFO_CVN};
    CSessionBridge& bridge = m_Services.Bridge();
    if (m_nObdInfoStep < 0) {
        bridge.ClearObdInfo();
    } else if (answered) {
        const ObdBus bus = ObdBusOfProtocol(bridge.GetProtocolId());
        const std::uint8_t type = kInfoTypes[m_nObdInfoStep];
        for (const auto& ecu : GroupObdAnswersByEcu(ObdAnswersOf(bus, m_Responses[0], m_ObdMore))) {
            std::vector<std::uint8_t> bytes;
            if (!CollectObdInfo(bus, type, ecu, bytes)) continue;
            const std::string label = ObdEcuLabel(bus, ecu.front().nEcu) + ": ";
            // The first ECU to give a VIN wins; later ones do not replace it.
            if (type == OBD_INFO_VIN && bridge.ObdVin().empty()) bridge.SetObdVin(ObdVinText(bytes));
            if (type == OBD_INFO_CALID) {
                for (const std::string& id : ObdCalibrationIds(bytes)) {
                    // The very first calibration ID also serves as the second ident, cut to 16
                    // bytes. A shorter one relies on TakeIdents having zeroed m_Ident2. The test
                    // must come before the ID is added, or the list would never be empty.
                    if (bridge.ObdCalibrationIds().empty())
                        std::memcpy(m_Ident2, id.data(), std::min<std::size_t>(id.size(), 16));
                    bridge.AddObdCalibrationId(label + id);
                }
            }
            if (type == OBD_INFO_CVN) {
                for (const std::string& cvn : ObdCvnTexts(bytes)) bridge.AddObdCvn(label + cvn);
            }
        }
    }
    // sizeof equals the number of types here because each is one byte.
    if (++m_nObdInfoStep >= static_cast<int>(sizeof kInfoTypes)) {
        m_nObdInfoStep = -1;
        return false;
    }
    ClearMessage(m_Requests[0]);
    ClearMessage(m_Responses[0]);
    m_ObdMore.clear();
    BuildRequest(&m_Requests[0], REQ_OBD_VEHICLE_INFO, &kInfoTypes[m_nObdInfoStep], 0, 0, 0,
                 bridge.GetRequestSession());
    // An ECU without the information stays silent: one attempt is enough.
    m_Transaction = PT_TRANSACTION{0, 1, 1000, 1000, 2, m_Requests, m_Responses};
    m_Transaction.MoreAnswers = &m_ObdMore;
    bridge.PostTransaction(&m_Transaction, &m_Form);
    return true;
}

// Uses the same buffers as the other requests, so whatever is still needed from the last answer
// must be taken first.
void CEcuInitCommon::PostStopCommunication() {
    CSessionBridge& bridge = m_Services.Bridge();
    ClearMessage(m_Requests[0]);
    ClearMessage(m_Responses[0]);
    BuildRequest(&m_Requests[0], REQ_STOP_COMMUNICATION, nullptr, 0, 0, 0, bridge.GetRequestSession());
    m_Requests[0].ProtocolID = ISO14230;
    m_Transaction = PT_TRANSACTION{3, 1, 1000, 1000, 1, m_Requests, m_Responses};
    bridge.PostTransaction(&m_Transaction, &m_Form);
}

bool CEcuInitCommon::TakeIdents() {
    // A single request for the OBD-II system has no second ident; it is zeroed here and may be
    // filled later by ContinueObdInfo.
    if (m_Transaction.MsgCount == 1 && m_Services.Bridge().SystemId() == SYSTEM_ID_OBD) {
        std::memset(m_Ident2, 0, sizeof m_Ident2);
        return ObdIdentFromResponse(m_Responses[0], m_Ident1);
    }
    // Both are decoded before the results are combined, so m_Ident2 is refreshed even when the
    // first answer is unusable.
    const bool first = IdentFromResponse(m_Responses[0], m_Ident1);
    const bool second = IdentFromResponse(m_Responses[1], m_Ident2);
    return first && second;
}
