/*
 * Shows one drop-down list per unit category, filled from the model, and on Apply passes the four
 * selected indices back to it. Positions carry the meaning throughout, so rows, lists and
 * selections must keep the same category order.
 */
#include "core/ui/unit_page.h"

#include "core/items/ctrl_item.h"

COptionSetupUnit::COptionSetupUnit(wxWindow* parent, const std::array<UNIT_SETTING, 4>& units)
    : COptionPageWnd(parent, kHelpContext), m_Model(units, CCtrlItem::GetSystemLanguageId()) {
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(new wxStaticText(this, 1089, Text("IDL_RES_SETUP_UNIT")), 0, wxALL, 8);
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    // Column 1 holds the lists, so they take the spare width.
    grid->AddGrowableCol(1);
    // Categories 1 to 4 in order: speed, temperature, pressure, mass flow.
    const struct {
        int label;
        const char* key;
        int list;
    } rows[] = {{1090, "IDL_RES_SPEED", 1065},
                {1091, "IDL_RES_TEMP", 1074},
                {1092, "IDL_RES_PRESS", 1075},
                {1093, "IDL_RES_AIRFLOW", 1076}};
    for (std::uint32_t category = 1; category <= 4; ++category) {
        const auto& row = rows[category - 1];
        wxArrayString texts;
        // An entry without a key still adds a blank line; skipping it would shift later list
        // indices away from the model's entries.
        for (const CUnitPageModel::ENTRY& e : m_Model.Entries(category))
            texts.Add(e.Key ? Text(e.Key) : wxString());
        // Categories count from 1, arrays from 0: pressure, category 3, goes to m_Lists[2].
        m_Lists[category - 1] = AddChoice(this, row.list, texts, m_Model.Selection(category));
        grid->Add(new wxStaticText(this, row.label, Text(row.key)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_Lists[category - 1], 1, wxEXPAND);
    }
    page->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(page);
}

bool COptionSetupUnit::Apply() {
    std::array<int, 4> selections{};
    // A list with nothing selected yields wxNOT_FOUND (-1), which reaches the model unchanged.
    for (std::size_t i = 0; i < m_Lists.size(); ++i) selections[i] = m_Lists[i]->GetSelection();
    m_Model.Apply(selections);
    return true;
}
