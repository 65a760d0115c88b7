/*
 * Builds a top-level window from one resource id (title, menu, accelerators), lays out its view
 * and status bar, and turns menu input and key presses into commands. Both kinds of input are sent
 * as WM_COMMAND, so they meet in OnCommand and go on through RouteCommand. The active view is the
 * frame's link to the document: without a view there is no active document for the title or for
 * closing. The status bar is a child window found by its id, and its pane texts live in the window
 * model.
 */
#include "platform/ui/CFrameWnd.h"

#include <atomic>

#include "platform/ui/CDocument.h"
#include "platform/ui/CRecentFileList.h"
#include "platform/ui/CView.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/Display.h"
#include "platform/ui/WindowRegistry_p.h"

using plat::WindowKind;
using plat::WindowState;

namespace plat {
namespace {
// Atomic, so the lookup can be set on one thread while another loads a table.
std::atomic<AcceleratorLookup> g_accelerators{nullptr};
}
void SetAcceleratorLookup(AcceleratorLookup lookup) {
    g_accelerators.store(lookup);
}
}  // namespace plat

namespace {

constexpr UINT StatusBarId = 0xE801;

// Replaces the first run of recent-file items at each menu level it reaches, going into the popup
// of an item before testing the item itself. Items outside the id range are kept as they are.
void ReplaceRecentItems(std::vector<plat::MenuItem>& items, const CRecentFileList& files) {
    for (size_t i = 0; i < items.size(); ++i) {
        ReplaceRecentItems(items[i].popup, files);
        if (items[i].id < ID_FILE_MRU_FIRST || items[i].id > ID_FILE_MRU_LAST)
            continue;
        // The run is [i, end): adjacent items whose ids are all in the range. It goes as a whole,
        // so the old and new numbers of files may differ.
        size_t end = i;
        while (end < items.size() && items[end].id >= ID_FILE_MRU_FIRST && items[end].id <= ID_FILE_MRU_LAST)
            ++end;
        items.erase(items.begin() + static_cast<long>(i), items.begin() + static_cast<long>(end));
        std::vector<plat::MenuItem> recent;
        for (int k = 0; k < files.GetCount(); ++k) {
            plat::MenuItem item;
            // Ids and labels count up together: k = 0 gives ID_FILE_MRU_FILE1 with the label "&1 "
            // and the first path, k = 1 the next id with "&2 ".
            item.id = ID_FILE_MRU_FILE1 + static_cast<UINT>(k);
            item.text.Format("&%d %s", k + 1, files[k].GetString());
            recent.push_back(item);
        }
        // An empty list still leaves one disabled item, which marks the place of the files in the
        // menu.
        if (recent.empty()) {
            plat::MenuItem placeholder;
            placeholder.id = ID_FILE_MRU_FILE1;
            placeholder.text = "Recent File";
            placeholder.enabled = false;
            recent.push_back(placeholder);
        }
        // The work at this level ends here. Going on would meet the new items, whose ids are in
        // the same range, and replace them again.
        items.insert(items.begin() + static_cast<long>(i), recent.begin(), recent.end());
        return;
    }
}

// Searches depth first and skips separators and items that open a popup. The result points into
// `items`, so it is valid only while that vector is alive and unchanged.
const plat::MenuItem* FindItem(const std::vector<plat::MenuItem>& items, UINT id) {
    for (const plat::MenuItem& item : items) {
        if (!item.separator && item.popup.empty() && item.id == id)
            return &item;
        if (const plat::MenuItem* sub = FindItem(item.popup, id))
            return sub;
    }
    return nullptr;
}

}  // namespace

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent) {
    CString strings;
    strings.LoadString(resourceId);
    int nl = strings.Find('\n');
    // Only the first line of the string resource is the title: "Notes\nText" gives "Notes".
    m_title = nl >= 0 ? strings.Left(nl) : strings;
    plat::DialogUnitMetrics m = plat::CurrentMetrics();
    // The window spans from one eighth to five eighths of the screen, so it takes half of it each
    // way: 1920 x 1080 gives (240, 135) to (1200, 675), which is 960 x 540.
    CRect r(m.screenWidth / 8, m.screenHeight / 8, m.screenWidth * 5 / 8, m.screenHeight * 5 / 8);
    // WS_VISIBLE is taken out, so the frame is created hidden and can be filled before
    // ActivateFrame shows it.
    WindowState s =
        InitialState(WindowKind::Frame, m_title, (style & ~FWS_ADDTOTITLE & ~WS_VISIBLE) | WS_SYSMENU, r, 0);
    s.style &= ~WS_CHILD;
    if (!CreateFromState(std::move(s), parent))
        return FALSE;
    // The menu comes after the window because SetMenu works on an existing one. A missing menu or
    // accelerator table does not make LoadFrame fail.
    m_menuBar = std::make_unique<CMenu>();
    if (m_menuBar->LoadMenu(resourceId))
        SetMenu(m_menuBar.get());
    // The recent files read from the profile at start-up are in the menu from the first moment.
    if (CWinApp* app = AfxGetApp(); app && app->m_pRecentFileList)
        RefreshRecentFiles(*app->m_pRecentFileList);
    LoadAccelTable(resourceId);
    return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(UINT resourceId) {
    plat::AcceleratorLookup lookup = plat::g_accelerators.load();
    // Filled in a local table first, so a failed lookup leaves the present accelerators in place.
    std::vector<ACCEL> table;
    if (!lookup || !lookup(resourceId, table))
        return FALSE;
    m_accelerators = std::move(table);
    return TRUE;
}

void CFrameWnd::SetAccelerators(std::vector<ACCEL> table) {
    m_accelerators = std::move(table);
}

// The frame keeps a plain pointer and does not own the view, so it must be replaced or cleared
// before the view is destroyed.
void CFrameWnd::SetActiveView(CView* view) {
    m_view = view;
}

CDocument* CFrameWnd::GetActiveDocument() const {
    return m_view ? m_view->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int cmdShow) {
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
    BringWindowToTop();
}

// Looked up at each call, so no pointer to the bar can go stale. The result is null when there is
// no such child or it is another kind of window.
CStatusBar* CFrameWnd::GetStatusBar() const {
    return dynamic_cast<CStatusBar*>(GetDlgItem(static_cast<int>(StatusBarId)));
}

void CFrameWnd::RecalcLayout() {
    CRect client;
    GetClientRect(&client);
    int bottom = client.bottom;
    if (CStatusBar* bar = GetStatusBar()) {
        // The same height as in CStatusBar::Create. With a client height of 400 and a base unit of
        // 16 the bar is 22 high and starts at 378, and the view gets the 378 above it.
        int height = plat::CurrentMetrics().baseUnitY + 6;
        bar->MoveWindow(0, client.bottom - height, client.Width(), height);
        bottom -= height;
    }
    if (m_view)
        m_view->MoveWindow(0, 0, client.Width(), bottom);
}

void CFrameWnd::SetMessageText(const char* text) {
    if (CStatusBar* bar = GetStatusBar())
        bar->SetPaneText(0, text);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    CDocument* document = GetActiveDocument();
    if (addToTitle && document && !document->GetTitle().IsEmpty())
        SetWindowText(document->GetTitle() + " - " + m_title);
    else
        SetWindowText(m_title);
}

// The order matters: the layout gives the view its size before OnInitialUpdate runs, and the
// window is shown last, with its title and contents ready.
void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL makeVisible) {
    RecalcLayout();
    if (m_view)
        m_view->OnInitialUpdate();
    (void)document;
    OnUpdateFrameTitle(TRUE);
    if (makeVisible)
        ActivateFrame(AfxGetApp() ? AfxGetApp()->m_nCmdShow : SW_SHOW);
}

