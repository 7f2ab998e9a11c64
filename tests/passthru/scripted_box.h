// An in-process interface box on a pseudo-terminal, answering as a test script says.
#ifndef QUENTA_TESTS_PASSTHRU_SCRIPTED_BOX_H
#define QUENTA_TESTS_PASSTHRU_SCRIPTED_BOX_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "passthru/link_frame.h"
#include "platform/event.h"
#include "platform/pseudo_terminal.h"

struct ReceivedFrame {
    CLinkFrame Frame;
    std::vector<std::uint8_t> Wire;  // the bytes as they came
};

class CScriptedBox {
public:
    // Returns true when it answered the frame itself; false lets the standard answer go out.
    using Handler = std::function<bool(CScriptedBox& box, const CLinkFrame& frame, int sending)>;

    CScriptedBox();
    ~CScriptedBox();

    // Stops the box (joins its thread) when it leaves scope. Declared after the test data that a
    // handler uses, it ends the box before that data goes.
    class CStopGuard {
    public:
        explicit CStopGuard(CScriptedBox& box) : m_box(box) {}
        ~CStopGuard() { m_box.Stop(); }
        CStopGuard(const CStopGuard&) = delete;
        CStopGuard& operator=(const CStopGuard&) = delete;

    private:
        CScriptedBox& m_box;
    };
    [[nodiscard]] CStopGuard StopAtScopeEnd() { return CStopGuard(*this); }

    bool Start();
    // Serves a Unix-domain stream socket at path instead of a pseudo-terminal.
    bool StartSocket(const std::string& path);
    void Stop();
    // Hangs up the line: the library sees its port closed.
    void CloseLine();
    const std::string& Path() const { return m_path; }

    void SetHandler(Handler handler);
    // A handler that refuses every frame of one command with code.
    static Handler Refusing(std::uint8_t command, std::uint32_t code);
    // The standard box: replies to every command, with plausible data.
    void Answer(const CLinkFrame& command);
    void Send(const CLinkFrame& frame, std::uint8_t sequence);
    void SendBytes(const std::vector<std::uint8_t>& bytes);
    // An unsolicited received-message frame with the box's sequence.
    void SendRxMessage(std::uint8_t sequence, std::uint32_t rxStatus, const std::vector<std::uint8_t>& data);

    std::vector<ReceivedFrame> Frames() const;
    // Frames of one command byte the box has received (resendings included).
    int Count(std::uint8_t command) const;
    // Waits until pred holds over the received frames, up to ms.
    bool WaitUntil(const std::function<bool(const std::vector<ReceivedFrame>&)>& pred, int ms) const;
    void ClearFrames();

    // What the standard box answers to get-config and read-version.
    void SetConfigValue(std::uint32_t value);
    void SetFirmware(const std::string& text);

private:
    void Loop();
    int LineFd() const;

    platform::CPseudoTerminal m_pty;
    std::string m_path;
    int m_listenFd = -1;
    std::atomic<int> m_peerFd{-1};
    std::thread m_thread;
    platform::CEvent m_stop;
    mutable std::mutex m_lock;
    std::mutex m_writeLock;
    std::vector<ReceivedFrame> m_frames;
    Handler m_handler;
    std::vector<std::uint8_t> m_lastWire;
    int m_sending = 0;
    std::uint32_t m_configValue = 0x1234;
    std::string m_firmware = "BOX 1.00";
};

#endif  // QUENTA_TESTS_PASSTHRU_SCRIPTED_BOX_H
