/*
 * Turns drawing calls into lines of text through Record, while keeping a working clip stack so
 * that GetClipBox can answer. CalcText records nothing: it works out a rectangle from TextWidth
 * and the line height.
 */
#include "controls/datagraph/recording_graph_canvas.h"

#include <algorithm>
#include <cstdio>

#include "controls/control_column.h"

// The given clip is the bottom of the stack and is not popped, so m_Clips.back() is valid in the
// other methods.
CRecordingGraphCanvas::CRecordingGraphCanvas(CTRL_RECT clip, std::int32_t charWidth, std::int32_t lineHeight)
    : CRecordingCanvas(charWidth, lineHeight), m_Clips{clip} {}

void CRecordingGraphCanvas::SetPen(CTRL_COLOR color, int width, PenStyle style) {
    Record("Pen " + Describe(color) + " w" + std::to_string(width) +
           (style == PenStyle::kDash ? " dash" : " solid"));
}

void CRecordingGraphCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    Record("MoveTo " + std::to_string(x) + "," + std::to_string(y));
}

void CRecordingGraphCanvas::LineTo(std::int32_t x, std::int32_t y) {
    Record("LineTo " + std::to_string(x) + "," + std::to_string(y));
}

void CRecordingGraphCanvas::DrawPatternLine(bool vertical, std::int32_t from, std::int32_t to,
                                            std::int32_t fixed, std::uint16_t pattern, CTRL_COLOR fg,
                                            CTRL_COLOR bg) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %d..%d @%d 0x%04x ", vertical ? "VPattern" : "HPattern", from, to,
                  fixed, pattern);
    Record(text + Describe(fg) + " " + Describe(bg));
}

void CRecordingGraphCanvas::PushClip(const CTRL_RECT& rect) {
    const CTRL_RECT& c = m_Clips.back();
    CTRL_RECT r{std::max(c.left, rect.left), std::max(c.top, rect.top), std::min(c.right, rect.right),
                std::min(c.bottom, rect.bottom)};
    // Rectangles that do not meet become an empty clip instead of one of negative width: 0..10
    // against 20..30 gives left 20 and right 10, and right is raised to 20.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    m_Clips.push_back(r);
    // The text shows the rectangle asked for, not its overlap with the current clip.
    Record("PushClip " + Describe(rect));
}

void CRecordingGraphCanvas::PopClip() {
    if (m_Clips.size() > 1) m_Clips.pop_back();
    Record("PopClip");
}

CTRL_RECT CRecordingGraphCanvas::GetClipBox() {
    return m_Clips.back();
}

void CRecordingGraphCanvas::DrawIcon(int index, std::int32_t x, std::int32_t y, bool blended) {
    Record("Icon " + std::to_string(index) + " " + std::to_string(x) + "," + std::to_string(y) +
           (blended ? " blended" : ""));
}

CTRL_RECT CRecordingGraphCanvas::CalcText(const std::string& text, const CTRL_RECT& rect,
                                          std::uint32_t format) {
    const std::int64_t width = TextWidth(text);
    CTRL_RECT r = rect;
    if ((format & win::DT_WORDBREAK) != 0 && (format & win::DT_SINGLELINE) == 0 && rect.Width() > 0) {
        // The width is divided by the rectangle's and rounded up, without regard to word ends: 100
        // in 40 gives 139 / 40 = 3 lines. Empty text still takes one.
        const std::int64_t lines = std::max<std::int64_t>((width + rect.Width() - 1) / rect.Width(), 1);
        r.bottom = static_cast<std::int32_t>(rect.top + lines * m_nLineHeight);
    } else {
        r.right = static_cast<std::int32_t>(std::min<std::int64_t>(rect.left + width, rect.right));
        r.bottom = rect.top + m_nLineHeight;
    }
    return r;
}
