// A graph canvas that keeps every call as one line of text, for tests.
// Text is CharWidth per character and LineHeight per line.
#ifndef QUENTA_CONTROLS_DATAGRAPH_RECORDING_GRAPH_CANVAS_H
#define QUENTA_CONTROLS_DATAGRAPH_RECORDING_GRAPH_CANVAS_H

#include <string>
#include <vector>

#include "controls/datagraph/graph_canvas.h"

class CRecordingGraphCanvas : public IGraphCanvas {
public:
    explicit CRecordingGraphCanvas(CTRL_RECT clip, std::int32_t charWidth = 8, std::int32_t lineHeight = 16);

    void FillRect(const CTRL_RECT& rect, CTRL_COLOR color) override;
    void FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) override;
    void DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) override;
    void SetTextColor(CTRL_COLOR color) override;
    void SetBkColor(CTRL_COLOR color) override;
    void DrawText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) override;
    void DrawStateText(const std::string& text, std::int32_t x, std::int32_t y, bool disabled) override;
    CTRL_SIZE GetTextExtent(const std::string& text) override;
    void SetPen(CTRL_COLOR color, int width, PenStyle style) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void DrawPatternLine(bool vertical, std::int32_t from, std::int32_t to, std::int32_t fixed,
                         std::uint16_t pattern, CTRL_COLOR fg, CTRL_COLOR bg) override;
    void PushClip(const CTRL_RECT& rect) override;
    void PopClip() override;
    CTRL_RECT GetClipBox() override;
    void DrawIcon(int index, std::int32_t x, std::int32_t y, bool blended) override;
    CTRL_RECT CalcText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) override;

    // e.g. "LineTo 10,20", "Pen rgb0000ff w2 solid", "HPattern 0..99 @50 0xcccc rgb808080 sys5".
    const std::vector<std::string>& Calls() const { return Log; }
    void Clear() { Log.clear(); }
    // The calls that begin with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    static std::string Describe(const CTRL_RECT& rect);
    static std::string Describe(CTRL_COLOR color);

private:
    std::int32_t CharWidth;
    std::int32_t LineHeight;
    std::vector<CTRL_RECT> Clips;
    std::vector<std::string> Log;
};

#endif
