/*
 * Holds the behaviour common to windows: creation, destruction, subclassing, family links and
 * access to the window model. A window's state lies in its object and is guarded by one recursive
 * mutex shared by the windows; UpdateModel changes it and tells the registry which parts changed.
 * Created windows pass through CreateFromState, which links and registers them under the lock and
 * then calls OnCreate without it. Parents and children refer to one another by raw pointers, so
 * destroying or subclassing a window has to relink them. Both are refused on a thread other than
 * the window's own.
 */
#include "platform/ui/CWnd.h"

#include <algorithm>

#include "platform/ui/CDC.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/Display.h"
#include "platform/ui/ThreadQueue_p.h"
#include "platform/ui/WindowRegistry_p.h"

using plat::WindowRegistry;
using plat::WindowState;

const CWnd CWnd::wndTop;
const CWnd CWnd::wndTopMost;

namespace {

thread_local plat::WindowId t_focus = 0;

bool OnOwnerThread(const WindowState& s) {
    return s.thread == plat::GetCurrentThreadId();
}

}  // namespace

namespace plat {
// Returns a reference, so the caller can change the calling thread's focus as well as read it; 0
// means no window.
WindowId& ThreadFocus() {
    return t_focus;
}
}  // namespace plat

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // The derived part is already gone here, so virtual calls reach CWnd's versions. A class that
    // needs its own handling must destroy its window earlier.
    if (m_hWnd)
        DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    return WindowRegistry::Find(plat::ToWindowId(hwnd));
}

