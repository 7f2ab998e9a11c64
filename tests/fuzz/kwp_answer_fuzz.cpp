// Fuzz target of the KWP2000 answers the screens decode: the DTC list, the
// freeze frames, the data list, the active test, the data dump and the generic
// OBD-II answers of several ECUs (codes, bitmaps, vehicle information), each
// driven through its own logic as the screen's tests drive it. The first
// byte picks the screen; the rest gives the answers. Decoded values keep to
// the answer's bytes and the screen's bounds.
#include <algorithm>
#include <bitset>
#include <cstring>
#include <string>
#include <vector>

#include "screens/datadump/data_dump_ring.h"
#include "screens/dtc/dtc_logic.h"
#include "screens/freezeframe/freeze_frame_logic.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/screens_activecontrol/active_control_rig.h"
#include "tests/screens_datalist/data_list_test_support.h"
#include "tests/screens_dtc/dtc_test_support.h"

namespace {

// A received message as the thread hands it on: any size the record holds.
void TakeAnswer(fuzz::CInput& in, PASSTHRU_MSG& msg) {
    std::memset(&msg, 0, sizeof msg);
    msg.ProtocolID = ISO14230;
    const std::span<const std::uint8_t> bytes = in.Bytes(in.U16() % (sizeof msg.Data + 1));
    std::memcpy(msg.Data, bytes.data(), bytes.size());
    msg.DataSize = bytes.size();
}

std::vector<std::uint8_t> TakeBytes(fuzz::CInput& in) {
    const std::span<const std::uint8_t> b = in.Bytes(in.U8());
    return {b.begin(), b.end()};
}

void DtcList(fuzz::CInput& in) {
    PASSTHRU_MSG msg;
    TakeAnswer(in, msg);
    const std::vector<DTC_ENTRY> entries = ReadDtcAnswer(msg);
    fuzz::Require(entries.size() * 2 <= msg.DataSize, "no more DTCs than the answer holds");
}

class CFreezeFrameView : public IFreezeFrameView {
public:
    void RefreshTable(int) override {}
    void SetDtcTexts(const std::string& code, const std::string& description) override {
        fuzz::Require(fuzz::IsUtf8(code) && code.size() <= 16, "a DTC code is a short text");
        fuzz::Require(fuzz::IsUtf8(description), "a DTC description is UTF-8");
    }
};

void FreezeFrame(fuzz::CInput& in) {
    DB_FUNC_FREEZEFRAME record{};
    record.id = 0x50000;
    record.flags = in.U8() & 1u;
    record.frames[0].label = "IDL_UNIT_FF_FARAME1";
    record.frames[0].request.code = DB_REQ_READ_DATA_BY_LOCAL_ID;
    record.frames[0].request.params[0] = 0x40;
    const int moments = 1 + in.U8() % 4;
    for (int j = 0; j < moments; ++j)
        record.moments[j] = {in.U8() & 1u, "IDL_UNIT_FF_ON_FIX", static_cast<std::uint32_t>(j)};
    std::vector<CCtrlFreezeFrameItem> items;
    for (std::uint32_t n = 0; n < 3; ++n) {
        CCtrlFreezeFrameItem item;
        item.m_nItemId = 0x100000 + n;
        item.m_nFlags = in.U8() & 0x0Fu;
        item.m_nByteOffset = in.U8();
        item.m_nLength = 1 + in.U8() % 4;
        item.m_dScale = 1;
        std::strcpy(item.m_szFormat, "%.0f");
        items.push_back(item);
    }
    FakeScreenHost host;
    CFreezeFrameView view;
    CFreezeFrameLogic logic(host, view);
    if (!logic.Attach(&record, &items, 0)) return;
    logic.OnActivate();
    if (host.Posted.empty()) return;
    for (int j = 0; j < logic.MomentCount(); ++j) TakeAnswer(in, host.Posted.back()->Responses[j]);
    host.Reply(logic, in.Bool() ? 0 : 0x80000007u);
    std::uint32_t raw[64] = {};
    logic.GetSampleValue(raw);
    fuzz::Require(fuzz::IsUtf8(logic.CodeText()) && fuzz::IsUtf8(logic.Description()),
                  "the DTC texts are UTF-8");
}

void DataList(fuzz::CInput& in) {
    DataListRig rig;
    for (std::uint32_t n = 0; n < 4; ++n)
        rig.items.push_back(MakeItem(0x100000 + n, static_cast<std::uint8_t>(1 + (in.U8() & 1)), in.U8(),
                                     1 + in.U8() % 4, in.U8() & 1u));
    rig.Start();
    for (int cycle = in.U8() % 4; cycle >= 0 && !in.Empty(); --cycle) {
        if (!rig.host.waiting) break;
        for (PASSTHRU_MSG& response : rig.logic.Responses()) TakeAnswer(in, response);
        rig.Reply(in.Bool() ? 0 : 0x80000007u);
    }
}

void ActiveTest(fuzz::CInput& in) {
    ActiveControlRig rig(in.Bool() ? MakeNumericControl(in.U8() & 1u) : MakeStateControl(in.U8() & 1u));
    rig.lid1 = TakeBytes(in);
    rig.dtcAnswer = TakeBytes(in);
    rig.controlAnswer = TakeBytes(in);
    rig.Start();
    for (int n = in.U8() % 8; n > 0 && !rig.host.outstanding.empty(); --n)
        rig.Reply(in.Bool() ? 0 : 0x80000007u);
}

void DataDump(fuzz::CInput& in) {
    CDumpRing ring;
    std::uint32_t stored = 0;
    for (int n = in.U8() % 8; n >= 0 && !in.Empty(); --n, ++stored) {
        const std::span<const std::uint8_t> answer = in.Bytes(in.U16() % 600);
        ring.Store(answer.data(), answer.size(), stored * 10);
    }
    fuzz::Require(ring.Retained() == std::min<std::uint32_t>(stored, CDumpRing::kSize),
                  "the ring keeps what it can");
    const std::string all = BuildDumpExportText(ring, 0, 1);
    fuzz::Require(static_cast<std::uint32_t>(std::count(all.begin(), all.end(), '\n')) == ring.Retained(),
                  "one export line per retained answer");
    std::uint8_t lid = 0;
    const std::string typed = in.Text(4);
    if (CheckDumpLid(typed, &lid).empty()) fuzz::Require(typed.size() == 2, "an identifier is two digits");
}

}  // namespace

