// What every control shares: result codes, the rectangle and key values of
// the control layer, the common head of every control interface and the
// reference count behind it. No window code here: the window types are only
// named, so that the GUI-free models and their tests can use this header.
#ifndef QUENTA_CONTROLS_CONTROL_H
#define QUENTA_CONTROLS_CONTROL_H

#include <cstdint>

#include "controls/win_names.h"

class wxWindow;

// Error rule of the control layer: every interface method answers a 32-bit
// result code as the documents' interfaces return it, and nothing else tells
// of a failure. 0 (CTRL_OK) is done; 1 (CTRL_REFUSED) is an argument that
// names nothing the control has (an item, a time range, a font), with nothing
// changed; the HRESULT-style codes of `win` (high bit set) are a reserved
// argument that is not 0 (REGDB_E_IIDNOTREG), a control that cannot be made
// (REGDB_E_IIDNOTREG, E_OUTOFMEMORY, E_NOTIMPL) and a window that cannot be
// made (E_FAIL). A code a sink answers is passed on as it is. Callers test
// for 0; exceptions are no part of the rule.
constexpr std::uint32_t CTRL_OK = 0;
constexpr std::uint32_t CTRL_REFUSED = 1;  // a refused argument

// Control types of CreateControl.
enum ControlType : int {
    kControlButtonMenu = 1,
    kControlDataGraph = 2,
    kControlTextList = 3,
    kControlActuatorPanel = 6,
};

struct CTRL_RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool operator==(const CTRL_RECT&) const = default;
};

struct CTRL_SIZE {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    bool operator==(const CTRL_SIZE&) const = default;
};

// The common head of every control interface, in slot order.
class IControl {
public:
    virtual std::uint32_t AddRef() = 0;
    // Deletes the control when the count reaches 0 (also from 0); returns the new count.
    virtual std::uint32_t Release() = 0;
    // Makes the control's window as a child of `parent`: 0, or E_FAIL when the
    // window could not be made (no parent, the toolkit refused). The window
    // object is written to *ppWnd (nullptr when it could not be made).
    virtual std::uint32_t Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                                 wxWindow** ppWnd) = 0;

protected:
    // Only Release deletes a control.
    virtual ~IControl() = default;
};

// The plain counter behind AddRef and Release.
class CControlRefCount {
public:
    std::uint32_t AddRef() { return ++m_nCount; }
    // The count after the call; the owner deletes the control when it is 0.
    std::uint32_t Release() {
        if (m_nCount > 0) --m_nCount;
        return m_nCount;
    }
    std::uint32_t Get() const { return m_nCount; }

private:
    std::uint32_t m_nCount = 0;
};

#endif
