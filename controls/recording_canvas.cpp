#include "controls/recording_canvas.h"

#include <cstdio>

namespace {

std::string Hex(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

// Characters, not bytes: a UTF-8 text measures by its code points.
std::int32_t CodePoints(const std::string& text) {
    std::int32_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

std::string CRecordingCanvas::Describe(const CTRL_RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) +
           "," + std::to_string(rect.bottom);
}

std::string CRecordingCanvas::Describe(CTRL_COLOR color) {
    if (color.system) return "sys" + std::to_string(color.value);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06X", color.value);
    return buffer;
}

void CRecordingCanvas::FillRect(const CTRL_RECT& rect, CTRL_COLOR color) {
    Record("FillRect " + Describe(rect) + " " + Describe(color));
}

void CRecordingCanvas::FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) {
    Record("FrameRect " + Describe(rect) + " " + Describe(color));
}

void CRecordingCanvas::DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) {
    Record("DrawEdge " + Describe(rect) + " " + Hex(edge) + " " + Hex(sides));
}

void CRecordingCanvas::SetTextColor(CTRL_COLOR color) {
    Record("SetTextColor " + Describe(color));
}

void CRecordingCanvas::SetBkColor(CTRL_COLOR color) {
    Record("SetBkColor " + Describe(color));
}

void CRecordingCanvas::DrawText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) {
    Record("DrawText '" + text + "' " + Describe(rect) + " " + Hex(format));
}

void CRecordingCanvas::DrawStateText(const std::string& text, std::int32_t x, std::int32_t y, bool disabled) {
    Record("DrawStateText '" + text + "' " + std::to_string(x) + "," + std::to_string(y) +
           (disabled ? " disabled" : ""));
}

std::int64_t CRecordingCanvas::TextWidth(const std::string& text) const {
    return static_cast<std::int64_t>(m_nCharWidth) * CodePoints(text);
}

CTRL_SIZE CRecordingCanvas::GetTextExtent(const std::string& text) {
    return {static_cast<std::int32_t>(TextWidth(text)), m_nLineHeight};
}

std::vector<std::string> CRecordingCanvas::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : m_Log)
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}
