// The owner's side of the data list and graph control.
#ifndef QUENTA_CONTROLS_DATA_GRAPH_SINK_H
#define QUENTA_CONTROLS_DATA_GRAPH_SINK_H

#include <cstdint>

struct SAMPLE_INFO;
class CSampleCursor;

// What IDataGraphSink::GetItemInfo fills; the mask says which parts are wanted.
constexpr std::uint32_t ITEM_INFO_VALUE = 1;
constexpr std::uint32_t ITEM_INFO_VALUE_TEXT = 2;
constexpr std::uint32_t ITEM_INFO_UNIT_TEXT = 4;
constexpr std::uint32_t ITEM_INFO_STATE_TEXTS = 8;
constexpr std::uint32_t ITEM_INFO_ALL = 0xF;

// Texts stay the owner's; they are valid until the owner's next call.
struct ITEM_INFO {
    double value = 0;
    const char* valueText = nullptr;
    const char* unitText = nullptr;
    const char* stateTexts[32] = {};
};

class IDataGraphSink {
public:
    // The control got the focus.
    virtual int OnChildFocus(unsigned controlId) = 0;
    virtual int GetDataSetCount() = 0;
    // The set whose values the table shows; nullptr when values come from GetSampleValue.
    virtual CSampleCursor* GetCurrentDataSet() = 0;
    virtual CSampleCursor* GetDataSet(int index) = 0;
    // 0 the live set, 1 a comparison set.
    virtual int GetCurrentDataSetIndex() = 0;
    virtual void UpdateStatus() = 0;
    // 0 when the sample's number, time (with the set's offset) and flags were written.
    virtual int GetSampleInfo(int sample, SAMPLE_INFO* info) = 0;
    virtual int GetSampleValue(int sample, std::uint32_t itemId, std::uint32_t* raw) = 0;
    virtual int GetItemInfo(std::uint32_t itemId, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info) = 0;
    virtual int ValueToRaw(std::uint32_t itemId, double value, std::uint32_t* raw) = 0;
    virtual void OnItemFlags(std::uint32_t itemId, std::uint32_t flags) = 0;
    // 0 when the owner exchanged the two items in its own order.
    virtual int SwapItems(std::uint32_t itemId1, std::uint32_t itemId2) = 0;
    virtual void OnItemRange(std::uint32_t itemId, std::uint32_t bottomRaw, std::uint32_t topRaw) = 0;
    virtual void OnTimeRange(int rangeIndex) = 0;
    virtual void OnColumnWidth(int column, int width) = 0;
    // The owner positions every data set's cursor; sample -1 means none.
    virtual void OnCursorMoved(std::uint32_t firstTime, std::uint32_t lastTime, int sample) = 0;
    virtual ~IDataGraphSink() = default;
};

#endif