void CFrameWnd::RefreshRecentFiles(const CRecentFileList& files) {
    if (!m_menuBar)
        return;
    // Works on a copy, so m_menuBar keeps the items it was loaded with and each refresh starts
    // again from those, not from the last expanded list.
    std::vector<plat::MenuItem> items = m_menuBar->Items();
    ReplaceRecentItems(items, files);
    UpdateModel(plat::ChangeMenu, [&](WindowState& s) { s.menu = items; });
    m_recentMenu = items;
}

bool CFrameWnd::RouteCommand(UINT id, UINT code) {
    // The first target that handles the command ends the search.
    if (m_view && m_view->OnCmdMsg(id, code))
        return true;
    if (!m_view)
        if (CDocument* document = GetActiveDocument(); document && document->OnCmdMsg(id, code))
            return true;
    if (CCmdTarget::OnCmdMsg(id, code))
        return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM) {
    // The low word of wParam is the command id, the high word the notification code. Codes other
    // than 1 pass through unchanged.
    UINT code = HIWORD(wParam);
    // Menu items and accelerators arrive with code 0 or 1; handlers are mapped as clicks.
    return RouteCommand(LOWORD(wParam), code == 1 ? BN_CLICKED : code) ? TRUE : FALSE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN)
        return FALSE;
    // Bits 16 to 18 of lParam hold the modifiers, so 0x20000 gives 2. They must match exactly: an
    // entry for Ctrl+N does not fire on Ctrl+Shift+N.
    UINT modifiers = static_cast<UINT>((msg->lParam >> 16) & 0x7);
    for (const ACCEL& a : m_accelerators) {
        if (a.key == msg->wParam && a.modifiers == modifiers) {
            // The first matching entry wins. Code 1 marks an accelerator, which OnCommand turns
            // into a click, and TRUE stops further handling of the key.
            SendMessage(WM_COMMAND, MAKEWPARAM(a.command, 1));
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CFrameWnd::HandleInput(const MSG& msg) {
    if (msg.message != WM_PLAT_MENUINPUT)
        return CWnd::HandleInput(msg);
    UINT id = static_cast<UINT>(msg.wParam);
    // A copy of the menu is searched, so `item` stays valid whatever happens to the model
    // meanwhile. An unknown or disabled id sends no command but still counts as handled.
    std::vector<plat::MenuItem> items = ReadModel([](const WindowState& s) { return s.menu; });
    const plat::MenuItem* item = FindItem(items, id);
    if (item && item->enabled)
        SendMessage(WM_COMMAND, MAKEWPARAM(id, 0));
    return TRUE;
}

void CFrameWnd::OnClose() {
    CDocument* document = GetActiveDocument();
    // FALSE from SaveModified keeps the window open.
    if (document && !document->SaveModified())
        return;
    CWinApp* app = AfxGetApp();
    // Worked out before DestroyWindow, so that the code after it uses only local values and not
    // the frame.
    bool main = app && app->m_pMainWnd == this;
    DestroyWindow();
    if (main) {
        app->m_pMainWnd = nullptr;
        plat::PostQuitMessage(0);
    }
}

// Places the bar along the bottom edge of the parent's client area; RecalcLayout moves it there
// again later.
BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    if (!parent)
        return FALSE;
    CRect client;
    parent->GetClientRect(&client);
    int height = plat::CurrentMetrics().baseUnitY + 6;
    CRect r(0, client.bottom - height, client.Width(), client.bottom);
    return CreateFromState(InitialState(WindowKind::StatusBar, "", style | WS_CHILD, r, id), parent);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    if (!ids || count <= 0)
        return FALSE;
    // m_ids and the panes have the same order, so an index from CommandToIndex fits SetPaneText
    // and GetPaneText.
    m_ids.assign(ids, ids + count);
    std::vector<CString> panes;
    for (UINT id : m_ids) {
        switch (id) {
        case ID_SEPARATOR:
            // A separator in first place is the message pane that SetMessageText writes to; later
            // ones start empty.
            panes.push_back(panes.empty() ? "Ready" : "");
            break;
        case ID_INDICATOR_CAPS:
            panes.push_back("CAP");
            break;
        case ID_INDICATOR_NUM:
            panes.push_back("NUM");
            break;
        case ID_INDICATOR_SCRL:
            panes.push_back("SCRL");
            break;
        default: {
            CString text;
            text.LoadString(id);
            panes.push_back(text);
        }
        }
    }
    UpdateModel(plat::ChangeMenu, [&](WindowState& s) { s.statusPanes = panes; });
    return TRUE;
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL) {
    BOOL ok = FALSE;
    UpdateModel(plat::ChangeMenu, [&](WindowState& s) {
        // The range is checked inside the update, against the very list that is changed. A bad
        // index leaves `ok` FALSE, and null text empties the pane.
        if (index < 0 || index >= static_cast<int>(s.statusPanes.size()))
            return;
        s.statusPanes[static_cast<size_t>(index)] = text ? text : "";
        ok = TRUE;
    });
    return ok;
}

CString CStatusBar::GetPaneText(int index) const {
    return ReadModel([&](const WindowState& s) {
        return index >= 0 && index < static_cast<int>(s.statusPanes.size())
                   ? s.statusPanes[static_cast<size_t>(index)]
                   : CString();
    });
}

// With duplicate ids the first pane is found; -1 means none.
int CStatusBar::CommandToIndex(UINT id) const {
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            return static_cast<int>(i);
    return -1;
}
