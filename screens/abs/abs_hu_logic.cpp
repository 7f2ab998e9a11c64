#include "screens/abs/abs_hu_logic.h"

#include "core/comm/request_builder.h"
#include "core/text/text_format.h"
#include "screens/activecontrol/precondition_check.h"

namespace {

constexpr std::uint32_t kNegativeResponse = 0xC0030000u;
constexpr const char* kCancelKey = "IDL_RES_ERR_AC_HU_CANCEL";

}  // namespace

bool CAbsHuLogic::CanBleed(std::uint32_t wheel) const {
    if (m_pItem == nullptr || m_pItem->m_nValueClass != VALUE_CLASS_STATE) return false;
    if (wheel != ABS_WHEEL_FRONT && wheel != ABS_WHEEL_REAR) return false;
    std::uint32_t selectable = 0;
    for (const CStateEntry& e : m_pItem->m_States.m_Entries) {
        if (e.m_nFlags & STATE_FLAG_SELECTABLE) ++selectable;
    }
    return selectable > wheel;
}

void CAbsHuLogic::Cancel(const std::string& text) {
    m_Host.ShowText(text);
    EndWizard();
}

void CAbsHuLogic::EndWizard() {
    if (!Release(Then::kEndWizard)) m_Host.EndWizard();
}

bool CAbsHuLogic::Release(Then then) {
    if (!m_bDriven || m_nLastKind != kNone || m_pItem == nullptr) return false;
    if (!m_pItem->BuildReleaseBytes()) return false;
    m_Host.BuildRequest(&m_ControlRequest, m_pItem->m_Request);
    m_Transaction = {3, 1, 1000, 1000, 2, &m_ControlRequest, &m_ControlResponse};
    m_nLastKind = kRelease;
    m_Then = then;
    m_nBusyRepeats = 0;
    m_Host.PostTransaction(&m_Transaction);
    return true;
}

void CAbsHuLogic::OnReleaseReply(std::uint32_t status) {
    if (NegativeResponseCode(status, m_ControlRequest, m_ControlResponse) == NRC_ROUTINE_NOT_COMPLETE &&
        m_nBusyRepeats < ABS_BUSY_REPEAT_LIMIT) {
        ++m_nBusyRepeats;
        m_nLastKind = kRelease;
        m_Host.PostTransaction(&m_Transaction);
        return;
    }
    // Tried within the bound: nothing more can be done for it from here.
    m_bDriven = false;
    if (m_Host.CheckPendingClose()) return;
    const Then then = m_Then;
    m_Then = Then::kNothing;
    if (then == Then::kEndWizard) m_Host.EndWizard();
    if (then == Then::kSelectPage) m_Host.ShowSelectPage();
}

void CAbsHuLogic::Run(std::uint32_t wheel) {
    m_nWheel = wheel;
    if (!CanBleed(wheel)) {
        Cancel(m_Host.Text(kCancelKey));
        return;
    }
    const std::vector<DB_REQUEST> blocks = PreconditionRequests(*m_pItem);
    m_Requests.assign(blocks.size(), PASSTHRU_MSG{});
    m_Responses.assign(blocks.size(), PASSTHRU_MSG{});
    for (std::size_t i = 0; i < blocks.size(); ++i) m_Host.BuildRequest(&m_Requests[i], blocks[i]);
    m_Transaction = {3,
                     static_cast<std::uint32_t>(blocks.size()),
                     1000,
                     1000,
                     2,
                     m_Requests.empty() ? nullptr : m_Requests.data(),
                     m_Responses.empty() ? nullptr : m_Responses.data()};
    m_nLastKind = kPreconditions;
    m_Host.PostTransaction(&m_Transaction);
}

void CAbsHuLogic::Fail(std::uint32_t status) {
    // Every failure ends the wizard: the run page has no button of its own.
    if (m_Host.IsModal()) {
        if (m_Host.GetLastError() == 0) {
            m_Host.SetLastError(status);
            m_Host.DeferError();
        }
        EndWizard();
        return;
    }
    m_Host.SetLastError(status);
    m_Host.ShowError(status);
    EndWizard();
}

