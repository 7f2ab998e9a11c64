// The channel's ioctl rows against their handlers, without an adapter: each id has one row, an id
// without one is refused, a record the row names is required, and what a row answers before it
// talks to the adapter is what the row lists.
#include "elmlink/elm_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "elmlink/elm_device.h"

namespace {

bool Listed(const zeph::StatusList& list, std::uint32_t status) {
    return std::find(list.begin(), list.end(), status) != list.end();
}

std::vector<elm::IoctlOperation> Rows() {
    std::size_t count = 0;
    const elm::IoctlOperation* rows = elm::IoctlOperations(&count);
    return {rows, rows + count};
}

TEST(ElmOperationRows, EachIdHasOneRowThatFindsItself) {
    std::set<std::uint32_t> ids;
    for (const elm::IoctlOperation& row : Rows()) {
        SCOPED_TRACE(row.Name);
        EXPECT_TRUE(ids.insert(row.IoctlId).second) << "a second row for the ioctl";
        ASSERT_NE(elm::FindIoctl(row.IoctlId), nullptr);
        EXPECT_EQ(elm::FindIoctl(row.IoctlId)->Name, row.Name);
        EXPECT_NE(row.Run, nullptr);
    }
}

// The library's own ioctl and Zeph32's vendor ioctls have no row here: the device refuses them.
TEST(ElmOperationRows, AnIdWithoutARowIsAnInvalidIoctl) {
    elm::CElmDevice device;
    for (const std::uint32_t id : {0u, 0x4242u, 0x99999u, unsigned{IOCTL_EXTENDED_ERRORS},
                                   unsigned{IOCTL_SET_RXSTATUS_MASK}, unsigned{IOCTL_BOX_COMMAND_3D}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(elm::FindIoctl(id), nullptr);
        EXPECT_EQ(device.Ioctl(elm::kChannelId, id, nullptr, nullptr), ERR_INVALID_IOCTL_ID);
    }
}

// Every row: another channel is refused before the row runs; channel 0 too while no channel is
// open, even for a row answered on the device itself.
TEST(ElmOperationRows, TheChannelIsCheckedBeforeAnyRowRuns) {
    elm::CElmDevice device;
    unsigned long value = 0;
    for (const elm::IoctlOperation& row : Rows()) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(device.Ioctl(elm::kChannelId + 1, row.IoctlId, nullptr, &value), ERR_INVALID_CHANNEL_ID);
        EXPECT_EQ(device.Ioctl(0, row.IoctlId, nullptr, &value), ERR_INVALID_CHANNEL_ID);
    }
}

// Without its records every row answers before it reaches the adapter (there is none here): a
// row that names a record answers ERR_NULL_PARAMETER, the others no error or a status they list.
TEST(ElmOperationRows, WithoutRecordsARowAnswersWhatItLists) {
    elm::CElmDevice device;
    for (const elm::IoctlOperation& row : Rows()) {
        SCOPED_TRACE(row.Name);
        const std::uint32_t status = device.Ioctl(elm::kChannelId, row.IoctlId, nullptr, nullptr);
        if (row.Input != nullptr || row.Output != nullptr) {
            EXPECT_EQ(status, ERR_NULL_PARAMETER);
            EXPECT_TRUE(Listed(row.Statuses, ERR_NULL_PARAMETER));
        } else {
            EXPECT_TRUE(status == 0 || Listed(row.Statuses, status)) << std::hex << status;
        }
    }
}

// A row that names both records needs both: either one missing is refused.
TEST(ElmOperationRows, ARowNamingBothRecordsNeedsEach) {
    elm::CElmDevice device;
    PASSTHRU_MSG msg{};
    std::uint8_t bytes[2] = {0x33, 0};
    SBYTE_ARRAY array{1, bytes};
    struct Case {
        std::uint32_t Id;
        void* Record;
    };
    for (const Case& c : {Case{FAST_INIT, &msg}, Case{FIVE_BAUD_INIT, &array}}) {
        const elm::IoctlOperation* row = elm::FindIoctl(c.Id);
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(row->Name);
        ASSERT_NE(row->Input, nullptr);
        ASSERT_NE(row->Output, nullptr);
        EXPECT_EQ(device.Ioctl(elm::kChannelId, c.Id, c.Record, nullptr), ERR_NULL_PARAMETER);
        EXPECT_EQ(device.Ioctl(elm::kChannelId, c.Id, nullptr, c.Record), ERR_NULL_PARAMETER);
    }
}

// Argument checks answer a status their row lists, before any exchange.
TEST(ElmOperationRows, RefusedArgumentsAnswerAListedStatus) {
    elm::CElmDevice device;
    std::uint8_t twoBytes[2] = {0x33, 0x34};
    std::uint8_t keys[2] = {};
    SBYTE_ARRAY twoAddresses{2, twoBytes};
    SBYTE_ARRAY keyBytes{2, keys};
    SCONFIG unknown{0x4242, 0};
    SCONFIG_LIST unknownList{1, &unknown};
    SCONFIG_LIST noConfigs{1, nullptr};
    struct Case {
        std::uint32_t Id;
        void* Input;
        void* Output;
        std::uint32_t Status;
    };
    const Case cases[] = {
        {FIVE_BAUD_INIT, &twoAddresses, &keyBytes, ERR_INVALID_IOCTL_VALUE},
        {GET_CONFIG, &unknownList, nullptr, ERR_NOT_SUPPORTED},
        {GET_CONFIG, &noConfigs, nullptr, ERR_NULL_PARAMETER},
        {SET_CONFIG, &noConfigs, nullptr, ERR_NULL_PARAMETER},
    };
    for (const Case& c : cases) {
        const elm::IoctlOperation* row = elm::FindIoctl(c.Id);
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(row->Name);
        EXPECT_EQ(device.Ioctl(elm::kChannelId, c.Id, c.Input, c.Output), c.Status);
        EXPECT_TRUE(Listed(row->Statuses, c.Status));
    }
}

}  // namespace
