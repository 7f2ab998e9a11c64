// A recording host, items and answers for driving the data-list decisions.
#ifndef QUENTA_TESTS_SCREENS_DATALIST_DATA_LIST_TEST_SUPPORT_H
#define QUENTA_TESTS_SCREENS_DATALIST_DATA_LIST_TEST_SUPPORT_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/comm/request_builder.h"
#include "screens/datalist/data_list_logic.h"

struct MoveCursorCall {
    int how;
    int unit;
    std::uint32_t position;
};

class FakeDataListHost : public IDataListHost {
public:
    void BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) override;
    void PostTransaction(PT_TRANSACTION* transaction) override {
        ++posts;
        events.push_back('P');
        waiting = true;
        lastPosted = transaction;
    }
    bool IsWaitingReply() const override { return waiting; }
    bool CheckPendingClose() override { return pendingClose; }
    bool IsModal() const override { return modal; }
    std::uint32_t GetLastError() const override { return lastError; }
    void SetLastError(std::uint32_t code) override { lastError = code; }
    void ShowError(std::uint32_t code) override { shownErrors.push_back(code); }
    void DeferError() override { ++deferred; }
    void LeaveScreen() override { ++left; }
    bool ReleaseHeldRecording() override {
        ++heldQuestions;
        return releaseHeld;
    }
    void SetFuncKey(int index, const FUNCKEY_DEF& def) override {
        keys.at(static_cast<std::size_t>(index)) = def;
    }
    void ScheduleLiveView() override {
        events.push_back('F');
        ++frameRequests;
    }
    void GraphRefresh(std::int32_t sample) override {
        events.push_back('R');
        refreshed.push_back(sample);
        if (onRefresh) onRefresh();
    }
    void GraphMoveCursor(int how, int unit, std::uint32_t position) override {
        moves.push_back({how, unit, position});
    }
    void GraphSetMode(std::uint32_t mode) override {
        graphModes.push_back(mode);
        ++setModeDepth;
        maxSetModeDepth = std::max(maxSetModeDepth, setModeDepth);
        if (onSetMode) onSetMode();
        --setModeDepth;
    }
    std::uint32_t GraphSelectLevel(int op) override {
        if (op == 1 && level > 0) --level;
        if (op == 2) ++level;
        return level;
    }
    void GraphSetItemFormat(std::uint32_t itemId, const VALUE_FORMAT& format) override {
        formats[itemId] = format;
    }
    void GraphSetTimeRange(int index, std::uint32_t firstVisible) override {
        timeRanges.push_back({index, firstVisible});
    }
    void UpdateDtcPanes(std::int32_t sample) override { dtcPanes.push_back(sample); }
    void UpdateCompareBar() override { ++compareUpdates; }
    void DeleteComparisonData() override { ++comparisonDeletes; }

    REQUEST_SESSION session{0xF1, 0x10, 0, 0};
    int posts = 0;
    std::string events;  // P post, R refresh, F live view asked for the next frame
    int frameRequests = 0;
    bool waiting = false;
    PT_TRANSACTION* lastPosted = nullptr;
    bool pendingClose = false;
    bool modal = false;
    std::uint32_t lastError = 0;
    std::vector<std::uint32_t> shownErrors;
    int deferred = 0;
    int left = 0;
    int heldQuestions = 0;
    // What the control does from inside the calls it is given (reports item flags).
    std::function<void()> onRefresh;
    std::function<void()> onSetMode;
    int setModeDepth = 0;
    int maxSetModeDepth = 0;
    bool releaseHeld = true;
    std::array<FUNCKEY_DEF, kFuncKeyCount> keys{};
    std::vector<std::int32_t> refreshed;
    std::vector<MoveCursorCall> moves;
    std::vector<std::uint32_t> graphModes;
    std::uint32_t level = 0;
    std::map<std::uint32_t, VALUE_FORMAT> formats;
    std::vector<std::pair<int, std::uint32_t>> timeRanges;
    std::vector<std::int32_t> dtcPanes;
    int compareUpdates = 0;
    int comparisonDeletes = 0;
};

// A readDataByLocalIdentifier item of `length` bytes at `offset` in the answer of `lid`.
CCtrlDataListItem MakeItem(std::uint32_t id, std::uint8_t lid, std::uint32_t offset, std::uint32_t length,
                           std::uint32_t flags = 0);
// Arms an item's trigger.
void ArmTrigger(CCtrlDataListItem& item, std::uint32_t level, std::uint32_t slope, std::uint32_t combination);

// Writes an answer with a 3-byte header (4-byte for more than 63 data bytes) and a checksum.
void SetAnswer(PASSTHRU_MSG& msg, const std::vector<std::uint8_t>& data);
// The service id and first parameter byte of a built request.
std::uint8_t RequestService(const PASSTHRU_MSG& request);
std::uint8_t RequestLid(const PASSTHRU_MSG& request);

// Milliseconds of the test clock: every call moves it on by 10.
std::uint32_t TestTicks();

// One screen's decisions over its own items, record and host.
class DataListRig {
public:
    explicit DataListRig(std::uint32_t formId = 0x20001);
    // Attaches the arrays and starts sampling (one transaction posted).
    void Start(std::uint32_t availableItems = 3);
    // Fills every response: item requests from the value bytes by LID (a LID
    // without values is answered with another LID), the DTC request from dtcAnswer.
    void Fill(const std::map<std::uint8_t, std::vector<std::uint8_t>>& values);
    // Delivers the outstanding reply.
    void Reply(std::uint32_t status = 0);
    // Fill then Reply.
    void Cycle(const std::map<std::uint8_t, std::vector<std::uint8_t>>& values, std::uint32_t status = 0);

    std::vector<CCtrlDataListItem> items;
    std::vector<CCtrlDtcRecord> dtcs;
    DB_FUNC_DATALIST record{};
    std::vector<std::uint8_t> dtcAnswer{0x58, 0};
    FakeDataListHost host;
    CDataListLogic logic;
};

#endif
