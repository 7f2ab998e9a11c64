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
    Log.push_back("FillRect " + Describe(rect) + " " + Describe(color));
}

void CRecordingCanvas::FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) {
    Log.push_back("FrameRect " + Describe(rect) + " " + Describe(color));
}

void CRecordingCanvas::DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) {
    Log.push_back("DrawEdge " + Describe(rect) + " " + Hex(edge) + " " + Hex(sides));
}

void CRecordingCanvas::SetTextColor(CTRL_COLOR color) {
    Log.push_back("SetTextColor " + Describe(color));
}

void CRecordingCanvas::SetBkColor(CTRL_COLOR color) {
    Log.push_back("SetBkColor " + Describe(color));
}

void CRecordingCanvas::DrawText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) {
    Log.push_back("DrawText '" + text + "' " + Describe(rect) + " " + Hex(format));
}

void CRecordingCanvas::DrawStateText(const std::string& text, std::int32_t x, std::int32_t y, bool disabled) {
    Log.push_back("DrawStateText '" + text + "' " + std::to_string(x) + "," + std::to_string(y) +
                  (disabled ? " disabled" : ""));
}

CTRL_SIZE CRecordingCanvas::GetTextExtent(const std::string& text) {
    return {CharWidth * CodePoints(text), LineHeight};
}
