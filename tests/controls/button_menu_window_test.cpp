// The button menu control's windows under a real display (run under Xvfb).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <string>
#include <vector>

#include "controls/button_menu_wnd.h"
#include "controls/create_control.h"
#include "controls/win_names.h"
#include "tests/controls/recording_menu_sink.h"

namespace {

class ButtonMenuWindow : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(700, 500));
        host = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 400));
        frame->Show();
    }
    void TearDown() override {
        if (menu) menu->Release();
        if (frame) frame->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    void Make(const std::vector<MENU_BUTTON>& items) {
        ASSERT_EQ(CreateControlAs<IButtonMenu>(1, &menu), CTRL_OK);
        CONTROL_FONT font;
        ASSERT_EQ(menu->Init(font, "Diagnosis", static_cast<int>(items.size()), items.data()), CTRL_OK);
        ASSERT_EQ(menu->SetSink(0, &sink), CTRL_OK);
        ASSERT_EQ(menu->Create(win::WS_CHILD | win::WS_VISIBLE, {0, 0, 600, 400}, host, 42, &window),
                  CTRL_OK);
        ASSERT_NE(window, nullptr);
        control = static_cast<CButtonMenuWnd*>(static_cast<IButtonMenu*>(menu));
        view = static_cast<CButtonMenuView*>(window);
        panel = view->GetPanel();
        ASSERT_NE(panel, nullptr);
    }
    void SendKey(wxWindow* target, int code) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(key);
    }

    wxFrame* frame = nullptr;
    wxWindow* host = nullptr;
    IButtonMenu* menu = nullptr;
    wxWindow* window = nullptr;
    CButtonMenuWnd* control = nullptr;
    CButtonMenuView* view = nullptr;
    CButtonMenuPanel* panel = nullptr;
    CRecordingMenuSink sink;
};

// A window that cannot be made is reported, for both window controls.
TEST(ControlCreate, AWindowThatCannotBeMadeIsAFailure) {
    for (int type : {kControlButtonMenu, kControlDataGraph}) {
        SCOPED_TRACE(type);
        IControl* control = nullptr;
        ASSERT_EQ(CreateControlAs<IControl>(type, &control), CTRL_OK);
        wxWindow* window = reinterpret_cast<wxWindow*>(0x1);
        EXPECT_EQ(control->Create(win::WS_CHILD | win::WS_VISIBLE, {0, 0, 100, 100}, nullptr, 1, &window),
                  win::E_FAIL);
        EXPECT_EQ(window, nullptr);
        control->Release();
    }
}

TEST_F(ButtonMenuWindow, PanelIsLaidOutAndCentredAndStaysCentredOnResize) {
    Make({{"Data list", 0}, {"Trouble codes", 0}, {"Quit", MENU_BUTTON_GAP}});
    EXPECT_EQ(window->GetId(), 42);
    EXPECT_EQ(window->GetParent(), host);
    const BUTTON_MENU_LAYOUT& layout = control->GetModel().GetLayout();
    EXPECT_EQ(panel->GetClientSize(), wxSize(layout.client.cx, layout.client.cy));
    for (int i = 0; i < 3; ++i) {
        const CTRL_RECT& r = layout.buttons[static_cast<std::size_t>(i)];
        EXPECT_EQ(panel->GetButton(i)->GetRect(), wxRect(r.left, r.top, r.Width(), r.Height())) << i;
        EXPECT_EQ(panel->GetButton(i)->GetIndex(), i);
    }
    const wxSize size = panel->GetSize();
    EXPECT_EQ(panel->GetPosition(), wxPoint((600 - size.x) / 2, (400 - size.y) / 2));

    window->SetSize(900, 601);
    EXPECT_EQ(panel->GetSize(), size);
    EXPECT_EQ(panel->GetPosition(), wxPoint((900 - size.x) / 2, (601 - size.y) / 2));
}

TEST_F(ButtonMenuWindow, APanelTallerThanItsOwnerStaysInsideAndScrollsToTheSelection) {
    Make({{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}, {"F", 0}});
    const wxSize full = panel->GetSize();
    window->SetSize(full.x + 40, full.y / 2);
    const wxRect owner(window->GetClientSize());
    EXPECT_GE(panel->GetPosition().x, 0);
    EXPECT_EQ(panel->GetPosition().y, 0);
    EXPECT_TRUE(owner.Contains(panel->GetRect())) << panel->GetRect().y << " " << panel->GetRect().height;
    for (int i = 0; i < 5; ++i) SendKey(panel->GetButton(control->GetModel().GetSelected()), WXK_DOWN);
    ASSERT_EQ(control->GetModel().GetSelected(), 5);
    EXPECT_GT(panel->GetScroll(), 0);
    const wxRect last = panel->GetButton(5)->GetRect();
    EXPECT_TRUE(wxRect(panel->GetClientSize()).Contains(last)) << last.y << " " << last.height;

    window->SetSize(900, 601);  // room again: centred, whole, unscrolled
    EXPECT_EQ(panel->GetSize(), full);
    EXPECT_EQ(panel->GetPosition(), wxPoint((900 - full.x) / 2, (601 - full.y) / 2));
    EXPECT_EQ(panel->GetScroll(), 0);
}

