// A canvas that keeps every drawing call as one line of text, for tests.
// Text extents are a fixed rule: CharWidth per character, LineHeight high.
#ifndef QUENTA_CONTROLS_RECORDING_CANVAS_H
#define QUENTA_CONTROLS_RECORDING_CANVAS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controls/canvas.h"

// Virtual base: the graph canvas adds its own calls on top of this one.
class CRecordingCanvas : public virtual ICanvas {
public:
    CRecordingCanvas(std::int32_t charWidth = 8, std::int32_t lineHeight = 16)
        : m_nCharWidth(charWidth), m_nLineHeight(lineHeight) {}

    void FillRect(const CTRL_RECT& rect, CTRL_COLOR color) override;
    void FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) override;
    void DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) override;
    void SetTextColor(CTRL_COLOR color) override;
    void SetBkColor(CTRL_COLOR color) override;
    void DrawText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) override;
    void DrawStateText(const std::string& text, std::int32_t x, std::int32_t y, bool disabled) override;
    CTRL_SIZE GetTextExtent(const std::string& text) override;

    // The calls so far, e.g. "FillRect 0,0,10,10 sys15" or "DrawText 'A' 0,0,9,9 0x825".
    const std::vector<std::string>& Calls() const { return m_Log; }
    void Clear() { m_Log.clear(); }
    // The calls that begin with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    static std::string Describe(const CTRL_RECT& rect);
    static std::string Describe(CTRL_COLOR color);

protected:
    void Record(std::string call) { m_Log.push_back(std::move(call)); }
    // CharWidth per character (code point, not byte).
    std::int64_t TextWidth(const std::string& text) const;

    std::int32_t m_nCharWidth;
    std::int32_t m_nLineHeight;

private:
    std::vector<std::string> m_Log;
};

#endif
