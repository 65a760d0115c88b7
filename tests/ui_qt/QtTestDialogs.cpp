/*
 * Builds the gallery dialog, the wizard and the frame window that the Qt display is tested
 * against, together with the templates, bitmaps and menu they look up. Each Run function builds
 * its windows on the stack, runs their message loop to the end and returns an exit value.
 * RunGallery and RunWizard register templates and bitmaps first, because their dialogs are created
 * by template id; RunFrame registers only the menu lookup. Handlers in the gallery and the frame
 * report through atomics owned by the caller, so another thread can read the counts while the
 * windows are still open.
 */
#include "QtTestDialogs.h"

#include <memory>
#include <vector>

#include "platform/ui/CBitmapButton.h"
#include "platform/ui/CComboBox.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CFrameWnd.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/CView.h"
#include "platform/ui/CListBox.h"
#include "platform/ui/CProgressCtrl.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/CSpinButtonCtrl.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DisplayList.h"

namespace qttest {

namespace {

// The table is a function-local static because SetDialogTemplates receives its address, which must
// stay valid after InstallTestResources returns.
plat::DialogTemplateTable& Templates() {
    static plat::DialogTemplateTable table;
    return table;
}

// Draws a black bar six pixels wide on the key grey. The rows are half open: 10 and 15 blacken
// rows 10 to 14, columns 2 to 7. Pixels are stored row by row, so the first black one is at 10 *
// 10 + 2 = 102. barBottom must not exceed 16, the bitmap's height, or the writes run past the 160
// pixels.
std::shared_ptr<const plat::BitmapData> MakeLamp(UINT id, int barTop, int barBottom) {
    auto bitmap = std::make_shared<plat::BitmapData>();
    bitmap->resourceId = id;
    bitmap->width = 10;
    bitmap->height = 16;
    bitmap->pixels.assign(160, kKeyGrey);
    for (int y = barTop; y < barBottom; ++y) {
        for (int x = 2; x < 8; ++x)
            bitmap->pixels[static_cast<size_t>(y) * 10 + x] = RGB(0, 0, 0);
    }
    return bitmap;
}

// Both lamps are built on the first call, whichever id is asked for, and later calls share the
// same pixels. An unknown id gives null.
std::shared_ptr<const plat::BitmapData> LookupBitmap(UINT id) {
    static const auto low = MakeLamp(kLampLowBitmap, 10, 15);
    static const auto high = MakeLamp(kLampHighBitmap, 1, 3);
    if (id == kLampLowBitmap)
        return low;
    if (id == kLampHighBitmap)
        return high;
    return nullptr;
}

// Positions are in dialog units, not pixels. The spin edit takes its rectangle from kSpinBuddyDlu
// so that a test can compare against the same numbers; the spin control starts at x 226, which is
// the edit's 196 plus its width of 30, so moving one means moving the other.
plat::DialogTemplate GalleryTemplate() {
    plat::DialogTemplate t(kGalleryTemplate, "Qt Gallery", 260, 200);
    t.Static(kAmpersandStatic, "Fish && Chips", 7, 7, 100, 8)
        .Edit(kNameEdit, 7, 18, 80, 12)
        .TextBox(kLogEdit, 7, 34, 120, 40)
        .DefButton(IDOK, "OK", 203, 7, 50, 14)
        .Button(IDCANCEL, "Cancel", 203, 24, 50, 14)
        .Button(kCounterButton, "&Count", 203, 41, 50, 14)
        .CheckBox(kCheck, "Check me", 7, 78, 80, 10)
        .GroupBox(kGroup, "Choices", 100, 78, 90, 38)
        .Radio(kRadioOne, "One", 106, 89, 60, 10, true)
        .Radio(kRadioTwo, "Two", 106, 101, 60, 10)
        .ListBox(kList, 7, 92, 80, 40)
        .ComboBox(kCombo, 196, 60, 57, 60)
        .Edit(kSpinBuddy, kSpinBuddyDlu[0], kSpinBuddyDlu[1], kSpinBuddyDlu[2], kSpinBuddyDlu[3])
        .Spin(kSpin, 226, 110, 10, 12)
        .Progress(kProgress, 7, 138, 180, 10)
        .OwnerDrawButton(kLamp, 203, 130, 10, 16)
        .Frame(kScroller, 7, 152, 150, 40)
        .Static(kColoredStatic, "Pass", 196, 80, 40, 10);
    return t;
}

// WS_CHILD lets the row be created inside the scroll pane instead of as a window of its own.
plat::DialogTemplate RowTemplate() {
    plat::DialogTemplate t(kRowTemplate, "", 140, 12, WS_CHILD | WS_VISIBLE);
    t.Static(kRowLabel, "Row", 2, 2, 60, 8).OwnerDrawButton(kRowLamp, 70, 0, 10, 12);
    return t;
}

// The label id comes from the last two digits of the template id, so page 9011 gets label 2011 and
// page 9012 gets 2012. The remainder is at most 99, which keeps labels below 2100, the id that the
// edit has on every page.
plat::DialogTemplate PageTemplate(UINT id, const char* title, const char* text) {
    plat::DialogTemplate t(id, title, 200, 100, WS_CHILD);
    t.Static(2000 + static_cast<int>(id % 100), text, 7, 7, 186, 20).Edit(2100, 7, 40, 100, 12);
    return t;
}

// A lamp as the wizard's lamps are drawn: the bitmap over the button's background with its light
// grey left out.
class LampButton : public CBitmapButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        CDC* dc = CDC::FromHandle(dis->hDC);
        CRect item(dis->rcItem);
        // The background goes down first because the keyed copy below leaves grey pixels
        // untouched, and those must show this colour.
        dc->FillSolidRect(&item, kLampBackground);
        CDC memory;
        memory.CreateCompatibleDC(dc);
        // A null result means the bitmap could not be selected; the button then shows only its
        // background, and there is nothing to restore.
        CBitmap* old = memory.SelectObject(&m_bitmap);
        if (!old)
            return;
        BITMAP info;
        m_bitmap.GetBitmap(&info);
        dc->TransparentBlt(item.left, item.top, info.bmWidth, info.bmHeight, &memory, 0, 0, info.bmWidth,
                           info.bmHeight, kKeyGrey);
        // The bitmap is a member and outlives this memory DC, so it has to be deselected before
        // the DC is destroyed.
        memory.SelectObject(old);
    }
};

