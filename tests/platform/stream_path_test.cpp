#include <gtest/gtest.h>

#include "platform/serial_port.h"
#include "platform/stream_io.h"
#include "platform/unix_socket.h"
#include "tests/support/test_folder.h"

namespace {

TEST(StreamPath, DevicesAndSocketsAreStreamsFilesAreNot) {
    TestFolder folder;
    WriteText(folder.File("plain"), "x");
    const int listening = platform::UnixSocketListen(folder.File("box.sock"));
    ASSERT_GE(listening, 0);
    EXPECT_TRUE(platform::IsStreamPath("/dev/null"));
    EXPECT_TRUE(platform::IsStreamPath(folder.File("box.sock")));
    EXPECT_FALSE(platform::IsStreamPath(folder.File("plain")));
    EXPECT_FALSE(platform::IsStreamPath(folder.Path()));
    EXPECT_FALSE(platform::IsStreamPath(folder.File("missing")));
    EXPECT_FALSE(platform::IsStreamPath(""));
    platform::CloseDescriptor(listening);
}

}  // namespace
