// A scripted J2534 library for tests: the twelve functions plus control
// functions (FakeJ2534_*) that a test resolves from the same loaded library.
// Reads answer from a queue of scripted results; every call is logged.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/j2534.h"
#include "tests/support/hex.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct ScriptedRead {
    long Status = ERR_BUFFER_EMPTY;
    unsigned long NumMsgs = 0;
    unsigned long RxStatus = 0;
    unsigned long ExtraDataIndex = 0;
    std::vector<unsigned char> Data;
};

struct FakeState {
    std::mutex Mutex;
    std::deque<ScriptedRead> Reads;
    ScriptedRead IdleRead;
    std::map<std::string, std::deque<long>> Results;
    std::vector<std::string> Log;
    bool Logging = true;
    bool AutoAnswer = false;
    unsigned long ChannelId = 1;
    unsigned long Protocol = ISO14230;  // of the last connect; the read messages carry it
    unsigned char KeyBytes[2] = {0x8F, 0xE9};
    unsigned ReadDelayMs = 0;
    unsigned long Calls = 0;
    std::string LastError = "no error";
};

FakeState& State() {
    static FakeState state;
    return state;
}

std::string Hex(const unsigned char* data, unsigned long size) {
    return "[" + testhex::Format(data, size) + "]";
}

std::string Num(unsigned long value, bool hex = false) {
    char text[32];
    std::snprintf(text, sizeof(text), hex ? "0x%lX" : "%lu", value);
    return text;
}

// Called with the mutex held.
void Record(FakeState& s, const std::string& line) {
    ++s.Calls;
    if (s.Logging) s.Log.push_back(line);
}

// The next scripted result of a function, 0 when none is queued. Mutex held.
long NextResult(FakeState& s, const char* function) {
    auto it = s.Results.find(function);
    if (it == s.Results.end() || it->second.empty()) return STATUS_NOERROR;
    const long status = it->second.front();
    it->second.pop_front();
    return status;
}

// A positive answer to a request: addresses swapped, service id | 0x40, the rest echoed.
ScriptedRead AutoAnswerFor(const PASSTHRU_MSG& request) {
    ScriptedRead read;
    read.Status = STATUS_NOERROR;
    read.NumMsgs = 1;
    const unsigned long size = request.DataSize;
    if (size < 4) return read;
    const bool lengthByte = (request.Data[0] & 0x3F) == 0;
    const unsigned long header = lengthByte ? 4 : 3;
    if (size <= header + 1) return read;
    read.Data.assign(request.Data, request.Data + size - 1);  // without the checksum
    read.Data[1] = request.Data[2];
    read.Data[2] = request.Data[1];
    read.Data[header] = static_cast<unsigned char>(request.Data[header] | 0x40);
    unsigned char sum = 0;
    for (unsigned char b : read.Data) sum = static_cast<unsigned char>(sum + b);
    read.ExtraDataIndex = read.Data.size();
    read.Data.push_back(sum);
    return read;
}

}  // namespace

// ---- control functions ----

FAKE_EXPORT void FakeJ2534_Reset() {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.Reads.clear();
    s.IdleRead = ScriptedRead{};
    s.Results.clear();
    s.Log.clear();
    s.Logging = true;
    s.AutoAnswer = false;
    s.ChannelId = 1;
    s.Protocol = ISO14230;
    s.KeyBytes[0] = 0x8F;
    s.KeyBytes[1] = 0xE9;
    s.ReadDelayMs = 0;
    s.Calls = 0;
    s.LastError = "no error";
}

FAKE_EXPORT void FakeJ2534_SetLastError(const char* text) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.LastError = text ? text : "";
}

FAKE_EXPORT void FakeJ2534_PushRead(long status, unsigned long numMsgs, unsigned long rxStatus,
                                    const unsigned char* data, unsigned long size,
                                    unsigned long extraDataIndex) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    ScriptedRead read{status, numMsgs, rxStatus, extraDataIndex, {}};
    if (data != nullptr) read.Data.assign(data, data + size);
    s.Reads.push_back(std::move(read));
}

FAKE_EXPORT void FakeJ2534_SetIdleRead(long status, unsigned long numMsgs, unsigned long rxStatus,
                                       const unsigned char* data, unsigned long size,
                                       unsigned long extraDataIndex) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.IdleRead = ScriptedRead{status, numMsgs, rxStatus, extraDataIndex, {}};
    if (data != nullptr) s.IdleRead.Data.assign(data, data + size);
}

FAKE_EXPORT void FakeJ2534_PushResult(const char* function, long status) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.Results[function].push_back(status);
}

FAKE_EXPORT void FakeJ2534_SetChannelId(unsigned long id) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.ChannelId = id;
}

FAKE_EXPORT void FakeJ2534_SetKeyBytes(unsigned char key1, unsigned char key2) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.KeyBytes[0] = key1;
    s.KeyBytes[1] = key2;
}