// Generic OBD-II: a bus, then a response and up to seven further answers.
void ObdAnswers(fuzz::CInput& in) {
    const ObdBus bus = static_cast<ObdBus>(in.U8() % 3);
    PASSTHRU_MSG response;
    TakeAnswer(in, response);
    std::vector<PASSTHRU_MSG> more(in.U8() % 8);
    for (PASSTHRU_MSG& m : more) TakeAnswer(in, m);
    std::size_t bytes = response.DataSize;
    for (const PASSTHRU_MSG& m : more) bytes += m.DataSize;
    const std::vector<DTC_ENTRY> entries = ReadObdDtcAnswers(bus, response, more);
    fuzz::Require(entries.size() * 2 <= bytes, "no more OBD codes than the answers hold");
    const std::vector<OBD_ANSWER> answers = ObdAnswersOf(bus, response, more);
    std::bitset<256> supported;
    for (const OBD_ANSWER& a : answers) DecodeSupportedPids(a.data, supported);
    fuzz::Require(!supported.test(0), "PID 0x00 is never named by a bitmap");
    for (const auto& ecu : GroupObdAnswersByEcu(answers)) {
        for (std::uint8_t type : {OBD_INFO_VIN, OBD_INFO_CALID, OBD_INFO_CVN}) {
            std::vector<std::uint8_t> info;
            if (!CollectObdInfo(bus, type, ecu, info)) continue;
            fuzz::Require(info.size() <= bytes, "information from the answers' bytes only");
            const std::string vin = ObdVinText(info);
            fuzz::Require(vin.empty() || vin.size() == 17, "a VIN has 17 characters");
            for (const std::string& id : ObdCalibrationIds(info))
                fuzz::Require(id.size() <= 16, "a calibration id");
            for (const std::string& cvn : ObdCvnTexts(info)) fuzz::Require(cvn.size() == 8, "a CVN");
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CInput in(data, size);
    switch (in.U8() % 6) {
        case 0:
            DtcList(in);
            break;
        case 1:
            FreezeFrame(in);
            break;
        case 2:
            DataList(in);
            break;
        case 3:
            ActiveTest(in);
            break;
        case 4:
            DataDump(in);
            break;
        case 5:
            ObdAnswers(in);
            break;
    }
    return 0;
}
