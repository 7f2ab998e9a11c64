// The device's operation rows: each id has one row, every row ends in a command the box knows,
// and an ioctl answers only what its row says before it reaches the box.
#include "passthru/device_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/passthru/engine_fixture.h"

namespace {

bool Listed(const zeph::StatusList& list, std::uint32_t status) {
    return std::find(list.begin(), list.end(), status) != list.end();
}

TEST(DeviceOperationRows, EachIdHasOneRowAndEveryRowEndsInAKnownCommand) {
    std::size_t threadCount = 0;
    const zeph::ThreadOperation* threadRows = zeph::ThreadOperations(&threadCount);
    std::set<std::uint32_t> messages;
    for (std::size_t i = 0; i < threadCount; ++i) {
        const zeph::ThreadOperation& row = threadRows[i];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(messages.insert(row.message).second) << "a second row for the message";
        EXPECT_NE(row.run, nullptr);
        if (row.boxCommand != zeph::kCallersFrame) {
            EXPECT_NE(box::FindCommand(row.boxCommand), nullptr);
        }
    }

    std::size_t ioctlCount = 0;
    const zeph::IoctlOperation* ioctlRows = zeph::IoctlOperations(&ioctlCount);
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i < ioctlCount; ++i) {
        const zeph::IoctlOperation& row = ioctlRows[i];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ids.insert(row.ioctlId).second) << "a second row for the ioctl";
        EXPECT_EQ(zeph::FindIoctl(row.ioctlId), &row);
        EXPECT_NE(row.run, nullptr);
        if (!row.Blocks()) continue;
        // What the ioctl posts is carried out by the command thread, and sends the row's command.
        const zeph::ThreadOperation* thread = zeph::FindThreadOperation(row.message);
        ASSERT_NE(thread, nullptr);
        ASSERT_NE(box::FindCommand(row.boxCommand), nullptr);
        if (thread->boxCommand != zeph::kCallersFrame) {
            EXPECT_EQ(thread->boxCommand, row.boxCommand);
        }
    }
    EXPECT_EQ(zeph::FindIoctl(0x99999), nullptr);
    EXPECT_EQ(zeph::FindThreadOperation(PTM_ACK_BOX_FRAME), nullptr);
}

// Without its records an ioctl is refused by its own checks: with a status its row lists, and
// without a frame to the box.
TEST_F(EngineTest, IoctlWithoutRecordsAnswersWhatItsRowListsAndSendsNothing) {
    std::size_t count = 0;
    const zeph::IoctlOperation* rows = zeph::IoctlOperations(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const zeph::IoctlOperation& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::size_t framesBefore = box.Frames().size();
        const std::uint32_t status = device->Ioctl(channel, row.ioctlId, nullptr, nullptr);
        if (row.Blocks() && status == 0) continue;  // it needs no record (a clear of the box's table)
        EXPECT_TRUE(status == 0 || Listed(row.statuses, status)) << std::hex << status;
        EXPECT_EQ(box.Frames().size(), framesBefore);
    }
}

}  // namespace
