#include "controls/datagraph/graph_item.h"

#include <algorithm>

#include "core/text/text_format.h"

CValueFormat::CValueFormat(const VALUE_FORMAT& def)
    : m_nLowest(def.nLowestRaw), m_nHighest(def.nHighestRaw), m_nBottom(def.nBottomRaw), m_nTop(def.nTopRaw) {
    for (const GRAPH_STATE_PAIR& pair : def.pairs) {
        if (pair.pszText == nullptr) continue;
        CValueText text;
        text.m_nRaw = static_cast<std::uint32_t>(pair.nLevel);
        text.m_strText = pair.pszText;
        m_Texts.push_back(text);
    }
}

CGraphItem::CGraphItem(const GRAPH_ITEM_DEF& def)
    : m_nTag(def.nTag),
      m_nId(def.nId),
      m_nFlags(def.nFlags),
      m_nValueClass(def.nValueClass),
      m_strName(def.pszName ? def.pszName : ""),
      m_Format(def.format) {}

void CGraphItem::SetLevel(std::int64_t level) {
    const auto clamped = static_cast<std::uint32_t>(std::clamp<std::int64_t>(level, 0, GRAPH_MAX_LEVEL));
    m_nFlags = (m_nFlags & ~GRAPH_LEVEL_MASK) | clamped;
}

CTimeRange::CTimeRange(const TIME_RANGE_DEF& def)
    : m_nSamplesPerScreen(def.samplesPerScreen),
      m_nDivisor(def.divisor),
      m_strTitleFormat(def.titleFormat ? def.titleFormat : ""),
      m_strDivisionFormat(def.divisionFormat ? def.divisionFormat : "") {}

namespace {
// A divisor of 0 would give infinities; the window is then shown in raw units.
double Scaled(double value, std::uint32_t divisor) {
    return divisor == 0 ? value : value / divisor;
}
}  // namespace

std::string CTimeRange::Title() const {
    return FormatText(m_strTitleFormat, "%.1f", {Scaled(m_nSamplesPerScreen * 0.1, m_nDivisor)});
}

std::string CTimeRange::Division(int k) const {
    return FormatText(m_strDivisionFormat, "%.1f",
                      {Scaled(double(m_nSamplesPerScreen) * k * 0.1, m_nDivisor)});
}

__extension__ typedef __int128 Int128;

std::int64_t MulDiv64(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) return 0;
    const Int128 p = static_cast<Int128>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const Int128 pa = p < 0 ? -p : p;
    const Int128 ca = c < 0 ? -static_cast<Int128>(c) : c;
    const Int128 q = (pa + ca / 2) / ca;
    return static_cast<std::int64_t>(negative ? -q : q);
}