WindowState CWnd::InitialState(plat::WindowKind kind, const char* text, DWORD style, const RECT& rect,
                               UINT id) {
    WindowState s;
    s.kind = kind;
    s.text = text ? text : "";
    s.style = style;
    s.rect = rect;
    s.controlId = static_cast<int>(id);
    return s;
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, void*) {
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

// The class name and the creation parameter are ignored; the window gets the general Window kind.
BOOL CWnd::CreateEx(DWORD exStyle, const char*, const char* windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void*) {
    WindowState s = InitialState(plat::WindowKind::Window, windowName, style, rect, id);
    s.exStyle = exStyle;
    return CreateFromState(std::move(s), parent);
}

BOOL CWnd::CreateFromState(WindowState state, CWnd* parent) {
    if (m_hWnd)
        return FALSE;
    // PreCreateWindow may change the style, position, size and name, which are copied back below.
    // Changes to the id or the parent handle are not.
    CREATESTRUCT cs;
    cs.lpszName = state.text;
    cs.style = state.style;
    cs.dwExStyle = state.exStyle;
    cs.x = state.rect.left;
    cs.y = state.rect.top;
    cs.cx = state.rect.Width();
    cs.cy = state.rect.Height();
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    cs.id = static_cast<UINT>(state.controlId);
    if (!PreCreateWindow(cs))
        return FALSE;
    state.style = cs.style;
    state.exStyle = cs.dwExStyle;
    // The structure holds a size while the model holds edges: x = 10 with cx = 100 gives a right
    // edge of 110.
    state.rect = CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy);
    state.text = cs.lpszName ? CString(cs.lpszName) : state.text;

    plat::CurrentQueue();
    {
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        state.thread = plat::GetCurrentThreadId();
        state.visible = (state.style & WS_VISIBLE) != 0;
        state.enabled = (state.style & WS_DISABLED) == 0;
        state.vscroll.present = state.vscroll.shown = (state.style & WS_VSCROLL) != 0;
        state.hscroll.present = state.hscroll.shown = (state.style & WS_HSCROLL) != 0;
        // WS_CHILD without a parent makes a top-level window.
        bool child = parent && (state.style & WS_CHILD);
        if (child) {
            m_parent = parent;
            state.parent = plat::ToWindowId(parent->m_hWnd);
            parent->m_children.push_back(this);
        } else {
            // The owner is the top of the parent's chain, so a popup opened from a button belongs
            // to the button's frame. The call locks the mutex again, which a recursive mutex
            // allows.
            m_owner = parent ? parent->GetTopLevelParent() : nullptr;
            state.parent = 0;
            state.owner = m_owner ? plat::ToWindowId(m_owner->m_hWnd) : 0;
            state.hasSystemMenu = (state.style & WS_SYSMENU) != 0;
            state.minimizeBox = (state.style & WS_MINIMIZEBOX) != 0;
            state.maximizeBox = (state.style & WS_MAXIMIZEBOX) != 0;
            if (state.visible)
                state.zOrder = WindowRegistry::NextZOrder();
        }
        m_model = std::move(state);
        // Registering yields the id, so it precedes the handle, which is made from it, and the
        // notification, which carries it.
        m_model.id = WindowRegistry::Register(this);
        m_hWnd = plat::ToHwnd(m_model.id);
        plat::AddWindowToThread(m_model.thread);
        WindowRegistry::NotifyCreated(m_model);
    }
    // Runs outside the lock with a valid handle, so the handler can create children without
    // holding up other threads. A result of -1 undoes the creation.
    if (OnCreate(&cs) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (m_model.visible)
        Invalidate();
    return TRUE;
}

void CWnd::DestroyChildren() {
    std::vector<CWnd*> children;
    {
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        // Works on a copy because a child removes itself from m_children while it is destroyed.
        // The children go in reverse order, the last added first.
        children = m_children;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->DestroyWindow();
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd || !OnOwnerThread(m_model))
        return FALSE;
    // The handler still finds the window and its children in place; they are destroyed afterwards.
    SendMessage(WM_DESTROY);
    DestroyChildren();
    {
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        // The handler may have destroyed this window already, so the handle is tested again under
        // the lock.
        if (!m_hWnd)
            return FALSE;
        plat::WindowId id = m_model.id;
        if (t_focus == id)
            t_focus = 0;
        if (m_parent) {
            auto& siblings = m_parent->m_children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        }
        WindowRegistry::Unregister(this);
        plat::RemoveWindowFromThread(m_model.thread, id);
        WindowRegistry::NotifyDestroyed(id);
        m_hWnd = nullptr;
        m_parent = nullptr;
        m_owner = nullptr;
        m_model.id = 0;
        m_model.focused = false;
    }
    // Comes last and outside the lock because an override may delete the object. No member may be
    // used after it.
    PostNcDestroy();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    CWnd* control = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return control ? SubclassWindow(control->m_hWnd) : FALSE;
}

// Moves an existing window from its present object to this one. The id, handle, state and children
// stay the same, and the old object is left without a window. This object must not have a window
// yet.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    CWnd* old = FromHandle(hwnd);
    if (!old || old == this || m_hWnd || !OnOwnerThread(old->m_model))
        return FALSE;
    CDialog* ownerDialog = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        m_model = old->m_model;
        m_hWnd = old->m_hWnd;
        m_parent = old->m_parent;
        m_owner = old->m_owner;
        m_children = std::move(old->m_children);
        // The children still point to the old object and must follow the move.
        for (CWnd* child : m_children)
            child->m_parent = this;
        // Replacing in place keeps the order of the siblings, on which GetDlgItem and a spin's
        // automatic buddy depend.
        if (m_parent)
            std::replace(m_parent->m_children.begin(), m_parent->m_children.end(), old, this);
        WindowRegistry::Replace(m_model.id, this);
        old->m_hWnd = nullptr;
        old->m_parent = nullptr;
        old->m_children.clear();
        ownerDialog = dynamic_cast<CDialog*>(m_parent);
    }
    if (ownerDialog) {
        // Erasing the entry may delete the old object. Its handle has been cleared above, so its
        // destructor leaves the window alone.
        auto& owned = ownerDialog->m_templateControls;
        owned.erase(std::remove_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == old; }),
                    owned.end());
    }
    OnSubclassed();
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    // Announced after OnSubclassed, so the notification includes what that changed in the model.
    WindowRegistry::NotifyChanged(m_model, plat::ChangeAll);
    return TRUE;
}

void CWnd::OnSubclassed() {}

BOOL CWnd::IsWindow() const {
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    return m_hWnd != nullptr;
}

CWnd* CWnd::GetParent() const {
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    // A top-level window has no parent and reports its owner instead.
    return m_parent ? m_parent : m_owner;
}

