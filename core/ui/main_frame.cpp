/*
 * Runs the main window from creation to close. CreateFrame builds the window, menu, accelerators
 * and manager, and ShowSaved then puts it on screen. Menu commands and their update events pass
 * through TryBefore, which offers them to the manager before the frame's own handlers. OnSize
 * keeps the last normal rectangle in m_NormalRect, so that SavePlacement can store it even while
 * the window is maximised or minimised. Closing goes through OnClose, where the manager can refuse
 * before anything is destroyed.
 */
#include "core/ui/main_frame.h"

#include <wx/display.h>

#include "core/session/command_ids.h"
#include "core/session/settings_keys.h"
#include "core/text/dictionary.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/func_wnd.h"
#include "core/ui/option_sheet.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "platform/settings_store.h"

namespace {

// The order is the storage order of v in LoadPlacement and SavePlacement: the show state first,
// then the four edges.
const char* const kPlacementNames[5] = {"WindowShowCmd", "WindowLeft", "WindowTop", "WindowRight",
                                        "WindowBottom"};

}  // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
    FreeDictionary();
}

// Returns a dictionary key, not the text itself; callers pass it to LookupText.
std::string CMainFrame::GetMessageKey(int id) {
    switch (id) {
        case 0xE001:
            return "IDL_RES_READY";
        case ID_TOOL_OPTION:
            return "IDL_RES_OPTION";
        case ID_VIEW_FUNCBAR:
            return "IDL_RES_VIEW_CTRL_FUNCBAR";
        case ID_VIEW_DL_STATUS:
            return "IDL_RES_VIEW_CTRL_DL_STATUS";
        case ID_VIEW_DL_HOLD:
            return "IDL_RES_VIEW_CTRL_DL_HOLD";
        case ID_TOOL_FRAMENO:
            return "IDL_RES_EDIT_FRAMENO";
        case ID_FILE_PRINT_SETUP:
            return "IDL_RES_CHANGE_SETUP_PRINTER";
        case ID_FILE_PRINT:
            return "IDL_RES_PRT";
        case ID_FILE_PRINT_PREVIEW:
            return "IDL_RES_PRT_PREV";
        case ID_APP_ABOUT:
            return "IDL_RES_VER_INFO";
        case ID_APP_EXIT:
            return "IDL_RES_EXIT_APP";
        case ID_HELP_FINDER:
            return "IDL_RES_SHOW_HELP";
        case ID_VIEW_TOOLBAR:
            return "IDL_RES_TOOLBAR_S_H";
        case ID_VIEW_STATUS_BAR:
            return "IDL_RES_STSBAR_S_H";
        default:
            return "";
    }
}

// Succeeds only if all five values are present and the show state is 1 or 3. A missing value
// leaves the members untouched.
bool CMainFrame::LoadPlacement() {
    platform::CSettingsStore& user = platform::CSettingsStore::User();
    if (!user.KeyExists(kSettingsKey)) return false;
    std::uint32_t v[5];
    for (int i = 0; i < 5; ++i) {
        if (!user.GetU32(kSettingsKey, kPlacementNames[i], v[i])) return false;
    }
    m_nShowCmd = v[0] == 3 ? 3 : 1;
    // Edges are stored unsigned, and the cast brings negative ones back: 4294967288 becomes -8, as
    // on a display left of the main one.
    for (int i = 0; i < 4; ++i) m_NormalRect[i] = static_cast<std::int32_t>(v[i + 1]);
    return v[0] == 1 || v[0] == 3;
}

