// The data list and graph control (CreateControl type 2). The control object
// owns the model and the count; its window belongs to the parent, and
// whichever goes first tells the other. The screen routes commands to the
// window as menu events: 1162 (minimum and maximum lines, with its update
// event), and ids 150 and 170 with the notification code in the event's int.
#ifndef QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_WND_H
#define QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_WND_H

#include <wx/font.h>
#include <wx/window.h>

#include <array>

#include "controls/datagraph/data_graph.h"
#include "controls/datagraph/data_graph_model.h"

class CDataGraphView;

class CDataGraphWnd : public IDataGraph, private IDataGraphHost {
public:
    CDataGraphWnd();
    CDataGraphWnd(const CDataGraphWnd&) = delete;
    CDataGraphWnd& operator=(const CDataGraphWnd&) = delete;

    std::uint32_t AddRef() override { return Count.AddRef(); }
    std::uint32_t Release() override;
    std::uint32_t Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                         wxWindow** ppWnd) override;

    std::uint32_t Init(const VIEW_FONT& font, std::uint32_t reserved, int tableColumnCount,
                       const COLUMN_DEF* tableColumns, const COLUMN_DEF* graphColumns, int rangeCount,
                       const TIME_RANGE_DEF* ranges) override;
    std::uint32_t SetSink(std::uint32_t reserved, IDataGraphSink* sink) override {
        return Model.SetSink(reserved, sink);
    }
    std::uint32_t SetItems(std::uint32_t level, int count, const GRAPH_ITEM_DEF* items) override {
        return Model.SetItems(level, count, items);
    }
    std::uint32_t Refresh(int sample) override { return Model.Refresh(sample); }
    std::uint32_t SelectLevel(int direction, int* level) override {
        return Model.SelectLevel(direction, level);
    }
    std::uint32_t Reserved(std::uint32_t) override { return 0; }
    std::uint32_t SetItemFlags(std::uint32_t itemId, std::uint32_t flags) override {
        return Model.SetItemFlags(itemId, flags);
    }
    std::uint32_t SetItemTrigger(std::uint32_t itemId, const GRAPH_TRIGGER_DEF& trigger) override {
        return Model.SetItemTrigger(itemId, trigger);
    }
    std::uint32_t SetItemFormat(std::uint32_t itemId, const VALUE_FORMAT& format) override {
        return Model.SetItemFormat(itemId, format);
    }
    std::uint32_t SetTimeRange(int rangeIndex, std::uint32_t firstTime) override {
        return Model.SetTimeRange(rangeIndex, firstTime);
    }
    std::uint32_t SetMode(std::uint32_t mode) override { return Model.SetMode(mode); }
    std::uint32_t MoveCursor(int kind, int how, int amount) override {
        return Model.MoveCursor(kind, how, amount);
    }
    std::uint32_t GetWidth(int* width) override { return Model.GetWidth(width); }
    std::uint32_t Measure(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) override {
        return Model.Measure(dc, state, pages);
    }
    std::uint32_t DrawToDC(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) override {
        return Model.DrawToDC(dc, state, pages);
    }

    CDataGraphModel& GetModel() { return Model; }
    const wxFont& GetFont() const { return Font; }
    wxWindow* GetWindow() const;
    // The window is being destroyed by its parent.
    void OnWindowGone();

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

    CControlRefCount Count;
    CDataGraphModel Model;
    wxFont Font;
    CDataGraphView* View = nullptr;
};

#endif
