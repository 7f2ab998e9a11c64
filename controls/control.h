// What every control shares: result codes, the rectangle and key values of
// the control layer, the common head of every control interface and the
// reference count behind it. No window code here: the window types are only
// named, so that the GUI-free models and their tests can use this header.
#ifndef QUENTA_CONTROLS_CONTROL_H
#define QUENTA_CONTROLS_CONTROL_H

#include <cstdint>

class wxWindow;

// Result codes of the control interfaces.
constexpr std::uint32_t CTRL_OK = 0;
constexpr std::uint32_t CTRL_REFUSED = 1;  // a refused argument
constexpr std::uint32_t REGDB_E_IIDNOTREG = 0x80040155u;
constexpr std::uint32_t E_OUTOFMEMORY = 0x8007000Eu;
// A control type that is served but not built into this program.
constexpr std::uint32_t E_NOTIMPL = 0x80004001u;
// The control's window could not be made.
constexpr std::uint32_t E_FAIL = 0x80004005u;

// Control types of CreateControl.
enum ControlType : int {
    kControlButtonMenu = 1,
    kControlDataGraph = 2,
    kControlTextList = 3,
    kControlActuatorPanel = 6,
};

// Window style bits the callers pass; the views map them onto their toolkit.
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;

// Key codes the controls work with; the views translate toolkit keys into these.
constexpr unsigned VK_BACK = 0x08;
constexpr unsigned VK_TAB = 0x09;
constexpr unsigned VK_RETURN = 0x0D;
constexpr unsigned VK_ESCAPE = 0x1B;
constexpr unsigned VK_SPACE = 0x20;
constexpr unsigned VK_PRIOR = 0x21;
constexpr unsigned VK_NEXT = 0x22;
constexpr unsigned VK_END = 0x23;
constexpr unsigned VK_HOME = 0x24;
constexpr unsigned VK_LEFT = 0x25;
constexpr unsigned VK_UP = 0x26;
constexpr unsigned VK_RIGHT = 0x27;
constexpr unsigned VK_DOWN = 0x28;
constexpr unsigned VK_DELETE = 0x2E;
constexpr unsigned VK_F1 = 0x70;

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
    std::uint32_t AddRef() { return ++Count; }
    // The count after the call; the owner deletes the control when it is 0.
    std::uint32_t Release() {
        if (Count > 0) --Count;
        return Count;
    }
    std::uint32_t Get() const { return Count; }

private:
    std::uint32_t Count = 0;
};

#endif
