#pragma once
// Menus: a window's appended system-menu items, a frame's menu bar and its popups. A menu that
// belongs to a window tells the display when it changes.
#include <memory>
#include <vector>

#include "platform/os/CString.h"
#include "platform/ui/WindowState.h"

class CWnd;

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    ~CMenu();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // From the program's menu resources (plat::SetMenuLookup); FALSE when there is none.
    BOOL LoadMenu(UINT resourceId);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const char* text = nullptr);
    BOOL AppendMenu(UINT flags, CMenu* popup, const char* text);
    BOOL EnableMenuItem(UINT idOrPosition, UINT flags);  // returns the previous MF_GRAYED state
    UINT CheckMenuItem(UINT idOrPosition, UINT flags);
    BOOL RemoveMenu(UINT idOrPosition, UINT flags);
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    int GetMenuString(UINT idOrPosition, CString& text, UINT flags) const;
    CMenu* GetSubMenu(int position);

    const std::vector<plat::MenuItem>& Items() const { return m_items; }

    // For the framework: the window whose menu this is (it is told of changes).
    void AttachToWindow(CWnd* window, bool systemMenu);

private:
    void Changed();
    plat::MenuItem* Find(UINT idOrPosition, UINT flags);
    std::vector<plat::MenuItem> m_items;
    std::vector<std::unique_ptr<CMenu>> m_popups;
    CWnd* m_window = nullptr;
    bool m_system = false;
};

namespace plat {

// Menu resources: a tree of items (popups with their items).
using MenuLookup = bool (*)(UINT id, std::vector<MenuItem>& out);
void SetMenuLookup(MenuLookup lookup);

}  // namespace plat
