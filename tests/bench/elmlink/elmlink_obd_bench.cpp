// Generic OBD-II PIDs (service 01, engine speed and vehicle speed in turn, requested functionally as
// a generic scan tool does) through libelmlink.so and elmsim with timing on, on each bus the adapter
// reaches: ISO 14230-4 and ISO 9141-2 on the K-line, ISO 15765-4 on CAN. Measured twice: by the
// library alone, and through Quenta's own communication thread (request builder, transaction
// engine, the wait for other ECUs' answers to a functional request) as the data list polls.
//
// Reported per bus: PIDs read per second; what the bus allows for the same exchanges (K-line: P3min,
// the request's and the answer's bytes at 10400 baud, the ECU's P2; CAN: the request frame, the ECU's
// answer time, the answer frame at 500 kbit/s); what the 38400-baud line to the adapter allows (the
// request line out, the answer line and the prompt back); the measured rate as a share of each and
// of the lower of the two; and, since the adapter passes an answer on only after the bus has
// carried it, what the two one after the other allow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/comm/obd_messages.h"
#include "core/comm/pass_thru_thread.h"
#include "core/comm/request_builder.h"
#include "tests/bench/bench_smoke.h"
#include "tests/support/comm_harness.h"
#include "tests/support/e2e_harness.h"
#include "tests/support/elm_harness.h"
#include "tools/boxsim/kline_bus.h"
#include "tools/ecusim/vehicle_sim.h"

namespace {

constexpr double kSerialBaud = 38400;
constexpr double kCanBitRate = 500000;
// An 11-bit data frame with eight data bytes, without stuff bits, and the interframe space.
constexpr double kCanFrameBits = 111;
constexpr std::uint8_t kPids[] = {0x0C, 0x0D};

std::string VehicleFile() {
    const char* v = std::getenv("QUENTA_OBD_VEHICLE");
    return v && *v ? v : std::string(QUENTA_BENCH_SOURCE_DIR) + "/data/vehicles/demo.vehicle";
}

PASSTHRU_MSG CanRequest(std::uint32_t id, const std::vector<std::uint8_t>& data) {
    PASSTHRU_MSG m;
    std::memset(&m, 0, sizeof m);
    m.ProtocolID = ISO15765;
    m.TxFlags = ISO15765_FRAME_PAD;
    m.Data[0] = static_cast<std::uint8_t>(id >> 24);
    m.Data[1] = static_cast<std::uint8_t>(id >> 16);
    m.Data[2] = static_cast<std::uint8_t>(id >> 8);
    m.Data[3] = static_cast<std::uint8_t>(id);
    std::memcpy(m.Data + 4, data.data(), data.size());
    m.DataSize = 4 + data.size();
    return m;
}

struct ObdSession {
    e2e::J2534Api api;
    e2e::CElmProcess adapter;
    unsigned long protocol = 0;
    unsigned long channel = 0;
    bool open = false;

    ~ObdSession() {
        if (open) api.Disconnect(channel);
    }

