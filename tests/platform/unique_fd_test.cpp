#include "platform/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

bool IsOpen(int fd) {
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

int OpenNull() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, ClosesWhatItOwnsWhenItGoesAway) {
    int raw = -1;
    {
        platform::CUniqueFd fd(OpenNull());
        raw = fd.Get();
        ASSERT_TRUE(fd.Valid());
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueFd, ReleaseHandsOverWithoutClosing) {
    platform::CUniqueFd fd(OpenNull());
    const int raw = fd.Release();
    EXPECT_FALSE(fd.Valid());
    EXPECT_EQ(fd.Get(), -1);
    EXPECT_TRUE(IsOpen(raw));
    ::close(raw);
}

TEST(UniqueFd, ResetClosesTheOldDescriptor) {
    platform::CUniqueFd fd(OpenNull());
    const int first = fd.Get();
    const int second = OpenNull();
    fd.Reset(second);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_EQ(fd.Get(), second);
    fd.Reset();
    EXPECT_FALSE(IsOpen(second));
    EXPECT_FALSE(fd.Valid());
    fd.Reset();  // nothing held: nothing happens
}

TEST(UniqueFd, MovingTransfersOwnershipOnce) {
    platform::CUniqueFd a(OpenNull());
    const int raw = a.Get();
    platform::CUniqueFd b(std::move(a));
    EXPECT_FALSE(a.Valid());
    EXPECT_EQ(b.Get(), raw);

    platform::CUniqueFd c(OpenNull());
    const int replaced = c.Get();
    c = std::move(b);
    EXPECT_FALSE(IsOpen(replaced)) << "the target's own descriptor is closed";
    EXPECT_EQ(c.Get(), raw);
    EXPECT_TRUE(IsOpen(raw));
    platform::CUniqueFd& same = c;
    c = std::move(same);
    EXPECT_TRUE(IsOpen(raw)) << "moving into itself keeps the descriptor";
}

TEST(UniqueFd, CloseReportsTheResult) {
    platform::CUniqueFd fd(OpenNull());
    const int raw = fd.Get();
    EXPECT_EQ(fd.Close(), 0);
    EXPECT_FALSE(fd.Valid());
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_EQ(fd.Close(), 0) << "closing nothing is no error";

    // A number that was never opened gives the OS's error.
    platform::CUniqueFd bogus(1 << 20);
    EXPECT_EQ(bogus.Close(), EBADF);
}

}  // namespace
