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
    std::uint32_t m_nRaw = 0;
    std::string m_strText;
};

class CValueFormat {
public:
    CValueFormat() = default;
    explicit CValueFormat(const VALUE_FORMAT& def);
    virtual ~CValueFormat() = default;
    CValueFormat(const CValueFormat&) = default;
    CValueFormat& operator=(const CValueFormat&) = default;

    std::uint32_t m_nLowest = 0;
    std::uint32_t m_nHighest = 0;
    std::uint32_t m_nBottom = 0;
    std::uint32_t m_nTop = 0;
    std::vector<CValueText> m_Texts;
};

class CGraphItem {
public:
    CGraphItem() = default;
    explicit CGraphItem(const GRAPH_ITEM_DEF& def);
    virtual ~CGraphItem() = default;
    CGraphItem(const CGraphItem&) = default;
    CGraphItem& operator=(const CGraphItem&) = default;

    std::uint32_t Level() const { return m_nFlags & GRAPH_LEVEL_MASK; }
    // Replaces the level bits only; the level is kept within 0-15.
    void SetLevel(std::int64_t level);
    bool IsFixed() const { return (m_nFlags & GRAPH_FLAG_FIXED) != 0; }
    bool IsState() const { return m_nValueClass == GRAPH_VALUE_STATE; }

    std::uint32_t m_nTag = 0;
    std::uint32_t m_nId = 0;
    std::uint32_t m_nFlags = 0;
    std::uint32_t m_nValueClass = GRAPH_VALUE_NUMERIC;
    std::string m_strName;
    CValueFormat m_Format;
    GRAPH_TRIGGER_DEF m_Trigger{0, 0, 0, 0};
};

class CTimeRange {
public:
    CTimeRange() = default;
    explicit CTimeRange(const TIME_RANGE_DEF& def);
    virtual ~CTimeRange() = default;
    CTimeRange(const CTimeRange&) = default;
    CTimeRange& operator=(const CTimeRange&) = default;

    std::uint32_t m_nSamplesPerScreen = 0;
    std::uint32_t m_nDivisor = 0;
    std::string m_strTitleFormat;
    std::string m_strDivisionFormat;

    // The time per tenth of the window, with the title format.
    std::string Title() const;
    // Division k (0-10) of the window, with the division format.
    std::string Division(int k) const;
};

// a * b / c rounded to the nearest, in 64 bits; 0 when c is 0.
std::int64_t MulDiv64(std::int64_t a, std::int64_t b, std::int64_t c);

#endif
