// A J2534 client that ends or fails the way careless clients do, so that the library's behaviour
// at process level can be checked from outside: exit status 0 means the run went as the library
// promises; a signal, a sanitizer report or another status means it did not.
// usage: passthru_process_client LIBRARY MODE
//   exit          connect, start periodic messages and a filter, return from main still connected
//   exit-dlclose  the same, unloading the library first
//   broken-pipe   connect, ten periodic messages every 5 ms, blocking writes until the line dies:
//                 the failing write must give ERR_DEVICE_NOT_CONNECTED
//   connect       connect with extended codes and print the result and the last error text
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/j2534.h"
#include "tests/passthru_e2e/sae_client.h"

namespace {

constexpr unsigned char kEcu = 0x12;
constexpr unsigned char kTester = 0xF1;

struct Api {
    PTCONNECT Connect;
    PTWRITEMSGS WriteMsgs;
    PTSTARTPERIODICMSG StartPeriodic;
    PTSTARTMSGFILTER StartFilter;
    PTGETLASTERROR LastError;
    PTIOCTL Ioctl;
};

std::string LastError(const Api& api) {
    char text[80] = {};
    return api.LastError(text) == 0 ? text : "?";
}

// Connects and starts count periodic tester-present messages every 5 ms; false with a message when
// either is refused.
bool ConnectWithPeriodic(const Api& api, unsigned long* channel, int count) {
    long rc = api.Connect(ISO14230, 0, channel);
    if (rc != STATUS_NOERROR) {
        std::printf("connect failed: %ld %s\n", rc, LastError(api).c_str());
        return false;
    }
    PASSTHRU_MSG present = saeclient::Message({0x81, kEcu, kTester, 0x3E});
    for (int i = 0; i < count; ++i) {
        unsigned long id = 0;
        rc = api.StartPeriodic(*channel, &present, &id, 5);
        if (rc != STATUS_NOERROR) {
            std::printf("periodic message %d refused: %ld %s\n", i, rc, LastError(api).c_str());
            return false;
        }
    }
    return true;
}

int ExitConnected(void* library, const Api& api, bool unload) {
    unsigned long channel = 0;
    if (!ConnectWithPeriodic(api, &channel, 3)) return 1;
    PASSTHRU_MSG mask = saeclient::Message({0x00, 0x00, 0xFF});
    PASSTHRU_MSG pattern = saeclient::Message({0x00, 0x00, kEcu});
    mask.DataSize = pattern.DataSize = 3;
    unsigned long filter = 0;
    long rc = api.StartFilter(channel, PASS_FILTER, &mask, &pattern, nullptr, &filter);
    if (rc != STATUS_NOERROR) {
        std::printf("filter refused: %ld\n", rc);
        return 1;
    }
    std::printf("connected, leaving without disconnect%s\n", unload ? " after dlclose" : "");
    std::fflush(stdout);
    if (unload && dlclose(library) != 0) {
        std::printf("dlclose failed: %s\n", dlerror());
        return 1;
    }
    return 0;
}

int BrokenPipe(const Api& api) {
    unsigned long channel = 0;
    if (!ConnectWithPeriodic(api, &channel, 10)) return 1;
    PASSTHRU_MSG present = saeclient::Message({0x81, kEcu, kTester, 0x3E}, 0x10000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        unsigned long n = 1;
        long rc = api.WriteMsgs(channel, &present, &n, 5000);
        if (rc != STATUS_NOERROR) {
            std::printf("write failed: %ld %s\n", rc, LastError(api).c_str());
            return rc == ERR_DEVICE_NOT_CONNECTED ? 0 : 1;
        }
    }
    std::printf("the line never died\n");
    return 1;
}

int ConnectOnce(const Api& api) {
    // Zeph32's vendor ioctl that switches extended error codes on.
    unsigned char on = 1;
    SBYTE_ARRAY extended{1, &on};
    api.Ioctl(0, 0x10000, &extended, nullptr);
    unsigned long channel = 0;
    long rc = api.Connect(ISO14230, 0, &channel);
    std::printf("connect 0x%lX %s\n", static_cast<unsigned long>(rc), rc == 0 ? "" : LastError(api).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: passthru_process_client LIBRARY exit|exit-dlclose|broken-pipe|connect\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::printf("cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    Api api{saeclient::Bind<PTCONNECT>(library, "PassThruConnect"),
            saeclient::Bind<PTWRITEMSGS>(library, "PassThruWriteMsgs"),
            saeclient::Bind<PTSTARTPERIODICMSG>(library, "PassThruStartPeriodicMsg"),
            saeclient::Bind<PTSTARTMSGFILTER>(library, "PassThruStartMsgFilter"),
            saeclient::Bind<PTGETLASTERROR>(library, "PassThruGetLastError"),
            saeclient::Bind<PTIOCTL>(library, "PassThruIoctl")};
    if (!api.Connect || !api.WriteMsgs || !api.StartPeriodic || !api.StartFilter || !api.LastError ||
        !api.Ioctl) {
        std::printf("the library lacks a J2534 function\n");
        return 1;
    }
    const std::string mode = argv[2];
    if (mode == "exit" || mode == "exit-dlclose") return ExitConnected(library, api, mode == "exit-dlclose");
    if (mode == "broken-pipe") return BrokenPipe(api);
    if (mode == "connect") return ConnectOnce(api);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
