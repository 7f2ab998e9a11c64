#include "tests/controls_datagraph/graph_test_support.h"

#include <cmath>
#include <cstdio>

#include "core/text/number_text.h"

namespace {
std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}
}  // namespace

std::vector<std::string> FakeSink::Take() {
    std::vector<std::string> out;
    out.swap(Log);
    return out;
}

int FakeSink::OnChildFocus(unsigned controlId) {
    Log.push_back("OnChildFocus " + std::to_string(controlId));
    return 0;
}

CSampleCursor* FakeSink::GetCurrentDataSet() {
    if (Current < 0 || static_cast<std::size_t>(Current) >= Sets.size()) return nullptr;
    return Sets[static_cast<std::size_t>(Current)];
}

CSampleCursor* FakeSink::GetDataSet(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= Sets.size()) return nullptr;
    return Sets[static_cast<std::size_t>(index)];
}

int FakeSink::GetSampleInfo(int sample, SAMPLE_INFO* info) {
    auto it = SampleInfos.find(sample);
    if (it == SampleInfos.end()) return 1;
    *info = it->second;
    return 0;
}

int FakeSink::GetSampleValue(int, std::uint32_t itemId, std::uint32_t* raw) {
    auto it = Values.find(itemId);
    if (it == Values.end()) return 1;
    *raw = it->second;
    return 0;
}

int FakeSink::GetItemInfo(std::uint32_t, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info) {
    const double value = ValueOf ? ValueOf(raw) : raw / Scale;
    info->value = value;
    Text = FormatDecimal(value, Decimals);
    UnitText = Unit;
    if (mask & ITEM_INFO_VALUE_TEXT) info->valueText = Text.c_str();
    if (mask & ITEM_INFO_UNIT_TEXT) info->unitText = UnitText.c_str();
    if (mask & ITEM_INFO_STATE_TEXTS) {
        States.assign(32, std::string());
        for (std::size_t i = 0; i < States.size(); ++i) {
            States[i] = "S" + std::to_string(i);
            info->stateTexts[i] = States[i].c_str();
        }
    }
    return 0;
}

int FakeSink::ValueToRaw(std::uint32_t, double value, std::uint32_t* raw) {
    *raw = static_cast<std::uint32_t>(std::llround(value * Scale));
    return 0;
}

void FakeSink::OnItemFlags(std::uint32_t itemId, std::uint32_t flags) {
    Log.push_back("OnItemFlags " + std::to_string(itemId) + " " + Hex(flags));
}

int FakeSink::SwapItems(std::uint32_t a, std::uint32_t b) {
    Log.push_back("SwapItems " + std::to_string(a) + " " + std::to_string(b));
    return SwapAnswer;
}

void FakeSink::OnItemRange(std::uint32_t itemId, std::uint32_t bottomRaw, std::uint32_t topRaw) {
    Log.push_back("OnItemRange " + std::to_string(itemId) + " " + std::to_string(bottomRaw) + " " +
                  std::to_string(topRaw));
}

void FakeSink::OnTimeRange(int rangeIndex) {
    Log.push_back("OnTimeRange " + std::to_string(rangeIndex));
}

void FakeSink::OnColumnWidth(int column, int width) {
    Log.push_back("OnColumnWidth " + std::to_string(column) + " " + std::to_string(width));
}

void FakeSink::OnCursorMoved(std::uint32_t firstTime, std::uint32_t lastTime, int sample) {
    Log.push_back("OnCursorMoved " + std::to_string(firstTime) + " " + std::to_string(lastTime) + " " +
                  std::to_string(sample));
}

std::vector<std::string> FakeHost::Take() {
    std::vector<std::string> out;
    out.swap(Log);
    return out;
}

void FakeHost::FocusChild(int id, bool selectAll) {
    Log.push_back("Focus " + std::to_string(id) + (selectAll ? " selectall" : ""));
}

void FakeHost::RoutePaneCommand(bool next) {
    Log.push_back(next ? "NextPane" : "PrevPane");
}

void FakeHost::RouteCursorBarCommand(std::uint32_t code) {
    Log.push_back("CursorBar " + std::to_string(code));
}