    bool Start(unsigned long protocolId, std::string& error) {
        if (!std::getenv("QUENTA_BIN_DIR")) setenv("QUENTA_BIN_DIR", QUENTA_BENCH_BIN_DIR, 1);
        if (!std::getenv("QUENTA_SOURCE_DIR")) setenv("QUENTA_SOURCE_DIR", QUENTA_BENCH_SOURCE_DIR, 1);
        protocol = protocolId;
        const std::vector<std::string> args = {"--kline-timing", "on",        "--serial-baud",
                                               "38400",          "--vehicle", VehicleFile()};
        if (!e2e::LoadJ2534("libelmlink.so", api, error) || !adapter.Start(args, error)) return false;
        if (api.Connect(protocol, 0, &channel) != STATUS_NOERROR) {
            error = "connect failed";
            return false;
        }
        open = true;
        if (protocol == ISO15765) {
            for (std::uint32_t i = 0; i < 8; ++i) {
                PASSTHRU_MSG mask = CanRequest(0x7FF, {});
                PASSTHRU_MSG pattern = CanRequest(0x7E8 + i, {});
                PASSTHRU_MSG flow = CanRequest(0x7E0 + i, {});
                unsigned long id = 0;
                if (api.StartMsgFilter(channel, FLOW_CONTROL_FILTER, &mask, &pattern, &flow, &id) != 0) {
                    error = "flow-control filter refused";
                    return false;
                }
            }
            return true;
        }
        if (protocol == ISO14230) {
            PASSTHRU_MSG in = e2e::KMessage({0xC1, 0x33, 0xF1, 0x81});
            PASSTHRU_MSG out;
            std::memset(&out, 0, sizeof out);
            if (api.Ioctl(channel, FAST_INIT, &in, &out) != STATUS_NOERROR) {
                error = "fast init to 33 failed (no OBD-II ECU on the K-line?)";
                return false;
            }
            return true;
        }
        unsigned char address = 0x33;
        unsigned char keys[2] = {};
        SBYTE_ARRAY in{1, &address};
        SBYTE_ARRAY out{2, keys};
        if (api.Ioctl(channel, FIVE_BAUD_INIT, &in, &out) != STATUS_NOERROR) {
            error = "five-baud init of 33 failed (no OBD-II ECU on the K-line?)";
            return false;
        }
        return true;
    }

    // One functional request for a PID; the sizes of the answers of every ECU that has it (the
    // adapter hands them over together), none on failure.
    std::vector<std::size_t> Exchange(std::uint8_t pid) {
        PASSTHRU_MSG request = protocol == ISO15765   ? CanRequest(0x7DF, {0x01, pid})
                               : protocol == ISO14230 ? e2e::KMessage({0xC2, 0x33, 0xF1, 0x01, pid})
                                                      : e2e::KMessage({0x68, 0x6A, 0xF1, 0x01, pid});
        request.ProtocolID = protocol;
        unsigned long n = 1;
        if (api.WriteMsgs(channel, &request, &n, 1000) != STATUS_NOERROR) return {};
        const std::size_t header = protocol == ISO15765 ? 4 : 3;
        std::vector<std::size_t> sizes;
        for (unsigned long timeout = 1000;; timeout = 0) {
            PASSTHRU_MSG answer;
            n = 1;
            if (api.ReadMsgs(channel, &answer, &n, timeout) != STATUS_NOERROR || n != 1) return sizes;
            if (answer.DataSize > header + 1 && answer.Data[header] == 0x41 && answer.Data[header + 1] == pid)
                sizes.push_back(answer.DataSize);
        }
    }
};

// The ECU that answers the PIDs: its answer time.
std::uint32_t EngineP2Ms() {
    std::string error;
    auto sim = ecusim::VehicleSim::Load(VehicleFile(),
                                        std::string(QUENTA_BENCH_SOURCE_DIR) + "/data/vehicles", error);
    if (!sim) return ecusim::EcuModel().p2Ms;
    for (const ecusim::EcuModel& e : sim->Model().ecus) {
        if (e.obd.enabled) return e.p2Ms;
    }
    return ecusim::EcuModel().p2Ms;
}

// Times `cycles` rounds of two PID requests and returns the PIDs answered per second; false
// (with the benchmark's error set) when a request fails.
template <typename TwoRequests>
bool MeasurePidRate(benchmark::State& state, int cycles, TwoRequests twoRequests, double& perSecond) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < cycles; ++i) {
            if (!twoRequests()) {
                state.SkipWithError("a request failed");
                return false;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        perSecond = 2 * cycles / seconds;
        state.SetIterationTime(seconds);
    }
    return true;
}

