#pragma once
// A window: a model object owned by the thread that created it. It has an id (its HWND), a
// parent and children, a control id, text, a rectangle in pixels (relative to the parent's
// client area; screen coordinates for top-level windows, whose rectangle is their client area:
// the display adds caption and borders), visible and enabled state, and whatever its kind adds.
// Every change is told to the display.
//
// Threads: handlers (On...) run only on the owning thread, from its message loops. The property
// functions (text, show/hide, enable, check, positions, items, ranges, bring to front) take the
// model lock and may be called from any thread, as the progress dialog's callers do; from
// another thread they notify no parent. Creating, destroying, focusing, timers and SendMessage
// belong to the owning thread (SendMessage from another thread is refused and returns 0).
//
// Lifetime: the C++ object and its window are separate, as usual: DestroyWindow ends the window
// (children first) and keeps the object; the destructor destroys a window still open.
// Controls that a dialog creates from its template are objects the dialog owns; DDX_Control or
// SubclassDlgItem binds a member object to such a control instead.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/CString.h"
#include "platform/ui/CCmdTarget.h"
#include "platform/ui/CRect.h"
#include "platform/ui/Message.h"
#include "platform/ui/ModelLock.h"
#include "platform/ui/WindowState.h"

class CDC;
class CMenu;
class CScrollBar;
class CDataExchange;

struct DRAWITEMSTRUCT {
    UINT CtlType = ODT_BUTTON;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;  // ODS_SELECTED | ODS_FOCUS | ODS_DISABLED
    HWND hwndItem = nullptr;
    HDC hDC = nullptr;
    RECT rcItem{};
    uintptr_t itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct CREATESTRUCT {
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD style = 0;
    DWORD dwExStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    HWND hwndParent = nullptr;
    UINT id = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

namespace plat {
class WindowRegistry;
}

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    // Insert-after positions of SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndTopMost;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object of a live window, or null.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd) { return FromHandle(hwnd); }

    // Creation. A window of kind Window (a custom window such as a scroll pane) with `className`
    // kept for the record; rect in the parent's client pixels. PreCreateWindow may adjust it.
    virtual BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* context = nullptr);
    BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void* context = nullptr);
    virtual BOOL DestroyWindow();
    // Binds this object to an existing control (made from a template) in place of the object
    // that stood for it; the control's state is kept.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    BOOL SubclassWindow(HWND hwnd);
    BOOL IsWindow() const;

    // Tree.
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    std::vector<CWnd*> GetChildren() const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    DWORD GetOwnerThreadId() const;

    // Text.
    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    int GetWindowText(char* buffer, int maxCount) const;
    CString GetWindowTextString() const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, const char* text);
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;

    // Geometry.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT rect) const;  // screen coordinates
    void GetClientRect(LPRECT rect) const;  // (0, 0, width, height)
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    // Converts a rectangle from dialog units to pixels with the display's metrics.
    void MapDialogRect(LPRECT rect) const;

    // State.
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;           // this window and every parent visible
    BOOL EnableWindow(BOOL enable = TRUE);  // returns TRUE when it was disabled before
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();  // the calling thread's focus
    BOOL BringWindowToTop();
    BOOL SetForegroundWindow();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    HICON SetIcon(HICON icon, BOOL bigIcon);

    // Painting: Invalidate asks for a WM_PAINT when the owning thread next finds its queue
    // empty; UpdateWindow (and RedrawWindow with RDW_UPDATENOW) paints at once on the owning
    // thread. Children are repainted with their parent.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT update = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_ERASE);
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    // Messages.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Timers on this window (see plat::SetTimer).
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Menus: the system menu's appended items; a frame's menu bar.
    CMenu* GetSystemMenu(BOOL revert);
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar();

    // Scroll bars of a window with WS_VSCROLL / WS_HSCROLL.
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* minPos, int* maxPos) const;
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    // Moves every child by (dx, dy) pixels and repaints.
    void ScrollWindow(int dx, int dy, LPCRECT scrollRect = nullptr, LPCRECT clipRect = nullptr);

    // Data exchange between members and controls (dialogs use it).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    // Handlers. Defaults do what the framework does for every window.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnDestroy();
    virtual void PostNcDestroy();
    virtual void OnClose();
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);
    virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual HCURSOR OnQueryDragIcon();
    // Owner-drawn controls draw themselves here (the framework reflects WM_DRAWITEM).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

    // The window's kind as the display sees it.
    plat::WindowKind GetKind() const;
    // A copy of this window's model.
    plat::WindowState Snapshot() const;
    // Reads the model under the lock.
    template <typename F> auto ReadModel(F&& read) const {
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        return read(m_model);
    }

protected:
    // For the framework's classes: create the window from a filled-in state (kind, style, text,
    // rectangles, control id); the owner thread, id and parent are set here.
    BOOL CreateFromState(plat::WindowState state, CWnd* parent);
    // Changes the model under the lock and tells the display which parts changed.
    void UpdateModel(unsigned changed, const std::function<void(plat::WindowState&)>& change);
    // Sends a WM_COMMAND notification to the parent (only on the owning thread).
    void NotifyParent(UINT code);
    // The kind-specific handling of a user's input message; TRUE when it was input.
    virtual BOOL HandleInput(const MSG& msg);
    // Called after the object was bound to an existing control.
    virtual void OnSubclassed();
    // The state a control of `kind` starts with (styles, text and rectangles filled in).
    static plat::WindowState InitialState(plat::WindowKind kind, const char* text, DWORD style,
                                          const RECT& rect, UINT id);
    // Paints now: clears the display list, runs OnEraseBkgnd, OnPaint (or DrawItem for owner
    // draw) and stores what was drawn; then the children.
    void PaintNow();

private:
    friend class plat::WindowRegistry;
    friend class CDC;
    friend class CMenu;
    void EvaluateColors();
    void DestroyChildren();
    plat::WindowState m_model;
    CWnd* m_parent = nullptr;
    CWnd* m_owner = nullptr;
    std::vector<CWnd*> m_children;
    bool m_inPaint = false;
    std::unique_ptr<CMenu> m_systemMenu;
    CMenu* m_menu = nullptr;
    std::vector<std::unique_ptr<CDC>> m_dcs;
};
