// The decisions of opening an identified ECU: with or without the pick list,
// with or without a record for the identification, pick confirmed or cancelled.
#include "core/session/open_ecu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/comm/result_code.h"
#include "core/session/session_bridge.h"
#include "dbmodule/db_records.h"

namespace {

class FakeHost : public IOpenEcuHost {
public:
    bool known = true;  // the identification has a record
    bool changeSucceeds = true;
    std::uint32_t avail = 0;
    int pickAnswer = 1;  // 1 OK with "PICKED", 2 OK with "NORECORD", 0 cancel
    bool flag = false;
    std::vector<std::string> events;
    DB_ECU record{0x310001, 0, {}, 0x320001};

    const DB_ECU* LoadDatabase(const std::uint8_t ident1[16], const std::uint8_t[16]) override {
        events.push_back("load " + std::string(reinterpret_cast<const char*>(ident1),
                                               strnlen(reinterpret_cast<const char*>(ident1), 16)));
        const bool picked = std::memcmp(ident1, "PICKED", 6) == 0;
        return known || picked ? &record : nullptr;
    }
    bool ChangeForm(std::uint32_t id, std::uint32_t pop) override {
        events.push_back("change " + std::to_string(id) + "/" + std::to_string(pop));
        return id == 0 || changeSucceeds;
    }
    void ShowError(std::uint32_t code) override {
        events.push_back(code == ERR_APP_UNKNOWN_ECU ? "error unknown" : "error other");
    }
    std::uint32_t GetAvailableItems() override { return avail; }
    bool PickEcuIdent(std::string& chosen) override {
        events.push_back("pick");
        EXPECT_TRUE(flag);  // the pick runs with the flag set
        if (pickAnswer == 0) return false;
        chosen = pickAnswer == 2 ? "NORECORD" : "PICKED";
        return true;
    }
};

const std::uint8_t kId1[16] = {'I', 'D', '1'};
const std::uint8_t kId2[16] = {'I', 'D', '2'};
const std::string kLink = std::to_string(0x320001);

TEST(OpenEcuTest, Matrix) {
    struct Case {
        const char* name;
        bool pickEnabled;
        bool known;
        bool changeSucceeds;
        int pickAnswer;
        bool result;
        std::vector<std::string> events;
    } cases[] = {
        {"known, no pick", false, true, true, 1, true, {"load ID1", "change " + kLink + "/3"}},
        {"unknown, no pick", false, false, true, 1, false, {"load ID1", "error unknown", "change 0/0"}},
        {"known, change fails",
         false,
         true,
         false,
         1,
         false,
         {"load ID1", "change " + kLink + "/3", "error unknown", "change 0/0"}},
        {"known, pick confirmed",
         true,
         true,
         true,
         1,
         true,
         {"load ID1", "pick", "load PICKED", "change " + kLink + "/0"}},
        {"unknown, pick confirmed",
         true,
         false,
         true,
         1,
         true,
         {"load ID1", "pick", "load PICKED", "change " + kLink + "/0"}},
        // The picked identification has no record either: unknown ECU, the screen leaves.
        {"pick of an identification without a record",
         true,
         false,
         true,
         2,
         false,
         {"load ID1", "pick", "load NORECORD", "error unknown", "change 0/0"}},
        // The identification itself was known: the screen leaves without a message.
        {"known, pick cancelled", true, true, true, 0, false, {"load ID1", "pick", "change 0/0"}},
        {"unknown, pick cancelled",
         true,
         false,
         true,
         0,
         false,
         {"load ID1", "pick", "error unknown", "change 0/0"}},
        {"pick confirmed, change fails",
         true,
         true,
         false,
         1,
         false,
         {"load ID1", "pick", "load PICKED", "change " + kLink + "/0", "error unknown", "change 0/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.avail = c.pickEnabled ? kAvailPickIdent : 0;
        host.known = c.known;
        host.changeSucceeds = c.changeSucceeds;
        host.pickAnswer = c.pickAnswer;
        EXPECT_EQ(OpenEcu(host, host.flag, kId1, kId2, 3), c.result);
        EXPECT_EQ(host.events, c.events);
        EXPECT_FALSE(host.flag);  // never left set
    }
}

}  // namespace
