// The one top-level window: placement, menu and accelerators, command
// routing to the manager first, the close handshake.
#ifndef QUENTA_CORE_UI_MAIN_FRAME_H
#define QUENTA_CORE_UI_MAIN_FRAME_H

#include <wx/wx.h>

#include <cstdint>

class CCtrlManager;

class CMainFrame : public wxFrame {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the window, its menu and the manager; false ends the program.
    bool CreateFrame();
    // Shows the frame as its saved placement says.
    void ShowSaved();
    CCtrlManager* GetManager() const { return m_pManager; }
    // Status-bar prompt of a command id from the dictionary (empty: none).
    static std::string GetMessageKey(int commandId);

    int m_nShowCmd = 1;  // 1 normal, 3 maximised
    std::int32_t m_NormalRect[4] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};

protected:
    bool TryBefore(wxEvent& event) override;

private:
    bool LoadPlacement();
    void SavePlacement();
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnOptions(wxCommandEvent& event);
    void OnHelpFinder(wxCommandEvent& event);
    void OnHelp(wxHelpEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    CCtrlManager* m_pManager = nullptr;
    bool m_bManagerClosed = false;
};

#endif