void CAbsHuLogic::OnReply(PT_TRANSACTION*, std::uint32_t status) {
    const std::uint32_t kind = m_nLastKind;
    m_nLastKind = kNone;
    if (kind == kRelease) {
        OnReleaseReply(status);
        return;
    }
    const std::uint8_t code = NegativeResponseCode(status, m_ControlRequest, m_ControlResponse);
    // Taken, still running, or unanswered: the unit may be driven until released.
    // Only a refusal leaves it as it was.
    if (kind == kControl && (status != kNegativeResponse || code == NRC_ROUTINE_NOT_COMPLETE))
        m_bDriven = true;
    if (m_Host.CheckPendingClose()) return;
    if (kind == kPreconditions) {
        if (status != 0) {
            Fail(status);
            return;
        }
        const PRECONDITION_VERDICT v =
            EvaluatePreconditions(*m_pItem, m_Responses.data(), m_Responses.size());
        if (v.result == PreconditionResult::kFail) {
            Cancel(v.failed ? v.failed->GetMessage() : m_Host.Text(kCancelKey));
            return;
        }
        if (v.result != PreconditionResult::kPass || !m_pItem->BuildControlBytes(m_nWheel)) {
            Cancel(m_Host.Text(kCancelKey));
            return;
        }
        m_Host.BuildRequest(&m_ControlRequest, m_pItem->m_Request);
        m_Transaction = {3, 1, 1000, 1000, 2, &m_ControlRequest, &m_ControlResponse};
        m_nLastKind = kControl;
        m_Host.PostTransaction(&m_Transaction);
        return;
    }
    if (kind != kControl) return;
    if (status == 0) {
        m_Host.RunAnswered(0);
        return;
    }
    if (status == kNegativeResponse) {
        if (code == NRC_ROUTINE_NOT_COMPLETE) {
            m_Host.RunAnswered(1);
        } else {
            Cancel(m_Host.Text(kCancelKey));
        }
        return;
    }
    Fail(status);
}

ABS_PAGE_STATE CAbsHuWizardModel::InitTexts(int page) {
    ABS_PAGE_STATE s;
    switch (page) {
        case kAbsPageStart:
            s.pszCaption = "IDL_RES_ACABSHU_TITLE1";
            s.texts = {{1107, "IDL_RES_AIR_MIX"},
                       {1108, "IDL_RES_BLEED_AIR1"},
                       {1109, "IDL_RES_BLEED_AIR2"},
                       {1110, "IDL_RES_NOT_NEXT"}};
            break;
        case kAbsPagePrepare:
            s.pszCaption = "IDL_RES_ACABSHU_TITLE2";
            s.texts = {{1098, "IDL_RES_CHECK_P_RELEASE1"}, {1099, "IDL_RES_CHECK_P_RELEASE2"},
                       {1100, "IDL_RES_ENGINE"},           {1102, "IDL_RES_STOP"},
                       {1101, "IDL_RES_WHEEL_SPEED"},      {1103, "IDL_RES_UNDER_10KM"},
                       {1104, "IDL_RES_READY_NEXT"}};
            break;
        case kAbsPageSelect:
            s.pszCaption = "IDL_RES_ACABSHU_TITLE3";
            s.texts = {{1105, "IDL_RES_SELECT_HU_WHEEL"},
                       {1106, "IDL_RES_SELECT_NEXT"},
                       {1072, "IDL_RES_WHEEL_F"},
                       {1073, "IDL_RES_WHEEL_R"}};
            break;
        case kAbsPageReady:
            s.pszCaption = "IDL_RES_ACABSHU_TITLE4";
            s.texts = {{1074, "IDL_RES_ACABSHU_READY1_F"},
                       {1075, "IDL_RES_ACABSHU_READY2_F"},
                       {1104, "IDL_RES_READY_NEXT"}};
            break;
        case kAbsPageRun:
            s.pszCaption = "IDL_RES_ACABSHU_TITLE5";
            s.texts = {{1076, "IDL_RES_ACABSHU_RUN1_F"}};
            break;
        case kAbsPageWait:
            s.pszCaption = "IDL_RES_ACABSHU_TITLE6";
            s.texts = {{1078, "IDL_RES_ACABSHU_FINISH1_F"},
                       {1111, "IDL_RES_RELEASE_BRAKE"},
                       {1077, "IDL_RES_ACABSHU_RESTTIME"}};
            break;
        case kAbsPageFinish:
            s.pszCaption = "IDL_RES_ACABSHU_TITLE7";
            s.texts = {{1079, "IDL_RES_ACABSHU_FINISH1_F"}, {1097, "IDL_RES_FINISH"}};
            break;
        default:
            break;
    }
    return s;
}

