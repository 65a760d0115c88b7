/*
 * Runs a set of borrowed dialog pages inside one window, as a wizard or as a plain OK and Cancel
 * sheet. Button clicks arrive in OnCommand, which asks the active page for permission and then
 * moves on through ActivatePage or ends through EndSheet. Page windows are made on first
 * activation, so a page with no window has not been reached, and the closing steps pass it over.
 * m_active is the index of the current page, or -1 when there is none, and has to be kept in step
 * with m_pages.
 */
#include "platform/ui/CPropertySheet.h"

#include <algorithm>

#include "platform/ui/CButton.h"
#include "platform/ui/DialogSupport_p.h"
#include "platform/ui/Display.h"
#include "platform/ui/WindowRegistry_p.h"

using plat::WindowKind;
using plat::WindowState;

namespace {

// In dialog units, not pixels; MapDialogRect converts the finished rectangles.
constexpr int Margin = 7;
constexpr int ButtonWidth = 50;
constexpr int ButtonHeight = 14;

}  // namespace

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_caption(caption ? caption : ""), m_startPage(selectPage) {}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_startPage(selectPage) {
    m_caption.LoadString(captionId);
}

CPropertySheet::~CPropertySheet() {
    // Page windows are children of the sheet and go first. The loop below then writes to each page
    // object, so a page has to outlive the sheet or be removed from it beforehand.
    if (m_hWnd) {
        DestroyPageWindows();
        DestroyWindow();
    }
    for (CPropertyPage* page : m_pages)
        page->m_sheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    // A page is listed once at most, since GetPageIndex finds only the first match.
    if (!page || std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end())
        return;
    page->m_sheet = this;
    m_pages.push_back(page);
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
    int index = GetPageIndex(page);
    if (index >= 0)
        RemovePage(index);
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return;
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    bool wasActive = index == m_active;
    // The window goes while the page still knows its sheet. The page is not asked through
    // OnKillActive, so it cannot refuse removal.
    if (page->m_hWnd)
        page->DestroyWindow();
    page->m_sheet = nullptr;
    m_pages.erase(m_pages.begin() + index);
    // Keeps m_active on the same page after the shift: with page 2 active, removing page 0 makes
    // it 1.
    if (m_active > index)
        --m_active;
    if (!wasActive)
        return;
    // Cleared before a neighbour is activated, because the old index now names another page or
    // none, and ActivatePage would take that one for the page to hide. Removing page 2 of 0 to 2
    // gives min(2, 1), so page 1 is tried.
    m_active = -1;
    if (!m_hWnd || m_pages.empty())
        return;
    // The page after the removed one takes its place, or the one before at the end.
    int next = std::min(index, GetPageCount() - 1);
    if (!ActivatePage(next, +1))
        ActivatePage(next, -1);
}

int CPropertySheet::GetPageCount() const {
    return static_cast<int>(m_pages.size());
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(m_active);
}

