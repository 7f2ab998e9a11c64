// The text list control (CreateControl type 3). The control object owns the
// model and the count; its window belongs to the parent, and whichever goes
// first tells the other.
#ifndef QUENTA_CONTROLS_TEXTLIST_TEXT_LIST_WND_H
#define QUENTA_CONTROLS_TEXTLIST_TEXT_LIST_WND_H

#include "controls/datagraph/graph_canvas.h"
#include "controls/list_control_wnd.h"
#include "controls/textlist/text_list.h"
#include "controls/textlist/text_list_model.h"

class CTextListView;

class CTextListWnd : public CListControlWnd<CTextListWnd, ITextList, CTextListModel, CTextListView>,
                     public IPrintPageStarts,
                     private ITextListHost {
public:
    CTextListWnd();

    std::uint32_t Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                         wxWindow** ppWnd) override;

    std::uint32_t Init(const VIEW_FONT& font, std::uint32_t reserved, int columnCount,
                       const COLUMN_DEF* columns) override;
    std::uint32_t SetSink(std::uint32_t reserved, ITextListSink* sink) override {
        return m_Model.SetSink(reserved, sink);
    }
    std::uint32_t SetRows(int groupCount, const LIST_GROUP* groups) override {
        return m_Model.SetRows(groupCount, groups);
    }
    std::uint32_t Reserved1(std::uint32_t) override { return CTRL_OK; }
    std::uint32_t Reserved2(std::uint32_t, std::uint32_t, std::uint32_t) override { return CTRL_OK; }
    std::uint32_t GetWidth(int* width) override { return m_Model.GetWidth(width); }
    std::uint32_t Measure(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) override {
        return m_Model.Measure(dc, state, pages);
    }
    std::uint32_t DrawToDC(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) override {
        return m_Model.DrawToDC(dc, state, pages);
    }
    std::int32_t PrintedWidth(IGraphCanvas&) override { return m_Model.PrintedWidth(); }
    std::vector<int> PageStarts(IGraphCanvas&, const CTRL_RECT* pages) override {
        return m_Model.PageStarts(pages);
    }

protected:
    ~CTextListWnd() override;

private:
    // ITextListHost
    void Invalidate() override;
    void ChildrenChanged() override;
    std::vector<std::string> WrapText(const std::string& text, std::int32_t width) override;
    std::int32_t TextWidth(const std::string& text) override;
};

#endif
