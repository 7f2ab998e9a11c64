#include "tests/screens_dtc/dtc_test_support.h"

#include <algorithm>
#include <cstdio>

#include "core/comm/request_builder.h"
#include "tests/support/kline.h"

FakeScreenHost::FakeScreenHost() {
    Texts = {{"IDL_RES_DTCCATEGORY_CURRENT", "Current"}, {"IDL_RES_DTCCATEGORY_PAST", "Past"},
             {"IDL_RES_DTCCATEGORY_PENDING", "Pending"}, {"IDL_RES_DTC_NUM_NONEZERO", " (%d)"},
             {"IDL_RES_DTC_NUM_ZERO", " (none)"},        {"IDL_RES_CLEARDTC_CONFIRM", "Clear?"},
             {"IDL_RES_CLEARDTC_SUCCESS", "Cleared."}};
}

void FakeScreenHost::BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) {
    const REQUEST_SESSION session{0xF1, 0x12, 0, ISO14230};
    ::BuildRequest(msg, block.code, block.params, 0, 0, 0, session);
}

void FakeScreenHost::PostTransaction(PT_TRANSACTION* transaction) {
    Posted.push_back(transaction);
    Waiting = true;
    Log.push_back("post");
}

bool FakeScreenHost::CheckPendingClose() {
    if (!ClosePending) return false;
    ClosePending = false;
    Closed = true;
    Log.push_back("closed");
    return true;
}

void FakeScreenHost::ShowError(std::uint32_t code) {
    char text[32];
    std::snprintf(text, sizeof text, "error %X", code);
    Log.push_back(text);
}

int FakeScreenHost::ShowMessage(const std::string& text, unsigned type) {
    Log.push_back("box " + text + " " + std::to_string(type));
    ++ModalDepth;
    if (DuringBox) {
        auto during = DuringBox;
        DuringBox = nullptr;
        during();
    }
    --ModalDepth;
    return BoxAnswer;
}

bool FakeScreenHost::ChangeForm(std::uint32_t formId) {
    char text[32];
    std::snprintf(text, sizeof text, "change %X", formId);
    Log.push_back(text);
    return ChangeResult;
}

PASSTHRU_MSG ObdKLineAnswer(std::uint8_t ecu, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(0x80 | data.size()), 0xF1, ecu};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes = testkline::WithSum(bytes);
    PASSTHRU_MSG msg{};
    msg.ProtocolID = ISO14230;
    std::copy(bytes.begin(), bytes.end(), msg.Data);
    msg.DataSize = static_cast<unsigned long>(bytes.size());
    return msg;
}

DTC_TEXT FakeScreenHost::GetDtcText(std::uint16_t code, std::uint8_t status) const {
    const std::string text = DtcCodeText(code);
    const auto it = Descriptions.find(text);
    return {text, DtcSuffix(status), it != Descriptions.end() ? it->second : "text of " + text};
}

std::string FakeScreenHost::LookupText(const std::string& key) const {
    const auto it = Texts.find(key);
    return it != Texts.end() ? it->second : key;
}

std::vector<std::string> FakeScreenHost::Take() {
    std::vector<std::string> out;
    out.swap(Log);
    return out;
}

PASSTHRU_MSG Answer(const std::vector<std::uint8_t>& data, int announced) {
    PASSTHRU_MSG msg{};
    msg.ProtocolID = ISO14230;
    const std::size_t first = announced < 0 ? data.size() : static_cast<std::size_t>(announced);
    std::size_t at = 0;
    if (first <= 63) {
        msg.Data[at++] = static_cast<unsigned char>(0x80 | first);
    } else {
        msg.Data[at++] = 0x80;
    }
    msg.Data[at++] = 0xF1;
    msg.Data[at++] = 0x12;
    if (first > 63) msg.Data[at++] = static_cast<unsigned char>(first);
    for (std::uint8_t b : data) msg.Data[at++] = b;
    msg.DataSize = at;
    return msg;
}

std::vector<std::uint8_t> RequestData(const PASSTHRU_MSG& request) {
    unsigned header = 0, data = 0;
    if (!ParseHeader(&request, &header, &data)) return {};
    return std::vector<std::uint8_t>(request.Data + header, request.Data + header + data);
}
