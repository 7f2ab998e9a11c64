/*
 * Connects the window framework to the logic that wakes ECUs: timer ticks and close requests go
 * into the logic, and the logic's own wishes come back through IInitEcuServices, mostly as plain
 * forwards to the manager window. Create sets up the hidden window, the timer and the dialog
 * before it queues the logic's Open, so the first step finds them ready. The dialog is shared
 * state: ChangeForm and the destructor both close it, and the progress calls check that it is
 * still there. The forwards use the manager window unchecked, so they need a created screen.
 */
#include "screens/initecu/ctrl_init_ecu.h"

#include <chrono>

#include "controls/win_names.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/session/form_id.h"
#include "core/text/dictionary.h"
#include "core/text/text_format.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/initecu/init_ecu_dlg.h"
#include "screens/initecu/init_ecu_forms.h"

namespace {

// Help topic of the start-diagnosis screen, which has no system row to take one from.
constexpr std::uint32_t kStartDiagHelpId = 10026;

bool RegisterInitScreens() {
    RegisterFormFactory(kInitEcuScreen, [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
        return static_cast<CFuncWnd*>(new CCtrlInitEcu(formId));
    });
    return RegisterFormFactory(kStartDiagScreen,
                               [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
                                   return static_cast<CFuncWnd*>(new CCtrlStartDiag(formId));
                               });
}

// The initialiser does the work: both factories are registered during static initialisation, and
// the value is only the second call's result.
const bool kRegistered = RegisterInitScreens();

}  // namespace

// The flag picks the logic class once; the logic gets this screen twice, for its two roles as form
// and as services.
CEcuInitScreen::CEcuInitScreen(std::uint32_t formId, bool startDiag)
    : CFuncWnd(kTypeInitEcu, formId), m_bStartDiag(startDiag) {
    if (startDiag)
        m_pLogic = std::make_unique<CStartDiagLogic>(*this, *this);
    else
        m_pLogic = std::make_unique<CInitEcuLogic>(*this, *this);
}

// The timer stops first so that no tick reaches a screen that is going away; closing the dialog
// cuts its link to this object, which its cancel callback captured.
CEcuInitScreen::~CEcuInitScreen() {
    m_Timer.Stop();
    CloseDialog();
}

wxWindow* CEcuInitScreen::MainWindow() const {
    return m_pManagerWindow ? m_pManagerWindow->GetParent() : nullptr;
}

bool CEcuInitScreen::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    (void)kRegistered;
    // The form id doubles as the system id here. A start-diagnosis screen covers many systems, so
    // it has no row and must not touch `row` below.
    const DIAG_SYSTEM* row = m_bStartDiag ? nullptr : FindDiagSystem(m_nFormId);
    // An unknown system is refused before any window exists, so there is nothing to undo.
    if (!m_bStartDiag && !row) return false;
    if (!CFuncWnd::Create(rect, parent, id)) return false;
    SetLabel("INITCTRL");
    m_bTransparent = true;
    Hide();  // the screen below stays visible
    m_Timer.SetOwner(this);
    Bind(wxEVT_TIMER, &CEcuInitScreen::OnTimer, this);
    // A row without its own help topic (0) falls back to 10000.
    m_nHelpContextId = m_bStartDiag ? kStartDiagHelpId : (row->nHelpContextId ? row->nHelpContextId : 10000);
    m_Dialog = new CInitEcuDlg(MainWindow(), m_bStartDiag, m_nHelpContextId, [this] { OnCancelled(); });
    testhook::Report(m_bStartDiag ? testevent::kStartDiagnosisOpened : testevent::kEcuInitialisationOpened);
    // The first step may already leave the screen: it runs once the screen is on the stack.
    CallAfter([this] {
        // The casts are valid because the constructor chose the logic class by the same flag.
        if (m_bStartDiag)
            static_cast<CStartDiagLogic&>(*m_pLogic).Open();
        else
            static_cast<CInitEcuLogic&>(*m_pLogic).Open(m_nFormId);
    });
    return true;
}

void CEcuInitScreen::ShowForm(bool) {
    // Never drawn: the screen below shows through.
}

void CEcuInitScreen::OnCancelled() {
    testhook::Report(testevent::kInitCancelled);
    ChangeForm(0, 0);
}

// Leaving through here takes the dialog down first, whoever asks: cancel, reactivation or another
// caller. A dialog already closed does no harm.
bool CEcuInitScreen::ChangeForm(std::uint32_t formId, std::uint32_t popFlags) {
    CloseDialog();
    return CFuncWnd::ChangeForm(formId, popFlags);
}