void BM_GenericPidsOverElm(benchmark::State& state, unsigned long protocol) {
    ObdSession s;
    std::string error;
    if (!s.Start(protocol, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<std::size_t> answerBytes[2] = {s.Exchange(kPids[0]), s.Exchange(kPids[1])};
    if (answerBytes[0].empty() || answerBytes[1].empty()) {
        const std::string why = "the vehicle's OBD-II ECUs do not answer engine and vehicle speed (see " +
                                s.adapter.LogPath() + ")";
        state.SkipWithError(why.c_str());
        return;
    }
    const int cycles = BenchCount(40, 2);
    double measured = 0;
    const auto twoPids = [&] { return !s.Exchange(kPids[0]).empty() && !s.Exchange(kPids[1]).empty(); };
    if (!MeasurePidRate(state, cycles, twoPids, measured)) return;
    const double charMs = 10.0 * 1000.0 / kSerialBaud;
    const double p2Ms = EngineP2Ms();
    double busMs = 0;
    double serialMs = 0;
    for (const std::vector<std::size_t>& answers : answerBytes) {
        // "010C" with the answer-count digit and CR out; each answer line and its CR, the blank line
        // and the prompt back.
        serialMs += 6 * charMs + 2 * charMs;
        if (protocol == ISO15765) {
            // The ECUs answer together, one after the other on the bus.
            busMs += kCanFrameBits * 1000.0 / kCanBitRate + p2Ms;
            for (std::size_t i = 0; i < answers.size(); ++i) {
                busMs += kCanFrameBits * 1000.0 / kCanBitRate;
                serialMs += (3 + 8 * 3 + 1) * charMs;  // "7E8" and the eight bytes of the frame as sent
            }
        } else {
            // Each ECU answers P2 after the bus fell quiet.
            const boxsim::KLineTiming timing;
            const double byteMs = 10.0 * 1000.0 / timing.dataRate;
            const std::size_t requestBytes = 6;  // three header bytes, 01, the PID, the checksum
            busMs += timing.p3MinUs / 1000.0 + requestBytes * byteMs;
            for (std::size_t bytes : answers) {
                busMs += p2Ms + bytes * byteMs;
                serialMs += (3.0 * bytes - 1 + 1) * charMs;
            }
        }
    }
    const double busAllows = 2000.0 / busMs;
    const double serialAllows = 2000.0 / serialMs;
    const double oneAfterOther = 2000.0 / (busMs + serialMs);
    state.counters["pids_per_s"] = measured;
    state.counters["bus_allows_per_s"] = busAllows;
    state.counters["serial_allows_per_s"] = serialAllows;
    state.counters["percent_of_bus"] = 100.0 * measured / busAllows;
    state.counters["percent_of_serial"] = 100.0 * measured / serialAllows;
    state.counters["percent_of_lower_bound"] = 100.0 * measured / std::min(busAllows, serialAllows);
    state.counters["percent_of_bus_then_serial"] = 100.0 * measured / oneAfterOther;
}
BENCHMARK_CAPTURE(BM_GenericPidsOverElm, iso14230_4, static_cast<unsigned long>(ISO14230))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenericPidsOverElm, iso9141_2, static_cast<unsigned long>(ISO9141))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenericPidsOverElm, iso15765_4, static_cast<unsigned long>(ISO15765))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The communication thread as the program runs it, with the ELM library registered and opened.
struct QuentaObdPath {
    TempStore temp;
    ReplyQueue replies;
    std::unique_ptr<CPassThruThread> thread;
    e2e::CElmProcess adapter;

    // The channel and the adapter's port are given back, so that the next bus starts afresh.
    ~QuentaObdPath() {
        if (!thread) return;
        Run(WM_PT_DISCONNECT, nullptr);
        Run(WM_PT_CLOSE, nullptr);
    }

    std::uint32_t Run(std::uint32_t message, void* request) {
        if (!thread->Post(message, request)) return 0xDEADBEEF;
        Reply reply{};
        if (!replies.Pop(reply)) return 0xDEADBEEE;
        return reply.Result;
    }

