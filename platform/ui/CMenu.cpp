/*
 * Holds a menu as a list of items, each with an optional popup list inside it, and edits that list
 * by command id or by position. A menu may be built before it belongs to a window. Once
 * AttachToWindow has named one, Changed copies the whole list into that window's model, as its
 * menu or its system menu. Item edits go through Find and end in Changed, since the window works
 * from its own copy.
 */
#include "platform/ui/CMenu.h"

#include <atomic>

#include "platform/ui/CWnd.h"
#include "platform/ui/WinMessages.h"

namespace plat {
namespace {
std::atomic<MenuLookup> g_menus{nullptr};
}  // namespace

void SetMenuLookup(MenuLookup lookup) {
    g_menus.store(lookup);
}

}  // namespace plat

CMenu::~CMenu() = default;

BOOL CMenu::CreateMenu() {
    m_items.clear();
    m_popups.clear();
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
    return CreateMenu();
}

BOOL CMenu::LoadMenu(UINT resourceId) {
    plat::MenuLookup lookup = plat::g_menus.load();
    // Filled locally first, so a failed lookup leaves the menu as it was.
    std::vector<plat::MenuItem> items;
    if (!lookup || !lookup(resourceId, items))
        return FALSE;
    m_items = std::move(items);
    // The popup objects belong to the old items. Clearing them destroys the menus that GetSubMenu
    // handed out, so those pointers must not be used afterwards.
    m_popups.clear();
    Changed();
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    m_items.clear();
    m_popups.clear();
    Changed();
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
    plat::MenuItem item;
    item.separator = (flags & MF_SEPARATOR) != 0;
    // A separator gets id 0 whatever the caller passes.
    item.id = item.separator ? 0 : static_cast<UINT>(id);
    item.text = text ? text : "";
    // Greyed and disabled are one state here: either flag turns the item off.
    item.enabled = (flags & (MF_GRAYED | MF_DISABLED)) == 0;
    item.checked = (flags & MF_CHECKED) != 0;
    m_items.push_back(item);
    Changed();
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, CMenu* popup, const char* text) {
    plat::MenuItem item;
    item.text = text ? text : "";
    item.enabled = (flags & (MF_GRAYED | MF_DISABLED)) == 0;
    // The popup's items are copied, so later changes to `popup` do not reach this menu, and the
    // caller keeps the object.
    if (popup)
        item.popup = popup->m_items;
    m_items.push_back(item);
    Changed();
    return TRUE;
}

// By position only the top level is searched; by id the top level and the popups directly below
// it. An item that opens a popup can't be found by id. The pointer is valid until the item lists
// change.
plat::MenuItem* CMenu::Find(UINT idOrPosition, UINT flags) {
    if (flags & MF_BYPOSITION)
        return idOrPosition < m_items.size() ? &m_items[idOrPosition] : nullptr;
    for (plat::MenuItem& item : m_items) {
        if (!item.separator && item.popup.empty() && item.id == idOrPosition)
            return &item;
        for (plat::MenuItem& sub : item.popup)
            if (!sub.separator && sub.id == idOrPosition)
                return &sub;
    }
    return nullptr;
}

BOOL CMenu::EnableMenuItem(UINT idOrPosition, UINT flags) {
    plat::MenuItem* item = Find(idOrPosition, flags);
    if (!item)
        return -1;
    // The state before the change is the result, and -1 means that no item was found.
    BOOL previous = item->enabled ? MF_ENABLED : MF_GRAYED;
    // Without MF_GRAYED or MF_DISABLED in the flags the item is enabled.
    item->enabled = (flags & (MF_GRAYED | MF_DISABLED)) == 0;
    Changed();
    return previous;
}

UINT CMenu::CheckMenuItem(UINT idOrPosition, UINT flags) {
    plat::MenuItem* item = Find(idOrPosition, flags);
    if (!item)
        return static_cast<UINT>(-1);
    UINT previous = item->checked ? MF_CHECKED : MF_UNCHECKED;
    // Without MF_CHECKED the check mark is removed.
    item->checked = (flags & MF_CHECKED) != 0;
    Changed();
    return previous;
}

BOOL CMenu::RemoveMenu(UINT idOrPosition, UINT flags) {
    plat::MenuItem* item = Find(idOrPosition, flags);
    if (!item)
        return FALSE;
    // Erasing needs the list that holds the item as well as its place, so the item is found again
    // by address, at the top level or in a popup.
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (&*it == item) {
            m_items.erase(it);
            Changed();
            return TRUE;
        }
        for (auto sub = it->popup.begin(); sub != it->popup.end(); ++sub) {
            if (&*sub == item) {
                it->popup.erase(sub);
                Changed();
                return TRUE;
            }
        }
    }
    return FALSE;
}

int CMenu::GetMenuItemCount() const {
    return static_cast<int>(m_items.size());
}

UINT CMenu::GetMenuItemID(int position) const {
    if (position < 0 || position >= GetMenuItemCount())
        return 0;
    const plat::MenuItem& item = m_items[static_cast<size_t>(position)];
    // An item that opens a popup has no command and gives -1 as unsigned, while a position out of
    // range gives 0.
    return item.popup.empty() ? item.id : static_cast<UINT>(-1);
}

int CMenu::GetMenuString(UINT idOrPosition, CString& text, UINT flags) const {
    // Find is not const because it returns an item that can be changed; here the item is only
    // read. A missing item gives empty text and length 0.
    plat::MenuItem* item = const_cast<CMenu*>(this)->Find(idOrPosition, flags);
    text = item ? item->text : CString();
    return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int position) {
    if (position < 0 || position >= GetMenuItemCount() ||
        m_items[static_cast<size_t>(position)].popup.empty())
        return nullptr;
    // A view on the popup: changes through it are written back when it changes.
    while (m_popups.size() < m_items.size())
        m_popups.push_back(nullptr);
    // One object for each position, made at the first request and owned by this menu, so the
    // caller must not delete it.
    auto& popup = m_popups[static_cast<size_t>(position)];
    if (!popup)
        popup = std::make_unique<CMenu>();
    popup->m_items = m_items[static_cast<size_t>(position)].popup;
    return popup.get();
}

// Sends the present items at once, so a menu filled beforehand shows up in the window. The window
// is not owned.
void CMenu::AttachToWindow(CWnd* window, bool systemMenu) {
    m_window = window;
    m_system = systemMenu;
    Changed();
}

// Does nothing while no window is attached. Otherwise the full list replaces the old one, so no
// single edit has to be tracked.
void CMenu::Changed() {
    if (m_window)
        m_window->UpdateModel(plat::ChangeMenu,
                              [&](plat::WindowState& s) { (m_system ? s.systemMenu : s.menu) = m_items; });
}