// The stored right and bottom edges lie one past the window. A window at left 100 and 800 wide has
// its last column at 899 and stores 900; reading it back subtracts 1 again.
void CMainFrame::SavePlacement() {
    platform::CSettingsStore& user = platform::CSettingsStore::User();
    const wxRect r = IsMaximized() || IsIconized() ? wxRect(wxPoint(m_NormalRect[0], m_NormalRect[1]),
                                                            wxPoint(m_NormalRect[2] - 1, m_NormalRect[3] - 1))
                                                   : GetRect();
    const std::uint32_t v[5] = {
        static_cast<std::uint32_t>(m_nShowCmd), static_cast<std::uint32_t>(r.GetLeft()),
        static_cast<std::uint32_t>(r.GetTop()), static_cast<std::uint32_t>(r.GetRight() + 1),
        static_cast<std::uint32_t>(r.GetBottom() + 1)};
    for (int i = 0; i < 5; ++i) user.SetU32(kSettingsKey, kPlacementNames[i], v[i]);
}

bool CMainFrame::CreateFrame() {
    // Without a stored placement: three quarters of the work area, centred,
    // as the desktop places a new main window of its own.
    const wxRect area = wxDisplay(0u).GetClientArea();
    // A work area of 1920 by 1040 at the origin gives a window of 1440 by 780, placed at 240, 130.
    wxSize size(area.width * 3 / 4, area.height * 3 / 4);
    wxPoint pos(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
    if (LoadPlacement()) {
        const wxRect saved(wxPoint(m_NormalRect[0], m_NormalRect[1]),
                           wxPoint(m_NormalRect[2] - 1, m_NormalRect[3] - 1));
        // Only a rectangle that lies on a present display is used.
        if (saved.width > 100 && saved.height > 100 &&
            wxDisplay::GetFromPoint(saved.GetTopLeft()) != wxNOT_FOUND &&
            wxDisplay::GetFromPoint(saved.GetBottomRight()) != wxNOT_FOUND) {
            pos = saved.GetTopLeft();
            size = saved.GetSize();
        } else {
            // A rectangle that can't be used also drops the maximised state, and the centred
            // default stays in force.
            m_nShowCmd = 1;
        }
    }
    // No one paints over the toolkit's background here: an erase event
    // would still cost a drawing context and style lookups at every repaint.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    if (!wxFrame::Create(nullptr, wxID_ANY, wxString::FromUTF8(LookupText("IDL_RES_MAINFRAME")), pos, size))
        return false;
    testhook::Report(testevent::FrameWindow(size.x, size.y, pos.x, pos.y));
    // Taken from the created window, so a normal rectangle is known even if the window is
    // maximised before any size event has recorded one.
    const wxRect r = GetRect();
    m_NormalRect[0] = r.GetLeft();
    m_NormalRect[1] = r.GetTop();
    m_NormalRect[2] = r.GetRight() + 1;
    m_NormalRect[3] = r.GetBottom() + 1;

    auto* file = new wxMenu;
    file->Append(ID_FILE_PRINT, "Print\tCtrl+P");
    file->Append(ID_FILE_PRINT_PREVIEW, "Print Preview");
    file->Append(ID_FILE_PRINT_SETUP, "Print Setup");
    file->AppendSeparator();
    file->Append(ID_APP_EXIT, "Exit");
    auto* view = new wxMenu;
    view->AppendCheckItem(ID_VIEW_STATUS_BAR, "Status Bar");
    auto* tools = new wxMenu;
    tools->Append(ID_TOOL_OPTION, "Options");
    tools->Append(ID_TOOL_FRAMENO, "Frame Number");
    auto* help = new wxMenu;
    help->Append(ID_APP_ABOUT, "Version");
    help->Append(ID_HELP_FINDER, "Help");
    auto* bar = new wxMenuBar;
    bar->Append(file, "File");
    bar->Append(view, "View");
    bar->Append(tools, "Tools");
    bar->Append(help, "Help");
    SetMenuBar(bar);

    // The twelve function keys and eight editing shortcuts fill the array exactly; one more entry
    // needs a larger array.
    wxAcceleratorEntry entries[20];
    int n = 0;
    // Relies on both the key codes and the command ids being consecutive: i = 4 ties F5 to the
    // fifth function key command.
    for (int i = 0; i < 12; ++i) entries[n++].Set(wxACCEL_NORMAL, WXK_F1 + i, ID_FUNCKEY_F1_CMD + i);
    entries[n++].Set(wxACCEL_CTRL, 'C', ID_EDIT_COPY);
    entries[n++].Set(wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY);
    entries[n++].Set(wxACCEL_CTRL, 'X', ID_EDIT_CUT);
    entries[n++].Set(wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT);
    entries[n++].Set(wxACCEL_CTRL, 'V', ID_EDIT_PASTE);
    entries[n++].Set(wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE);
    entries[n++].Set(wxACCEL_CTRL, 'Z', ID_EDIT_UNDO);
    entries[n++].Set(wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO);
    SetAcceleratorTable(wxAcceleratorTable(n, entries));

    testhook::Report(testevent::kMenu);
    m_pManager = new CCtrlManager();
    // On failure, a manager that already has a native window is left to its parent; only one
    // without a window is deleted here.
    if (!m_pManager->CreateManager(this)) {
        // The half-made window goes with the frame.
        if (!m_pManager->GetHandle()) delete m_pManager;
        m_pManager = nullptr;
        return false;
    }
    // An id with no menu item, such as ID_VIEW_FUNCBAR, is passed over.
    for (int id : {ID_TOOL_OPTION, ID_VIEW_FUNCBAR, ID_TOOL_FRAMENO, ID_FILE_PRINT_SETUP, ID_FILE_PRINT,
                   ID_FILE_PRINT_PREVIEW, ID_APP_ABOUT, ID_APP_EXIT, ID_HELP_FINDER, ID_VIEW_STATUS_BAR}) {
        if (wxMenuItem* item = bar->FindItem(id))
            item->SetHelp(wxString::FromUTF8(LookupText(GetMessageKey(id))));
    }

    // Bound last, so these handlers never run for a frame whose creation failed. TryBefore is an
    // override and can run earlier, hence its check for a null manager.
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &CMainFrame::OnSetFocus, this);
    Bind(wxEVT_MENU, &CMainFrame::OnOptions, this, ID_TOOL_OPTION);
    Bind(wxEVT_MENU, &CMainFrame::OnHelpFinder, this, ID_HELP_FINDER);
    Bind(wxEVT_MENU, &CMainFrame::OnExit, this, ID_APP_EXIT);
    Bind(wxEVT_HELP, &CMainFrame::OnHelp, this);
    Bind(wxEVT_MOUSEWHEEL, &CMainFrame::OnMouseWheel, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
    return true;
}

void CMainFrame::ShowSaved() {
    if (m_nShowCmd == 3) Maximize(true);
    // Shown at once, not after the window manager reported its frame: the
    // deferred show lays the window out at a transient tiny size first (GTK
    // criticals from the menu bar) and lets the manager place it anywhere.
    // wxWidgets 3.2 has no public switch for this; the protected flag is the
    // only way short of realizing the GTK widget ourselves, which would rely
    // on the same internals and bring GTK calls into the frame.
    m_deferShow = false;
    Show(true);
    if (m_pManager) m_pManager->SetFocus();
}

// Returning true ends the event's processing, so the frame's own handlers see only what the
// manager left unhandled.
bool CMainFrame::TryBefore(wxEvent& event) {
    const wxEventType t = event.GetEventType();
    if ((t == wxEVT_MENU || t == wxEVT_UPDATE_UI) && m_pManager && !m_bManagerClosed) {
        const int id = event.GetId();
        // A function key whose entry is disabled does nothing, by accelerator or button.
        if (t == wxEVT_MENU && id >= ID_FUNCKEY_F1_CMD && id <= ID_FUNCKEY_F12_CMD &&
            !m_pManager->IsFuncKeyEnabled(id))
            return true;
        // The local variant does not pass an unhandled event up to the parent. Otherwise the
        // command would climb back to this frame and be offered to the manager again without end.
        if (m_pManager->ProcessWindowEventLocally(event)) return true;
    }
    return wxFrame::TryBefore(event);
}

// The first pass closes the manager's forms, then the manager, then the frame. With no manager
// left there is nothing to ask, and the frame goes at once.
void CMainFrame::OnClose(wxCloseEvent& event) {
    if (m_bManagerClosed || !m_pManager) {
        Destroy();
        return;
    }
    // CloseAll runs only after CanCloseAll has agreed; a refusal from either keeps the manager and
    // the frame.
    if (!m_pManager->CanCloseAll() || !m_pManager->CloseAll()) {
        if (m_pManager->GetForms().IsCloseWaitingForModal()) testhook::Report(testevent::kCloseWaitsForBox);
        if (event.CanVeto()) event.Veto();
        return;
    }
    // Set before the manager is destroyed, so that TryBefore routes no more commands to it while
    // it goes down.
    m_bManagerClosed = true;
    m_pManager->Destroy();
    m_pManager = nullptr;
    // Must come before the frame's own Destroy, as it reads the window's state and rectangle.
    SavePlacement();
    testhook::Report(testevent::kFrameClosed);
    Destroy();
}

// A minimised window changes neither the show state nor the rectangle, so one minimised from
// maximised is still saved as maximised. Skipping the event lets wxFrame go on to resize its
// contents.
void CMainFrame::OnSize(wxSizeEvent& event) {
    if (IsMaximized()) {
        m_nShowCmd = 3;
    } else if (!IsIconized()) {
        m_nShowCmd = 1;
        const wxRect r = GetRect();
        m_NormalRect[0] = r.GetLeft();
        m_NormalRect[1] = r.GetTop();
        m_NormalRect[2] = r.GetRight() + 1;
        m_NormalRect[3] = r.GetBottom() + 1;
    }
    event.Skip();
}

// The frame itself has no use for the keyboard focus and hands it to the manager while there is
// one.
void CMainFrame::OnSetFocus(wxFocusEvent& event) {
    if (m_pManager) {
        m_pManager->SetFocus();
        return;
    }
    event.Skip();
}

void CMainFrame::OnOptions(wxCommandEvent&) {
    if (!m_pManager) return;
    // The sheet lives on the stack and is gone when this handler returns, so RunOptions must not
    // leave it in use.
    COptionSheet sheet(this, wxString::FromUTF8(LookupText("IDL_RES_OPTIONPROP_TITLE")));
    m_pManager->RunOptions(&sheet);
}

void CMainFrame::OnHelpFinder(wxCommandEvent&) {
    wxGetApp().WinHelp(0, HH_DISPLAY_TOPIC);
}

void CMainFrame::OnHelp(wxHelpEvent&) {
    if (m_pManager) wxGetApp().WinHelp(m_pManager->GetHelpContext(), HH_HELP_CONTEXT);
}

// Turns the wheel into a menu command, so that it takes the same route through TryBefore to the
// manager. The command carries neither distance nor direction.
void CMainFrame::OnMouseWheel(wxMouseEvent&) {
    wxCommandEvent command(wxEVT_MENU, ID_MOUSEWHEEL);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

void CMainFrame::OnExit(wxCommandEvent&) {
    // Close raises the close event, so leaving by the menu passes the same checks in OnClose as
    // the window's close button.
    Close();
}

// Alt+Tab asks for the next pane and Alt+Shift+Tab for the previous one. The key event is skipped
// in every case, so other keys reach the focused window as usual.
void CMainFrame::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_TAB && event.AltDown()) {
        wxCommandEvent command(wxEVT_MENU, event.ShiftDown() ? ID_PREV_PANE : ID_NEXT_PANE);
        command.SetEventObject(this);
        ProcessWindowEvent(command);
    }
    event.Skip();
}
