#include <gtest/gtest.h>

#include "platform/serial_port.h"
#include "platform/stream_io.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket.h"
#include "tests/support/test_folder.h"

namespace {

TEST(StreamPath, DevicesAndSocketsAreStreamsFilesAreNot) {
    TestFolder folder;
    WriteText(folder.File("plain"), "x");
    const platform::CUniqueFd listening(platform::UnixSocketListen(folder.File("box.sock")));
    ASSERT_TRUE(listening.Valid());
    EXPECT_TRUE(platform::IsStreamPath("/dev/null"));
    EXPECT_TRUE(platform::IsStreamPath(folder.File("box.sock")));
    EXPECT_FALSE(platform::IsStreamPath(folder.File("plain")));
    EXPECT_FALSE(platform::IsStreamPath(folder.Path()));
    EXPECT_FALSE(platform::IsStreamPath(folder.File("missing")));
    EXPECT_FALSE(platform::IsStreamPath(""));
}

}  // namespace
