// The data-list screen's view of the session: records, item arrays and the
// addresses of the current ECU, all kept by the bridge.
#include "core/files/data_file_manager.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/func_wnd.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

const DB_FUNC_DATALIST* CCtrlManager::GetDataListFunc(std::uint32_t formId) {
    return m_Bridge.GetDataListFunc(formId);
}

std::vector<CCtrlDataListItem>* CCtrlManager::GetDataListItems() {
    // The address of the bridge's own array, not a copy: changes made through it reach the bridge,
    // and the settings files are read into and written from this same array.
    return &m_Bridge.DataItems();
}

std::vector<CCtrlDtcRecord>* CCtrlManager::GetDtcRecords() {
    return &m_Bridge.DtcDefs();
}

REQUEST_SESSION CCtrlManager::GetRequestSession() {
    return m_Bridge.GetRequestSession();
}

CSampleHeader CCtrlManager::GetSessionHeader() {
    CSampleHeader h;
    h.m_nSystemId = m_Bridge.SystemId();
    // Without an ECU link the header carries link id 0, the same convention as in GetSession.
    h.m_nEcuLinkId = m_Bridge.GetEcuLink() ? m_Bridge.GetEcuLink()->id : 0;
    m_Bridge.GetEcuIdents(h.m_Ident1, h.m_Ident2);
    h.m_nEcuAddress = m_Bridge.EcuAddress();
    h.m_strFrameNumber = m_strSessionFrameNumber;
    h.m_strVehicleInfo = SessionVehicleInfo();
    return h;
}

bool CCtrlManager::SaveDataFile(CFuncWnd* form) {
    // The cast gives null both for a null form and for a screen that holds no recordable data.
    // Either case counts as not saved, and the file manager is not even asked for.
    auto* screen = dynamic_cast<IDataFileScreen*>(form);
    const bool saved = screen != nullptr && GetFiles().SaveDataFile(*screen);
    testhook::Report(saved ? testevent::kDataFileSaved : testevent::kDataFileNotSaved);
    return saved;
}
