// The interface library's device set-up page as the host sees it: a second
// load of the registered library, its page (lists and current values) and
// the commands the host sends to it. The window that draws the page is
// core/ui/device_setup_page.
#ifndef QUENTA_CORE_COMM_DEVICE_SETUP_LIBRARY_H
#define QUENTA_CORE_COMM_DEVICE_SETUP_LIBRARY_H

#include <memory>
#include <string>

#include "passthru/zeph32_vendor.h"

class CDeviceSetupLibrary {
public:
    CDeviceSetupLibrary();
    ~CDeviceSetupLibrary();
    CDeviceSetupLibrary(const CDeviceSetupLibrary&) = delete;
    CDeviceSetupLibrary& operator=(const CDeviceSetupLibrary&) = delete;

    // Loads the library (an absolute path only), binds the page's entry
    // points and fills the page with the labels of `language`, else of the
    // library's own default. False, with nothing loaded, when the library
    // cannot be loaded, has no page or refuses to fill it.
    bool Open(const std::string& functionLibrary, const char* language);
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // The user's choices: entries of the lists, or -1.
    void SelectPort(long entry);
    void SelectBaud(long entry);
    // The sheet's OK (the library saves the page) and Cancel. OK answers the
    // library's status; without an open page both do nothing and OK answers 0.
    long Ok();
    void Cancel();
    // The library's device test, where it exports one: what the device
    // reported for the current choice, or why it was not reached. The
    // answer is the library's status; without a test -1 and no text.
    bool CanTest() const;
    // A port the user typed, where the library takes one (the libraries with
    // a device test do): it becomes the selected entry, replacing the one
    // typed before, or the last when the list is full. False when the
    // library takes none or the text does not fit an entry.
    bool CanTypePort() const { return CanTest(); }
    bool TypePort(const std::string& port);
    long Test(std::string& report);

    const ZEPH32_SETUP_PAGE& Page() const { return m_Page; }
    const std::string& PortLabel() const { return m_strPortLabel; }
    const std::string& BaudLabel() const { return m_strBaudLabel; }

private:
    struct Module;
    std::unique_ptr<Module> m_pModule;
    ZEPH32_SETUP_PAGE m_Page{};
    std::string m_strPortLabel;
    std::string m_strBaudLabel;
    long m_nTypedEntry = -1;
    bool m_bOpen = false;
};

#endif  // QUENTA_CORE_COMM_DEVICE_SETUP_LIBRARY_H
