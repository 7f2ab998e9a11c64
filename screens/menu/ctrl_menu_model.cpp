#include "screens/menu/ctrl_menu_model.h"

#include "core/session/form_id.h"
#include "core/text/text_format.h"

const FUNCKEY_DEF CCtrlMenuModel::kFuncKeys[kFuncKeyCount] = {
    {true, "IDL_RES_FUNCKEY_HELP"}, {false, "IDL_RES_FUNCKEY_F2"},  {false, "IDL_RES_FUNCKEY_F3"},
    {false, "IDL_RES_FUNCKEY_F4"},  {false, "IDL_RES_FUNCKEY_F5"},  {false, "IDL_RES_FUNCKEY_F6"},
    {false, "IDL_RES_FUNCKEY_F7"},  {false, "IDL_RES_FUNCKEY_F8"},  {false, "IDL_RES_FUNCKEY_F9"},
    {false, "IDL_RES_FUNCKEY_F10"}, {false, "IDL_RES_FUNCKEY_F11"}, {true, "IDL_RES_FUNCKEY_EXIT"},
};

namespace {

bool Offered(const MenuEntry& entry, std::uint32_t available, bool genericObd) {
    if (entry.availableItem != 0 && !(available & entry.availableItem)) return false;
    switch (entry.session) {
        case MenuSession::kAny:
            return true;
        case MenuSession::kMaker:
            return !genericObd;
        case MenuSession::kGenericObd:
            return genericObd;
    }
    return false;
}

}  // namespace

bool CCtrlMenuModel::Build(IMenuSource& source, std::uint32_t formId, const TextLookup& lookup,
                           const std::string& systemName) {
    m_pRecord = source.GetMenuRecord(formId);
    m_strTitle.clear();
    m_Items.clear();
    if (!m_pRecord) return false;
    auto text = [&](const char* key) { return lookup ? lookup(key) : std::string(key); };

    m_strTitle = m_pRecord->title ? text(m_pRecord->title) : std::string();
    // The database's menus look alike for every system: the title says which one is open.
    if ((formId & 0x7FFFFFFF) >= kDiagnosisMenuId && !systemName.empty())
        m_strTitle += m_strTitle.empty() ? systemName : " - " + systemName;
    const std::uint32_t available = source.GetAvailableItems();
    // The families' entries, looked up by the full form id: a menu opened over
    // loaded data carries bit 31 and gets none.
    std::vector<MenuEntry> extras = MenuEntriesOf(formId);
    const bool genericObd = source.IsGenericObdSession();
    std::erase_if(extras, [&](const MenuEntry& e) { return !Offered(e, available, genericObd); });
    for (int i = 0; i < kMaxRecordItems; ++i) {
        const DB_MENU_ITEM& item = m_pRecord->items[i];
        if (!item.label || !*item.label) break;
        if (!source.TestOption(item.optIndex, item.optMask)) continue;
        if ((item.availFlags & DB_AVAIL_ITEMS_BIT0) && !(available & AVAIL_HIDDEN_ITEMS)) continue;
        if (item.action == 0)
            for (const MenuEntry& extra : extras)
                m_Items.emplace_back(text(extra.label), extra.formId, extra.displayFlags);
        if (item.displayFlags & kSystemNoModule) {
            m_Items.emplace_back(FormatText(text("IDL_MSG_SYSTEM_NO_MODULE"), "%s", {text(item.label)}),
                                 item.action, item.displayFlags & ~kSystemNoModule);
            continue;
        }
        m_Items.emplace_back(text(item.label), item.action, item.displayFlags);
    }
    return true;
}

std::uint32_t CCtrlMenuModel::GetHelpContextId(std::uint32_t baseId) const {
    return m_pRecord && m_pRecord->helpContextId ? m_pRecord->helpContextId : baseId;
}

std::vector<MENU_BUTTON> CCtrlMenuModel::MakeButtons() const {
    std::vector<MENU_BUTTON> buttons;
    buttons.reserve(m_Items.size());
    for (const CCtrlMenuItem& item : m_Items) buttons.push_back({item.GetText().c_str(), item.GetFlags()});
    return buttons;
}

int CCtrlMenuModel::ChooseItem(int index, const ChangeFormFn& changeForm,
                               const std::function<void()>& notOpened) const {
    if (index < 0 || index >= static_cast<int>(m_Items.size())) return 1;
    const std::uint32_t formId = m_Items[static_cast<std::size_t>(index)].GetFormId();
    if (changeForm && changeForm(formId)) return 0;
    // Only a screen that could not be made; the file commands and the system
    // choice answer for themselves (a cancelled dialog, their own messages).
    if (notOpened && DecideForm(formId, false).action == FormAction::kScreen) notOpened();
    return 1;
}

CCtrlMenuModel::Activation CCtrlMenuModel::Activate(std::uint32_t formId, bool sessionActive,
                                                    std::uint32_t lastError) {
    if (sessionActive && lastError != 0) return Activation::kLeave;
    return formId == kMainMenuId ? Activation::kMainMenu : Activation::kKeys;
}
