// The trigger wizard of the data-list screen (F4): trigger type, the DTCs or
// data items that trigger, and the samples recorded after the trigger with
// the trigger's place on the screen. Pages that do not suit the chosen type
// are passed over in both directions.
#ifndef QUENTA_SCREENS_TRIGGER_TRGWIZ_SHEET_H
#define QUENTA_SCREENS_TRIGGER_TRGWIZ_SHEET_H

#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/wizard.h>
#include <wx/wx.h>

#include <vector>

#include "screens/trigger/trigger_logic.h"

class CTrgwizPage;

class CTrgwizSheet : public wxWizard {
public:
    explicit CTrgwizSheet(wxWindow* parent);
    void AddPage(CTrgwizPage* page);
    CTrgwizPage* GetPage(int index) const;
    // Back (1), Next (2), Finish (4) for the page on show.
    void SetWizardButtons(std::uint32_t flags);
    // Runs modally; true when it ended with Finish.
    bool Run();

    std::uint32_t m_nTriggerType = TRIGGER_TYPE_NONE;

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnHelpButton(wxWizardEvent& event);
    std::vector<CTrgwizPage*> m_Pages;
};

class CTrgwizPage : public wxWizardPage {
public:
    CTrgwizPage(CTrgwizSheet* sheet, int index, std::uint32_t helpContext);
    wxWizardPage* GetNext() const override;
    wxWizardPage* GetPrev() const override;
    // The page is on show: its buttons and focus.
    virtual void OnSetActive() = 0;
    std::uint32_t GetHelpContext() const { return m_nHelpContext; }

protected:
    CTrgwizSheet* m_pSheet;
    int m_nIndex;

private:
    std::uint32_t m_nHelpContext;
};

class CTrgwizSelectType : public CTrgwizPage {
public:
    CTrgwizSelectType(CTrgwizSheet* sheet, std::uint32_t type);
    void OnSetActive() override;
    bool TransferDataFromWindow() override;
    std::uint32_t GetType() const;

private:
    void OnRadio(wxCommandEvent& event);
    std::vector<wxRadioButton*> m_Radios;
};

class CTrgwizSelectDtc : public CTrgwizPage {
public:
    CTrgwizSelectDtc(CTrgwizSheet* sheet, std::vector<CCtrlDtcRecord>* dtcs);
    void OnSetActive() override;
    void UpdateButtons();

private:
    void OnCheck(wxListEvent& event);
    wxListCtrl* m_pList = nullptr;
    std::vector<CCtrlDtcRecord>* m_pDtcs;
    bool m_bFilling = true;
    bool m_bSized = false;
};

class CTrgwizSelectData : public CTrgwizPage {
public:
    CTrgwizSelectData(CTrgwizSheet* sheet, std::vector<CCtrlDataListItem>* items,
                      std::uint32_t availableItems, std::uint32_t functionId);
    void OnSetActive() override;
    void UpdateButtons();
    // Row texts of the edited trigger of the row's item.
    void FillRow(int row);

private:
    void OnCheck(wxListEvent& event);
    void Tick(long row, bool ticked);
    wxListCtrl* m_pList = nullptr;
    std::vector<CCtrlDataListItem>* m_pItems;
    std::vector<int> m_Rows;
    bool m_bFilling = true;
    bool m_bSized = false;
};

class CTrgwizPostSampling : public CTrgwizPage {
public:
    CTrgwizPostSampling(CTrgwizSheet* sheet, std::uint32_t count, std::uint32_t capacity,
                        std::uint32_t division, std::uint32_t maxDivision);
    void OnSetActive() override;
    // The typed texts are taken on Finish too, not only when an edit is left.
    bool TransferDataFromWindow() override;
    int GetCount() const { return m_Values.Count(); }
    int GetDivision() const { return m_Values.Division(); }

private:
    void AcceptTyped();
    void ShowValues();
    void OnKillFocus(wxFocusEvent& event);
    void OnSpin(wxSpinEvent& event);

    CPostSamplingValues m_Values;
    wxTextCtrl* m_pCount = nullptr;
    wxTextCtrl* m_pDivision = nullptr;
    wxSpinButton* m_pCountSpin = nullptr;
    wxSpinButton* m_pDivisionSpin = nullptr;
};

#endif
