// A graph canvas that keeps every call as one line of text, for tests. The
// shared calls are recorded as the controls' recording canvas records them.
#ifndef QUENTA_CONTROLS_DATAGRAPH_RECORDING_GRAPH_CANVAS_H
#define QUENTA_CONTROLS_DATAGRAPH_RECORDING_GRAPH_CANVAS_H

#include <string>
#include <vector>

#include "controls/datagraph/graph_canvas.h"
#include "controls/recording_canvas.h"

class CRecordingGraphCanvas : public CRecordingCanvas, public IGraphCanvas {
public:
    explicit CRecordingGraphCanvas(CTRL_RECT clip, std::int32_t charWidth = 8, std::int32_t lineHeight = 16);

    // e.g. "LineTo 10,20", "Pen #0000FF w2 solid", "HPattern 0..99 @50 0xcccc #808080 sys5".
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

private:
    std::vector<CTRL_RECT> m_Clips;
};

#endif