FAKE_EXPORT void FakeJ2534_SetAutoAnswer(int on) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.AutoAnswer = on != 0;
}

FAKE_EXPORT void FakeJ2534_SetLogging(int on) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.Logging = on != 0;
}

FAKE_EXPORT void FakeJ2534_SetReadDelayMs(unsigned ms) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.ReadDelayMs = ms;
}

FAKE_EXPORT unsigned long FakeJ2534_CallCount() {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    return s.Calls;
}

// The log, one call per line; returns the length of the whole text (copies at most size - 1 bytes).
FAKE_EXPORT unsigned long FakeJ2534_GetLog(char* buffer, unsigned long size) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    std::string text;
    for (const std::string& line : s.Log) text += line + "\n";
    if (buffer != nullptr && size > 0) {
        const unsigned long n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size();
}

// ---- the J2534 functions ----

FAKE_EXPORT long PassThruConnect(unsigned long ProtocolID, unsigned long Flags, unsigned long* pChannelID) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    Record(s, "PassThruConnect " + Num(ProtocolID) + " " + Num(Flags, true));
    const long status = NextResult(s, "PassThruConnect");
    if (status == STATUS_NOERROR) s.Protocol = ProtocolID;
    if (status == STATUS_NOERROR && pChannelID != nullptr) *pChannelID = s.ChannelId;
    return status;
}

FAKE_EXPORT long PassThruDisconnect(unsigned long ChannelID) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    Record(s, "PassThruDisconnect " + Num(ChannelID));
    return NextResult(s, "PassThruDisconnect");
}

FAKE_EXPORT long PassThruReadMsgs(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                                  unsigned long Timeout) {
    FakeState& s = State();
    unsigned delay = 0;
    {
        std::lock_guard<std::mutex> lock(s.Mutex);
        delay = s.ReadDelayMs;
    }
    if (delay != 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::lock_guard<std::mutex> lock(s.Mutex);
    Record(s, "PassThruReadMsgs " + Num(ChannelID) + " " + Num(Timeout));
    if (pMsg == nullptr || pNumMsgs == nullptr) return ERR_NULL_PARAMETER;
    ScriptedRead read = s.IdleRead;
    if (!s.Reads.empty()) {
        read = std::move(s.Reads.front());
        s.Reads.pop_front();
    }
    *pNumMsgs = read.NumMsgs;
    if (read.NumMsgs != 0) {
        pMsg->ProtocolID = s.Protocol;
        pMsg->RxStatus = read.RxStatus;
        pMsg->TxFlags = 0;
        pMsg->Timestamp = 0;
        const unsigned long size =
            read.Data.size() < PASSTHRU_MSG_DATA_SIZE ? read.Data.size() : PASSTHRU_MSG_DATA_SIZE;
        std::memcpy(pMsg->Data, read.Data.data(), size);
        pMsg->DataSize = size;
        pMsg->ExtraDataIndex = read.ExtraDataIndex;
    }
    return read.Status;
}

FAKE_EXPORT long PassThruWriteMsgs(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                                   unsigned long Timeout) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    if (pMsg == nullptr || pNumMsgs == nullptr) return ERR_NULL_PARAMETER;
    std::string messages;
    for (unsigned long i = 0; i < *pNumMsgs; ++i) {
        const unsigned long size =
            pMsg[i].DataSize < PASSTHRU_MSG_DATA_SIZE ? pMsg[i].DataSize : PASSTHRU_MSG_DATA_SIZE;
        messages += (i == 0 ? "" : "|") + Hex(pMsg[i].Data, size);
    }
    Record(s, "PassThruWriteMsgs " + Num(ChannelID) + " " + messages + " " + Num(Timeout));
    const long status = NextResult(s, "PassThruWriteMsgs");
    if (status == STATUS_NOERROR && s.AutoAnswer) {
        for (unsigned long i = 0; i < *pNumMsgs; ++i) s.Reads.push_back(AutoAnswerFor(pMsg[i]));
    }
    return status;
}

FAKE_EXPORT long PassThruStartPeriodicMsg(unsigned long ChannelID, PASSTHRU_MSG*, unsigned long* pMsgID,
                                          unsigned long TimeInterval) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    Record(s, "PassThruStartPeriodicMsg " + Num(ChannelID) + " " + Num(TimeInterval));
    if (pMsgID != nullptr) *pMsgID = 1;
    return NextResult(s, "PassThruStartPeriodicMsg");
}

FAKE_EXPORT long PassThruStopPeriodicMsg(unsigned long ChannelID, unsigned long MsgID) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    Record(s, "PassThruStopPeriodicMsg " + Num(ChannelID) + " " + Num(MsgID));
    return NextResult(s, "PassThruStopPeriodicMsg");
}