int CPropertySheet::GetActiveIndex() const {
    // Before any page is active this is the page the sheet is set to start with.
    return m_active >= 0 ? m_active : static_cast<int>(m_startPage);
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    // Without a window the choice is only remembered; CreateSheetWindow uses it as the start page.
    if (!m_hWnd) {
        m_startPage = static_cast<UINT>(index);
        return TRUE;
    }
    CPropertyPage* current = GetActivePage();
    // Asking for the page that is already active skips OnKillActive but still runs its OnSetActive
    // again. Direction 0 below means that a refusal is not passed on to a neighbour.
    if (current && current != GetPage(index) && !current->OnKillActive())
        return FALSE;
    return ActivatePage(index, 0) ? TRUE : FALSE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
    // A page that is not in the sheet gives index -1, which the other overload turns down.
    return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::SetWizardMode() {
    // Has to be set before the window is created, as CreateSheetWindow picks the buttons and their
    // layout from it.
    m_wizard = true;
    m_wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
    // Flags set before the window exists are kept, and CreateSheetWindow applies them.
    m_wizardButtons = flags;
    ApplyWizardButtons();
}

DWORD CPropertySheet::GetWizardButtons() const {
    return m_wizardButtons;
}

void CPropertySheet::SetFinishText(const char* text) {
    if (CWnd* finish = GetDlgItem(static_cast<int>(ID_WIZFINISH)))
        finish->SetWindowText(text);
}

void CPropertySheet::ApplyWizardButtons() {
    if (!m_hWnd || !m_wizard)
        return;
    DWORD f = m_wizardButtons;
    // Next and Finish occupy the same place, so one is hidden whenever the other shows. For
    // example, 0x9 (Back and disabled Finish) enables Back, hides Next and shows Finish greyed.
    bool finish = (f & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    if (CWnd* back = GetDlgItem(static_cast<int>(ID_WIZBACK)))
        back->EnableWindow((f & PSWIZB_BACK) != 0);
    if (CWnd* next = GetDlgItem(static_cast<int>(ID_WIZNEXT))) {
        next->ShowWindow(finish ? SW_HIDE : SW_SHOWNA);
        next->EnableWindow((f & PSWIZB_NEXT) != 0);
    }
    if (CWnd* done = GetDlgItem(static_cast<int>(ID_WIZFINISH))) {
        done->ShowWindow(finish ? SW_SHOWNA : SW_HIDE);
        done->EnableWindow((f & PSWIZB_FINISH) != 0);
    }
    UpdateModel(plat::ChangeWizard, [&](WindowState& s) { s.wizardButtons = f; });
}

BOOL CPropertySheet::PressButton(int button) {
    UINT id = 0;
    switch (button) {
    case PSBTN_BACK:
        id = ID_WIZBACK;
        break;
    case PSBTN_NEXT:
        id = ID_WIZNEXT;
        break;
    case PSBTN_FINISH:
        id = ID_WIZFINISH;
        break;
    case PSBTN_CANCEL:
        id = IDCANCEL;
        break;
    case PSBTN_OK:
        id = IDOK;
        break;
    default:
        return FALSE;
    }
    // The lookup fails for a button this kind of sheet does not have, such as OK in a wizard, and
    // the result is then FALSE. TRUE means only that the button was found and clicked.
    auto* target = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(id)));
    if (!target)
        return FALSE;
    target->Click();
    return TRUE;
}

void CPropertySheet::SetTitle(const char* title, UINT) {
    // Null keeps the caption and just refreshes it, which is how a page reports a new title of its
    // own.
    if (title)
        m_caption = title;
    UpdateCaption();
}

void CPropertySheet::UpdateCaption() {
    if (!m_hWnd)
        return;
    CPropertyPage* page = GetActivePage();
    if (m_wizard && page && !page->GetTitle().IsEmpty())
        SetWindowText(page->GetTitle());
    else
        SetWindowText(m_caption);
}

CRect CPropertySheet::PageArea() const {
    // The largest width and height over all pages, in dialog units and at least 100 by 50. It is
    // taken once, when the window is created, so a page added later does not enlarge the sheet.
    int width = 100, height = 50;
    for (CPropertyPage* page : m_pages) {
        if (const plat::DialogTemplate* t = plat::FindDialogTemplate(page->GetTemplateId())) {
            width = std::max(width, t->width);
            height = std::max(height, t->height);
        }
    }
    return CRect(0, 0, width, height);
}

