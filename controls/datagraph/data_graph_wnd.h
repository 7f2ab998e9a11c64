// The data list and graph control (CreateControl type 2). The control object
// owns the model and the count; its window belongs to the parent, and
// whichever goes first tells the other. The screen routes commands to the
// window as menu events: 1162 (minimum and maximum lines, with its update
// event), and ids 150 and 170 with the notification code in the event's int.
#ifndef QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_WND_H
#define QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_WND_H

#include <array>

#include "controls/datagraph/data_graph.h"
#include "controls/datagraph/data_graph_model.h"
#include "controls/datagraph/graph_canvas.h"
#include "controls/list_control_wnd.h"

class CDataGraphView;

class CDataGraphWnd : public CListControlWnd<CDataGraphWnd, IDataGraph, CDataGraphModel, CDataGraphView>,
                      public IPrintPageStarts,
                      private IDataGraphHost {
public:
    CDataGraphWnd();

    std::uint32_t Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                         wxWindow** ppWnd) override;

    std::uint32_t Init(const VIEW_FONT& font, std::uint32_t reserved, int tableColumnCount,
                       const COLUMN_DEF* tableColumns, const COLUMN_DEF* graphColumns, int rangeCount,
                       const TIME_RANGE_DEF* ranges) override;
    std::uint32_t SetSink(std::uint32_t reserved, IDataGraphSink* sink) override {
        return m_Model.SetSink(reserved, sink);
    }
    std::uint32_t SetItems(std::uint32_t level, int count, const GRAPH_ITEM_DEF* items) override {
        return m_Model.SetItems(level, count, items);
    }
    std::uint32_t Refresh(int sample) override { return m_Model.Refresh(sample); }
    std::uint32_t SelectLevel(int direction, int* level) override {
        return m_Model.SelectLevel(direction, level);
    }
    std::uint32_t Reserved(std::uint32_t) override { return 0; }
    std::uint32_t SetItemFlags(std::uint32_t itemId, std::uint32_t flags) override {
        return m_Model.SetItemFlags(itemId, flags);
    }
    std::uint32_t SetItemTrigger(std::uint32_t itemId, const GRAPH_TRIGGER_DEF& trigger) override {
        return m_Model.SetItemTrigger(itemId, trigger);
    }
    std::uint32_t SetItemFormat(std::uint32_t itemId, const VALUE_FORMAT& format) override {
        return m_Model.SetItemFormat(itemId, format);
    }
    std::uint32_t SetTimeRange(int rangeIndex, std::uint32_t firstTime) override {
        return m_Model.SetTimeRange(rangeIndex, firstTime);
    }
    std::uint32_t SetMode(std::uint32_t mode) override { return m_Model.SetMode(mode); }
    std::uint32_t MoveCursor(int kind, int how, int amount) override {
        return m_Model.MoveCursor(kind, how, amount);
    }
    std::uint32_t GetWidth(int* width) override { return m_Model.GetWidth(width); }
    std::uint32_t Measure(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) override {
        return m_Model.Measure(dc, state, pages);
    }
    std::uint32_t DrawToDC(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) override {
        return m_Model.DrawToDC(dc, state, pages);
    }
    std::int32_t PrintedWidth(IGraphCanvas& dc) override { return m_Model.PrintedWidth(dc); }
    std::vector<int> PageStarts(IGraphCanvas& dc, const CTRL_RECT* pages) override {
        return m_Model.PageStarts(dc, pages);
    }

    wxWindow* GetWindow() const;

protected:
    ~CDataGraphWnd() override;

private:
    // IDataGraphHost
    void Invalidate() override;
    void InvalidateParts(const std::vector<CTRL_RECT>& parts) override;
    void ChildrenChanged() override;
    void FocusChild(int id, bool selectAll) override;
    void RoutePaneCommand(bool next) override;
    void RouteCursorBarCommand(std::uint32_t code) override;
    void ShowContextMenu(int x, int y, bool up, bool down) override;
    bool HasFocus() override;
    std::int32_t EditWidthFor(const std::string& text) override;
};

#endif
