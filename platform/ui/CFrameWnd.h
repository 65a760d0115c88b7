#pragma once
// The main frame of a single-document program: a top-level window with a menu bar, keyboard
// accelerators, an optional status bar and the view as its client. Menu commands and
// accelerators go to the view, then the document, then the frame, then the application.
#include <memory>
#include <vector>

#include "platform/ui/CMenu.h"
#include "platform/ui/CWnd.h"

class CView;
class CDocument;
class CStatusBar;

struct ACCEL {
    UINT modifiers = 0;  // plat::KeyModShift | KeyModControl | KeyModAlt
    UINT key = 0;        // virtual key ('N' for Ctrl+N)
    UINT command = 0;
};

namespace plat {
using AcceleratorLookup = bool (*)(UINT id, std::vector<ACCEL>& out);
void SetAcceleratorLookup(AcceleratorLookup lookup);
}  // namespace plat

constexpr UINT FWS_ADDTOTITLE = 0x8000;

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the window with the menu, accelerators and title of resource `resourceId`.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr);
    BOOL LoadAccelTable(UINT resourceId);
    void SetAccelerators(std::vector<ACCEL> table);
    CView* GetActiveView() const { return m_view; }
    void SetActiveView(CView* view);
    CDocument* GetActiveDocument() const;
    virtual void ActivateFrame(int cmdShow = -1);
    void RecalcLayout();
    void SetMessageText(const char* text);
    void OnUpdateFrameTitle(BOOL addToTitle);
    void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    // Shows the recent files in place of the menu's "Recent File" item.
    void RefreshRecentFiles(const class CRecentFileList& files);
    CStatusBar* GetStatusBar() const;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    BOOL HandleInput(const MSG& msg) override;

private:
    std::unique_ptr<CMenu> m_menuBar;
    std::vector<ACCEL> m_accelerators;
    bool RouteCommand(UINT id, UINT code);
    std::vector<plat::MenuItem> m_recentMenu;
    CView* m_view = nullptr;
    CString m_title;
};

class CStatusBar : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0xE801);
    BOOL SetIndicators(const UINT* ids, int count);
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    int CommandToIndex(UINT id) const;

private:
    std::vector<UINT> m_ids;
};