void FakeHost::ShowContextMenu(int x, int y, bool up, bool down) {
    Log.push_back("Menu " + std::to_string(x) + "," + std::to_string(y) + (up ? " up" : "") +
                  (down ? " down" : ""));
}

namespace {
std::uint32_t g_tick = 1;
std::uint32_t TestTick() {
    return g_tick;
}
}  // namespace

FakeRecording::FakeRecording(std::vector<std::uint32_t> ids, std::uint32_t capacity) {
    Buffer.SetTickSource(&TestTick);
    for (std::uint32_t id : ids) {
        CCtrlDataListItem item;
        item.m_nItemId = id;
        item.m_nLength = 4;
        Items.push_back(item);
    }
    Buffer.Init(Items, capacity);
    Cursor.Attach(&Buffer);
}

void FakeRecording::Append(std::uint32_t time, std::uint32_t value, std::uint32_t flags) {
    // Times count from the first sample, which is always at 0.
    g_tick = 1000 + time;
    for (CCtrlDataListItem& item : Items)
        for (int i = 0; i < 4; ++i) item.m_RawBytes[i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
    SAMPLE_INFO info;
    info.nFlags = flags;
    Buffer.Append(Items, info);
}

GRAPH_ITEM_DEF NumericItem(std::uint32_t id, const char* name, std::uint32_t flags, std::uint32_t lowest,
                           std::uint32_t highest, std::uint32_t bottom, std::uint32_t top) {
    GRAPH_ITEM_DEF def{};
    def.nTag = 0;
    def.nId = id;
    def.nFlags = flags;
    def.nValueClass = GRAPH_VALUE_NUMERIC;
    def.pszName = name;
    def.format.nLowestRaw = lowest;
    def.format.nHighestRaw = highest;
    def.format.nBottomRaw = bottom;
    def.format.nTopRaw = top;
    return def;
}

GRAPH_ITEM_DEF StateItem(std::uint32_t id, const char* name, std::uint32_t flags,
                         const std::vector<int>& levels, const char* const* texts) {
    GRAPH_ITEM_DEF def = NumericItem(id, name, flags, 0, 0, 0, 0);
    def.nValueClass = GRAPH_VALUE_STATE;
    for (std::size_t i = 0; i < levels.size() && i < 32; ++i) def.format.pairs[i] = {levels[i], texts[i]};
    if (!levels.empty()) {
        def.format.nBottomRaw = static_cast<std::uint32_t>(levels.front());
        def.format.nTopRaw = static_cast<std::uint32_t>(levels.back());
    }
    return def;
}

namespace {
const COLUMN_DEF kTableColumns[] = {
    {"Item", 0, 150, COLUMN_CONTENT_NAME},
    {"Value", COLUMN_ALIGN_RIGHT, 80, COLUMN_CONTENT_VALUE},
    {"Unit", 0, 50, COLUMN_CONTENT_UNIT},
};
const COLUMN_DEF kGraphColumns[] = {
    {"Item", 0, 150, COLUMN_CONTENT_NAME},
    {"Scale", COLUMN_ALIGN_RIGHT, 60, 0},
    {"Graph", 0, 400, 0},
};
const TIME_RANGE_DEF kRanges[] = {
    {5000, 1000, "%.1f s", "%.1f"},   {10000, 1000, "%.1f s", "%.1f"},  {25000, 1000, "%.1f s", "%.1f"},
    {50000, 1000, "%.1f s", "%.1f"},  {100000, 1000, "%.1f s", "%.1f"}, {300000, 1000, "%.1f s", "%.1f"},
    {600000, 1000, "%.1f s", "%.1f"},
};
}  // namespace

GraphFixture::GraphFixture(std::int32_t cx, std::int32_t cy) {
    Model.SetHost(&Host);
    Model.SetMetrics(8, 16);
    Model.SetScrollBarMetrics(16, 16);
    Model.SetControlId(7);
    Model.Init(3, kTableColumns, kGraphColumns, 7, kRanges);
    Model.SetSink(0, &Sink);
    Model.WindowCreated(cx, cy);
    Sink.Take();
    Host.Take();
}

void GraphFixture::SetItems(std::uint32_t level, const std::vector<GRAPH_ITEM_DEF>& items) {
    Model.SetItems(level, static_cast<int>(items.size()), items.data());
}