FAKE_EXPORT long PassThruStartMsgFilter(unsigned long ChannelID, unsigned long FilterType,
                                        PASSTHRU_MSG* pMask, PASSTHRU_MSG* pPattern, PASSTHRU_MSG* pFlow,
                                        unsigned long* pFilterID) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    std::string filter = "PassThruStartMsgFilter " + Num(ChannelID) + " " + Num(FilterType);
    for (const PASSTHRU_MSG* m : {pMask, pPattern, pFlow}) {
        if (m != nullptr && m->DataSize <= PASSTHRU_MSG_DATA_SIZE) filter += " " + Hex(m->Data, m->DataSize);
    }
    Record(s, filter);
    if (pFilterID != nullptr) *pFilterID = 1;
    return NextResult(s, "PassThruStartMsgFilter");
}

FAKE_EXPORT long PassThruStopMsgFilter(unsigned long ChannelID, unsigned long FilterID) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    Record(s, "PassThruStopMsgFilter " + Num(ChannelID) + " " + Num(FilterID));
    return NextResult(s, "PassThruStopMsgFilter");
}

FAKE_EXPORT long PassThruSetProgrammingVoltage(unsigned long PinNumber, unsigned long Voltage) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    Record(s, "PassThruSetProgrammingVoltage " + Num(PinNumber) + " " + Num(Voltage));
    return NextResult(s, "PassThruSetProgrammingVoltage");
}

FAKE_EXPORT long PassThruReadVersion(char* pFirmwareVersion, char* pDllVersion, char* pApiVersion) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    Record(s, "PassThruReadVersion");
    if (pFirmwareVersion == nullptr || pDllVersion == nullptr || pApiVersion == nullptr)
        return ERR_NULL_PARAMETER;
    std::snprintf(pFirmwareVersion, 80, "%s", "FAKE-FW 1.0");
    std::snprintf(pDllVersion, 80, "%s", "01.00");
    std::snprintf(pApiVersion, 80, "%s", "02.02");
    return NextResult(s, "PassThruReadVersion");
}

FAKE_EXPORT long PassThruGetLastError(char* pErrorDescription) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    Record(s, "PassThruGetLastError");
    if (pErrorDescription != nullptr) std::snprintf(pErrorDescription, 80, "%s", s.LastError.c_str());
    return STATUS_NOERROR;
}

#ifndef FAKE_J2534_WITHOUT_IOCTL
FAKE_EXPORT long PassThruIoctl(unsigned long ChannelID, unsigned long IoctlID, void* pInput, void* pOutput) {
    FakeState& s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    std::string input = "-";
    switch (IoctlID) {
        case 0x10000:
        case 0x10001:
        case 0x10002:
        case FIVE_BAUD_INIT: {
            const auto* bytes = static_cast<const SBYTE_ARRAY*>(pInput);
            if (bytes != nullptr && bytes->BytePtr != nullptr) input = Hex(bytes->BytePtr, bytes->NumOfBytes);
            break;
        }
        case SET_CONFIG: {
            const auto* list = static_cast<const SCONFIG_LIST*>(pInput);
            if (list != nullptr && list->ConfigPtr != nullptr) {
                input = "{";
                for (unsigned long i = 0; i < list->NumOfParams; ++i) {
                    input += (i == 0 ? "" : ",") + Num(list->ConfigPtr[i].Parameter, true) + "=" +
                             Num(list->ConfigPtr[i].Value);
                }
                input += "}";
            }
            break;
        }
        case FAST_INIT: {
            const auto* msg = static_cast<const PASSTHRU_MSG*>(pInput);
            if (msg != nullptr && msg->DataSize <= PASSTHRU_MSG_DATA_SIZE)
                input = Hex(msg->Data, msg->DataSize);
            break;
        }
        default:
            break;
    }
    Record(s, "PassThruIoctl " + Num(ChannelID) + " " + Num(IoctlID, true) + " " + input);
    const long status = NextResult(s, "PassThruIoctl");
    if (status != STATUS_NOERROR) return status;
    if (IoctlID == FIVE_BAUD_INIT) {
        auto* out = static_cast<SBYTE_ARRAY*>(pOutput);
        if (out != nullptr && out->BytePtr != nullptr && out->NumOfBytes >= 2) {
            out->BytePtr[0] = s.KeyBytes[0];
            out->BytePtr[1] = s.KeyBytes[1];
        }
    } else if (IoctlID == FAST_INIT) {
        // The answer to the initialisation comes from the read script.
        auto* out = static_cast<PASSTHRU_MSG*>(pOutput);
        if (out != nullptr && !s.Reads.empty()) {
            ScriptedRead read = std::move(s.Reads.front());
            s.Reads.pop_front();
            const unsigned long size =
                read.Data.size() < PASSTHRU_MSG_DATA_SIZE ? read.Data.size() : PASSTHRU_MSG_DATA_SIZE;
            std::memcpy(out->Data, read.Data.data(), size);
            out->DataSize = size;
            out->RxStatus = read.RxStatus;
            out->ExtraDataIndex = read.ExtraDataIndex;
            return read.Status;
        }
    }
    return STATUS_NOERROR;
}
#endif
