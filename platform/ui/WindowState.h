#pragma once
// Everything about one window that a display needs to draw it and a test needs to check it.
// The framework keeps one of these per window (the model) and hands displays copies.
#include <vector>

#include "platform/os/CString.h"
#include "platform/ui/DisplayText.h"
#include "platform/ui/CRect.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/UiTypes.h"

namespace plat {

enum class WindowKind {
    Window,         // a plain window (custom windows, the scroll pane): paints its display list
    Dialog,         // a dialog from a template (top-level or child)
    PropertySheet,  // a sheet; its pages and its Back/Next/Finish/Cancel buttons are children
    PropertyPage,   // a page of a sheet (a child dialog)
    Static,         // text; "&&" shows as "&", "&x" marks x as the mnemonic (unless SS_NOPREFIX)
    Icon,           // a static showing the program icon
    Edit,           // single-line, or multi-line (style ES_MULTILINE), possibly read-only
    PushButton,     // defaultButton marks the default button
    CheckBox,
    RadioButton,
    GroupBox,
    ListBox,
    ComboBox,  // drop-down list: no typing, choose among items
    Spin,      // up-down arrows; buddy is the edit it belongs to
    Progress,
    BitmapButton,  // owner-drawn: show its display list, nothing else
    Frame,         // a main frame with a menu and a status bar
    View,          // the client view of a frame
    StatusBar,     // panes in statusPanes
};

const char* WindowKindName(WindowKind kind);

struct ScrollBarState {
    bool present = false;  // the window has this bar (WS_VSCROLL / WS_HSCROLL)
    bool shown = false;
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
};

struct MenuItem {
    UINT id = 0;
    CString text;  // with "&" mnemonics and "\t" before the accelerator text
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    std::vector<MenuItem> popup;  // non-empty for a submenu
};

struct WindowState {
    WindowId id = 0;
    WindowId parent = 0;  // 0 for top-level windows
    WindowId owner = 0;   // top-level windows: the window they belong to (disabled while modal)
    DWORD thread = 0;     // the owning thread (plat::GetCurrentThreadId numbering)
    WindowKind kind = WindowKind::Window;
    DWORD style = 0;  // WS_* | the kind's own styles (BS_*, ES_*, SS_*, LBS_*, ...)
    DWORD exStyle = 0;
    int controlId = 0;     // the dialog control id; 0 for top-level windows
    UINT templateId = 0;   // dialogs and pages: the template they were made from
    CString text;          // caption, label or edit contents
    CRect dluRect;         // as in the template, relative to the parent's client area; empty when
                           // the window was not made from a template
    CRect rect;            // pixels: relative to the parent's client area, screen for top-level
    bool visible = false;  // this window's own flag; a child shows only if its parents do
    bool enabled = true;
    bool focused = false;
    bool active = false;            // top-level: the active (foreground) window of its thread
    bool modal = false;             // a modal dialog or sheet, or disabled by one
    unsigned long long zOrder = 0;  // top-level: larger is in front
    // Buttons.
    bool defaultButton = false;
    bool pushed = false;
    int check = 0;  // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
    // Edits.
    int textLimit = 30000;
    int selStart = 0;
    int selEnd = 0;
    int firstVisibleLine = 0;
    // List boxes and combo boxes.
    std::vector<CString> items;
    int selection = -1;
    int itemHeight = 0;
    // Spin and progress: range and position; spins also their buddy and base (10 or 16).
    int rangeLow = 0;
    int rangeHigh = 100;
    int position = 0;
    WindowId buddy = 0;
    int base = 10;
    // Colours chosen by the parent's OnCtlColor for statics (CLR_NONE: the display's own).
    COLORREF textColor = CLR_NONE;
    COLORREF textBkColor = CLR_NONE;
    COLORREF brushColor = CLR_NONE;
    // Owner-drawn bitmap buttons: normal, selected, focused, disabled bitmap resource ids.
    UINT bitmaps[4] = {0, 0, 0, 0};
    // What the window painted (OnPaint, owner draw), in its client pixels.
    DisplayList paint;
    ScrollBarState vscroll;
    ScrollBarState hscroll;
    // Top-level windows.
    bool hasSystemMenu = false;
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool minimized = false;
    std::vector<MenuItem> systemMenu;  // items appended to the standard system menu
    std::vector<MenuItem> menu;        // a frame's menu bar
    std::vector<CString> statusPanes;  // a status bar's pane texts
    UINT iconId = 0;
    // Property sheets: wizard mode, the PSWIZB_* flags last set, the active page's window.
    bool wizardMode = false;
    UINT wizardButtons = 0;
    WindowId activePage = 0;
};

// Which parts of a state changed, for displays that redraw selectively.
enum ChangeBits : unsigned {
    ChangeText = 0x1,
    ChangeGeometry = 0x2,
    ChangeVisible = 0x4,
    ChangeEnabled = 0x8,
    ChangeFocus = 0x10,
    ChangeCheck = 0x20,  // check, pushed, defaultButton
    ChangeItems = 0x40,  // items, selection, itemHeight
    ChangeValue = 0x80,  // range, position, buddy, base, text limit, selection in edits, scroll
    ChangeColors = 0x100,
    ChangePaint = 0x200,   // display list, bitmaps
    ChangeMenu = 0x400,    // system menu, menu, status panes
    ChangeZOrder = 0x800,  // zOrder, active, modal
    ChangeWizard = 0x1000,
    ChangeStyle = 0x2000,
    ChangeAll = 0xFFFF,
};

}  // namespace plat
