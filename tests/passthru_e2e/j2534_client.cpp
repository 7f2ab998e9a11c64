// A small J2534 client written only against the SAE J2534-1 (02.02) interface: it loads a pass-thru
// library by path and checks the behaviour any such library owes its callers.
// usage: j2534_client LIBRARY ECU-ADDRESS-HEX
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/j2534.h"
#include "tests/passthru_e2e/sae_client.h"

namespace {

// Check and Bind both add to this counter. main leaves early if a function is missing, and
// otherwise turns the final count into the exit status: 0 for no failures, 1 for one or more. A
// wrong argument count gives 2.
int g_failures = 0;

// A failed check is printed and counted but does not stop the run. The printed result is just the
// return code, so a FAIL line can show 0 when the call succeeded but its output was not the
// expected one.
void Check(bool ok, const char* what, long rc) {
    std::printf("%s %s (result %ld)\n", ok ? "ok  " : "FAIL", what, rc);
    if (!ok) ++g_failures;
}

// A missing function is counted and comes back as a null pointer, so nothing obtained here may be
// called before main has looked at the counter.
template <typename F>
F Bind(void* library, const char* name) {
    F f = saeclient::Bind<F>(library, name);
    if (!f) {
        std::printf("FAIL the library does not export %s\n", name);
        ++g_failures;
    }
    return f;
}

using saeclient::Message;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: j2534_client LIBRARY ECU-ADDRESS-HEX\n");
        return 2;
    }
    // Parsed as hexadecimal and cut to one byte: "12" gives 0x12.
    const unsigned char ecu = static_cast<unsigned char>(std::strtoul(argv[2], nullptr, 16));
    const unsigned char tester = 0xF1;
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing dependency
    // shows up here and not in the middle of a later check.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::printf("FAIL cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    auto connect = Bind<PTCONNECT>(library, "PassThruConnect");
    auto disconnect = Bind<PTDISCONNECT>(library, "PassThruDisconnect");
    auto readMsgs = Bind<PTREADMSGS>(library, "PassThruReadMsgs");
    auto writeMsgs = Bind<PTWRITEMSGS>(library, "PassThruWriteMsgs");
    auto startFilter = Bind<PTSTARTMSGFILTER>(library, "PassThruStartMsgFilter");
    auto stopFilter = Bind<PTSTOPMSGFILTER>(library, "PassThruStopMsgFilter");
    auto readVersion = Bind<PTREADVERSION>(library, "PassThruReadVersion");
    auto lastError = Bind<PTGETLASTERROR>(library, "PassThruGetLastError");
    auto ioctl = Bind<PTIOCTL>(library, "PassThruIoctl");
    // These three are looked up only to prove that they are exported; the pointers are dropped and
    // the functions are not called.
    Bind<PTSTARTPERIODICMSG>(library, "PassThruStartPeriodicMsg");
    Bind<PTSTOPPERIODICMSG>(library, "PassThruStopPeriodicMsg");
    Bind<PTSETPROGRAMMINGVOLTAGE>(library, "PassThruSetProgrammingVoltage");
    // Leaving only here lets one run name all the missing exports, and keeps the calls below from
    // going through a null pointer.
    if (g_failures) return 1;

    char firmware[80], dll[80], api[80], text[80];
    long rc = readVersion(firmware, dll, api);
    Check(rc == STATUS_NOERROR && std::strcmp(api, "02.02") == 0 && dll[0] != '\0',
          "ReadVersion without a device", rc);
    rc = lastError(nullptr);
    Check(rc == ERR_NULL_PARAMETER, "GetLastError refuses a null buffer", rc);

    unsigned long channel = 0;
    rc = connect(ISO14230, 0, nullptr);
    Check(rc != STATUS_NOERROR, "Connect refuses a null channel pointer", rc);
    rc = connect(ISO14230, 0, &channel);
    Check(rc == STATUS_NOERROR, "Connect ISO14230", rc);
    // The remaining checks need an open channel, so the run ends here with the library's own
    // description of the failure.
    if (rc != STATUS_NOERROR) {
        lastError(text);
        std::printf("     last error: %s\n", text);
        return 1;
    }
    unsigned long second = 0;
    rc = connect(ISO14230, 0, &second);
    Check(rc == ERR_CHANNEL_IN_USE, "a second Connect is refused with ERR_CHANNEL_IN_USE", rc);

    rc = readVersion(firmware, dll, api);
    Check(rc == STATUS_NOERROR && firmware[0] != '\0', "ReadVersion reports the firmware when connected", rc);

    SCONFIG set[] = {{P3_MIN, 110}};
    SCONFIG_LIST setList{1, set};
    rc = ioctl(channel, SET_CONFIG, &setList, nullptr);
    Check(rc == STATUS_NOERROR, "Ioctl SET_CONFIG P3_MIN", rc);
    // P3_MIN must return the 110 set above. DATA_RATE was not set by this client, so 10400 is the
    // rate the channel has after a connect with zero flags.
    SCONFIG get[] = {{DATA_RATE, 0}, {P3_MIN, 0}};
    SCONFIG_LIST getList{2, get};
    rc = ioctl(channel, GET_CONFIG, &getList, nullptr);
    Check(rc == STATUS_NOERROR && get[0].Value == 10400 && get[1].Value == 110, "Ioctl GET_CONFIG reads back",
          rc);
    rc = ioctl(channel, GET_CONFIG, nullptr, nullptr);
    Check(rc == ERR_NULL_PARAMETER, "Ioctl GET_CONFIG refuses a null list", rc);
    unsigned long vbatt = 0;
    rc = ioctl(channel, READ_VBATT, nullptr, &vbatt);
    Check(rc == STATUS_NOERROR && vbatt > 6000 && vbatt < 30000, "Ioctl READ_VBATT", rc);
    rc = ioctl(channel, 0x7777, nullptr, nullptr);
    Check(rc == ERR_INVALID_IOCTL_ID, "an unknown ioctl gives ERR_INVALID_IOCTL_ID", rc);
    // Only one channel is open, so the number after it belongs to nobody. The failure also gives
    // GetLastError something to describe.
    rc = ioctl(channel + 1, CLEAR_RX_BUFFER, nullptr, nullptr);
    Check(rc == ERR_INVALID_CHANNEL_ID, "a wrong channel gives ERR_INVALID_CHANNEL_ID", rc);
    rc = lastError(text);
    Check(rc == STATUS_NOERROR && text[0] != '\0', "GetLastError describes the last failure", rc);

    // StartCommunication: 0x81 means address bytes present and one data byte, then target, source
    // and service 0x81. The positive answer carries 0x81 + 0x40 = 0xC1 at index 3, followed by two
    // key bytes, hence at least six bytes.
    PASSTHRU_MSG init = Message({0x81, ecu, tester, 0x81});
    PASSTHRU_MSG initAnswer;
    std::memset(&initAnswer, 0, sizeof initAnswer);
    rc = ioctl(channel, FAST_INIT, &init, &initAnswer);
    Check(rc == STATUS_NOERROR && initAnswer.DataSize >= 6 && initAnswer.Data[3] == 0xC1,
          "Ioctl FAST_INIT wakes the ECU", rc);
    // Empties the queue after the initialisation, which the ERR_BUFFER_EMPTY check below depends
    // on.
    rc = ioctl(channel, CLEAR_RX_BUFFER, nullptr, nullptr);
    Check(rc == STATUS_NOERROR, "Ioctl CLEAR_RX_BUFFER", rc);

    PASSTHRU_MSG rx[4];
    unsigned long n = 1;
    rc = readMsgs(channel, nullptr, &n, 0);
    Check(rc == ERR_NULL_PARAMETER, "ReadMsgs refuses a null array", rc);
    // The count is both input and output: the number wanted before the call, the number delivered
    // after it. It therefore has to be set again before each call.
    n = 1;
    rc = readMsgs(channel, rx, &n, 0);
    Check(rc == ERR_BUFFER_EMPTY && n == 0, "ReadMsgs on an empty queue gives ERR_BUFFER_EMPTY", rc);

    // Only answers from this ECU pass.
    PASSTHRU_MSG mask = Message({0x00, 0x00, 0xFF});
    PASSTHRU_MSG pattern = Message({0x00, 0x00, ecu});
    // Only the three header bytes take part in the match. The mask ignores the first two and
    // compares the third, the sender: with ECU 12, an answer starting 81 F1 12 passes.
    mask.DataSize = pattern.DataSize = 3;
    unsigned long filter = 0;
    rc = startFilter(channel, PASS_FILTER, &mask, &pattern, nullptr, &filter);
    Check(rc == STATUS_NOERROR, "StartMsgFilter PASS_FILTER", rc);

    PASSTHRU_MSG present = Message({0x81, ecu, tester, 0x3E});
    present.TxFlags = 0;
    n = 1;
    rc = writeMsgs(channel, &present, &n, 1000);
    Check(rc == STATUS_NOERROR && n == 1, "WriteMsgs testerPresent", rc);
    n = 1;
    std::memset(rx, 0, sizeof rx);
    rc = readMsgs(channel, rx, &n, 2000);
    Check(rc == STATUS_NOERROR && n == 1 && rx[0].DataSize >= 5 && rx[0].Data[2] == ecu &&
              rx[0].ProtocolID == ISO14230,
          "ReadMsgs gets the ECU's answer", rc);

    rc = stopFilter(channel, filter);
    Check(rc == STATUS_NOERROR, "StopMsgFilter", rc);
    rc = stopFilter(channel, filter);
    Check(rc == ERR_INVALID_MSG_ID, "StopMsgFilter of a stopped filter gives ERR_INVALID_MSG_ID", rc);

    // The wrong number is tried while the real channel is still open; the successful Disconnect
    // that follows shows that the refusal left it alone.
    rc = disconnect(channel + 1);
    Check(rc == ERR_INVALID_CHANNEL_ID, "Disconnect of a wrong channel is refused", rc);
    rc = disconnect(channel);
    Check(rc == STATUS_NOERROR, "Disconnect", rc);
    n = 1;
    rc = readMsgs(channel, rx, &n, 0);
    Check(rc != STATUS_NOERROR, "ReadMsgs after Disconnect fails", rc);
    // Shows that Disconnect released the channel, since a second Connect was refused while it was
    // held.
    rc = connect(ISO14230, 0, &channel);
    Check(rc == STATUS_NOERROR, "Connect again after Disconnect", rc);
    if (rc == STATUS_NOERROR) disconnect(channel);

    dlclose(library);
    std::printf("%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
