// The names of the Windows interfaces that the controls and the screens keep
// (window styles, key codes, scroll requests, text formats, message box
// flags and answers, result codes), each defined once here with its value.
// They sit in `win` so that they never meet a toolkit name at global scope.
#ifndef QUENTA_CONTROLS_WIN_NAMES_H
#define QUENTA_CONTROLS_WIN_NAMES_H

#include <cstdint>

namespace win {

// Result codes of the control interfaces besides 0 and CTRL_REFUSED.
constexpr std::uint32_t REGDB_E_IIDNOTREG = 0x80040155u;
constexpr std::uint32_t E_OUTOFMEMORY = 0x8007000Eu;
// A control type that is served but not built into this program.
constexpr std::uint32_t E_NOTIMPL = 0x80004001u;
// The control's window could not be made.
constexpr std::uint32_t E_FAIL = 0x80004005u;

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

// Scroll bar requests.
enum ScrollCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
};

// Text format bits of a column and of the canvas' text drawing.
constexpr std::uint32_t DT_LEFT = 0x0000;
constexpr std::uint32_t DT_CENTER = 0x0001;
constexpr std::uint32_t DT_RIGHT = 0x0002;
constexpr std::uint32_t DT_VCENTER = 0x0004;
constexpr std::uint32_t DT_BOTTOM = 0x0008;
constexpr std::uint32_t DT_WORDBREAK = 0x0010;
constexpr std::uint32_t DT_SINGLELINE = 0x0020;
constexpr std::uint32_t DT_NOCLIP = 0x0100;  // the caller knows the text fits: no clipping
constexpr std::uint32_t DT_CALCRECT = 0x0400;
constexpr std::uint32_t DT_NOPREFIX = 0x0800;
constexpr std::uint32_t DT_END_ELLIPSIS = 0x8000;

// Message box buttons and icons, and its answers.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

}  // namespace win

#endif
