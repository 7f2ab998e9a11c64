#include "controls/control_factory.h"

#include <gtest/gtest.h>

#include "controls/win_names.h"

namespace {

int g_deleted = 0;
int g_made = 0;

class CFakeControl : public IControl {
public:
    std::uint32_t AddRef() override { return Count.AddRef(); }
    std::uint32_t Release() override {
        const std::uint32_t count = Count.Release();
        if (count == 0) delete this;
        return count;
    }
    std::uint32_t Create(std::uint32_t, const CTRL_RECT&, wxWindow*, unsigned, wxWindow** ppWnd) override {
        if (ppWnd) *ppWnd = nullptr;
        return 0;
    }
    std::uint32_t GetCount() const { return Count.Get(); }

protected:
    ~CFakeControl() override { ++g_deleted; }

private:
    CControlRefCount Count;
};

IControl* MakeFake() {
    ++g_made;
    return NewControl<CFakeControl>();
}
IControl* MakeNothing() {
    ++g_made;
    return nullptr;
}

ControlMakerTable FakeTable() {
    ControlMakerTable table{};
    table[1] = MakeFake;
    table[3] = MakeNothing;  // as when memory is short
    return table;
}

class ControlFactory : public ::testing::Test {
protected:
    void SetUp() override {
        g_deleted = 0;
        g_made = 0;
    }
};

TEST_F(ControlFactory, RefusesTypesThatAreNotServedAndLeavesTheOutArgument) {
    ControlMakerTable everything{};
    everything.fill(MakeFake);
    for (int type : {0, 4, 5, 7, -1, 1000}) {
        IControl* sentinel = reinterpret_cast<IControl*>(0x1234);
        IControl* out = sentinel;
        EXPECT_EQ(CreateControlFrom(everything, type, &out), win::REGDB_E_IIDNOTREG) << type;
        EXPECT_EQ(out, sentinel) << type;
    }
    EXPECT_EQ(g_made, 0);
}

TEST_F(ControlFactory, ServedTypeWithoutAControlAnswersNotImplemented) {
    IControl* out = nullptr;
    EXPECT_EQ(CreateControlFrom(FakeTable(), 2, &out), win::E_NOTIMPL);
    EXPECT_EQ(CreateControlFrom(FakeTable(), 6, &out), win::E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ControlFactory, FailedConstructionIsOutOfMemoryAndWritesNothing) {
    IControl* sentinel = reinterpret_cast<IControl*>(0x1234);
    IControl* out = sentinel;
    EXPECT_EQ(CreateControlFrom(FakeTable(), 3, &out), win::E_OUTOFMEMORY);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(g_made, 1);
}

TEST_F(ControlFactory, NullOutArgumentIsRefusedWithoutMakingAControl) {
    EXPECT_EQ(CreateControlFrom(FakeTable(), 1, nullptr), CTRL_REFUSED);
    EXPECT_EQ(g_made, 0);
}

TEST_F(ControlFactory, NewControlHasCountOneAndTheLastReleaseDeletesIt) {
    IControl* out = nullptr;
    ASSERT_EQ(CreateControlFrom(FakeTable(), 1, &out), CTRL_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(static_cast<CFakeControl*>(out)->GetCount(), 1u);
    EXPECT_EQ(out->AddRef(), 2u);
    EXPECT_EQ(out->Release(), 1u);
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(out->Release(), 0u);
    EXPECT_EQ(g_deleted, 1);
}

TEST(ControlRefCount, ReleaseAtZeroStaysZero) {
    CControlRefCount count;
    EXPECT_EQ(count.Release(), 0u);
    EXPECT_EQ(count.AddRef(), 1u);
    EXPECT_EQ(count.AddRef(), 2u);
    EXPECT_EQ(count.Release(), 1u);
    EXPECT_EQ(count.Release(), 0u);
    EXPECT_EQ(count.Release(), 0u);
}

TEST_F(ControlFactory, ReleaseOnAControlNeverCountedDeletesIt) {
    IControl* control = MakeFake();
    EXPECT_EQ(control->Release(), 0u);
    EXPECT_EQ(g_deleted, 1);
}

}  // namespace