ABS_PAGE_STATE CAbsHuWizardModel::Activate(int page) {
    m_nPage = page;
    ABS_PAGE_STATE s;
    s.pszCaption = InitTexts(page).pszCaption;
    // The wheel-dependent keys: "_F" or "_R" by wheel, empty without one.
    auto wheelKey = [this](const char* stem) -> std::string {
        if (m_nWheel == ABS_WHEEL_FRONT) return std::string(stem) + "_F";
        if (m_nWheel == ABS_WHEEL_REAR) return std::string(stem) + "_R";
        return std::string();
    };
    switch (page) {
        case kAbsPageStart:
            s.nButtons = ABS_BUTTON_NEXT;
            break;
        case kAbsPagePrepare:
            s.nButtons = ABS_BUTTON_BACK | ABS_BUTTON_NEXT;
            break;
        case kAbsPageSelect:
            s.nButtons = m_nWheel == ABS_WHEEL_NONE ? ABS_BUTTON_BACK : ABS_BUTTON_BACK | ABS_BUTTON_NEXT;
            break;
        case kAbsPageReady:
            s.nButtons = ABS_BUTTON_BACK | ABS_BUTTON_NEXT;
            s.texts = {{1074, wheelKey("IDL_RES_ACABSHU_READY1")},
                       {1075, wheelKey("IDL_RES_ACABSHU_READY2")}};
            break;
        case kAbsPageRun:
            s.bCancel = false;
            m_bRunCounting = false;
            s.texts = {{1076, wheelKey("IDL_RES_ACABSHU_RUN1")}};
            break;
        case kAbsPageWait:
            m_nCountdown = kWaitMs;
            s.texts = {{1078, wheelKey("IDL_RES_ACABSHU_FINISH1")}};
            break;
        case kAbsPageFinish:
            s.nButtons = ABS_BUTTON_FINISH;
            s.texts = {{1079, wheelKey("IDL_RES_ACABSHU_FINISH1")}};
            break;
        default:
            break;
    }
    return s;
}

void CAbsHuWizardModel::SelectWheel(std::uint32_t wheel) {
    if (wheel == ABS_WHEEL_FRONT || wheel == ABS_WHEEL_REAR) m_nWheel = wheel;
}

bool CAbsHuWizardModel::OnRunAnswered(int how) {
    if (how != 0 && how != 1) return false;
    m_nCountdown = how == 0 ? 500 : 600;
    m_bRunCounting = true;
    return true;
}

bool CAbsHuWizardModel::OnRunTick() {
    if (!m_bRunCounting) return false;
    m_nCountdown = m_nCountdown > kRunTickMs ? m_nCountdown - kRunTickMs : 0;
    if (m_nCountdown != 0) return false;
    m_bRunCounting = false;
    return true;
}

bool CAbsHuWizardModel::OnWaitTick(const std::string& format) {
    m_nCountdown = m_nCountdown > kWaitTickMs ? m_nCountdown - kWaitTickMs : 0;
    m_strRest = FormatText(format, "%d", {static_cast<int>(m_nCountdown / 1000)});
    return m_nCountdown == 0;
}
