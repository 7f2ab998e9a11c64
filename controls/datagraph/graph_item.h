// The control's own copies of the owner's items and time ranges, and the
// arithmetic the graph uses.
#ifndef QUENTA_CONTROLS_DATAGRAPH_GRAPH_ITEM_H
#define QUENTA_CONTROLS_DATAGRAPH_GRAPH_ITEM_H

#include <cstdint>
#include <string>
#include <vector>

#include "controls/datagraph/data_graph.h"

class CValueText {
public:
    virtual ~CValueText() = default;
    std::uint32_t Raw = 0;
    std::string Text;
};

class CValueFormat {
public:
    CValueFormat() = default;
    explicit CValueFormat(const VALUE_FORMAT& def);
    virtual ~CValueFormat() = default;
    CValueFormat(const CValueFormat&) = default;
    CValueFormat& operator=(const CValueFormat&) = default;

    std::uint32_t Lowest = 0;
    std::uint32_t Highest = 0;
    std::uint32_t Bottom = 0;
    std::uint32_t Top = 0;
    std::vector<CValueText> Texts;
};

class CGraphItem {
public:
    CGraphItem() = default;
    explicit CGraphItem(const GRAPH_ITEM_DEF& def);
    virtual ~CGraphItem() = default;
    CGraphItem(const CGraphItem&) = default;
    CGraphItem& operator=(const CGraphItem&) = default;

    std::uint32_t Level() const { return Flags & GRAPH_LEVEL_MASK; }
    // Replaces the level bits only; the level is kept within 0-15.
    void SetLevel(std::int64_t level);
    bool IsFixed() const { return (Flags & GRAPH_FLAG_FIXED) != 0; }
    bool IsState() const { return ValueClass == GRAPH_VALUE_STATE; }

    std::uint32_t Tag = 0;
    std::uint32_t Id = 0;
    std::uint32_t Flags = 0;
    std::uint32_t ValueClass = GRAPH_VALUE_NUMERIC;
    std::string Name;
    CValueFormat Format;
    GRAPH_TRIGGER_DEF Trigger{0, 0, 0, 0};
};

class CTimeRange {
public:
    CTimeRange() = default;
    explicit CTimeRange(const TIME_RANGE_DEF& def);
    virtual ~CTimeRange() = default;
    CTimeRange(const CTimeRange&) = default;
    CTimeRange& operator=(const CTimeRange&) = default;

    std::uint32_t SamplesPerScreen = 0;
    std::uint32_t Divisor = 0;
    std::string TitleFormat;
    std::string DivisionFormat;

    // The time per tenth of the window, with the title format.
    std::string Title() const;
    // Division k (0-10) of the window, with the division format.
    std::string Division(int k) const;
};

// a * b / c rounded to the nearest, in 64 bits; 0 when c is 0.
std::int64_t MulDiv64(std::int64_t a, std::int64_t b, std::int64_t c);

#endif