// The frame answers update events for its function-key commands (ids 4-15); a menu of seven
// buttons must not take its sixth and seventh button for F2 and F3.
TEST_F(ButtonMenuWindow, FrameCommandIdsDoNotReachTheButtons) {
    Make({{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}, {"F", 0}, {"G", 0}});
    host->Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, 4, 15);
    window->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(panel->GetButton(i)->IsEnabled()) << i;
}

TEST_F(ButtonMenuWindow, DisabledButtonsAreDisabledWindowsAndTheSelectionAvoidsThem) {
    Make({{"A", MENU_BUTTON_DISABLED}, {"B", MENU_BUTTON_DISABLED}, {"C", 0}});
    EXPECT_FALSE(panel->GetButton(0)->IsEnabled());
    EXPECT_FALSE(panel->GetButton(1)->IsEnabled());
    EXPECT_TRUE(panel->GetButton(2)->IsEnabled());
    EXPECT_EQ(control->GetModel().GetSelected(), 2);
    EXPECT_TRUE(panel->GetButton(2)->GetFlags() & PBF_SELECTED);
}

TEST_F(ButtonMenuWindow, KeysOnAButtonReachThePanelAndEnterReportsTheChoice) {
    Make({{"A", 0}, {"B", 0}, {"C", 0}});
    SendKey(panel->GetButton(0), WXK_DOWN);
    EXPECT_EQ(control->GetModel().GetSelected(), 1);
    SendKey(panel->GetButton(1), WXK_UP);
    SendKey(panel->GetButton(0), WXK_UP);
    EXPECT_EQ(control->GetModel().GetSelected(), 2);
    sink.Events.clear();
    SendKey(panel->GetButton(2), WXK_RETURN);
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"chosen 2"}));
}

TEST_F(ButtonMenuWindow, SpaceClicksTheButton) {
    Make({{"A", 0}, {"B", 0}});
    sink.Events.clear();
    wxWindow* button = panel->GetButton(0);
    SendKey(button, WXK_SPACE);
    EXPECT_TRUE(panel->GetButton(0)->IsHeld());
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_SPACE;
    button->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"chosen 0"}));
}

TEST_F(ButtonMenuWindow, ReleaseDestroysTheWindowsStillThere) {
    Make({{"A", 0}});
    bool destroyed = false;
    window->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == window) destroyed = true;
        e.Skip();
    });
    EXPECT_EQ(menu->AddRef(), 2u);
    EXPECT_EQ(menu->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(menu->Release(), 0u);
    menu = nullptr;
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(host->GetChildren().empty());
}

TEST_F(ButtonMenuWindow, OwnerWindowGoingFirstLeavesTheControlClosingAndQuiet) {
    Make({{"A", 0}, {"B", 0}});
    sink.Events.clear();
    host->Destroy();
    host = nullptr;
    EXPECT_TRUE(control->IsClosing());
    EXPECT_EQ(control->GetWindow(), nullptr);
    EXPECT_TRUE(sink.Events.empty());
    EXPECT_EQ(menu->Release(), 0u);
    menu = nullptr;
}

TEST(ButtonMenuFactory, TypeOneIsTheButtonMenuAndOthersAreRefused) {
    IControl* control = nullptr;
    ASSERT_EQ(CreateControl(1, &control), CTRL_OK);
    ASSERT_NE(dynamic_cast<CButtonMenuWnd*>(control), nullptr);
    EXPECT_EQ(control->AddRef(), 2u);
    EXPECT_EQ(control->Release(), 1u);
    EXPECT_EQ(control->Release(), 0u);
    for (int type : {0, 4, 5, 7}) {
        IControl* untouched = control;
        EXPECT_EQ(CreateControl(type, &untouched), win::REGDB_E_IIDNOTREG) << type;
        EXPECT_EQ(untouched, control);
    }
    IButtonMenu* menu = nullptr;
    ASSERT_EQ(CreateControlAs<IButtonMenu>(1, &menu), CTRL_OK);
    EXPECT_EQ(menu->SetSink(5, nullptr), win::REGDB_E_IIDNOTREG);
    EXPECT_EQ(menu->Reserved(1, 2, 3), CTRL_OK);
    // never windowed: the last release deletes it all the same
    EXPECT_EQ(menu->Release(), 0u);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