BOOL CPropertySheet::CreateSheetWindow(CWnd* parent, DWORD style) {
    CRect pageDlu = PageArea();
    // A page area of 300 by 150 gives a sheet of 300 by 178: 7 + 14 + 7 is added for the button
    // row.
    CRect sheetDlu(0, 0, pageDlu.Width(), pageDlu.Height() + Margin + ButtonHeight + Margin);
    CRect pixels = sheetDlu;
    MapDialogRect(&pixels);
    CRect area;
    plat::DialogUnitMetrics m = plat::CurrentMetrics();
    if (parent && parent->IsWindow())
        parent->GetTopLevelParent()->GetWindowRect(&area);
    else
        area = CRect(0, 0, m.screenWidth, m.screenHeight);
    pixels.OffsetRect(area.left + (area.Width() - pixels.Width()) / 2,
                      area.top + (area.Height() - pixels.Height()) / 2);
    // Created hidden whatever the style asks for. DoModal or Create shows it once the buttons and
    // the first page are in place.
    WindowState s = InitialState(WindowKind::PropertySheet, m_caption,
                                 (style & ~WS_VISIBLE & ~WS_CHILD) | WS_POPUP, pixels, 0);
    s.dluRect = sheetDlu;
    s.wizardMode = m_wizard;
    if (!CreateFromState(std::move(s), parent))
        return FALSE;

    struct ButtonSpec {
        UINT id;
        const char* text;
        int slot;  // from the right, 0 = rightmost
        bool shown;
    };
    std::vector<ButtonSpec> specs;
    if (m_wizard)
        specs = {{ID_WIZBACK, "< &Back", 3, true},
                 {ID_WIZNEXT, "&Next >", 2, true},
                 {ID_WIZFINISH, "&Finish", 2, false},
                 {IDCANCEL, "Cancel", 0, true}};
    else
        specs = {{IDOK, "OK", 1, true}, {IDCANCEL, "Cancel", 0, true}};
    int y = pageDlu.Height() + Margin;
    m_buttons.clear();
    for (const ButtonSpec& b : specs) {
        // In a wizard 300 wide, Cancel spans 243 to 293, Next and Finish 136 to 186, and Back 86
        // to 136, touching Next. The extra margin separates that pair from the empty slot 1.
        int right = sheetDlu.Width() - Margin - b.slot * ButtonWidth - (b.slot >= 2 ? Margin : 0);
        // On a plain sheet each button has a margin beside it: at the same width OK spans 186 to
        // 236.
        if (!m_wizard)
            right = sheetDlu.Width() - Margin - b.slot * (ButtonWidth + Margin);
        CRect dlu(right - ButtonWidth, y, right, y + ButtonHeight);
        CRect r = dlu;
        MapDialogRect(&r);
        DWORD buttonStyle = WS_CHILD | WS_TABSTOP | (b.shown ? WS_VISIBLE : 0) |
                            ((b.id == ID_WIZNEXT || b.id == IDOK) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        WindowState bs = InitialState(WindowKind::PushButton, b.text, buttonStyle, r, b.id);
        bs.dluRect = dlu;
        bs.defaultButton = b.id == ID_WIZNEXT || b.id == IDOK;
        auto button = std::make_unique<CButton>();
        // m_buttons owns the button objects; one whose window could not be created is dropped
        // here.
        if (plat::WindowRegistry::Create(button.get(), std::move(bs), this))
            m_buttons.push_back(std::move(button));
    }
    // Runs before the first page is activated, so the flags that page sets in OnSetActive are the
    // ones that last.
    ApplyWizardButtons();
    m_active = -1;
    if (!m_pages.empty()) {
        // A start page past the end falls back to the last page. If it and all later pages refuse,
        // the search runs backwards.
        int start = std::min(static_cast<int>(m_startPage), GetPageCount() - 1);
        if (!ActivatePage(start, +1))
            ActivatePage(start, -1);
    }
    return TRUE;
}

// Tries pages from index on in the given direction until one accepts. With +1 from page 1, a
// refusal by 1 leads to 2, and so on to the end. When it returns false no switch has taken place
// and the previous page stays visible and active.
bool CPropertySheet::ActivatePage(int index, int direction) {
    CPropertyPage* previous = GetActivePage();
    int previousIndex = m_active;
    for (int i = index; i >= 0 && i < GetPageCount(); i += direction) {
        CPropertyPage* page = m_pages[static_cast<size_t>(i)];
        if (!page->m_hWnd) {
            const plat::DialogTemplate* t = plat::FindDialogTemplate(page->GetTemplateId());
            if (!t)
                return false;
            // Works on a copy because the style is changed: the page must be a child, and hidden
            // until it has accepted activation.
            plat::DialogTemplate pageTemplate = *t;
            pageTemplate.style = (pageTemplate.style | WS_CHILD) & ~WS_VISIBLE;
            if (!page->CreateFromTemplate(pageTemplate, this, true))
                return false;
            // The template's caption is used only if the page was given no title.
            if (page->GetTitle().IsEmpty())
                page->m_title = t->caption;
            page->UpdateModel(plat::ChangeStyle, [](WindowState& s) { s.kind = WindowKind::PropertyPage; });
        }
        // Set before OnSetActive so that calls the page makes from there, such as SetTitle,
        // already find it active. A refusal puts the old index back, but the window just created
        // stays and later gets OnReset or OnApply.
        m_active = i;
        if (!page->OnSetActive()) {
            m_active = previousIndex;
            if (direction == 0)
                return false;
            continue;
        }
        // The old page is hidden only now that a new one has accepted, so a failed search leaves
        // it on screen.
        if (previous && previous != page && previous->m_hWnd)
            previous->ShowWindow(SW_HIDE);
        FocusPage(page);
        page->ShowWindow(SW_SHOWNA);
        UpdateCaption();
        UpdateModel(plat::ChangeWizard,
                    [&](WindowState& s) { s.activePage = plat::ToWindowId(page->m_hWnd); });
        return true;
        // (direction 0 tries only the page asked for)
    }
    return false;
}

void CPropertySheet::FocusPage(CPropertyPage* page) {
    // A focus the page placed on one of its own controls in OnSetActive stays.
    CWnd* focus = GetFocus();
    if (focus && focus != page && plat::IsWithin(page, focus))
        return;
    std::vector<CWnd*> pageStops = CDialog::TabStops(page);
    if (!pageStops.empty()) {
        pageStops.front()->SetFocus();
        return;
    }
    // Nothing on the page takes the focus: the button that goes on, as the buttons are now;
    // should that be disabled, another button, so the focus never stays on a hidden page.
    std::vector<CWnd*> buttons = CDialog::TabStops(this);
    auto goesOn = std::find_if(buttons.begin(), buttons.end(), [](const CWnd* b) {
        int id = b->GetDlgCtrlID();
        return id == static_cast<int>(ID_WIZNEXT) || id == static_cast<int>(ID_WIZFINISH) || id == IDOK;
    });
    if (goesOn != buttons.end())
        (*goesOn)->SetFocus();
    else if (!buttons.empty())
        buttons.front()->SetFocus();
    else
        SetFocus();
}

void CPropertySheet::Navigate(int direction) {
    CPropertyPage* page = GetActivePage();
    if (!page)
        return;
    LRESULT r = direction > 0 ? page->OnWizardNext() : page->OnWizardBack();
    // The handler may have switched or removed pages itself; its choice then stands and nothing
    // more is done.
    if (r == -1 || GetActivePage() != page)
        return;
    int target = m_active + direction;
    // Any other value is a template id. If no page has it the target stays -1 and the sheet does
    // not move; if several have it, the last one is taken.
    if (r != 0) {
        target = -1;
        for (int i = 0; i < GetPageCount(); ++i)
            if (m_pages[static_cast<size_t>(i)]->GetTemplateId() == static_cast<UINT>(r))
                target = i;
    }
    if (target < 0 || target >= GetPageCount())
        return;
    // Asked only once a target exists, so Next on the last page does not run OnKillActive.
    if (!page->OnKillActive())
        return;
    // A page named by its id is the only one tried, while a plain step may skip pages that refuse.
    ActivatePage(target, r != 0 ? 0 : direction);
}

void CPropertySheet::OnNextPressed() {
    Navigate(+1);
}
void CPropertySheet::OnBackPressed() {
    Navigate(-1);
}

void CPropertySheet::OnFinishPressed() {
    CPropertyPage* page = GetActivePage();
    // OnKillActive is not called on this path, so its default transfer of control data does not
    // happen; a page that needs it here does it in OnWizardFinish.
    if (page && !page->OnWizardFinish())
        return;
    EndSheet(ID_WIZFINISH);
}

void CPropertySheet::OnCancelPressed() {
    CPropertyPage* page = GetActivePage();
    if (page && !page->OnQueryCancel())
        return;
    // Walks a copy, so a page that adds or removes pages in OnReset does not upset the loop.
    for (CPropertyPage* p : std::vector<CPropertyPage*>(m_pages))
        if (p->m_hWnd)
            p->OnReset();
    EndSheet(IDCANCEL);
}

void CPropertySheet::EndSheet(int result) {
    // For a modal sheet this only asks for the end; DoModal destroys the windows after its loop
    // has returned.
    m_modal.End(*this, result);
}

void CPropertySheet::EndDialog(int result) {
    EndSheet(result);
}

void CPropertySheet::DestroyPageWindows() {
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd)
            page->DestroyWindow();
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A handler found by the base class comes first and replaces the built-in action of the
    // button.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case ID_WIZBACK:
        OnBackPressed();
        return TRUE;
    case ID_WIZNEXT:
        OnNextPressed();
        return TRUE;
    case ID_WIZFINISH:
        OnFinishPressed();
        return TRUE;
    case IDCANCEL:
        OnCancelPressed();
        return TRUE;
    case IDOK: {
        CPropertyPage* page = GetActivePage();
        // Only the active page can keep the sheet open here. After that, each page that has a
        // window gets OnApply, which by default runs its OnOK.
        if (page && !page->OnKillActive())
            return TRUE;
        for (CPropertyPage* p : m_pages)
            if (p->m_hWnd)
                p->OnApply();
        EndSheet(IDOK);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void CPropertySheet::OnClose() {
    // The close box takes the same path as Cancel, so the active page can refuse it too.
    OnCancelPressed();
}

void CPropertySheet::OnSysCommand(UINT id, LPARAM lParam) {
    CWnd::OnSysCommand(id, lParam);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
    CWnd* target = FromHandle(msg->hwnd);
    // Messages for windows outside the sheet are left to the caller's loop.
    if (!plat::IsDialogInput(*msg) || !target || !plat::IsWithin(this, target))
        return FALSE;
    if (msg->message == WM_KEYDOWN && plat::AcceptsInput(target)) {
        // The sheet's default button is the first of Next, Finish and OK that takes input.
        const auto findDefault = [this]() -> CWnd* {
            for (UINT id : {ID_WIZNEXT, ID_WIZFINISH, static_cast<UINT>(IDOK)}) {
                CWnd* candidate = GetDlgItem(static_cast<int>(id));
                if (candidate && plat::AcceptsInput(candidate))
                    return candidate;
            }
            return nullptr;
        };
        if (msg->wParam == VK_RETURN && plat::PressEnterButton(*this, target, findDefault, [] {}))
            return TRUE;
        if (msg->wParam == VK_ESCAPE) {
            plat::SendCancelUnlessDisabled(this);
            return TRUE;
        }
    }
    // The message is dispatched here, and TRUE tells the caller not to dispatch it a second time.
    plat::DispatchMessage(msg);
    return TRUE;
}

int CPropertySheet::RunModalLoop() {
    return m_modal.RunLoop(*this);
}

INT_PTR CPropertySheet::DoModal() {
    // The sheet takes the focus; the control that had it gets it back when the sheet ends.
    plat::ModalOwner owner(m_pParentWnd);
    // Comes before the window is created, because the first page's OnSetActive already runs during
    // creation and may call EndDialog. The sheet is then neither shown nor run.
    m_modal.Begin();
    if (CreateSheetWindow(owner.Get(), WS_SYSMENU | WS_CAPTION)) {
        UpdateModel(plat::ChangeZOrder, [](WindowState& s) { s.modal = true; });
        if (!m_modal.EndRequested()) {
            ShowWindow(SW_SHOW);
            RunModalLoop();
        }
    }
    // The parent is enabled again while the sheet still exists, and the focus goes back only after
    // the sheet is gone.
    owner.Reenable();
    DestroyPageWindows();
    DestroyWindow();
    // The button objects are released after their windows. With m_active back at -1, the sheet can
    // be run again and makes its page windows anew.
    m_buttons.clear();
    m_active = -1;
    owner.RestoreFocus();
    return m_modal.Result();
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style) {
    m_pParentWnd = parent;
    // Drops an end request left from an earlier run of the same object.
    m_modal.ClearEnd();
    if (!CreateSheetWindow(parent, style))
        return FALSE;
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}