// The pane only records its scroll messages; it never moves, so the display must keep showing
// the model's position whatever the scroll bar did.
class ScrollPane : public CWnd {
public:
    explicit ScrollPane(GalleryRecord& record) : m_record(record) {}
    void OnVScroll(UINT code, UINT, CScrollBar*) override {
        // The code is stored before the count goes up, so a thread that sees the new count also
        // sees this code or a later one.
        m_record.lastScrollCode = static_cast<int>(code);
        ++m_record.scrolls;
    }

private:
    GalleryRecord& m_record;
};

class GalleryDialog : public CDialog {
public:
    explicit GalleryDialog(GalleryRecord& record)
        : CDialog(kGalleryTemplate), m_record(record), m_scroller(record) {
        MapClick(kCounterButton, [this] { ++m_record.counterClicks; });
        MapClick(kCheck, [this] { ++m_record.checkClicks; });
        MapCommand(kList, LBN_SELCHANGE, [this] { ++m_record.listChanges; });
        // The dialog keeps the number itself: a step of 1 from the initial 5 writes 6 to the edit.
        // The nonzero result tells the spin control not to change its own position, so m_spinValue
        // remains the only count.
        MapNotify(kSpin, UDN_DELTAPOS, [this](NMHDR* header, LRESULT* result) {
            auto* change = reinterpret_cast<NMUPDOWN*>(header);
            ++m_record.spinSteps;
            m_spinValue += change->iDelta;
            SetDlgItemInt(kSpinBuddy, static_cast<UINT>(m_spinValue));
            *result = 1;
        });
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The handle is published before the controls below are filled, so a non-null value says
        // that the window exists, not that its contents are ready.
        m_record.dialog = m_hWnd;
        auto* list = static_cast<CListBox*>(GetDlgItem(kList));
        for (const char* item : {"Alpha", "Beta", "Gamma"})
            list->AddString(item);
        list->SetCurSel(0);
        auto* combo = static_cast<CComboBox*>(GetDlgItem(kCombo));
        for (const char* item : {"19200", "9600", "4800"})
            combo->AddString(item);
        // Index 1 is "9600" in insertion order. Sorted as text, the same index would be "4800".
        combo->SetCurSel(1);
        static_cast<CProgressCtrl*>(GetDlgItem(kProgress))->SetRange32(0, 100);
        static_cast<CProgressCtrl*>(GetDlgItem(kProgress))->SetPos(60);
        SetDlgItemText(kLogEdit, "First line\r\nSecond line\r\nThird line");
        SetDlgItemInt(kSpinBuddy, static_cast<UINT>(m_spinValue));
        // Clears the radio buttons from the first id to the second and checks the last argument,
        // so the ids of a group must be consecutive.
        CheckRadioButton(kRadioOne, kRadioTwo, kRadioTwo);
        m_lamp.AutoLoad(kLamp, this, kLampLowBitmap);
        MakeScroller();
        return TRUE;
    }

