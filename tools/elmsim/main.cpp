// elmsim: the simulated ELM327-family adapter on a pseudo-terminal or a loopback TCP port.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "platform/stream_io.h"
#include "platform/tcp_socket.h"
#include "platform/unique_fd.h"
#include "tools/elmsim/elm_options.h"
#include "tools/elmsim/elm_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

// The line to the PC: the pseudo-terminal's master, or the accepted peer, which the line owns.
class CAdapterLine : public boxsim::IBoxLine {
public:
    void Borrow(int fd) { m_nFd = fd; }
    void Own(platform::CUniqueFd peer) {
        m_Peer = std::move(peer);
        m_nFd = m_Peer.Get();
    }
    void Drop() { Own(platform::CUniqueFd()); }
    int Fd() const { return m_nFd; }
    void Write(const std::vector<uint8_t>& bytes) override {
        if (m_nFd >= 0) platform::WriteAll(m_nFd, bytes.data(), bytes.size(), 200);
    }
    void Close() override { m_closeAsked = true; }
    bool TakeCloseAsked() {
        const bool asked = m_closeAsked;
        m_closeAsked = false;
        return asked;
    }

private:
    platform::CUniqueFd m_Peer;
    int m_nFd = -1;
    bool m_closeAsked = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    elmsim::ElmOptions options;
    std::string error;
    if (!elmsim::ParseElmOptions(args, options, error)) {
        std::fprintf(stderr, "elmsim: %s\n%s", error.c_str(), elmsim::ElmUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(elmsim::ElmUsage().c_str(), stdout);
        return 0;
    }
    std::unique_ptr<ecusim::VehicleSim> vehicle =
        ecusim::VehicleSim::Load(options.vehicleFile, options.descriptionsDir, error);
    if (!vehicle) {
        std::fprintf(stderr, "elmsim: %s\n", error.c_str());
        return 1;
    }
    for (const ecusim::ScriptRule& rule : options.ecuRules) vehicle->Script(rule);
    boxsim::CFrameLog log;
    if (!options.logFile.empty() && !log.Open(options.logFile, error)) {
        std::fprintf(stderr, "elmsim: %s\n", error.c_str());
        return 1;
    }
    platform::IgnoreBrokenPipe();

    platform::CPseudoTerminal pty;
    platform::CUniqueFd listener;
    CAdapterLine line;
    if (!options.tcpPort) {
        if (!pty.Open()) {
            std::fprintf(stderr, "elmsim: cannot create a pseudo-terminal\n");
            return 1;
        }
        line.Borrow(pty.MasterFd());
        std::printf("%s\n", pty.SlavePath().c_str());
    } else {
        uint16_t bound = 0;
        listener.Reset(platform::TcpListenLoopback(*options.tcpPort, &bound));
        if (!listener.Valid()) {
            std::fprintf(stderr, "elmsim: cannot listen on 127.0.0.1:%u\n", unsigned{*options.tcpPort});
            return 1;
        }
        std::printf("127.0.0.1:%u\n", unsigned{bound});
    }
    std::fflush(stdout);

    elmsim::CElmSim adapter(options.settings, std::move(vehicle), options.faults, log, line);
    const Clock::time_point start = Clock::now();
    auto now = [start]() {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    };
    log.Line(now(), "NOTE",
             "adapter " + options.settings.profile.Name + " ready, K-line timing " +
                 (options.settings.klineTiming ? "on" : "off"));

    const int listenFd = listener.Get();
    uint8_t buffer[4096];
    for (;;) {
        if (line.TakeCloseAsked()) {
            // Pulled: a pseudo-terminal hangs up for good; a socket peer is dropped and the adapter can
            // be reached again, as a WiFi adapter that was switched off and on.
            if (listenFd < 0) break;
            line.Drop();
        }
        int timeoutMs = 1000;
        if (const std::optional<uint64_t> deadline = adapter.NextDeadline()) {
            const uint64_t t = now();
            timeoutMs =
                *deadline <= t ? 0 : static_cast<int>(std::min<uint64_t>((*deadline - t + 999) / 1000, 1000));
        }
        bool peerWaiting = false;
        const platform::StreamWait w = platform::WaitReadable(line.Fd(), timeoutMs, listenFd, &peerWaiting);
        if (peerWaiting) {
            platform::CUniqueFd peer(platform::TcpAccept(listenFd));
            if (peer.Valid()) {
                line.Own(std::move(peer));
                adapter.OnLineOpened(now());
            }
        }
        if (w == platform::StreamWait::kReadable || w == platform::StreamWait::kClosed) {
            const long n = line.Fd() >= 0 ? platform::ReadAvailable(line.Fd(), buffer, sizeof buffer) : 0;
            if (n > 0) {
                adapter.OnBytes(buffer, static_cast<size_t>(n), now());
            } else if (n < 0 || w == platform::StreamWait::kClosed) {
                if (listenFd < 0) break;
                log.Line(now(), "NOTE", "peer closed the line");
                line.Drop();
            }
        }
        adapter.OnTimer(now());
    }
    line.Drop();
    listener.Reset();
    pty.Close();
    return 0;
}
