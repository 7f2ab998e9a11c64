// Fakes for the data list and graph control's model tests: an owner sink
// that answers from tables and records what it is told, a host that records
// the window requests, and recordings built sample by sample.
#ifndef QUENTA_TESTS_CONTROLS_DATAGRAPH_GRAPH_TEST_SUPPORT_H
#define QUENTA_TESTS_CONTROLS_DATAGRAPH_GRAPH_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/datagraph/data_graph_model.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/sample_buffer.h"

class FakeSink : public IDataGraphSink {
public:
    int OnChildFocus(unsigned controlId) override;
    int GetDataSetCount() override { return static_cast<int>(Sets.size()); }
    CSampleCursor* GetCurrentDataSet() override;
    CSampleCursor* GetDataSet(int index) override;
    int GetCurrentDataSetIndex() override { return CurrentIndexAnswer; }
    void UpdateStatus() override { Log.push_back("UpdateStatus"); }
    int GetSampleInfo(int sample, SAMPLE_INFO* info) override;
    int GetSampleValue(int sample, std::uint32_t itemId, std::uint32_t* raw) override;
    int GetItemInfo(std::uint32_t itemId, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info) override;
    int ValueToRaw(std::uint32_t itemId, double value, std::uint32_t* raw) override;
    void OnItemFlags(std::uint32_t itemId, std::uint32_t flags) override;
    int SwapItems(std::uint32_t itemId1, std::uint32_t itemId2) override;
    void OnItemRange(std::uint32_t itemId, std::uint32_t bottomRaw, std::uint32_t topRaw) override;
    void OnTimeRange(int rangeIndex) override;
    void OnColumnWidth(int column, int width) override;
    void OnCursorMoved(std::uint32_t firstTime, std::uint32_t lastTime, int sample) override;

    // Calls of the notifying operations, e.g. "OnItemFlags 7 0x101".
    std::vector<std::string> Log;
    std::vector<std::string> Take();

    std::vector<CSampleCursor*> Sets;
    int Current = -1;  // index into Sets, -1 none
    int CurrentIndexAnswer = 0;
    std::map<int, SAMPLE_INFO> SampleInfos;
    std::map<std::uint32_t, std::uint32_t> Values;  // GetSampleValue answers
    int SwapAnswer = 0;
    // Value of a raw and its text; the default divides by `Scale` and shows one decimal.
    double Scale = 1.0;
    int Decimals = 0;
    std::function<double(std::uint32_t)> ValueOf;
    std::string Unit = "rpm";

private:
    std::string Text;
    std::string UnitText;
    std::vector<std::string> States;
};

class FakeHost : public IDataGraphHost {
public:
    void FocusChild(int id, bool selectAll) override;
    void RoutePaneCommand(bool next) override;
    void RouteCursorBarCommand(std::uint32_t code) override;
    void ShowContextMenu(int x, int y, bool up, bool down) override;
    bool HasFocus() override { return Focus; }
    // Edits measured as EditCharWidth per character and a 10-pixel frame (0: not measured).
    std::int32_t EditWidthFor(const std::string& text) override {
        return EditCharWidth == 0 ? 0 : EditCharWidth * static_cast<std::int32_t>(text.size()) + 10;
    }
    std::int32_t EditCharWidth = 0;
    std::vector<std::string> Log;
    std::vector<std::string> Take();
    bool Focus = false;
};

// A recording with one channel per id (4 bytes each), and a cursor on it.
class FakeRecording {
public:
    explicit FakeRecording(std::vector<std::uint32_t> ids, std::uint32_t capacity = SAMPLE_CAPACITY);
    // One sample at `time` (the first one is at 0 whatever it says) with every channel at `value`.
    void Append(std::uint32_t time, std::uint32_t value, std::uint32_t flags = 0);
    CSampleBuffer Buffer;
    CSampleCursor Cursor;

private:
    std::vector<CCtrlDataListItem> Items;
};

// Item definitions.
GRAPH_ITEM_DEF NumericItem(std::uint32_t id, const char* name, std::uint32_t flags, std::uint32_t lowest,
                           std::uint32_t highest, std::uint32_t bottom, std::uint32_t top);
GRAPH_ITEM_DEF StateItem(std::uint32_t id, const char* name, std::uint32_t flags,
                         const std::vector<int>& levels, const char* const* texts);

// A model with the usual columns (three table, three graph) and the seven
// ranges of the data list, metrics 8 x 16, scroll bars 16, window cx x cy.
struct GraphFixture {
    explicit GraphFixture(std::int32_t cx = 800, std::int32_t cy = 600);
    void SetItems(std::uint32_t level, const std::vector<GRAPH_ITEM_DEF>& items);
    CDataGraphModel Model;
    FakeSink Sink;
    FakeHost Host;
};

#endif
