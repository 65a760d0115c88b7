#pragma once
// Handle and parameter types of the window framework. Window handles are small process-wide
// numbers (never reused while the process runs) dressed as opaque pointers, so code can test
// them against nullptr and a message posted to a window that has gone is simply dropped.
#include <cstdint>

#include "platform/os/WinTypes.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using COLORREF = DWORD;

struct HWND__;
using HWND = HWND__*;

class CDC;
class CBrush;
class CWnd;
using HDC = CDC*;
using HBRUSH = const CBrush*;
using HICON = const void*;
using HCURSOR = const void*;

namespace plat {

// The number behind an HWND; 0 is "no window".
using WindowId = uint32_t;

inline HWND ToHwnd(WindowId id) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
}
inline WindowId ToWindowId(HWND hwnd) {
    return static_cast<WindowId>(reinterpret_cast<uintptr_t>(hwnd));
}

}  // namespace plat

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
// "No colour chosen": the display's own colour applies.
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;

constexpr WORD LOWORD(uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) {
    return static_cast<WPARAM>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}
constexpr LPARAM MAKELPARAM(unsigned lo, unsigned hi) {
    return static_cast<LPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}

// Timer callback of SetTimer; null posts WM_TIMER instead.
using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
