/*
 * Shows the bytes of a repeated ECU read as a 16 by 16 hex grid and lets the user start, hold,
 * scroll back and export the readings. The session owns the reading and its ring of records; the
 * dialog copies the bytes to show into m_Current and draws them with RefreshGrid. SetRunState is
 * the one place that switches between running and held, and a start needs ValidateLid first.
 * Leaving goes through Leave, which holds the reading and ends the modal loop at once or when the
 * session reports that it is ready. The save dialog and the CSV writer at the end serve the Save
 * button.
 */
#include "screens/datadump/data_dump_dlg.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/items/item_text.h"
#include "core/text/text_format.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/datadump/ctrl_data_dump.h"
#include "screens/datadump/data_dump_session.h"

namespace {

constexpr int IDC_DUMP_LID = 1135;
constexpr int IDC_DUMP_STARTHOLD = 1134;
constexpr int IDC_DUMP_SAVE = 1139;
constexpr int IDC_DUMP_EXIT = 1140;
constexpr int IDC_DUMP_SCROLL = 1141;
constexpr int IDC_DUMP_LIST = 1137;
constexpr int IDC_DUMP_STATUS1 = 1053;
constexpr int IDC_DUMP_STATUS2 = 1054;
constexpr int IDC_DUMP_EXECUTE = 1148;
// The order is that of the five command bytes: index i here is byte i of the session's command and
// of the check in Execute.
constexpr int IDC_DUMP_FIELDS[5] = {1143, 1144, 1145, 1146, 1147};  // CPID, CO1-CO4
constexpr const char* kFieldLabels[5] = {"IDL_RES_DATADUMP_CPID", "IDL_RES_DATADUMP_CO1",
                                         "IDL_RES_DATADUMP_CO2", "IDL_RES_DATADUMP_CO3",
                                         "IDL_RES_DATADUMP_CO4"};
constexpr int IDC_DUMPSAVE_VALUE = 1149;
constexpr int IDC_DUMPSAVE_ALL = 1150;

wxString W(const std::string& text) {
    return wxString::FromUTF8(text);
}

std::string Hex2(unsigned value) {
    char text[8];
    // Only the low byte is printed, always as two digits: 5 gives "05" and 0x1A5 gives "A5".
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

}  // namespace

// The frame is the parent, not the screen, so the dialog is not destroyed along with the screen.
// The session belongs to the owner, so both m_pOwner and m_Session are usable only until Abandon.
CDataDumpDlg::CDataDumpDlg(CCtrlDataDumpBase* owner, CDataDumpSession& session, bool withCommand)
    : wxDialog(owner->DialogParent(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pOwner(owner),
      m_Session(session),
      m_bCommand(withCommand) {
    // The controls must exist before the bindings below, which use m_pScroll directly.
    BuildControls();
    Bind(wxEVT_BUTTON, &CDataDumpDlg::OnStartHold, this, IDC_DUMP_STARTHOLD);
    Bind(wxEVT_BUTTON, &CDataDumpDlg::OnSave, this, IDC_DUMP_SAVE);
    Bind(wxEVT_BUTTON, &CDataDumpDlg::OnExit, this, IDC_DUMP_EXIT);
    Bind(wxEVT_BUTTON, &CDataDumpDlg::OnExecute, this, IDC_DUMP_EXECUTE);
    Bind(wxEVT_CLOSE_WINDOW, &CDataDumpDlg::OnClose, this);
    // The dialog ends only through Leave, which waits for outstanding replies.
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent&) {}, wxID_OK);
    // Handling the cancel id here replaces the default of wxDialog, which would end the loop
    // without holding the reading.
    Bind(wxEVT_BUTTON, &CDataDumpDlg::OnExit, this, wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, &CDataDumpDlg::OnCharHook, this);
    m_pScroll->Bind(wxEVT_SCROLL_LINEUP, &CDataDumpDlg::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_LINEDOWN, &CDataDumpDlg::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_PAGEUP, &CDataDumpDlg::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_PAGEDOWN, &CDataDumpDlg::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_THUMBTRACK, &CDataDumpDlg::OnScroll, this);
    m_pScroll->Bind(wxEVT_SCROLL_THUMBRELEASE, &CDataDumpDlg::OnScroll, this);
    SetRunState(CDataDumpSession::kHeld);
    m_pLid->SetFocus();
}

CDataDumpDlg::~CDataDumpDlg() = default;

std::string CDataDumpDlg::Tr(const char* key) const {
    return ItemText(key);
}

void CDataDumpDlg::BuildControls() {
    SetTitle(W(Tr("IDL_RES_DATADUMP_TITLE")));
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* lidRow = new wxBoxSizer(wxHORIZONTAL);
    lidRow->Add(new wxStaticText(this, 1152, W(Tr("IDL_RES_DATADUMP_LIDS"))), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    lidRow->Add(new wxStaticText(this, 1151, W(Tr("IDL_RES_DATADUMP_LID")), wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL),
                0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pLid = new wxTextCtrl(this, IDC_DUMP_LID, wxString(), wxDefaultPosition, wxSize(48, -1));
    m_pLid->SetMaxLength(2);
    // Bound to each edit itself, so the handler finds the one to correct through the event object.
    m_pLid->Bind(wxEVT_TEXT, &CDataDumpDlg::OnUpperCase, this);
    lidRow->Add(m_pLid, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(lidRow, 0, wxALL, 8);

    if (m_bCommand) {
        auto* cmdRow = new wxBoxSizer(wxHORIZONTAL);
        cmdRow->Add(new wxStaticText(this, 1158, W(Tr("IDL_RES_DATADUMP_LIDS"))), 0,
                    wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        for (int i = 0; i < 5; ++i) {
            cmdRow->Add(new wxStaticText(this, 1153 + i, W(Tr(kFieldLabels[i]))), 0,
                        wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
            m_pFields[i] =
                new wxTextCtrl(this, IDC_DUMP_FIELDS[i], wxString(), wxDefaultPosition, wxSize(44, -1));
            m_pFields[i]->SetMaxLength(2);
            m_pFields[i]->Bind(wxEVT_TEXT, &CDataDumpDlg::OnUpperCase, this);
            cmdRow->Add(m_pFields[i], 0, wxALIGN_CENTER_VERTICAL);
        }
        m_pExecute = new wxButton(this, IDC_DUMP_EXECUTE, W(Tr("IDL_RES_DATADUMP_ACEXEC")));
        cmdRow->Add(m_pExecute, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
        top->Add(cmdRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    }

    m_pScroll = new wxScrollBar(this, IDC_DUMP_SCROLL, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    // A thumb of 1 in a range of 101 gives the positions 0 to 100, with steps of 10 for a page.
    m_pScroll->SetScrollbar(0, 1, 101, 10);
    top->Add(m_pScroll, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
    m_pStatus1 = new wxStaticText(this, IDC_DUMP_STATUS1, wxString(), wxDefaultPosition, wxSize(220, -1));
    m_pStatus2 = new wxStaticText(this, IDC_DUMP_STATUS2, wxString(), wxDefaultPosition, wxSize(160, -1));
    statusRow->Add(m_pStatus1, 1, wxRIGHT, 12);
    statusRow->Add(m_pStatus2, 1);
    top->Add(statusRow, 0, wxEXPAND | wxALL, 8);

    m_pList = new wxListCtrl(this, IDC_DUMP_LIST, wxDefaultPosition, wxSize(640, 360),
                             wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);
    top->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pStartHold = new wxButton(this, IDC_DUMP_STARTHOLD, W(Tr("IDL_RES_FUNCKEY_START")));
    m_pSave = new wxButton(this, IDC_DUMP_SAVE, W(Tr("IDL_RES_FUNCKEY_SAVE")));
    m_pExit = new wxButton(this, IDC_DUMP_EXIT, W(Tr("IDL_RES_FUNCKEY_EXIT")));
    buttons->Add(m_pStartHold, 0, wxRIGHT, 8);
    buttons->Add(m_pSave, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    buttons->Add(m_pExit, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    // There is nothing to save yet; the first start enables the button.
    m_pSave->Disable();
    SetSizerAndFit(top);

    // Widths are shares of the list's client width in 170ths, multiplied before dividing so that
    // the integer division loses little: at 640 pixels the label column gets 56 and a byte column
    // 37.
    const int width = m_pList->GetClientSize().GetWidth();
    m_pList->InsertColumn(0, " ", wxLIST_FORMAT_LEFT, 15 * width / 170);
    for (int c = 0; c < 16; ++c)
        m_pList->InsertColumn(c + 1, wxString::Format("+%X", c), wxLIST_FORMAT_CENTRE, 10 * width / 170);
    // The rows are labelled 00, 10 up to F0 and the columns +0 to +F, so label and heading add up
    // to the byte's offset. The rows must exist before RefreshGrid fills their cells.
    for (int r = 0; r < 16; ++r) m_pList->InsertItem(r, W(Hex2(static_cast<unsigned>(16 * r))));
    // Room for all sixteen rows and the header.
    if (wxRect row; m_pList->GetItemRect(0, row) && row.height > 0) {
        // Eighteen row heights leave two for the header: rows of 20 pixels give 20 * 18 + 4 = 364.
        m_pList->SetMinSize(wxSize(-1, row.height * 18 + 4));
        top->SetSizeHints(this);
    }
    EnableCommand(false);
    CentreOnScreen();
}

void CDataDumpDlg::EnableCommand(bool enable) {
    // Without the command row the fields and the Execute button were not created, so they must not
    // be touched.
    if (!m_bCommand) return;
    for (wxTextCtrl* field : m_pFields) field->Enable(enable);
    m_pExecute->Enable(enable);
}

void CDataDumpDlg::OnUpperCase(wxCommandEvent& event) {
    auto* edit = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (!edit) return;
    const wxString value = edit->GetValue();
    const wxString upper = value.Upper();
    if (upper != value) {
        const long at = edit->GetInsertionPoint();
        // ChangeValue sends no text event, so this handler does not call itself again. It does
        // move the caret, which is why the position is read before and put back after.
        edit->ChangeValue(upper);
        edit->SetInsertionPoint(at);
    }
}

// Switches the buttons, fields and status together with the session. A start expects the LID to
// have been set by ValidateLid. A hold may be repeated, and also serves as the initial state.
void CDataDumpDlg::SetRunState(std::uint32_t state) {
    if (state == CDataDumpSession::kRunning) {
        m_pStartHold->SetLabel(W(Tr("IDL_RES_FUNCKEY_HOLD")));
        if (m_bCommand) {
            const std::uint8_t* bytes = m_Session.CommandBytes();
            // The first field stays blank until a command has been sent, so an Enter in it cannot
            // pass for a command that the user chose; the other four show the session's bytes.
            m_pFields[0]->ChangeValue(m_Session.CommandEverSent() ? W(Hex2(bytes[0])) : wxString());
            for (int i = 1; i < 5; ++i) m_pFields[i]->ChangeValue(W(Hex2(bytes[i])));
            EnableCommand(true);
        }
        m_bNoRunYet = false;
        m_pSave->Enable();
        m_pScroll->SetScrollbar(0, 1, 101, 10);
        // The old run's bytes are dropped here, but the grid keeps showing them until the first
        // new answer redraws it.
        m_Current.clear();
        m_Session.Start();
        testhook::Report(testevent::DumpStarted(Hex2(m_Session.GetLid())));
        return;
    }
    m_pStartHold->SetLabel(W(Tr("IDL_RES_FUNCKEY_START")));
    // The session is held before the status is updated, because UpdateStatus chooses its text by
    // asking whether the session is running.
    m_Session.Hold();
    // Before the first run there is no position to show. m_bKeepCursor is set only while OnSave
    // holds the reading.
    if (!m_bNoRunYet) UpdateStatus(m_bKeepCursor);
    // After an error stop Save stays off until the next start enables it again.
    if (m_Session.IsErrorStop()) m_pSave->Disable();
    EnableCommand(false);
    if (!m_bNoRunYet) testhook::Report(testevent::DumpHeld(m_Session.Ring().Counter()));
}

bool CDataDumpDlg::ValidateLid(std::string& error) {
    const std::string text = m_pLid->GetValue().ToStdString();
    std::uint8_t lid = 0;
    // An empty key means that the input was accepted; otherwise it names the message text. On a
    // refusal the session keeps its former LID and the title is left alone.
    const std::string key = CheckDumpLid(text, &lid);
    if (!key.empty()) {
        error = Tr(key.c_str());
        return false;
    }
    // The session builds the request from it only when no read is outstanding.
    m_Session.SetLid(lid);
    SetTitle(wxString::Format("DATADUMP - LID:$%s -", W(text)));
    error.clear();
    return true;
}

// Both the button and the Enter key start here. Enter also works during a run, so a valid LID
// restarts the reading, and with holdOnError a bad one stops it. The button comes here only when
// nothing runs and passes false.
void CDataDumpDlg::StartFromInput(bool holdOnError) {
    std::string error;
    if (ValidateLid(error)) {
        SetRunState(CDataDumpSession::kRunning);
        m_bStarted = true;
        return;
    }
    if (holdOnError) SetRunState(CDataDumpSession::kHeld);
    m_pOwner->ShowText(error);
}

void CDataDumpDlg::OnStartHold(wxCommandEvent&) {
    if (m_bLeaving || !m_pOwner) return;
    m_pLid->SetFocus();
    // Cleared first, since SetRunState would otherwise take this hold for an error stop and
    // disable Save.
    m_Session.ClearErrorStop();
    if (m_Session.IsRunning()) {
        SetRunState(CDataDumpSession::kHeld);
    } else {
        StartFromInput(false);
    }
}

void CDataDumpDlg::OnCharHook(wxKeyEvent& event) {
    // The hook sees a key before the focused control does, so a key that is not skipped goes no
    // further.
    const int key = event.GetKeyCode();
    if (!m_pOwner) return;
    if (key == WXK_TAB) {
        // The edits would keep Tab under GTK: move on through the typed fields,
        // selected so that typing replaces them.
        std::vector<wxTextCtrl*> order{m_pLid};
        if (m_bCommand)
            for (wxTextCtrl* field : m_pFields) order.push_back(field);
        const auto at = std::find(order.begin(), order.end(), FindFocus());
        const std::size_t n = order.size();
        std::size_t next = at == order.end() ? 0 : static_cast<std::size_t>(at - order.begin());
        for (std::size_t step = 0; step < n; ++step) {
            // Adding n - 1 steps back without going below zero in the unsigned index. With six
            // fields Tab goes from 5 to (5 + 1) % 6 = 0, and Shift+Tab from 0 to (0 + 5) % 6 = 5.
            // Disabled fields are passed over; after n steps the search is back where it began, so
            // while the command fields are off the focus stays on the LID.
            next = event.ShiftDown() ? (next + n - 1) % n : (next + 1) % n;
            if (order[next]->IsEnabled()) break;
        }
        order[next]->SetFocus();
        order[next]->SelectAll();
        return;
    }
    if (key == WXK_ESCAPE) {
        Leave();
        return;
    }
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
        // Other keys must go on to the edits, or nothing could be typed.
        event.Skip();
        return;
    }
    if (m_bLeaving) return;
    wxWindow* focus = FindFocus();
    // Enter depends on the focus: in a command field it sends the command, anywhere else it starts
    // the reading with the typed LID.
    const bool inCommand =
        m_bCommand && std::find(std::begin(m_pFields), std::end(m_pFields), focus) != std::end(m_pFields);
    if (inCommand) {
        Execute();
    } else {
        StartFromInput(true);
    }
    m_Session.ClearErrorStop();
}

void CDataDumpDlg::OnExecute(wxCommandEvent&) {
    if (!m_bLeaving && m_pOwner) Execute();
}

void CDataDumpDlg::Execute() {
    if (!m_bCommand) return;
    std::string fields[5];
    for (int i = 0; i < 5; ++i) fields[i] = m_pFields[i]->GetValue().ToStdString();
    const DUMP_COMMAND_CHECK check = CheckDumpCommand(fields);
    if (!check.bOk) {
        if (check.bMoveFocus) m_pFields[check.nField]->SetFocus();
        // The message box runs its own event loop, in which replies still arrive; the session is
        // told to defer errors until the box is gone.
        m_Session.BeginDeferErrors();
        m_pOwner->ShowText(Tr(check.strErrorKey.c_str()));
        // The screen may have been destroyed while the box was open. Abandon then cleared
        // m_pOwner, and the session must not be touched any more.
        if (m_pOwner) m_Session.EndDeferErrors();
        return;
    }
    // Only what was typed and checked goes out, and only while reading.
    if (m_Session.Execute(check.bytes)) {
        std::string text = testevent::kDumpCommand;
        for (std::uint8_t b : check.bytes) {
            text += ' ';
            text += Hex2(b);
        }
        testhook::Report(text);
    }
}

void CDataDumpDlg::OnNewAnswer() {
    // The bytes are copied at once but drawn later. If three answers come before the queued call
    // runs, the grid is drawn once, with the bytes of the third.
    m_Current = m_Session.CurrentBytes();
    testhook::Report(testevent::DumpAnswer(m_Session.Ring().Counter()));
    if (m_bRefreshQueued) return;
    m_bRefreshQueued = true;
    CallAfter([this] {
        m_bRefreshQueued = false;
        // After Leave or Abandon the redraw is dropped; in the second case the session that the
        // status reads is gone.
        if (!m_bLeaving) RefreshGrid();
    });
}

void CDataDumpDlg::OnErrorHold() {
    // Takes the same path as a hold by the user, except that SetRunState disables Save when the
    // session marks an error stop.
    SetRunState(CDataDumpSession::kHeld);
    testhook::Report(testevent::kDumpErrorHold);
}

// Called from the destructor of the screen. The null owner tells the handlers that the session is
// gone too, and ending the loop returns control to RunDialog, which deletes this dialog.
void CDataDumpDlg::Abandon() {
    m_pOwner = nullptr;
    m_bLeaving = true;
    if (IsModal()) EndModal(wxID_CANCEL);
}

void CDataDumpDlg::OnExitReady() {
    // Ends the wait begun in Leave. EndModal is valid only while the modal loop runs, hence the
    // test.
    if (IsModal()) EndModal(wxID_CANCEL);
}

void CDataDumpDlg::RefreshGrid() {
    m_pList->Freeze();
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            // Byte 0x12 belongs to r = 1, c = 2 and goes to list column 3, because column 0 holds
            // the row label. Cells past the end of the answer show 00: one of 18 bytes fills the
            // first row and two cells of the second.
            const std::size_t i = static_cast<std::size_t>(16 * r + c);
            const wxString text = i < m_Current.size() ? W(Hex2(m_Current[i])) : wxString("00");
            // Only cells whose text changed are written, which keeps the redraw short when answers
            // differ little.
            if (m_pList->GetItemText(r, c + 1) != text) m_pList->SetItem(r, c + 1, text);
        }
    }
    m_pList->Thaw();
    // The cursor is kept, so drawing a held record does not move away from it.
    if (!m_bNoRunYet) UpdateStatus(true);
}

// While running it shows the number of retained records and the time of the newest; when held, the
// cursor's place and the time of that record. Times are kept in milliseconds, so 2500 is shown as
// 2.500.
void CDataDumpDlg::UpdateStatus(bool keepCursor) {
    const CDumpRing& ring = m_Session.Ring();
    if (m_Session.IsRunning()) {
        const unsigned shown = ring.Retained();
        m_pStatus1->SetLabel(W(FormatText(Tr("IDL_RES_FRM_SAMPLINGCOUNT"), "%d", {static_cast<int>(shown)})));
        // An empty ring has no newest record to ask for.
        const double seconds = shown == 0 ? 0.0 : ring.Newest().nMs * 0.001;
        m_pStatus2->SetLabel(W(FormatText(Tr("IDL_RES_FRM_TIMEDISTANCE_HEAD"), "%.3f", {seconds})));
        return;
    }
    m_View = HoldView(ring, m_View.nCursor, keepCursor);
    const bool any = ring.Retained() > 0;
    // The indexes count from 0 and the display from 1: cursor 4 with last index 9 reads "5 / 10".
    // An empty ring reads "0 / 0".
    m_pStatus1->SetLabel(W(FormatText(Tr("IDL_RES_FRM_CURSORPOS"), "%d / %d",
                                      {any ? static_cast<int>(m_View.nCursor + 1) : 0,
                                       any ? static_cast<int>(m_View.nLastIndex + 1) : 0})));
    const double seconds = any ? ring.At(m_View.nCursor).nMs * 0.001 : 0.0;
    m_pStatus2->SetLabel(W(FormatText(Tr("IDL_RES_FRM_TIMEDISTANCE_HEAD"), "%.3f", {seconds})));
    m_pScroll->SetScrollbar(m_View.nThumb, 1, 101, 10);
}

void CDataDumpDlg::OnScroll(wxScrollEvent& event) {
    // Scrolling needs a held reading with at least one record, since ShowHeldAnswer reads the ring
    // at the cursor without a test of its own.
    if (!m_pOwner || m_Session.IsRunning() || m_bNoRunYet || m_Session.Ring().Retained() == 0) return;
    DumpScroll code = DumpScroll::kOther;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP)
        code = DumpScroll::kLineLeft;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        code = DumpScroll::kLineRight;
    else if (type == wxEVT_SCROLL_PAGEUP)
        code = DumpScroll::kPageLeft;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        code = DumpScroll::kPageRight;
    else if (type == wxEVT_SCROLL_THUMBTRACK || type == wxEVT_SCROLL_THUMBRELEASE)
        code = DumpScroll::kThumb;
    // The cursor, not the thumb, names the record, as the bar has only 101 positions. RefreshGrid
    // then reaches UpdateStatus, which sets the thumb from the new view.
    m_View.nCursor = ScrollCursor(code, event.GetPosition(), m_View.nCursor, m_View.nLastIndex);
    ShowHeldAnswer();
    event.Skip();
}

void CDataDumpDlg::ShowHeldAnswer() {
    const DUMP_RECORD& record = m_Session.Ring().At(m_View.nCursor);
    m_Current.assign(record.data, record.data + record.nLength);
    RefreshGrid();
}

// The plain dialog asks for the range while the reading goes on and holds it afterwards; the one
// with a command holds first and then asks. Either way the reading ends up held, even if the
// question is cancelled.
void CDataDumpDlg::OnSave(wxCommandEvent&) {
    if (m_bLeaving || !m_pOwner) return;
    int option = -1;
    if (!m_bCommand) option = AskSaveRange();  // asks first; the reading goes on meanwhile
    // The question ran an event loop, so the dialog may have been left or abandoned meanwhile.
    if (m_bLeaving || !m_pOwner) return;
    m_pLid->SetFocus();
    // If the reading was already held, the record the user scrolled to must stay the current one,
    // because the export is given the cursor.
    m_bKeepCursor = !m_Session.IsRunning();
    SetRunState(CDataDumpSession::kHeld);
    m_bKeepCursor = false;
    if (m_bCommand) option = AskSaveRange();
    if (option >= 0 && m_pOwner && !m_bLeaving) ExportCsv(option);
}

int CDataDumpDlg::AskSaveRange() {
    // On the heap: it goes with this dialog should that be destroyed meanwhile.
    wxWeakRef<CDumpSaveDlg> ask(new CDumpSaveDlg(this));
    const int result = ask->ShowModal();
    // The weak reference turns null when the window is destroyed, and its result may no longer be
    // read. The caller takes -1 as a cancel.
    if (!ask) return -1;
    const int option = result == wxID_OK ? ask->m_nOption : -1;
    ask->Destroy();
    return option;
}

void CDataDumpDlg::ExportCsv(int option) {
    // The text is built before the file chooser opens, from the ring and cursor as they stand
    // after the hold.
    const std::string text = BuildDumpExportText(m_Session.Ring(), m_View.nCursor, option);
    std::string error;
    CCtrlManager* manager = m_pOwner->GetManager();
    // A cancelled chooser also returns true, so the message appears only when writing failed.
    if (!CDumpCsvFile::ExportCsv(this, manager ? manager->GetDocDir() : std::string(), text, &error)) {
        testhook::Report(testevent::kDumpExportFailed);
        m_pOwner->ShowText(Tr("IDL_RES_ERRMSG_4210") + "\n" + error);
    }
}

void CDataDumpDlg::OnExit(wxCommandEvent&) {
    Leave();
}

void CDataDumpDlg::OnClose(wxCloseEvent& event) {
    // The window is not closed here: RunDialog deletes it once the modal loop has ended.
    if (event.CanVeto()) event.Veto();
    if (m_pOwner) Leave();
}

void CDataDumpDlg::Leave() {
    if (m_bLeaving || !m_pOwner) return;
    // Set before anything else, so that a second Exit, Escape or close finds it and returns.
    m_bLeaving = true;
    m_pLid->SetFocus();
    SetRunState(CDataDumpSession::kHeld);
    // The dialog may stay open for a while until the reply comes, and these buttons must not start
    // anything in that time.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pStartHold, m_pSave, m_pExit}) w->Disable();
    // Without an outstanding reply the dialog ends now; otherwise the reply ends it.
    if (m_Session.RequestExit()) {
        EndModal(wxID_CANCEL);
    } else {
        testhook::Report(testevent::kDumpExitWaits);
    }
}

// ---- save range -------------------------------------------------------------------

CDumpSaveDlg::CDumpSaveDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, W(ItemText("IDL_RES_FUNCKEY_SAVE"))) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP opens the group and the next button joins it, so choosing one clears the other.
    m_pValue = new wxRadioButton(this, IDC_DUMPSAVE_VALUE, W(ItemText("IDL_RES_DUMPSAVE_VALUE")),
                                 wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pAll = new wxRadioButton(this, IDC_DUMPSAVE_ALL, W(ItemText("IDL_RES_DUMPSAVE_ALL")));
    top->Add(m_pValue, 0, wxALL, 8);
    top->Add(m_pAll, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, W(ItemText("IDL_RES_OK"))), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, W(ItemText("IDL_RES_CANCEL"))), 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    (m_nOption == 1 ? m_pAll : m_pValue)->SetValue(true);
    // OK is handled here to store the choice before the loop ends; Cancel is left to wxDialog,
    // which ends it with wxID_CANCEL.
    Bind(wxEVT_BUTTON, &CDumpSaveDlg::OnOK, this, wxID_OK);
    CentreOnParent();
    testhook::Report(testevent::kDumpSaveAsked);
}

void CDumpSaveDlg::OnOK(wxCommandEvent&) {
    if (m_pValue->GetValue()) {
        // 0 stands for the value choice and 1 for all; AskSaveRange hands the number on to the
        // export.
        m_nOption = 0;
    } else if (m_pAll->GetValue()) {
        m_nOption = 1;
    } else {
        return;
    }
    EndModal(wxID_OK);
}

// ---- CSV file ---------------------------------------------------------------------

bool CDumpCsvFile::ExportCsv(wxWindow* parent, const std::string& folder, const std::string& text,
                             std::string* error) {
    const std::string& paramDir = wxGetApp().m_strParamDir;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 100 becomes 2000 and January becomes 1.
    const DUMP_CSV_DIALOG ask = MakeDumpCsvDialog(folder, LoadDumpLastName(paramDir), local.tm_year + 1900,
                                                  local.tm_mon + 1, local.tm_mday);
    std::string chosen;
    if (std::vector<std::string> typed;
        testhook::AnswerFileChooser({true, ask.strTitle, ask.strFolder, ask.strName}, typed)) {
        // An empty answer is a cancel, which counts as success because nothing went wrong.
        if (typed.empty()) return true;
        chosen = typed[0];
    } else {
        wxFileDialog dialog(parent, W(ask.strTitle), W(ask.strFolder), W(ask.strName), W(ask.strFilter),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK) return true;
        chosen = dialog.GetPath().utf8_string();
    }
    const std::string path = DumpCsvPath(chosen);
    // On a failure the error text is left to the caller, and the last name is not saved.
    if (!WriteDumpCsv(path, text, error)) return false;
    testhook::Report(testevent::DumpExported(path));
    const std::size_t slash = path.find_last_of('/');
    // The name is remembered only if the user kept the suggested one. The comparison uses the part
    // after the last slash, or the whole path when it has none.
    if ((slash == std::string::npos ? path : path.substr(slash + 1)) == ask.strName)
        SaveDumpLastName(paramDir, ask.strName);
    return true;
}