CWnd* CWnd::GetOwner() const {
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    return m_owner ? m_owner : m_parent;
}

void CWnd::SetOwner(CWnd* owner) {
    // The 0 means that no change is announced to the registry.
    UpdateModel(0, [&](WindowState& s) {
        m_owner = owner;
        s.owner = owner ? plat::ToWindowId(owner->m_hWnd) : 0;
    });
}

CWnd* CWnd::GetTopLevelParent() const {
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    const CWnd* w = this;
    // Follows parents and not owners, so the walk from a control in a popup ends at the popup.
    while (w->m_parent)
        w = w->m_parent;
    return const_cast<CWnd*>(w);
}

CWnd* CWnd::GetDlgItem(int id) const {
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    // Searches direct children, and with duplicate ids the one that comes first in the list wins.
    for (CWnd* child : m_children)
        if (child->m_model.controlId == id)
            return child;
    return nullptr;
}

std::vector<CWnd*> CWnd::GetChildren() const {
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    return m_children;
}

int CWnd::GetDlgCtrlID() const {
    return ReadModel([](const WindowState& s) { return s.controlId; });
}

int CWnd::SetDlgCtrlID(int id) {
    int old = GetDlgCtrlID();
    UpdateModel(plat::ChangeStyle, [&](WindowState& s) { s.controlId = id; });
    return old;
}

DWORD CWnd::GetOwnerThreadId() const {
    return ReadModel([](const WindowState& s) { return s.thread; });
}

plat::WindowKind CWnd::GetKind() const {
    return ReadModel([](const WindowState& s) { return s.kind; });
}

// The copy can be used without the lock but doesn't follow later changes.
WindowState CWnd::Snapshot() const {
    return ReadModel([](const WindowState& s) { return s; });
}

// The change runs under the lock and should stay short. Without a window it is applied but not
// announced, and CreateFromState later replaces the whole model.
void CWnd::UpdateModel(unsigned changed, const std::function<void(WindowState&)>& change) {
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    change(m_model);
    if (m_hWnd && changed)
        WindowRegistry::NotifyChanged(m_model, changed);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    HWND hwnd = GetSafeHwnd();
    return hwnd ? plat::SetTimer(hwnd, id, elapseMs, proc) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    HWND hwnd = GetSafeHwnd();
    return hwnd ? plat::KillTimer(hwnd, id) : FALSE;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    // Reverting deletes the menu, so pointers returned earlier become invalid.
    if (revert) {
        m_systemMenu.reset();
        UpdateModel(plat::ChangeMenu, [](WindowState& s) { s.systemMenu.clear(); });
        return nullptr;
    }
    if (!m_systemMenu) {
        m_systemMenu = std::make_unique<CMenu>();
        m_systemMenu->CreatePopupMenu();
        m_systemMenu->AttachToWindow(this, true);
    }
    return m_systemMenu.get();
}

CMenu* CWnd::GetMenu() const {
    return m_menu;
}

BOOL CWnd::SetMenu(CMenu* menu) {
    // The menu isn't owned here and must outlive its use by the window. The model gets its items,
    // which DrawMenuBar copies again after edits.
    m_menu = menu;
    if (menu)
        menu->AttachToWindow(this, false);
    UpdateModel(plat::ChangeMenu,
                [&](WindowState& s) { s.menu = menu ? menu->Items() : std::vector<plat::MenuItem>{}; });
    return TRUE;
}

void CWnd::DrawMenuBar() {
    if (m_menu)
        UpdateModel(plat::ChangeMenu, [&](WindowState& s) { s.menu = m_menu->Items(); });
}

HICON CWnd::SetIcon(HICON icon, BOOL) {
    HICON old = nullptr;
    UpdateModel(plat::ChangePaint, [&](WindowState& s) {
        // The handle is a resource id cast to a pointer type, so the model stores the plain
        // number.
        old = reinterpret_cast<HICON>(static_cast<uintptr_t>(s.iconId));
        s.iconId = static_cast<UINT>(reinterpret_cast<uintptr_t>(icon));
    });
    return old;
}
