// What the list-shaped controls (the text list and the data graph) keep alike
// without their windows: the control id and the closing state, the font and
// scroll bar metrics, the client size, the header item widths and the places
// of the header and of the two scroll bars. Each control's model builds its
// own layout on these.
#ifndef QUENTA_CONTROLS_LIST_CONTROL_MODEL_H
#define QUENTA_CONTROLS_LIST_CONTROL_MODEL_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "controls/control.h"

// A child window's place as the layout gives it.
struct DG_CHILD {
    bool visible = false;
    CTRL_RECT rect{};
};

struct DG_SCROLL : DG_CHILD {
    std::int32_t range = 0;  // last position, content size - 1
    std::int32_t page = 0;
    std::int32_t pos = 0;
};

class CListControlModel {
public:
    CListControlModel(const CListControlModel&) = delete;
    CListControlModel& operator=(const CListControlModel&) = delete;

    void SetControlId(unsigned id) { m_nControlId = id; }
    void SetClosing() { m_bClosing = true; }
    bool IsClosing() const { return m_bClosing; }
    // Width of a vertical bar and height of a horizontal one.
    void SetScrollBarMetrics(std::int32_t cxVScroll, std::int32_t cyHScroll) {
        m_nCxVScroll = std::max(cxVScroll, 0);
        m_nCyHScroll = std::max(cyHScroll, 0);
    }

    const std::vector<std::int32_t>& HeaderWidths() const { return m_HeaderWidths; }
    std::int32_t HeaderHeight() const { return m_nTextHeight + 4; }
    std::int32_t CharWidth() const { return m_nAvgCharWidth; }
    std::int32_t TextHeightPx() const { return m_nTextHeight; }
    // Client area less the header and the scroll bars that show.
    CTRL_RECT BodyRect() const {
        CTRL_RECT r{0, HeaderHeight(), m_nClientCx - (m_VBar.visible ? m_nCxVScroll : 0),
                    m_nClientCy - (m_HBar.visible ? m_nCyHScroll : 0)};
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
        return r;
    }
    const DG_SCROLL& VScroll() const { return m_VBar; }
    const DG_SCROLL& HScroll() const { return m_HBar; }
    const DG_CHILD& HeaderChild() const { return m_Header; }

protected:
    CListControlModel() = default;
    ~CListControlModel() = default;

    // The control font's average character width and text height, at least 1.
    void SetFontMetrics(std::int32_t charWidth, std::int32_t textHeight) {
        m_nAvgCharWidth = std::max(charWidth, 1);
        m_nTextHeight = std::max(textHeight, 1);
    }
    // The new client size, negative sizes taken as 0.
    void SetClientSize(std::int32_t cx, std::int32_t cy) {
        m_nClientCx = std::max(cx, 0);
        m_nClientCy = std::max(cy, 0);
    }
    // A header item: `extra` over the column's width (pixels, or characters
    // when negative), at least `minimum`, at most 2^24 pixels.
    std::int32_t HeaderItemWidth(std::int64_t columnWidth, std::int64_t extra,
                                 std::int64_t minimum = 0) const {
        std::int64_t width = extra + (columnWidth >= 0 ? columnWidth : -columnWidth * m_nAvgCharWidth);
        width = std::max(width, minimum);
        return static_cast<std::int32_t>(std::min<std::int64_t>(width, 1 << 24));
    }
    // Moves the horizontal bar as a scroll request asks (a line is a character
    // width), kept in 0..last; false for a request that does not move it.
    bool ScrollHTo(int code, std::int32_t thumb, std::int64_t last) {
        std::int64_t pos = m_HBar.pos;
        switch (code) {
            case win::SB_LINEUP:
                pos -= m_nAvgCharWidth;
                break;
            case win::SB_LINEDOWN:
                pos += m_nAvgCharWidth;
                break;
            case win::SB_PAGEUP:
                pos -= m_HBar.page;
                break;
            case win::SB_PAGEDOWN:
                pos += m_HBar.page;
                break;
            case win::SB_THUMBPOSITION:
                pos = thumb;
                break;
            case win::SB_TOP:
                pos = 0;
                break;
            case win::SB_BOTTOM:
                pos = last;
                break;
            default:
                return false;
        }
        m_HBar.pos =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(pos, 0, std::max<std::int64_t>(last, 0)));
        return true;
    }
    // The sum of the header item widths.
    std::int64_t HeaderWidthSum() const {
        std::int64_t sum = 0;
        for (std::int32_t w : m_HeaderWidths) sum += w;
        return sum;
    }

    unsigned m_nControlId = 0;
    bool m_bClosing = false;
    bool m_bWindowExists = false;
    std::int32_t m_nAvgCharWidth = 7;
    std::int32_t m_nTextHeight = 16;
    std::int32_t m_nCxVScroll = 16;
    std::int32_t m_nCyHScroll = 16;
    std::int32_t m_nClientCx = 0;
    std::int32_t m_nClientCy = 0;
    std::vector<std::int32_t> m_HeaderWidths;
    DG_CHILD m_Header;
    DG_SCROLL m_VBar;
    DG_SCROLL m_HBar;
};

#endif