    bool Start(unsigned long protocol, std::string& error) {
        if (!std::getenv("QUENTA_BIN_DIR")) setenv("QUENTA_BIN_DIR", QUENTA_BENCH_BIN_DIR, 1);
        if (!std::getenv("QUENTA_SOURCE_DIR")) setenv("QUENTA_SOURCE_DIR", QUENTA_BENCH_SOURCE_DIR, 1);
        const std::vector<std::string> args = {"--kline-timing", "on",        "--serial-baud",
                                               "38400",          "--vehicle", VehicleFile()};
        if (!adapter.Start(args, error)) return false;
        const std::string library = std::string(QUENTA_BENCH_BIN_DIR) + "/libelmlink.so";
        const auto keys = CJ2534FakeDriver::Register(temp.Store(), library, "ElmBench", "Elm327",
                                                     "ISO14230, ISO9141, ISO15765");
        thread = std::make_unique<CPassThruThread>(
            [this](std::uint32_t message, void* request, std::uint32_t result) {
                replies.Push(message, request, result);
            });
        thread->Library().SetMachineStore(&temp.Store());
        if (!thread->Start()) {
            error = "thread not started";
            return false;
        }
        PT_OPEN open;
        open.VendorKey = keys.first;
        open.DeviceKey = keys.second;
        if (Run(WM_PT_OPEN, &open) != 0) {
            error = "libelmlink.so not opened";
            return false;
        }
        PT_CONNECT connect;
        connect.ProtocolID = static_cast<std::uint32_t>(protocol);
        if (Run(WM_PT_CONNECT, &connect) != 0) {
            error = "connect failed";
            return false;
        }
        if (protocol == ISO14230) {
            PASSTHRU_MSG in{};
            const std::uint8_t start[] = {0xC1, 0x33, 0xF1, 0x81};
            std::memcpy(in.Data, start, sizeof start);
            in.DataSize = sizeof start;
            in.ProtocolID = ISO14230;
            PASSTHRU_MSG out{};
            PT_FASTINIT init{&in, &out};
            if (Run(WM_PT_FASTINIT, &init) != 0) {
                error = "fast init to 33 failed";
                return false;
            }
        } else if (protocol == ISO9141) {
            PT_FIVEBAUD init;
            init.Address = kObdFunctionalAddress;
            if (Run(WM_PT_FIVEBAUDINIT, &init) != 0) {
                error = "five-baud init of 33 failed";
                return false;
            }
        }
        return true;
    }
};

