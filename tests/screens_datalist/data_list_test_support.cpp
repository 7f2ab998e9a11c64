#include "tests/screens_datalist/data_list_test_support.h"

#include "core/comm/request_builder.h"

void FakeDataListHost::BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) {
    ::BuildRequest(msg, block.code, block.params, 0, 0, 0, session);
}

CCtrlDataListItem MakeItem(std::uint32_t id, std::uint8_t lid, std::uint32_t offset, std::uint32_t length,
                           std::uint32_t flags) {
    CCtrlDataListItem item;
    item.m_nItemId = id;
    item.m_nFlags = flags;
    item.m_Request.code = REQ_READ_DATA_BY_LOCAL_ID;
    item.m_Request.params[0] = lid;
    item.m_nByteOffset = offset;
    item.m_nLength = length;
    item.m_nRawMin = 0;
    item.m_nRawMax = length >= 4 ? 0xFFFFFFFFu : (1u << (8 * length)) - 1;
    return item;
}

void ArmTrigger(CCtrlDataListItem& item, std::uint32_t level, std::uint32_t slope,
                std::uint32_t combination) {
    item.m_Trigger.m_nItemId = item.m_nItemId;
    item.m_Trigger.m_nEnabled = 1;
    item.m_Trigger.m_nLevel = level;
    item.m_Trigger.m_nSlope = slope;
    item.m_Trigger.m_nCombination = combination;
}

void SetAnswer(PASSTHRU_MSG& msg, const std::vector<std::uint8_t>& data) {
    msg = PASSTHRU_MSG{};
    unsigned n = 0;
    if (data.size() <= 63) {
        msg.Data[n++] = static_cast<unsigned char>(0x80 | data.size());
        msg.Data[n++] = 0xF1;
        msg.Data[n++] = 0x10;
    } else {
        msg.Data[n++] = 0x80;
        msg.Data[n++] = 0xF1;
        msg.Data[n++] = 0x10;
        msg.Data[n++] = static_cast<unsigned char>(data.size());
    }
    for (std::uint8_t b : data) msg.Data[n++] = b;
    unsigned sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += msg.Data[i];
    msg.Data[n++] = static_cast<unsigned char>(sum);
    msg.DataSize = n;
}

std::uint8_t RequestService(const PASSTHRU_MSG& request) {
    unsigned h = 0;
    unsigned l = 0;
    if (!ParseHeader(&request, &h, &l) || l < 1) return 0;
    return request.Data[h];
}

std::uint8_t RequestLid(const PASSTHRU_MSG& request) {
    unsigned h = 0;
    unsigned l = 0;
    if (!ParseHeader(&request, &h, &l) || l < 2) return 0;
    return request.Data[h + 1];
}

namespace {
std::uint32_t g_ticks = 0;
constexpr std::uint8_t kOtherLid = 0xEE;
}  // namespace

std::uint32_t TestTicks() {
    g_ticks += 10;
    return g_ticks;
}

DataListRig::DataListRig(std::uint32_t formId) : logic(host, formId) {
    record.id = formId & 0x0FFFFFFF;
    record.dtcRequest.code = REQ_READ_DTC_BY_STATUS;
    record.dtcRequest.params[0] = 0x02;
    record.dtcRequest.params[1] = 0xFF;
    record.dtcRequest.params[2] = 0x00;
    logic.Buffer(0).SetTickSource(&TestTicks);
}

void DataListRig::Start(std::uint32_t availableItems) {
    logic.Attach(&record, &items, &dtcs, availableItems);
    logic.StartSampling();
}

void DataListRig::Fill(const std::map<std::uint8_t, std::vector<std::uint8_t>>& values) {
    for (std::size_t i = 0; i < logic.Requests().size(); ++i) {
        const PASSTHRU_MSG& req = logic.Requests()[i];
        if (static_cast<int>(i) == logic.DtcRequestIndex()) {
            SetAnswer(logic.Responses()[i], dtcAnswer);
            continue;
        }
        const std::uint8_t lid = RequestLid(req);
        auto it = values.find(lid);
        std::vector<std::uint8_t> data{static_cast<std::uint8_t>(RequestService(req) + 0x40),
                                       it == values.end() ? kOtherLid : lid};
        if (it != values.end()) data.insert(data.end(), it->second.begin(), it->second.end());
        SetAnswer(logic.Responses()[i], data);
    }
}

void DataListRig::Reply(std::uint32_t status) {
    host.waiting = false;
    logic.OnTransactionDone(host.lastPosted, status);
}

void DataListRig::Cycle(const std::map<std::uint8_t, std::vector<std::uint8_t>>& values,
                        std::uint32_t status) {
    Fill(values);
    Reply(status);
}