void CEcuInitScreen::OnActivateForm(int reason) {
    // On top again: the ECU's screens above have closed, so the session ends.
    if (reason == kActivateReactivated) ChangeForm(0, 0);
}

// Does not leave the screen itself: it marks the close as pending and hands the request to the
// logic.
bool CEcuInitScreen::RequestClose() {
    m_bClosePending = true;
    m_pLogic->RequestClose();
    return true;
}

void CEcuInitScreen::OnTimer(wxTimerEvent&) {
    m_pLogic->OnTimer();
}

CSessionBridge& CEcuInitScreen::Bridge() {
    return m_pManagerWindow->GetBridge();
}

void CEcuInitScreen::SetSessionActive(bool active) {
    m_pManagerWindow->SetSessionActive(active);
}

void CEcuInitScreen::StartTimer(unsigned ms) {
    // A wxTimer started this way repeats until KillTimer or the destructor stops it.
    m_Timer.Start(static_cast<int>(ms));
}

void CEcuInitScreen::KillTimer() {
    m_Timer.Stop();
}

// Taken from the steady clock, so a change of the system time cannot disturb it; only differences
// between two calls mean anything.
std::uint64_t CEcuInitScreen::NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void CEcuInitScreen::CloseDialog() {
    if (!m_Dialog) return;
    // The member is cleared before anything else is called, so a nested CloseDialog returns at
    // once.
    CInitEcuDlg* dialog = m_Dialog.get();
    m_Dialog = nullptr;
    dialog->DetachOwner();
    // Enabled before the dialog is destroyed: Windows does not activate a disabled window and
    // could bring another program to the front instead.
    if (wxWindow* main = MainWindow()) main->Enable();
    dialog->Destroy();
}

void CEcuInitScreen::SetProgressRange(int total) {
    if (m_Dialog) m_Dialog->SetProgressRange(total);
}

void CEcuInitScreen::SetProgress(int position) {
    if (m_Dialog) m_Dialog->SetProgress(position);
    // Reported even when the dialog is already gone.
    testhook::Report(testevent::InitProgress(position));
}

bool CEcuInitScreen::OpenEcu(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) {
    if (testhook::Enabled()) {
        // Readable form for the test hook only: stops at the first zero byte or after 16, and
        // shows bytes outside printable ASCII as '?'. The bytes 41 05 42 00 give "A?B". OpenEcu
        // below still gets the raw bytes.
        auto text = [](const std::uint8_t* id) {
            std::string s;
            for (int i = 0; i < 16 && id[i]; ++i)
                s += id[i] >= 0x20 && id[i] < 0x7F ? static_cast<char>(id[i]) : '?';
            return s;
        };
        testhook::Report(testevent::EcuIdentified(text(ident1), text(ident2)));
    }
    return m_pManagerWindow->OpenEcu(ident1, ident2, 0);
}

void CEcuInitScreen::AskFrameNumber() {
    m_pManagerWindow->AskFrameNumber();
}

void CEcuInitScreen::ReportNoDatabase() {
    const std::string folder = wxGetApp().m_strDatabaseDir;
    ShowMessage(FormatText(LookupText("IDL_MSG_NO_DATABASE"), "%s", {folder}), win::MB_ICONERROR);
}

// Without a catalog no system counts as present.
bool CEcuInitScreen::HasSystem(std::uint32_t systemId) {
    CVehicleDbCatalog* catalog = m_pManagerWindow->GetCatalog();
    return catalog && catalog->HasSystem(systemId);
}

bool CEcuInitScreen::LoadDatabase(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) {
    return m_pManagerWindow->LoadDatabase(ident1, ident2) != nullptr;
}

void CEcuInitScreen::BuildSystemMenu() {
    m_pManagerWindow->BuildSystemMenu();
}

bool CEcuInitScreen::EnableSystemMenuItem(std::uint32_t systemId) {
    return m_pManagerWindow->EnableSystemMenuItem(systemId);
}

std::uint32_t CEcuInitScreen::GetAvailableItems() {
    return m_pManagerWindow->GetAvailableItems();
}

void CEcuInitScreen::OfferVin(const std::string& vin) {
    // The VIN is the vehicle's frame number: it is printed and saved as such.
    m_pManagerWindow->SetFrameNumber(vin, false);
}

void CEcuInitScreen::SaveSystemSettings() {
    // Without an ECU link the call does nothing.
    if (m_pManagerWindow->GetBridge().GetEcuLink()) m_pManagerWindow->SerializeSystemSettings(false);
}