// `knownAnswerers` false: every request waits the bounded time for further answers, as before the
// bitmaps are known (and as service 03, 07, 09 and 0A always do).
void BM_QuentaGenericPids(benchmark::State& state, unsigned long protocol, bool knownAnswerers) {
    QuentaObdPath path;
    std::string error;
    if (!path.Start(protocol, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    REQUEST_SESSION session{
        kObdTesterAddress, kObdFunctionalAddress,
        static_cast<std::uint16_t>(protocol == ISO9141 ? HEADER_ISO9141
                                                       : HEADER_LENGTH_IN_FORMAT | HEADER_FUNCTIONAL),
        static_cast<std::uint32_t>(protocol)};
    std::vector<PASSTHRU_MSG> requests(2), responses(2);
    for (std::size_t i = 0; i < 2; ++i)
        BuildRequest(&requests[i], REQ_OBD_CURRENT_DATA, &kPids[i], 0, 0, 0, session);
    PT_TRANSACTION transaction;
    transaction.MsgCount = 2;
    transaction.Requests = requests.data();
    transaction.Responses = responses.data();
    // As the data list asks once the init has read the bitmaps: each request waits for the ECUs
    // whose bitmap names its PID.
    std::vector<PASSTHRU_MSG> more;
    std::vector<std::uint8_t> expected;
    {
        const std::uint8_t bitmap = 0x00;
        PASSTHRU_MSG request{}, response{};
        BuildRequest(&request, REQ_OBD_CURRENT_DATA, &bitmap, 0, 0, 0, session);
        PT_TRANSACTION supported;
        supported.MsgCount = 1;
        supported.Requests = &request;
        supported.Responses = &response;
        supported.MoreAnswers = &more;
        if (path.Run(WM_PT_TRANSACT, &supported) != 0) {
            state.SkipWithError(
                ("the supported PIDs were not read (see " + path.adapter.LogPath() + ")").c_str());
            return;
        }
        std::vector<OBD_ECU_PIDS> ecus;
        AddSupportedPidsByEcu(ecus, ObdAnswersOf(ObdBusOfProtocol(protocol), response, more));
        for (std::uint8_t pid : kPids)
            expected.push_back(static_cast<std::uint8_t>(std::count_if(
                ecus.begin(), ecus.end(), [pid](const OBD_ECU_PIDS& e) { return e.Pids.test(pid); })));
        state.counters["answering_ecus"] = static_cast<double>(ecus.size());
    }
    transaction.MoreAnswers = &more;
    transaction.ExpectedAnswers = knownAnswerers ? &expected : nullptr;
    if (path.Run(WM_PT_TRANSACT, &transaction) != 0) {
        state.SkipWithError(("the first transaction failed (see " + path.adapter.LogPath() + ")").c_str());
        return;
    }
    // The answers' sizes, for what the bus and the serial line allow.
    std::size_t answerBytes[2] = {};
    for (std::size_t i = 0; i < 2; ++i) answerBytes[i] = responses[i].DataSize;

    const int cycles = BenchCount(20, 2);
    double measured = 0;
    const auto twoPids = [&] {
        more.clear();
        return path.Run(WM_PT_TRANSACT, &transaction) == 0;
    };
    if (!MeasurePidRate(state, cycles, twoPids, measured)) return;
    // The demo vehicle's engine alone has these PIDs: one answer each, counted as the library-only bench
    // does.
    const double charMs = 10.0 * 1000.0 / kSerialBaud;
    const boxsim::KLineTiming timing;
    const double byteMs = 10.0 * 1000.0 / timing.dataRate;
    const double p2Ms = EngineP2Ms();
    double busMs = 0;
    double serialMs = 0;
    for (std::size_t bytes : answerBytes) {
        serialMs += 8 * charMs;
        if (protocol == ISO15765) {
            busMs += 2 * kCanFrameBits * 1000.0 / kCanBitRate + p2Ms;
            serialMs += (3 + 8 * 3 + 1) * charMs;
        } else {
            busMs += timing.p3MinUs / 1000.0 + 6 * byteMs + p2Ms + static_cast<double>(bytes) * byteMs;
            serialMs += 3.0 * static_cast<double>(bytes) * charMs;
        }
    }
    const double busAllows = 2000.0 / busMs;
    const double serialAllows = 2000.0 / serialMs;
    state.counters["pids_per_s"] = measured;
    state.counters["bus_allows_per_s"] = busAllows;
    state.counters["serial_allows_per_s"] = serialAllows;
    state.counters["percent_of_lower_bound"] = 100.0 * measured / std::min(busAllows, serialAllows);
}
// Each bus with the answerers known, then with the bounded wait.
const bool kQuentaRegistered = [] {
    const struct {
        const char* name;
        unsigned long protocol;
    } buses[] = {{"iso14230_4", ISO14230}, {"iso9141_2", ISO9141}, {"iso15765_4", ISO15765}};
    for (const auto& bus : buses) {
        for (const bool known : {true, false}) {
            const std::string name =
                std::string("BM_QuentaGenericPids/") + bus.name + (known ? "" : "_bounded_wait");
            benchmark::RegisterBenchmark(name.c_str(), BM_QuentaGenericPids, bus.protocol, known)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
