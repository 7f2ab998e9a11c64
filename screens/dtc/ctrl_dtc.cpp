#include "screens/dtc/ctrl_dtc.h"

#include "controls/create_control.h"
#include "controls/datagraph/graph_canvas.h"
#include "controls/textlist/text_list_factory.h"
#include "controls/win_names.h"
#include "core/session/command_ids.h"
#include "core/text/text_format.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/dtc/dtc_forms.h"

namespace {

const bool kRegistered =
    RegisterFormFactory(kDtcScreen, [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
        return static_cast<CFuncWnd*>(new CCtrlDtc(formId));
    });

}  // namespace

CCtrlDtc::CCtrlDtc(std::uint32_t formId) : CDiagScreenWnd(kTypeDtc, formId), m_Logic(*this, *this) {}

CCtrlDtc::~CCtrlDtc() {
    m_bDestroying = true;
    m_pListWnd = nullptr;
    if (m_pList) {
        m_pList->Release();
        m_pList = nullptr;
    }
}

bool CCtrlDtc::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    (void)kRegistered;
    if (!CFuncWnd::Create(rect, parent, id)) return false;
    const DB_FUNC_DTC* record = parent->GetBridge().GetDtcFunc(m_nFormId);
    if (record == nullptr) return false;
    SetTitleAndHelp(record->title, record->helpContextId);

    if (CreateControlAs<ITextList>(kControlTextList, &m_pList) != CTRL_OK || m_pList == nullptr) return false;
    std::string titles[kDtcColumnCount];
    COLUMN_DEF columns[kDtcColumnCount];
    for (int i = 0; i < kDtcColumnCount; ++i) {
        titles[i] = CutUtf8(LookupText(kDtcColumns[i].key), 63);
        columns[i] = {titles[i].c_str(), kDtcColumns[i].align, m_Logic.ColumnWidth(i),
                      kDtcColumns[i].content};
    }
    if (m_pList->Init(parent->GetViewFont(), 0xFFFFFFFF, kDtcColumnCount, columns) != CTRL_OK) return false;
    m_pList->SetSink(0, this);
    const wxSize client = GetClientSize();
    m_pList->Create(win::WS_CHILD | win::WS_VISIBLE, {0, 0, client.x, client.y}, this, 0, &m_pListWnd);
    if (m_pListWnd == nullptr) return false;
    if (!m_Logic.Attach(record)) return false;

    Bind(wxEVT_SIZE, &CCtrlDtc::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &CCtrlDtc::OnSetFocus, this);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            if (GetManager() && GetManager()->IsFuncKeyEnabled(event.GetId())) m_Logic.OnFuncKeyF2();
        },
        ID_FUNCKEY_F1_CMD + 1);
    BindPrintCommands([this] { m_Logic.BeginPrinting(); }, [this] { m_Logic.EndPrinting(); });
    BindWheel(
        m_pListWnd, [this](bool horizontal, int code) { ScrollTextList(m_pListWnd, horizontal, code); },
        [this](const wxWindow* w) { return IsTextListHScrollBar(m_pListWnd, w); });
    testhook::Report(testevent::DtcOpened(m_Logic.Categories().size()));
    return true;
}

bool CCtrlDtc::Destroy() {
    m_bDestroying = true;
    if (m_pListWnd) {
        wxWindow* control = m_pListWnd;
        m_pListWnd = nullptr;
        control->Destroy();
    }
    return CFuncWnd::Destroy();
}

void CCtrlDtc::OnActivateForm(int) {
    if (IsClosePosted()) return;
    m_Logic.OnActivate();
    if (m_pListWnd && !IsLeaving()) m_pListWnd->SetFocus();
}

void CCtrlDtc::OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) {
    m_Logic.OnTransactionDone(request, result);
}

void CCtrlDtc::SetRows(int groupCount, const LIST_GROUP* groups) {
    if (m_pList) m_pList->SetRows(groupCount, groups);
    if (!testhook::Enabled()) return;
    std::string line = testevent::kDtcList;
    for (int g = 0; g < groupCount; ++g) {
        line += std::string(" [") + groups[g].title + "]";
        for (int r = 0; r < groups[g].rowCount; ++r) line += std::string(" ") + groups[g].rows[r].texts[0];
    }
    testhook::Report(line);
}

void CCtrlDtc::OnBeginPrinting(wxDC& dc, wxPrintout* printout) {
    if (m_pList == nullptr) return;
    RunControlPrint(
        dc, printout, true,
        [this](IGraphCanvas* canvas, PRINT_STATE* state, const CTRL_RECT* pages) {
            m_pList->Measure(canvas, state, pages);
        },
        dynamic_cast<IPrintPageStarts*>(m_pList));
}

void CCtrlDtc::OnPrint(wxDC& dc, wxPrintout* printout) {
    if (m_pList == nullptr) return;
    RunControlPrint(
        dc, printout, false,
        [this](IGraphCanvas* canvas, PRINT_STATE* state, const CTRL_RECT* pages) {
            m_pList->DrawToDC(canvas, state, pages);
        },
        dynamic_cast<IPrintPageStarts*>(m_pList));
}

void CCtrlDtc::WriteSettingsFile(platform::CArchiveWriter& ar) {
    WriteSettings(ar);
    m_Logic.SaveSettings(ar);
}

void CCtrlDtc::ReadSettingsFile(platform::CArchiveReader& ar) {
    ReadSettings(ar);
    m_Logic.LoadSettings(ar, [this](int& width) { ScaleColumnWidth(width); });
}

void CCtrlDtc::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (m_bDestroying || m_pListWnd == nullptr) return;
    m_pListWnd->SetSize(0, 0, GetClientSize().x, GetClientSize().y);
    m_pListWnd->Refresh();
}

void CCtrlDtc::OnSetFocus(wxFocusEvent& event) {
    if (!m_bDestroying && m_pListWnd) {
        m_pListWnd->SetFocus();
        return;
    }
    event.Skip();
}
