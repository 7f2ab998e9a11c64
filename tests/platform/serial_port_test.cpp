#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "platform/pseudo_terminal.h"
#include "platform/stream_io.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket.h"
#include "tests/support/test_folder.h"

namespace {

// A port held by one owner is refused to every other opener (root included, whom a terminal's
// exclusive mode lets through), the owner goes on using it, and it is free again once closed.
TEST(SerialPort, APortIsHeldExclusivelyUntilItsOwnerClosesIt) {
    TestFolder folder;
    platform::CPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    const platform::CUniqueFd listening(platform::UnixSocketListen(folder.File("box.sock")));
    ASSERT_TRUE(listening.Valid());
    const std::string paths[] = {pty.SlavePath(), folder.File("box.sock")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        platform::CSerialPort first, second;
        ASSERT_TRUE(first.OpenStream(path));
        EXPECT_FALSE(second.OpenStream(path));
        EXPECT_FALSE(second.IsOpen());
        if (first.IsTerminal()) {
            EXPECT_FALSE(second.Open(path));
            // The refused opener left the owner's line as it was.
            ASSERT_TRUE(first.Configure(57600));
            const std::uint8_t byte = 0x5A;
            EXPECT_EQ(first.WriteSome(&byte, 1, 1000), 1);
            ASSERT_EQ(platform::WaitReadable(pty.MasterFd(), 1000), platform::StreamWait::kReadable);
            std::uint8_t got = 0;
            EXPECT_EQ(platform::ReadAvailable(pty.MasterFd(), &got, 1), 1);
            EXPECT_EQ(got, byte);
        }
        first.Close();
        EXPECT_TRUE(second.OpenStream(path));
    }
}

// Writing to a socket whose peer has gone fails; the process is not ended by SIGPIPE.
TEST(SerialPort, AWriteToASocketWhosePeerHasGoneFailsWithoutASignal) {
    TestFolder folder;
    const std::string path = folder.File("box.sock");
    const platform::CUniqueFd listening(platform::UnixSocketListen(path));
    ASSERT_TRUE(listening.Valid());
    // In a child of its own: with the fault, the signal ends the child, not the test program.
    auto writeAfterHangUp = [&] {
        std::signal(SIGPIPE, SIG_DFL);
        platform::CSerialPort port;
        if (!port.OpenStream(path)) _exit(2);
        platform::CUniqueFd peer(platform::UnixSocketAccept(listening.Get(), 1000));
        if (!peer.Valid()) _exit(3);
        peer.Reset();
        const std::uint8_t frame[4] = {0x02, 0x20, 0x00, 0x22};
        long written = 0;
        for (int i = 0; i < 10 && written >= 0; ++i) written = port.WriteSome(frame, sizeof frame, 100);
        _exit(written < 0 ? 0 : 4);
    };
    EXPECT_EXIT(writeAfterHangUp(), testing::ExitedWithCode(0), "");
}

}  // namespace
