// boxsim: the simulated interface box on a pseudo-terminal or a Unix-domain socket.
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "platform/stream_io.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket.h"
#include "tools/boxsim/box_options.h"
#include "tools/boxsim/box_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

// The line to the program: the pseudo-terminal's own descriptor, which the
// terminal closes, or a connected socket peer, which the line owns.
class CDescriptorLine : public boxsim::IBoxLine {
public:
    void Borrow(int fd) {
        m_Peer.Reset();
        m_nFd = fd;
    }
    // Takes a new peer; the one before is hung up.
    void Own(platform::CUniqueFd peer) {
        m_Peer = std::move(peer);
        m_nFd = m_Peer.Get();
    }
    void Drop() { Own(platform::CUniqueFd()); }
    int Fd() const { return m_nFd; }
    void Write(const std::vector<uint8_t>& bytes) override {
        // A peer that does not read for this long loses the frame, as on a real line.
        if (m_nFd >= 0) platform::WriteAll(m_nFd, bytes.data(), bytes.size(), 200);
    }
    void Close() override { m_closeAsked = true; }
    bool CloseAsked() const { return m_closeAsked; }

private:
    platform::CUniqueFd m_Peer;
    int m_nFd = -1;
    bool m_closeAsked = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    boxsim::BoxOptions options;
    std::string error;
    if (!boxsim::ParseBoxOptions(args, options, error)) {
        std::fprintf(stderr, "boxsim: %s\n%s", error.c_str(), boxsim::BoxUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(boxsim::BoxUsage(), stdout);
        return 0;
    }
    std::unique_ptr<ecusim::VehicleSim> vehicle =
        ecusim::VehicleSim::Load(options.vehicleFile, options.descriptionsDir, error);
    if (!vehicle) {
        std::fprintf(stderr, "boxsim: %s\n", error.c_str());
        return 1;
    }
    for (const ecusim::ScriptRule& rule : options.ecuRules) vehicle->Script(rule);
    vehicle->SetSessionTimeouts(options.p3max);
    boxsim::CFrameLog log;
    if (!options.logFile.empty() && !log.Open(options.logFile, error)) {
        std::fprintf(stderr, "boxsim: %s\n", error.c_str());
        return 1;
    }
    platform::IgnoreBrokenPipe();

    platform::CPseudoTerminal pty;
    platform::CUniqueFd listener;
    CDescriptorLine line;
    if (options.socketPath.empty()) {
        if (!pty.Open()) {
            std::fprintf(stderr, "boxsim: cannot create a pseudo-terminal\n");
            return 1;
        }
        line.Borrow(pty.MasterFd());
        std::printf("%s\n", pty.SlavePath().c_str());
    } else {
        listener.Reset(platform::UnixSocketListen(options.socketPath));
        if (!listener.Valid()) {
            std::fprintf(stderr, "boxsim: cannot listen at %s\n", options.socketPath.c_str());
            return 1;
        }
        std::printf("%s\n", options.socketPath.c_str());
    }
    std::fflush(stdout);

    boxsim::BoxSettings settings;
    settings.klineTiming = options.klineTiming;
    settings.resendMs = options.resendMs;
    boxsim::CBoxSim box(settings, std::move(vehicle), boxsim::CFaultPlan(options.faults), log, line);

    const Clock::time_point start = Clock::now();
    auto now = [start]() {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    };
    log.Line(now(), "NOTE",
             std::string("box ready, K-line timing ") + (options.klineTiming ? "on" : "off") + ", P3max " +
                 (options.p3max ? "on" : "off"));

    const int listenFd = listener.Get();
    uint8_t buffer[4096];
    while (!box.LineClosed()) {
        int timeoutMs = 1000;
        if (const std::optional<uint64_t> deadline = box.NextDeadline()) {
            const uint64_t t = now();
            timeoutMs =
                *deadline <= t ? 0 : static_cast<int>(std::min<uint64_t>((*deadline - t + 999) / 1000, 1000));
        }
        bool peerWaiting = false;
        const platform::StreamWait w = platform::WaitReadable(line.Fd(), timeoutMs, listenFd, &peerWaiting);
        if (peerWaiting) {
            platform::CUniqueFd peer(platform::UnixSocketAccept(listenFd, 0));
            if (peer.Valid()) {
                platform::SetNonBlocking(peer.Get());
                line.Own(std::move(peer));
                box.OnLineOpened(now());
            }
        }
        if (w == platform::StreamWait::kReadable || w == platform::StreamWait::kClosed) {
            const long n = line.Fd() >= 0 ? platform::ReadAvailable(line.Fd(), buffer, sizeof buffer) : 0;
            if (n > 0) {
                box.OnBytes(buffer, static_cast<size_t>(n), now());
            } else if (n < 0 || w == platform::StreamWait::kClosed) {
                if (listenFd < 0) break;  // the pseudo-terminal itself failed
                log.Line(now(), "NOTE", "peer closed the line");
                line.Drop();
            }
        }
        box.OnTimer(now());
    }
    // The line was closed by a scripted fault (or failed): hang up and end.
    line.Drop();
    listener.Reset();
    pty.Close();
    return 0;
}