    // The text background colour covers only the area behind the letters; the returned brush fills
    // the rest of the control. The brush is a member because it is used after this method has
    // returned.
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) override {
        if (control && control->GetDlgCtrlID() == kColoredStatic) {
            dc->SetTextColor(kPassRed);
            dc->SetBkColor(kPassYellow);
            return m_yellow;
        }
        return CDialog::OnCtlColor(dc, control, ctlColor);
    }

private:
    // Swaps the template's placeholder frame for a real scroll pane. This way the pane's place is
    // laid out in dialog units with the other controls, and its pixel rectangle is read back from
    // the created window.
    void MakeScroller() {
        CWnd* placeholder = GetDlgItem(kScroller);
        CRect area;
        placeholder->GetWindowRect(&area);
        // GetWindowRect gives screen coordinates, while a child window is created in its parent's
        // client coordinates. The rectangle must be read before the placeholder is destroyed, and
        // the placeholder goes first because the pane takes over its id.
        ScreenToClient(&area);
        placeholder->DestroyWindow();
        m_scroller.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, area, this, kScroller);
        int top = 0;
        for (int i = 0; i < 5; ++i) {
            auto row = std::make_unique<CDialog>();
            row->Create(kRowTemplate, &m_scroller);
            CRect rect;
            row->GetWindowRect(&rect);
            // Rows are stacked without gaps: row i starts at i times the row height. All rows
            // carry the same two control ids, so a control has to be looked up through its own
            // row.
            row->MoveWindow(0, top, rect.Width(), rect.Height());
            row->SetDlgItemText(kRowLabel, i % 2 ? "Odd row" : "Even row");
            auto lamp = std::make_unique<LampButton>();
            lamp->AutoLoad(kRowLamp, row.get(), i % 2 ? kLampHighBitmap : kLampLowBitmap);
            top += rect.Height();
            // Ownership moves to the vectors last, after the raw row pointer has been used. The
            // objects stay at their heap addresses when the vectors grow.
            m_rows.push_back(std::move(row));
            m_rowLamps.push_back(std::move(lamp));
        }
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // The range is inclusive, hence the minus one. With rows 20 pixels high and a pane of 64,
        // top is 100, the range is 0 to 99 and the furthest position is 99 - 64 + 1 = 36, which
        // brings the last row fully into view.
        info.nMax = top - 1;
        info.nPage = static_cast<UINT>(area.Height());
        info.nPos = 0;
        m_scroller.SetScrollInfo(SB_VERT, &info);
        m_scroller.ShowScrollBar(SB_VERT, TRUE);
    }

    GalleryRecord& m_record;
    int m_spinValue = 5;
    CBrush m_yellow{kPassYellow};
    LampButton m_lamp;
    ScrollPane m_scroller;
    // Members are destroyed in reverse order, so the row lamps go before their rows, and the rows
    // before the pane that holds them.
    std::vector<std::unique_ptr<CDialog>> m_rows;
    std::vector<std::unique_ptr<LampButton>> m_rowLamps;
};

