// The owner's side of the text list control.
#ifndef QUENTA_CONTROLS_TEXT_LIST_SINK_H
#define QUENTA_CONTROLS_TEXT_LIST_SINK_H

class ITextListSink {
public:
    // The control got the focus.
    virtual int OnChildFocus(unsigned controlId) = 0;
    // The user finished dragging the divider of a column; width is the
    // header width less 12. The answer is not looked at.
    virtual int OnColumnWidth(int column, int width) = 0;
    virtual ~ITextListSink() = default;
};

#endif
