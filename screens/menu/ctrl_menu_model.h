// The menu screen's decisions without a window: which buttons a menu record
// gives, what activation does and what choosing a button opens.
// Error rule: bool for a missing record; choosing answers 0/1 as the control layer does.
#ifndef QUENTA_SCREENS_MENU_CTRL_MENU_MODEL_H
#define QUENTA_SCREENS_MENU_CTRL_MENU_MODEL_H

#include <functional>
#include <string>
#include <vector>

#include "controls/button_menu.h"
#include "core/session/func_keys.h"
#include "core/session/menu_source.h"
#include "screens/menu/ctrl_menu_item.h"

class CCtrlMenuModel {
public:
    using TextLookup = std::function<std::string(const std::string& key)>;
    using ChangeFormFn = std::function<bool(std::uint32_t formId)>;

    enum class Activation {
        kLeave,     // the session failed: leave the screen
        kMainMenu,  // set the main window's title, then the keys
        kKeys,      // set the keys
    };

    static constexpr std::uint32_t kMainMenuId = 1;
    static constexpr std::uint32_t kDiagnosisMenuId = 0x8000;
    static constexpr int kMaxRecordItems = 32;
    // F1 help and F12 exit; the others disabled with their plain captions.
    static const FUNCKEY_DEF kFuncKeys[kFuncKeyCount];

    // Reads the record of `formId` and builds the items; false when there is no record.
    // A menu of the identified ECU's database names `systemName` in its title.
    bool Build(IMenuSource& source, std::uint32_t formId, const TextLookup& lookup,
               const std::string& systemName = {});

    const DB_MENU* GetRecord() const { return m_pRecord; }
    const std::string& GetTitle() const { return m_strTitle; }
    // The record's help context id, or `baseId` when the record has 0.
    std::uint32_t GetHelpContextId(std::uint32_t baseId) const;
    const std::vector<CCtrlMenuItem>& GetItems() const { return m_Items; }
    // The button menu's entries; the texts point into the items.
    std::vector<MENU_BUTTON> MakeButtons() const;

    // Opens the form of the chosen button: 1 for an index outside the items
    // or a failed change, else 0. A screen that could not be opened calls
    // `notOpened`, so that the technician learns the entry did nothing.
    int ChooseItem(int index, const ChangeFormFn& changeForm,
                   const std::function<void()>& notOpened = {}) const;

    static Activation Activate(std::uint32_t formId, bool sessionActive, std::uint32_t lastError);

private:
    const DB_MENU* m_pRecord = nullptr;
    std::string m_strTitle;
    std::vector<CCtrlMenuItem> m_Items;
};

#endif