class TextPage : public CPropertyPage {
public:
    enum class Place { First, Middle, Last };
    TextPage(UINT templateId, Place place) : CPropertyPage(templateId), m_place(place) {}
    // Sets the buttons each time the page becomes active, since the sheet shares them between
    // pages: Next alone on the first, Back and Next in the middle, Back and Finish on the last.
    BOOL OnSetActive() override {
        const DWORD back = m_place == Place::First ? 0 : PSWIZB_BACK;
        GetSheet()->SetWizardButtons(back | (m_place == Place::Last ? PSWIZB_FINISH : PSWIZB_NEXT));
        return CPropertyPage::OnSetActive();
    }

private:
    Place m_place;
};

// Fills `out` only for the frame's id and leaves it alone otherwise. The items are copied into the
// popup, so their ids and texts must be set before that.
bool LookupMenu(UINT id, std::vector<plat::MenuItem>& out) {
    if (id != kFrameResource)
        return false;
    plat::MenuItem file;
    file.text = "&File";
    plat::MenuItem open;
    open.id = ID_FILE_OPEN;
    open.text = "&Open...\tCtrl+O";
    plat::MenuItem exit;
    exit.id = ID_APP_EXIT;
    exit.text = "E&xit";
    file.popup = {open, exit};
    out = {file};
    return true;
}

class TextView : public CView {
public:
    void OnDraw(CDC* dc) override {
        CRect area(10, 10, 300, 30);
        dc->DrawText("The document view", &area, DT_LEFT | DT_SINGLELINE);
    }
};

// The handler keeps a reference to the caller's counter, which therefore has to outlive the frame.
class TestFrame : public CFrameWnd {
public:
    explicit TestFrame(std::atomic<int>& opened) {
        MapClick(ID_FILE_OPEN, [&opened] { ++opened; });
    }
};

}  // namespace

// Templates are added once per process, but the two registrations are repeated on each call. The
// flag is a plain bool, so calls must not overlap.
void InstallTestResources() {
    static bool installed = false;
    if (!installed) {
        Templates().Add(GalleryTemplate());
        Templates().Add(RowTemplate());
        Templates().Add(PageTemplate(kPage1Template, "Step One", "The first page of the wizard."));
        Templates().Add(PageTemplate(kPage2Template, "Step Two", "The second page."));
        Templates().Add(PageTemplate(kPage3Template, "Step Three", "The last page: press Finish."));
        installed = true;
    }
    plat::SetDialogTemplates(&Templates());
    plat::SetBitmapLookup(&LookupBitmap);
}

int RunGallery(GalleryRecord& record) {
    InstallTestResources();
    GalleryDialog dialog(record);
    return static_cast<int>(dialog.DoModal());
}

// The view and status bar are declared after the frame and so destroyed before it, but both still
// exist when DestroyWindow runs. Returns 1 when the frame cannot be loaded, otherwise the code
// passed to the message loop.
int RunFrame(std::atomic<int>& opened) {
    plat::SetMenuLookup(&LookupMenu);
    TestFrame frame(opened);
    if (!frame.LoadFrame(kFrameResource))
        return 1;
    TextView view;
    view.CreateView(&frame, nullptr);
    frame.SetActiveView(&view);
    CStatusBar status;
    status.Create(&frame);
    const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
    status.SetIndicators(indicators, 2);
    frame.SetMessageText("Ready");
    // Laid out only now, when both the view and the status bar exist to share the client area.
    frame.RecalcLayout();
    frame.ActivateFrame();
    int code = 0;
    while (plat::PumpMessage(&code)) {
    }
    frame.DestroyWindow();
    return code;
}

// The sheet is given pointers to the pages, so they must live until DoModal returns. The order of
// the AddPage calls is the order of the steps.
int RunWizard() {
    InstallTestResources();
    TextPage one(kPage1Template, TextPage::Place::First);
    TextPage two(kPage2Template, TextPage::Place::Middle);
    TextPage three(kPage3Template, TextPage::Place::Last);
    CPropertySheet sheet("Test Wizard");
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.AddPage(&three);
    sheet.SetWizardMode();
    return static_cast<int>(sheet.DoModal());
}

}  // namespace qttest
