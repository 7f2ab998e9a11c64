// The ioctl rows through libelmlink.so on an open channel over elmsim: without its records each
// row answers what it lists, and a row that does not block sends nothing to the adapter.
#include <algorithm>

#include "elmlink/elm_operations.h"
#include "tests/elmlink_e2e/elmlink_fixture.h"

namespace elmtest {
namespace {

using ElmLinkOperations = ElmLinkTest;

TEST_F(ElmLinkOperations, EveryRowKeepsItsContractOnAnOpenChannel) {
    StartAdapter();
    auto watchdog = Watchdog();
    Connect();
    std::size_t count = 0;
    const elm::IoctlOperation* rows = elm::IoctlOperations(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const elm::IoctlOperation& row = rows[i];
        SCOPED_TRACE(row.Name);
        const std::size_t linesBefore = adapter.CountLog({"PC>ELM "});
        const long status = Ioctl(row.IoctlId, nullptr, nullptr);
        if (row.Input != nullptr || row.Output != nullptr) {
            EXPECT_EQ(status, ERR_NULL_PARAMETER);
        } else {
            const auto& listed = row.Statuses;
            EXPECT_TRUE(status == STATUS_NOERROR ||
                        std::find(listed.begin(), listed.end(), static_cast<std::uint32_t>(status)) !=
                            listed.end())
                << std::hex << status;
        }
        if (!row.Blocks || status == ERR_NULL_PARAMETER) {
            EXPECT_EQ(adapter.CountLog({"PC>ELM "}), linesBefore) << "a line went to the adapter";
        }
        EXPECT_EQ(api.Ioctl(channel + 1, row.IoctlId, nullptr, nullptr), ERR_INVALID_CHANNEL_ID);
    }
    // The device-wide reading answers on channel 0 too, and only such a row does.
    unsigned long millivolts = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const elm::IoctlOperation& row = rows[i];
        SCOPED_TRACE(row.Name);
        const long status = api.Ioctl(0, row.IoctlId, nullptr, &millivolts);
        if (row.AnyChannel) {
            EXPECT_NE(status, ERR_INVALID_CHANNEL_ID);
        } else {
            EXPECT_EQ(status, ERR_INVALID_CHANNEL_ID);
        }
    }
    EXPECT_GT(millivolts, 0u) << "READ_VBATT on channel 0";
}

}  // namespace
}  // namespace elmtest
