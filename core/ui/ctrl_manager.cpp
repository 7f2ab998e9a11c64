#include "core/ui/ctrl_manager.h"

#include <wx/settings.h>

#include "core/comm/pass_thru_thread.h"
#include "core/comm/result_code.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/session/command_ids.h"
#include "core/text/dictionary.h"
#include "core/ui/ctrl_manager_catalog.h"
#include "core/ui/form_factory.h"
#include "core/ui/func_key_bar.h"
#include "core/ui/func_wnd.h"
#include "core/ui/lamp_status_bar.h"
#include "core/ui/option_sheet.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "platform/settings_store.h"

namespace {

VIEW_FONT DefaultGuiFont() {
    const wxFont f = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    VIEW_FONT v;
    v.FaceName = f.GetFaceName().utf8_string();
    v.Height = -f.GetPixelSize().y;
    v.Weight = f.GetNumericWeight();
    return v;
}

wxString Text(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

}  // namespace

CCtrlManager::CCtrlManager()
    : m_Forms(*this),
      m_Bridge([this](std::uint32_t message,
                      void* request) { return m_pThread && m_pThread->Post(message, request); },
               [](const std::string& key) { return LookupText(key); }) {}

CCtrlManager::~CCtrlManager() {
    // The thread ends after the requests it holds and is joined here, so no
    // reply can reach a manager that is gone.
    if (m_pThread) {
        m_pThread->PostQuit();
        m_pThread->Join();
        m_pThread.reset();
    }
    m_Forms.DestroyAll();
}

bool CCtrlManager::CreateManager(wxFrame* frame) {
    m_pFrame = frame;
    m_pSettingsData = std::make_unique<CManagerSettings>(platform::CSettingsStore::User(),
                                                         platform::CSettingsStore::Machine());
    // No registered interface: no window and a silent end.
    if (!m_pSettingsData->LoadSettings(DefaultGuiFont, wxGetApp().m_nAnsiCodePage)) {
        testhook::Report(testevent::kSettingsNotLoaded);
        return false;
    }
    testhook::Report(testevent::kSettingsLoaded);
    if (!m_pSettingsData->SaveSettings()) {
        testhook::Report(testevent::kSettingsNotSaved);
        return false;
    }
    testhook::Report(testevent::kSettings);
    // No one paints over the toolkit's background here: an erase event
    // would still cost a drawing context and style lookups at every repaint.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    if (!wxWindow::Create(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxBORDER_THEME | wxCLIP_CHILDREN | wxWANTS_CHARS))
        return false;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    MeasureCell();

    m_pStatusBar = new CLampStatusBar(frame);
    frame->SetStatusBar(m_pStatusBar);
    m_pStatusBar->Show((m_pSettingsData->m_nViewBarFlags & kBarStatus) != 0);
    m_pStatusBar->SetStatusText(Text("IDL_RES_READY"), 0);
    m_Bridge.SetLamp([this](bool active) {
        if (m_pStatusBar) m_pStatusBar->SetActive(active);
    });

    m_pFuncKeyBar = new CFuncKeyBar(frame);
    for (int i = 0; i < kFuncKeyCount; ++i)
        m_pFuncKeyBar->Button(i)->SetCaption(wxString::FromUTF8(LookupText(m_FuncKeys.CaptionKey(i))));
    m_pFuncKeyBar->Show((m_pSettingsData->m_nViewBarFlags & kBarFuncKeys) != 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pFuncKeyBar, 0, wxEXPAND);
    sizer->Add(this, 1, wxEXPAND);
    frame->SetSizer(sizer);
    // Twelve whole keys and some room for the screen below them: the client
    // size the window manager is told is taken before the menu and status
    // bars have their heights, so the bar alone would be covered.
    frame->SetMinClientSize(
        wxSize(m_pFuncKeyBar->GetMinSize().x, m_pFuncKeyBar->GetMinSize().y + frame->FromDIP(200)));
    frame->Layout();

    TranslateMenu(frame);

    m_pCatalog = std::make_unique<CatalogHolder>(wxGetApp().m_strDatabaseDir);
    testhook::Report(testevent::kBars);
    m_pCatalog->Catalog.BuildCatalog();
    testhook::Report(testevent::kCatalogue);

    m_pThread =
        std::make_unique<CPassThruThread>([this](std::uint32_t reply, void* request, std::uint32_t result) {
            CallAfter([this, reply, request, result] { OnThreadReply(reply, request, result); });
        });
    if (!m_pThread->Start()) {
        m_pThread.reset();
        return false;
    }
    m_Bridge.SetKeepAlive([this](const PASSTHRU_MSG* testerPresent) {
        if (!m_pThread) return;
        if (testerPresent)
            m_pThread->StartKeepAlive(*testerPresent);
        else
            m_pThread->StopKeepAlive();
    });
    m_OpenRequest.VendorKey = m_pSettingsData->m_strVendorPath;
    m_OpenRequest.DeviceKey = m_pSettingsData->m_strDevicePath;
    m_pThread->Post(WM_PT_OPEN, &m_OpenRequest);

    Bind(wxEVT_SIZE, &CCtrlManager::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &CCtrlManager::OnSetFocus, this);
    Bind(wxEVT_PAINT, &CCtrlManager::OnPaint, this);
    Bind(wxEVT_IDLE, &CCtrlManager::OnIdle, this);
    Bind(wxEVT_MENU, &CCtrlManager::OnFuncKey, this, ID_FUNCKEY_F1_CMD, ID_FUNCKEY_F12_CMD);
    Bind(wxEVT_UPDATE_UI, &CCtrlManager::OnUpdateFuncKey, this, ID_FUNCKEY_F1_CMD, ID_FUNCKEY_F12_CMD);
    Bind(wxEVT_MENU, &CCtrlManager::OnToggleFuncBar, this, ID_VIEW_FUNCBAR);
    Bind(wxEVT_UPDATE_UI, &CCtrlManager::OnUpdateFuncBar, this, ID_VIEW_FUNCBAR);
    Bind(wxEVT_MENU, &CCtrlManager::OnToggleStatusBar, this, ID_VIEW_STATUS_BAR);
    Bind(wxEVT_UPDATE_UI, &CCtrlManager::OnUpdateStatusBar, this, ID_VIEW_STATUS_BAR);
    Bind(wxEVT_MENU, &CCtrlManager::OnAbout, this, ID_APP_ABOUT);
    BindFileCommands();
    return true;
}

wxFont CCtrlManager::GetScreenFont() const {
    const VIEW_FONT& v = m_pSettingsData->m_ViewFont;
    const int pixels = v.Height < 0 ? -v.Height : v.Height;
    if (v.FaceName.empty() || pixels == 0 || pixels > 500)
        return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    wxFont f(wxFontInfo(wxSize(0, pixels)).FaceName(wxString::FromUTF8(v.FaceName)));
    if (v.Weight >= 1 && v.Weight <= 1000) f.SetNumericWeight(v.Weight);
    return f.IsOk() ? f : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

void CCtrlManager::MeasureCell() {
    wxClientDC dc(this);
    dc.SetFont(GetScreenFont());
    const wxSize s = dc.GetTextExtent("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    m_nCellWidth = s.x / 62;
    m_nCellHeight = s.y;
}

void CCtrlManager::TranslateMenu(wxFrame* frame) {
    wxMenuBar* bar = frame->GetMenuBar();
    if (!bar) return;
    const char* menus[] = {"IDL_RES_MENUBAR_FILE", "IDL_RES_MENUBAR_VIEW", "IDL_RES_MENUBAR_TOOL",
                           "IDL_RES_MENUBAR_HELP"};
    for (size_t i = 0; i < 4 && i < bar->GetMenuCount(); ++i) bar->SetMenuLabel(i, Text(menus[i]));
    auto set = [&](int id, const wxString& text) {
        if (wxMenuItem* item = bar->FindItem(id)) item->SetItemLabel(text);
    };
    set(ID_FILE_PRINT, Text("IDL_RES_FILE_PRINT1") + "\t" + Text("IDL_RES_FILE_PRINT2"));
    set(ID_FILE_PRINT_PREVIEW, Text("IDL_RES_FILE_PRINT_PREV"));
    set(ID_FILE_PRINT_SETUP, Text("IDL_RES_FILE_SETUP_PRINTER"));
    set(ID_APP_EXIT, Text("IDL_RES_FILE_QUIT"));
    set(ID_VIEW_STATUS_BAR, Text("IDL_RES_VIEW_STATUSBAR"));
    if (wxMenu* view = bar->GetMenu(1); view && !bar->FindItem(ID_VIEW_FUNCBAR)) {
        view->InsertCheckItem(0, ID_VIEW_FUNCBAR, Text("IDL_RES_CTRL_FUNCBAR"));
    }
    set(ID_TOOL_OPTION, Text("IDL_RES_TOOL_OPTION"));
    set(ID_TOOL_FRAMENO, Text("IDL_RES_TOOL_FRAMENO"));
    set(ID_APP_ABOUT, Text("IDL_RES_HELP_VERSION"));
    set(ID_HELP_FINDER, Text("IDL_RES_HELP_HELP"));
}

bool CCtrlManager::Destroy() {
    if (m_bDestroying) return true;
    m_bDestroying = true;
    if (m_pStatusBar) {
        if (m_pStatusBar->IsShown())
            m_pSettingsData->m_nViewBarFlags |= kBarStatus;
        else
            m_pSettingsData->m_nViewBarFlags &= ~kBarStatus;
    }
    if (m_pSettingsData) m_pSettingsData->SaveSettings();
    return wxWindow::Destroy();
}

CFuncWnd* CCtrlManager::GetActiveForm() const {
    return static_cast<CFuncWnd*>(m_Forms.GetActiveForm());
}

void CCtrlManager::SetFuncKey(int index, const FUNCKEY_DEF* def) {
    if (!def || !m_FuncKeys.SetFuncKey(index, *def)) return;
    if (!m_pFuncKeyBar) return;
    CFuncKeyButton* button = m_pFuncKeyBar->Button(index);
    button->Enable(def->enabled);
    if (def->key) button->SetCaption(wxString::FromUTF8(LookupText(def->key)));
}

IForm* CCtrlManager::CreateForm(FormClass cls, std::uint32_t formId, platform::CArchiveReader* archive) {
    const FormFactory* factory = FindFormFactory(cls);
    if (!factory) return nullptr;
    CFuncWnd* form = (*factory)(this, formId, archive);
    if (!form) return nullptr;
    const wxRect rect(wxPoint(0, 0), GetClientSize());
    if (!form->Create(rect, this)) {
        delete form;
        return nullptr;
    }
    // The screen may keep records of the current database.
    m_Bridge.Pin(form->GetFormSerial());
    return form;
}

void CCtrlManager::DestroyForm(IForm* form) {
    auto* f = static_cast<CFuncWnd*>(form);
    m_Bridge.Forget(f);
    m_Bridge.Unpin(f->GetFormSerial());
    f->wxWindow::Destroy();
}

void CCtrlManager::PostFrameClose() {
    if (m_pFrame) m_pFrame->GetEventHandler()->CallAfter([frame = m_pFrame] { frame->Close(); });
}

bool CCtrlManager::RunFormAction(FormAction action, std::uint32_t formId) {
    if (action == FormAction::kLoadDataFile) return LoadDataFile(formId);
    if (action == FormAction::kShowModelList) return ShowModelList();
    if (action == FormAction::kOpenManual) return OpenManual();
    return false;
}

void CCtrlManager::PostFormClosed(CFormBase* form) {
    testhook::Report(testevent::ScreenClosed(form->GetFormId()));
    const std::uint64_t serial = form->GetFormSerial();
    CallAfter([this, serial] { m_Forms.OnFormClosed(serial); });
}

bool CCtrlManager::SaveFormSettings(CFormBase* form) {
    return SerializeFormSettings(form, false);
}

int CCtrlManager::ShowErrorBox(std::uint32_t code, unsigned type) {
    return ::ShowError(code, type);
}

void CCtrlManager::PostConnect(PT_CONNECT* request, CFormBase* form) {
    m_Bridge.PostConnect(request, form);
}
void CCtrlManager::PostDisconnect(CFormBase* form) {
    m_Bridge.PostDisconnect(form);
}
void CCtrlManager::PostTransaction(PT_TRANSACTION* request, CFormBase* form) {
    m_Bridge.PostTransaction(request, form);
}
void CCtrlManager::PostFastInit(PT_FASTINIT* request, CFormBase* form) {
    m_Bridge.PostFastInit(request, form);
}
void CCtrlManager::PostFiveBaudInit(PT_FIVEBAUD* request, CFormBase* form) {
    m_Bridge.PostFiveBaudInit(request, form);
}
void CCtrlManager::PostSetConfig(SCONFIG_LIST* request, CFormBase* form) {
    m_Bridge.PostSetConfig(request, form);
}

void CCtrlManager::OnThreadReply(std::uint32_t reply, void* request, std::uint32_t result) {
    if (reply == WM_PT_OPEN_DONE) {
        OnOpenDone(result);
        return;
    }
    if (reply == WM_PT_CLOSE_DONE) return;
    m_Bridge.Dispatch(reply, request, result);
}

void CCtrlManager::OnOpenDone(std::uint32_t result) {
    testhook::Report(testevent::InterfaceOpenResult(result));
    if (result == 0) {
        if (!OpenForm(1))
            testhook::Report(testevent::kMainMenuNotOpened);
        else
            testhook::Report(testevent::kMainMenuOpened);
        return;
    }
    BeginModal();
    ShowErrorBox(result, 0);
    EndModal();
    OpenForm(0);
}

bool CCtrlManager::TryBefore(wxEvent& event) {
    // Commands and their update requests go to the active screen first.
    const wxEventType t = event.GetEventType();
    if ((t == wxEVT_MENU || t == wxEVT_UPDATE_UI) && !m_bDestroying) {
        if (CFuncWnd* top = GetActiveForm(); top && top->IsEnabled()) {
            if (top->ProcessWindowEventLocally(event)) return true;
        }
    }
    return wxWindow::TryBefore(event);
}

void CCtrlManager::OnFuncKey(wxCommandEvent& event) {
    if (!m_FuncKeys.IsCommandEnabled(CommandNumber(event.GetId()))) return;
    switch (event.GetId()) {
        case ID_FUNCKEY_F1_CMD:
            wxGetApp().WinHelp(GetHelpContext(), HH_HELP_CONTEXT);
            break;
        case ID_FUNCKEY_F12_CMD:
            m_Forms.ChangeForm(0, 0);
            break;
        case ID_FUNCKEY_F1_CMD + 7:  // F8
            PrintForm(GetActiveForm());
            break;
        case ID_FUNCKEY_F1_CMD + 9:  // F10
            ToggleSIUnit();
            break;
        default:
            break;
    }
}

void CCtrlManager::OnUpdateFuncKey(wxUpdateUIEvent& event) {
    event.Enable(m_FuncKeys.IsCommandEnabled(CommandNumber(event.GetId())));
}

void CCtrlManager::OnToggleFuncBar(wxCommandEvent&) {
    m_pSettingsData->m_nViewBarFlags ^= kBarFuncKeys;
    m_pFuncKeyBar->Show((m_pSettingsData->m_nViewBarFlags & kBarFuncKeys) != 0);
    m_pFrame->Layout();
}

void CCtrlManager::OnUpdateFuncBar(wxUpdateUIEvent& event) {
    event.Check((m_pSettingsData->m_nViewBarFlags & kBarFuncKeys) != 0);
}

void CCtrlManager::OnToggleStatusBar(wxCommandEvent&) {
    m_pStatusBar->Show(!m_pStatusBar->IsShown());
    m_pFrame->SendSizeEvent();
}

void CCtrlManager::OnUpdateStatusBar(wxUpdateUIEvent& event) {
    event.Check(m_pStatusBar && m_pStatusBar->IsShown());
}

void CCtrlManager::OnSize(wxSizeEvent& event) {
    const wxSize size = GetClientSize();
    for (IForm* f : m_Forms.Stack()) static_cast<CFuncWnd*>(f)->SetSize(0, 0, size.x, size.y);
    event.Skip();
}

void CCtrlManager::OnSetFocus(wxFocusEvent& event) {
    if (CFuncWnd* top = GetActiveForm()) {
        top->SetFocus();
        return;
    }
    event.Skip();
}

void CCtrlManager::OnIdle(wxIdleEvent& event) {
    event.Skip();
    // The keys reach the frame only through a focused window: when the window
    // that had the focus went away (a closed screen, a hidden child), the
    // active screen takes it, as it does when it becomes active.
    if (m_bDestroying || m_pFrame == nullptr || !m_pFrame->IsActive() || m_Forms.IsModal()) return;
    if (wxWindow::FindFocus() != nullptr) return;
    if (CFuncWnd* top = GetActiveForm(); top != nullptr && top->IsShown() && top->IsEnabled()) {
        top->FocusForm();
        testhook::Report(testevent::kFocusGivenToActiveScreen);
    }
}

void CCtrlManager::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    static bool first = true;
    if (first) {
        first = false;
        testhook::Report(testevent::kFramePainted);
    }
}

int CCtrlManager::RunOptions(COptionSheet* sheet) {
    auto* page = sheet->BuildPages(m_pSettingsData->m_strVendorPath, m_pSettingsData->m_strDevicePath,
                                   m_pSettingsData->m_ViewFont, m_pSettingsData->m_Units);
    BeginModal();
    const int result = sheet->ShowModal();
    const bool shown = EndModal();
    if (result == wxID_OK) {
        m_pSettingsData->m_strVendorPath = page->m_strVendorPath;
        m_pSettingsData->m_strDevicePath = page->m_strDevicePath;
        m_pSettingsData->m_Units = sheet->UnitTable();
        // Units take effect at once: saved, given to every item, told to every screen.
        if (shown && !ApplyUnits(true)) return -1;
    }
    return result == wxID_OK ? 1 : 2;
}
