/*
 * Plays the interface box for driver tests: a thread reads the line, cuts the bytes into frames,
 * records them and answers through the test's handler or the standard reply. The line is a
 * pseudo-terminal after Start, or the one accepted peer of a Unix socket after StartSocket. Test
 * code calls in from its own thread, so m_lock guards the recorded frames, the handler, the answer
 * values and the resend count, while m_writeLock keeps outgoing frames whole. Stop ends the thread
 * before it closes any descriptor.
 */
#include "tests/passthru/scripted_box.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "passthru/box_commands.h"
#include "platform/unix_socket.h"

CScriptedBox::CScriptedBox() = default;

// Destroying a std::thread that is still joinable ends the process, so the box is stopped here
// even if the test did not do it.
CScriptedBox::~CScriptedBox() {
    Stop();
}

bool CScriptedBox::Start() {
    if (!m_pty.Open()) return false;
    m_path = m_pty.SlavePath();
    // The thread starts last because Loop uses the open line at once, and m_path is then no longer
    // written while other threads may read it.
    m_thread = std::thread(&CScriptedBox::Loop, this);
    return true;
}

bool CScriptedBox::StartSocket(const std::string& path) {
    m_listenFd = platform::UnixSocketListen(path);
    if (m_listenFd < 0) return false;
    m_path = path;
    m_thread = std::thread(&CScriptedBox::Loop, this);
    return true;
}

// In socket mode this is -1 until a peer connects. A write to -1 fails at once, so SendBytes then
// drops its data instead of waiting.
int CScriptedBox::LineFd() const {
    return m_listenFd >= 0 ? m_peerFd.load() : m_pty.MasterFd();
}

// The order matters: the event wakes Loop out of its poll, the join waits until it has left, and
// only then are the descriptors closed that it was using. A handler must not call this, because it
// runs on the very thread being joined.
void CScriptedBox::Stop() {
    m_stop.Set();
    if (m_thread.joinable()) m_thread.join();
    m_pty.Close();
    if (m_peerFd >= 0) close(m_peerFd);
    if (m_listenFd >= 0) close(m_listenFd);
    m_peerFd = -1;
    m_listenFd = -1;
}

// Closing the master side is what hangs up the pseudo-terminal. The box's thread ends too, but the
// recorded frames can still be read.
void CScriptedBox::CloseLine() {
    Stop();
}

void CScriptedBox::SetConfigValue(std::uint32_t value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_configValue = value;
}

void CScriptedBox::SetFirmware(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_firmware = text;
}

// The command and code are captured by value, so the handler can outlive this call. It ignores the
// sending count and so refuses resendings too; other commands return false and get the standard
// answer.
CScriptedBox::Handler CScriptedBox::Refusing(std::uint8_t command, std::uint32_t code) {
    return [command, code](CScriptedBox& box, const CLinkFrame& frame, int) {
        if (frame.Command != command) return false;
        CLinkFrame refusal;
        box::BuildRefusal(refusal, command, code);
        box.Send(refusal, 0);
        return true;
    };
}

// Loop copies the handler for each command frame, so a change counts from the next frame and does
// not disturb a handler that is running.
void CScriptedBox::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_handler = std::move(handler);
}

void CScriptedBox::SendBytes(const std::vector<std::uint8_t>& bytes) {
    // Held until the last byte is out, so that a frame sent by the test thread cannot land in the
    // middle of one sent by Loop.
    std::lock_guard<std::mutex> lock(m_writeLock);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(LineFd(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            // The line is full or the call was interrupted, so wait up to 10 ms for room and go on
            // from the bytes already written. Other errors give up the rest.
            pollfd p{LineFd(), POLLOUT, 0};
            poll(&p, 1, 10);
        }
    }
}

void CScriptedBox::Send(const CLinkFrame& frame, std::uint8_t sequence) {
    // The sequence is set on a copy, which leaves the caller's frame unchanged for another
    // sending.
    CLinkFrame copy(frame);
    copy.Sequence = sequence;
    SendBytes(copy.Encode());
}

void CScriptedBox::SendRxMessage(std::uint8_t sequence, std::uint32_t rxStatus,
                                 const std::vector<std::uint8_t>& data) {
    PASSTHRU_MSG msg{};
    msg.ProtocolID = ISO14230;
    msg.RxStatus = rxStatus;
    msg.DataSize = data.size();
    for (std::size_t i = 0; i < data.size(); ++i) msg.Data[i] = data[i];
    CLinkFrame frame;
    box::BuildRxMessage(frame, msg);
    Send(frame, sequence);
}

