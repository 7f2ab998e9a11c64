// A data-list host that records what the review logic asks of the window,
// and recordings written in the sample buffer's archive layout.
#ifndef QUENTA_TESTS_CORE_FILES_REVIEW_TEST_SUPPORT_H
#define QUENTA_TESTS_CORE_FILES_REVIEW_TEST_SUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "screens/datalist/review/review_logic.h"

struct MoveCall {
    int how;
    int unit;
    std::uint32_t position;
    bool operator==(const MoveCall&) const = default;
};

class RecordingHost : public IDataListHost {
public:
    void BuildRequest(PASSTHRU_MSG*, const DB_REQUEST&) override {}
    void PostTransaction(PT_TRANSACTION*) override {}
    bool IsWaitingReply() const override { return false; }
    bool CheckPendingClose() override { return false; }
    bool IsModal() const override { return false; }
    std::uint32_t GetLastError() const override { return 0; }
    void SetLastError(std::uint32_t) override {}
    void ShowError(std::uint32_t) override {}
    void DeferError() override {}
    void LeaveScreen() override {}
    bool ReleaseHeldRecording() override { return true; }
    void SetFuncKey(int, const FUNCKEY_DEF&) override {}
    void ScheduleLiveView() override {}
    void GraphRefresh(std::int32_t) override { ++refreshes; }
    void GraphMoveCursor(int how, int unit, std::uint32_t position) override {
        moves.push_back({how, unit, position});
    }
    void GraphSetMode(std::uint32_t) override {}
    std::uint32_t GraphSelectLevel(int) override { return 0; }
    void GraphSetItemFormat(std::uint32_t, const VALUE_FORMAT&) override {}
    void GraphSetTimeRange(int, std::uint32_t) override {}
    void UpdateDtcPanes(std::int32_t) override { ++dtcPaneUpdates; }
    void UpdateCompareBar() override { ++compareBarUpdates; }
    void DeleteComparisonData() override { ++comparisonDeletes; }

    std::vector<MoveCall> moves;
    int refreshes = 0;
    int dtcPaneUpdates = 0;
    int compareBarUpdates = 0;
    int comparisonDeletes = 0;
};

// One recorded sample of a test recording.
struct TestSample {
    std::uint32_t time;
    std::uint32_t flags = 0;
    std::uint32_t dtcCount = 0;
    std::uint16_t dtc[2] = {0, 0};
    std::uint8_t status[2] = {0, 0};
};

// The archive of a recording: one-byte channels with the given item ids,
// channel k of sample i holding (i + k) & 0xFF.
std::vector<std::uint8_t> RecordingArchive(const std::vector<std::uint32_t>& channelIds,
                                           const std::vector<TestSample>& samples,
                                           std::uint32_t triggerType = 0, std::uint32_t sinceTrigger = 0,
                                           std::uint32_t recorder = 0);
void LoadRecording(CSampleBuffer& buffer, const std::vector<std::uint8_t>& archive, const std::string& name);

// Samples every `interval` ms from 0.
std::vector<TestSample> EvenSamples(int count, std::uint32_t interval);

// Dictionary of the tests: formats for the format keys, "<key>" for others.
std::string TestLookup(const char* key);

#endif
