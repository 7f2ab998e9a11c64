#include "controls/datagraph/recording_graph_canvas.h"

#include <algorithm>
#include <cstdio>

#include "controls/control_column.h"

CRecordingGraphCanvas::CRecordingGraphCanvas(CTRL_RECT clip, std::int32_t charWidth, std::int32_t lineHeight)
    : CharWidth(charWidth), LineHeight(lineHeight), Clips{clip} {}

std::string CRecordingGraphCanvas::Describe(const CTRL_RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) +
           "," + std::to_string(rect.bottom);
}

std::string CRecordingGraphCanvas::Describe(CTRL_COLOR color) {
    if (color.system) return "sys" + std::to_string(color.value);
    char text[16];
    std::snprintf(text, sizeof text, "rgb%06x", color.value);
    return text;
}

void CRecordingGraphCanvas::FillRect(const CTRL_RECT& rect, CTRL_COLOR color) {
    Log.push_back("FillRect " + Describe(rect) + " " + Describe(color));
}

void CRecordingGraphCanvas::FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) {
    Log.push_back("FrameRect " + Describe(rect) + " " + Describe(color));
}

void CRecordingGraphCanvas::DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) {
    Log.push_back("DrawEdge " + Describe(rect) + " " + std::to_string(edge) + " " + std::to_string(sides));
}

void CRecordingGraphCanvas::SetTextColor(CTRL_COLOR color) {
    Log.push_back("TextColor " + Describe(color));
}

void CRecordingGraphCanvas::SetBkColor(CTRL_COLOR color) {
    Log.push_back("BkColor " + Describe(color));
}

void CRecordingGraphCanvas::DrawText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) {
    char fmt[16];
    std::snprintf(fmt, sizeof fmt, "0x%x", format);
    Log.push_back("DrawText '" + text + "' " + Describe(rect) + " " + fmt);
}

void CRecordingGraphCanvas::DrawStateText(const std::string& text, std::int32_t x, std::int32_t y,
                                          bool disabled) {
    Log.push_back("DrawStateText '" + text + "' " + std::to_string(x) + "," + std::to_string(y) +
                  (disabled ? " disabled" : ""));
}

CTRL_SIZE CRecordingGraphCanvas::GetTextExtent(const std::string& text) {
    return {static_cast<std::int32_t>(text.size()) * CharWidth, LineHeight};
}

void CRecordingGraphCanvas::SetPen(CTRL_COLOR color, int width, PenStyle style) {
    Log.push_back("Pen " + Describe(color) + " w" + std::to_string(width) +
                  (style == PenStyle::kDash ? " dash" : " solid"));
}

void CRecordingGraphCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    Log.push_back("MoveTo " + std::to_string(x) + "," + std::to_string(y));
}

void CRecordingGraphCanvas::LineTo(std::int32_t x, std::int32_t y) {
    Log.push_back("LineTo " + std::to_string(x) + "," + std::to_string(y));
}

void CRecordingGraphCanvas::DrawPatternLine(bool vertical, std::int32_t from, std::int32_t to,
                                            std::int32_t fixed, std::uint16_t pattern, CTRL_COLOR fg,
                                            CTRL_COLOR bg) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %d..%d @%d 0x%04x ", vertical ? "VPattern" : "HPattern", from, to,
                  fixed, pattern);
    Log.push_back(text + Describe(fg) + " " + Describe(bg));
}

void CRecordingGraphCanvas::PushClip(const CTRL_RECT& rect) {
    const CTRL_RECT& c = Clips.back();
    CTRL_RECT r{std::max(c.left, rect.left), std::max(c.top, rect.top), std::min(c.right, rect.right),
                std::min(c.bottom, rect.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    Clips.push_back(r);
    Log.push_back("PushClip " + Describe(rect));
}

void CRecordingGraphCanvas::PopClip() {
    if (Clips.size() > 1) Clips.pop_back();
    Log.push_back("PopClip");
}

CTRL_RECT CRecordingGraphCanvas::GetClipBox() {
    return Clips.back();
}

void CRecordingGraphCanvas::DrawIcon(int index, std::int32_t x, std::int32_t y, bool blended) {
    Log.push_back("Icon " + std::to_string(index) + " " + std::to_string(x) + "," + std::to_string(y) +
                  (blended ? " blended" : ""));
}

CTRL_RECT CRecordingGraphCanvas::CalcText(const std::string& text, const CTRL_RECT& rect,
                                          std::uint32_t format) {
    const std::int64_t width = static_cast<std::int64_t>(text.size()) * CharWidth;
    CTRL_RECT r = rect;
    if ((format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0 && rect.Width() > 0) {
        const std::int64_t lines = std::max<std::int64_t>((width + rect.Width() - 1) / rect.Width(), 1);
        r.bottom = static_cast<std::int32_t>(rect.top + lines * LineHeight);
    } else {
        r.right = static_cast<std::int32_t>(std::min<std::int64_t>(rect.left + width, rect.right));
        r.bottom = rect.top + LineHeight;
    }
    return r;
}

std::vector<std::string> CRecordingGraphCanvas::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : Log)
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}