// The answer values are copied under m_lock and the lock is released before sending, so a slow
// line does not block the test thread. The reply carries the command's own sequence, and a command
// without a case here gets a reply with no data.
void CScriptedBox::Answer(const CLinkFrame& command) {
    std::uint32_t configValue;
    std::string firmware;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        configValue = m_configValue;
        firmware = m_firmware;
    }
    CLinkFrame reply;
    box::BuildReply(reply, command.Command);
    switch (command.Command) {
        case box::kCmdCheckLink:
            reply.AppendBytes(command.Data, command.Length);
            break;
        case box::kCmdGetConfig:
            reply.AppendU32(configValue);
            break;
        case box::kCmdReadVbatt:
            reply.AppendU32(12600);
            break;
        case box::kCmdFiveBaudInit:
            reply.AppendU32(0);
            reply.AppendU8(0x8F);
            reply.AppendU8(0xE9);
            break;
        // The braces give msg a scope of its own, since a jump to a later case label may not pass
        // over its initialisation.
        case box::kCmdFastInit: {
            PASSTHRU_MSG msg{};
            msg.ProtocolID = ISO14230;
            msg.DataSize = 3;
            msg.Data[0] = 0xC1;
            msg.Data[1] = 0xEF;
            msg.Data[2] = 0x8F;
            box::AppendMsgBlock(reply, msg);
            break;
        }
        case box::kCmdReadVersion:
            reply.AppendBytes(reinterpret_cast<const std::uint8_t*>(firmware.data()), firmware.size());
            break;
        default:
            break;
    }
    Send(reply, command.Sequence);
}

// Returns a copy, so the caller can walk through it while Loop goes on adding frames.
std::vector<ReceivedFrame> CScriptedBox::Frames() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames;
}

int CScriptedBox::Count(std::uint8_t command) const {
    std::lock_guard<std::mutex> lock(m_lock);
    int n = 0;
    for (const ReceivedFrame& f : m_frames) n += f.Frame.Command == command ? 1 : 0;
    return n;
}

// Runs pred on a copy of the frames with no lock held, so pred may itself call Count or Frames.
// The check comes before the deadline test, so an ms of 0 still checks once. ms must not be
// negative, as it is converted to unsigned.
bool CScriptedBox::WaitUntil(const std::function<bool(const std::vector<ReceivedFrame>&)>& pred,
                             int ms) const {
    unsigned long long end = platform::MonotonicMs() + static_cast<unsigned>(ms);
    for (;;) {
        if (pred(Frames())) return true;
        if (platform::MonotonicMs() >= end) return false;
        platform::SleepMs(5);
    }
}

// The resend count is kept: a frame equal to the last one still counts as a further sending after
// this.
void CScriptedBox::ClearFrames() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_frames.clear();
}

void CScriptedBox::Loop() {
    CLinkFrameParser parser(kLinkMaxData);
    std::uint8_t buffer[256];
    for (;;) {
        // Socket mode without a peer yet: the short accept returns here again and again so that a
        // stop is noticed. Once a peer is accepted, it stays the line until Stop.
        if (m_listenFd >= 0 && m_peerFd < 0) {
            if (m_stop.IsSet()) return;
            m_peerFd = platform::UnixSocketAccept(m_listenFd, 50);
            continue;
        }
        // The stop event is polled along with the line, so Stop need not wait for the 100 ms to
        // pass.
        pollfd fds[2] = {{LineFd(), POLLIN, 0}, {m_stop.Fd(), POLLIN, 0}};
        int rc = poll(fds, 2, 100);
        if (m_stop.IsSet()) return;
        if (rc <= 0) continue;
        if ((fds[0].revents & POLLIN) == 0) {
            if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) platform::SleepMs(5);  // nobody on the line yet
            continue;
        }
        ssize_t n = read(LineFd(), buffer, sizeof buffer);
        // End of data or an error would make the next poll return at once, so the pause keeps the
        // loop from spinning.
        if (n <= 0) {
            platform::SleepMs(5);
            continue;
        }
        parser.Feed(buffer, static_cast<std::size_t>(n));
        CLinkFrame frame;
        // One read can hold several frames or part of one. The parser outlives the reads, so a
        // frame split between two of them is completed by the next Feed.
        while (parser.Next(&frame)) {
            CLinkFrame copy(frame);
            std::vector<std::uint8_t> wire = copy.Encode();
            Handler handler;
            int sending;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_frames.push_back(ReceivedFrame{frame, wire});
                handler = m_handler;
                // Such frames are recorded, but leaving here keeps them out of the resend count,
                // so an ack between two equal commands does not reset it.
                if (frame.Command >= box::kReplyBit) continue;  // the library's acks and refusals
                // Frames with the same bytes in a row count as sendings 1, 2, 3; a frame that
                // differs in any byte starts again at 1. A handler can use this to stay silent at
                // first and answer a later try.
                m_sending = wire == m_lastWire ? m_sending + 1 : 1;
                m_lastWire = wire;
                sending = m_sending;
            }
            // Called without m_lock, because Answer, Count and SetHandler take that lock
            // themselves and it cannot be taken twice by one thread.
            if (!handler || !handler(*this, frame, sending)) Answer(frame);
        }
    }
}
