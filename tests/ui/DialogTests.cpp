// Dialogs and controls as a user drives them through the scripted display.
#include <atomic>
#include <functional>
#include <thread>

#include "platform/os/Locale.h"
#include "platform/ui/CBitmapButton.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CFileDialog.h"
#include "platform/ui/CListBox.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/CProgressCtrl.h"
#include "platform/ui/CComboBox.h"
#include "platform/ui/CSpinButtonCtrl.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/Display.h"
#include "platform/ui/MessageBox.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using plat::scripted::BoxInfo;
using plat::scripted::Driver;
using namespace uitest;

// A button that draws itself as one colour fill followed by one bitmap. The painting test counts
// on exactly these two operations in this order.
class Lamp : public CBitmapButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        CBitmap* bitmap = &m_bitmap;
        // The disabled picture is used only when one was loaded. Otherwise a disabled lamp keeps
        // its normal picture.
        if ((dis->itemState & ODS_DISABLED) && m_bitmapDisabled.IsLoaded())
            bitmap = &m_bitmapDisabled;
        CDC* dc = CDC::FromHandle(dis->hDC);
        CRect r(dis->rcItem);
        dc->FillSolidRect(&r, dc->GetBkColor());
        CDC memory;
        memory.CreateCompatibleDC(dc);
        // When the bitmap cannot be selected, the lamp stays a plain filled rectangle.
        if (!memory.SelectObject(bitmap))
            return;
        // Pixels in the light grey passed last are left out, so the background filled above shows
        // through them.
        dc->TransparentBlt(r.left, r.top, 10, 16, &memory, 0, 0, 10, 16, RGB(192, 192, 192));
    }
};

// A dialog with many kinds of control whose handlers append a short text to events. A test reads
// that list to learn which notifications arrived and in which order.
class ControlsDlg : public CDialog {
public:
    ControlsDlg() : CDialog(kControlsDialog) {
        MapClick(kCheck, [this] { events.push_back("check clicked"); });
        MapCommand(kList, LBN_SELCHANGE,
                   [this] { events.push_back("list " + std::to_string(m_list.GetCurSel())); });
        MapCommand(kCombo, CBN_SELCHANGE,
                   [this] { events.push_back("combo " + std::to_string(m_combo.GetCurSel())); });
        MapCommand(kEdit, EN_SETFOCUS, [this] { events.push_back("edit focus"); });
        // The spin button steps a hexadecimal text in a neighbouring edit. The handler reads the
        // text, adds the step and writes the result back itself. The result of 1 tells the control
        // not to move its own position as well.
        MapNotify(kSpin, UDN_DELTAPOS, [this](NMHDR* header, LRESULT* result) {
            auto* change = reinterpret_cast<NMUPDOWN*>(header);
            CString text;
            GetDlgItemText(kSpinEdit, text);
            int value = static_cast<int>(std::strtol(text, nullptr, 16)) + change->iDelta;
            // Three hexadecimal digits wrap at both ends. From FFE a step up gives FFF, the next
            // gives 0x1000, which is above the limit and becomes 000, and a step down from there
            // gives -1, which becomes FFF.
            value = value > 0xFFF ? 0 : value < 0 ? 0xFFF : value;
            SetDlgItemText(kSpinEdit, plat::FormatC("%03X", value).c_str());
            *result = 1;
        });
    }
    // The same list serves both directions, filling the controls when the dialog opens and reading
    // them back on OK. Each validation comes right after the exchange of its field, so it checks
    // the value just moved and a failure points to that field.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, kList, m_list);
        DDX_Control(dx, kCombo, m_combo);
        DDX_Control(dx, kLamp, m_lamp);
        DDX_Text(dx, kEdit, m_name);
        DDV_MaxChars(dx, m_name, 5);
        DDX_Check(dx, kCheck, m_checked);
        DDX_Radio(dx, kRadio1, m_radio);
        DDX_Text(dx, kNumber, m_number);
        DDV_MinMaxInt(dx, m_number, 1, 10);
    }
    BOOL OnInitDialog() override {
        // The base call runs the exchange that binds m_list, m_combo and m_lamp to their controls,
        // so it has to come before they are used below.
        CDialog::OnInitDialog();
        m_list.AddString("alpha");
        m_list.AddString("beta");
        m_combo.AddString("one");
        m_combo.AddString("two");
        m_combo.AddString("three");
        SetDlgItemText(kSpinEdit, "FFE");
        m_lamp.LoadBitmaps(kLampBitmap, 0, 0, kLampBitmapDisabled);
        static_cast<CProgressCtrl*>(GetDlgItem(kProgress))->SetPos(40);
        CMenu* menu = GetSystemMenu(FALSE);
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, 16, "&About...");
        return TRUE;
    }
    void OnSysCommand(UINT id, LPARAM lParam) override {
        // The low four bits of a system command id are reserved for the system, so they are masked
        // off before comparing. The menu item's id of 16 has those bits clear and survives the
        // mask.
        if ((id & 0xFFF0) == 16) {
            events.push_back("about");
            return;
        }
        CDialog::OnSysCommand(id, lParam);
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) override {
        // Only the one static text gets its own colours. Other controls, including other statics,
        // take the base class's answer.
        if (kind != CTLCOLOR_STATIC || control->GetDlgCtrlID() != kStatic)
            return CDialog::OnCtlColor(dc, control, kind);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkColor(RGB(255, 255, 0));
        return m_brush;
    }

    std::vector<std::string> events;
    CListBox m_list;
    CComboBox m_combo;
    Lamp m_lamp;
    CBrush m_brush;
    // These starting values appear in the controls when the dialog opens. They satisfy the
    // validations, with 2 of at most 5 characters and 3 within 1 to 10, so OK succeeds on an
    // untouched dialog. A radio value of 1 is an index from zero and checks the second button.
    CString m_name = "ab";
    int m_checked = 0;
    int m_radio = 1;
    int m_number = 3;
};

// Runs a ControlsDlg as the driven program and keeps what the test needs from it. The dialog lives
// inside the callback given to the driver, so the pointer is valid only while that callback runs,
// and the tests read result only after WaitExit.
struct ControlsRun {
    TestResources resources;
    Driver driver{10000};
    ControlsDlg* dialog = nullptr;
    INT_PTR result = 0;
    void Start(std::function<void(ControlsDlg&)> before = {}) {
        ASSERT_UI(driver.Start([this, before](int, char**) {
            ControlsDlg dlg;
            dialog = &dlg;
            // This runs before DoModal, when no window exists yet. It can map messages or take the
            // address of a member but cannot reach a control.
            if (before)
                before(dlg);
            result = dlg.DoModal();
            dialog = nullptr;
            return static_cast<int>(result);
        }));
        // Returning only once the dialog is up lets a test drive its controls at once.
        ASSERT_UI(driver.WaitWindow(kControlsDialog));
    }
};

TEST(Dialog, ControlsFollowTheUserAndNotifyTheParent) {
    ControlsRun run;
    run.Start();
    Driver& d = run.driver;
    plat::WindowState s;
    ASSERT_UI(d.State(kStatic, s));
    EXPECT_EQ(plat::DisplayTextOf(s.text), "Fish & Chips");
    EXPECT_EQ(d.Text(kEdit), "ab");
    EXPECT_EQ(d.CheckState(kRadio2), BST_CHECKED);

    EXPECT_UI(d.Check(kCheck, 1));
    EXPECT_EQ(d.CheckState(kCheck), BST_CHECKED);
    EXPECT_UI(d.Click(kRadio3));
    EXPECT_EQ(d.CheckState(kRadio2), BST_UNCHECKED);
    EXPECT_EQ(d.CheckState(kRadio3), BST_CHECKED);
    EXPECT_UI(d.Select(kList, 1));
    EXPECT_UI(d.Select(kCombo, 2));
    // The three items have the indexes 0 to 2, so 3 is refused and the selection made above stays
    // in place.
    EXPECT_FALSE(d.Select(kCombo, 3).ok());
    EXPECT_EQ(d.Items(kCombo), (std::vector<CString>{"one", "two", "three"}));
    EXPECT_UI(d.Type(kEdit, "abcdefgh"));  // DDV_MaxChars limited the edit to 5
    EXPECT_EQ(d.Text(kEdit), "abcde");
    EXPECT_UI(d.Spin(kSpin, +1));
    EXPECT_UI(d.Spin(kSpin, +1));
    EXPECT_EQ(d.Text(kSpinEdit), "000");
    EXPECT_UI(d.Spin(kSpin, -1));
    EXPECT_EQ(d.Text(kSpinEdit), "FFF");
    ASSERT_UI(d.State(kProgress, s));
    EXPECT_EQ(s.position, 40);

    // OK reads the controls back and validates them. The five characters and the untouched number
    // 3 both pass, so the dialog ends with IDOK.
    EXPECT_UI(d.Click(IDOK));
    ASSERT_UI(d.WaitExit());
    EXPECT_EQ(run.result, IDOK);
}

TEST(Dialog, NotificationsComeOnlyFromTheUser) {
    ControlsRun run;
    std::vector<std::string>* events = nullptr;
    std::vector<std::string> copy;
    // The list belongs to the dialog, so the pointer taken here is good only until the dialog has
    // closed.
    run.Start([&](ControlsDlg& dlg) { events = &dlg.events; });
    Driver& d = run.driver;
    EXPECT_UI(d.Click(kCheck));
    EXPECT_UI(d.Select(kList, 0));
    EXPECT_UI(d.Select(kCombo, 1));
    EXPECT_UI(d.Focus(kEdit));
    EXPECT_UI(d.SystemMenu(16));
    // The program must have handled all the input before its list is read from the test's side.
    ASSERT_UI(d.WaitIdle());
    // The copy is taken before Close, because the dialog and its list are gone once the program
    // has ended.
    copy = *events;
    EXPECT_UI(d.Close());
    ASSERT_UI(d.WaitExit());
    EXPECT_EQ(run.result, IDCANCEL);
    // The first is the dialog's own first focus (its first tab stop), which notifies as any focus
    // change does; setting texts, items and selections from code notifies nothing.
    EXPECT_EQ(copy, (std::vector<std::string>{"edit focus", "check clicked", "list 0", "combo 1",
                                              "edit focus", "about"}));
}

TEST(Dialog, DisabledControlsAndWindowsRefuseInput) {
    ControlsRun run;
    run.Start([](ControlsDlg& dlg) {
        // The check box is disabled from inside the program by a private message, so the change
        // runs in the dialog's own message handling. The test posts that message and waits for
        // idle before it clicks.
        dlg.MapMessage(WM_USER + 3, [&dlg](WPARAM, LPARAM) {
            dlg.GetDlgItem(kCheck)->EnableWindow(FALSE);
            return 0;
        });
    });
    Driver& d = run.driver;
    ASSERT_TRUE(plat::PostMessage(plat::ToHwnd(d.FindWindowByTemplate(kControlsDialog)), WM_USER + 3));
    ASSERT_UI(d.WaitIdle());
    // The driver itself refuses to click a disabled control and says why. The posted click below
    // goes around that check to test the control's own refusal.
    plat::scripted::Result r = d.Click(kCheck);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error().find("disabled"), std::string::npos) << r.error();
    // Input posted anyway (as a display might) is ignored by the model.
    ASSERT_TRUE(plat::PostClick(d.FindControl(kCheck)));
    ASSERT_UI(d.WaitIdle());
    EXPECT_EQ(d.CheckState(kCheck), BST_UNCHECKED);
    EXPECT_UI(d.Key(VK_ESCAPE));
    ASSERT_UI(d.WaitExit());
    EXPECT_EQ(run.result, IDCANCEL);
}

TEST(Dialog, FailedValidationShowsAMessageFocusesTheFieldAndKeepsTheDialogOpen) {
    ControlsRun run;
    run.Start();
    Driver& d = run.driver;
    // 42 is a readable integer but lies outside 1 to 10, so the range validation is what rejects
    // it.
    EXPECT_UI(d.Type(kNumber, "42"));
    EXPECT_UI(d.Key(VK_RETURN));  // the default button, OK
    BoxInfo box;
    ASSERT_UI(d.WaitBox(&box));
    EXPECT_EQ(box.text, "Please enter an integer between 1 and 10.");
    EXPECT_EQ(box.Icon(), "exclamation");
    EXPECT_UI(d.AnswerBox(IDOK));
    EXPECT_NE(d.FindWindowByTemplate(kControlsDialog), 0u);
    plat::WindowState s;
    ASSERT_UI(d.State(kNumber, s));
    EXPECT_TRUE(s.focused);
    // The selection from 0 to 2 covers both characters of 42, so the next typing can replace the
    // rejected text.
    EXPECT_EQ(s.selStart, 0);
    EXPECT_EQ(s.selEnd, 2);

    // Text that is no number is refused too, with a message that also mentions an integer. The 7
    // typed after it lies in range, so the last OK closes the dialog.
    EXPECT_UI(d.Type(kNumber, "x"));
    EXPECT_UI(d.Click(IDOK));
    ASSERT_UI(d.WaitBox(&box, "integer"));
    EXPECT_UI(d.AnswerBox(IDOK));
    EXPECT_UI(d.Type(kNumber, "7"));
    EXPECT_UI(d.Click(IDOK));
    ASSERT_UI(d.WaitExit());
    EXPECT_EQ(run.result, IDOK);
}

// The control ids of the focused controls of `window`, in tab order.
std::vector<int> FocusedControls(const Driver& d, plat::WindowId window) {
    // The result is a list and not a single id, so a comparison also fails when no control has the
    // focus or when two claim it.
    std::vector<int> focused;
    for (plat::WindowId child : plat::ChildWindows(window)) {
        plat::WindowState s = d.StateOf(child);
        if (s.focused)
            focused.push_back(s.controlId);
    }
    return focused;
}

// The controls dialog with an OnInitDialog of the test's choosing (after the usual one).
class InitFocusDlg : public ControlsDlg {
public:
    explicit InitFocusDlg(std::function<BOOL(CDialog&)> init) : m_init(std::move(init)) {}
    BOOL OnInitDialog() override {
        // The usual setup comes first, so the test's function finds the controls bound and filled,
        // and its return value is the one the dialog acts on.
        ControlsDlg::OnInitDialog();
        return m_init(*this);
    }

private:
    std::function<BOOL(CDialog&)> m_init;
};

TEST(Dialog, AnOpenedDialogFocusesItsFirstTabStopOrWhatItsInitFocused) {
    struct Case {
        const char* name;
        std::function<BOOL(CDialog&)> init;
        int focused;
    };
    // The return value of the init function decides who sets the focus. TRUE leaves it to the
    // dialog, which picks the first usable tab stop, even over a control that init has focused.
    // FALSE keeps the focus where init put it. With the edit disabled or hidden, the next tab stop
    // is the check box.
    const Case cases[] = {
        {"first tab stop (the static before it is none)", [](CDialog&) { return TRUE; }, kEdit},
        {"a control disabled in init is passed over",
         [](CDialog& dlg) {
             dlg.GetDlgItem(kEdit)->EnableWindow(FALSE);
             return TRUE;
         },
         kCheck},
        {"a control hidden in init is passed over",
         [](CDialog& dlg) {
             dlg.GetDlgItem(kEdit)->ShowWindow(SW_HIDE);
             return TRUE;
         },
         kCheck},
        {"init focused a control and returned FALSE",
         [](CDialog& dlg) {
             dlg.GetDlgItem(kNumber)->SetFocus();
             return FALSE;
         },
         kNumber},
        {"init focused a control but returned TRUE",
         [](CDialog& dlg) {
             dlg.GetDlgItem(kNumber)->SetFocus();
             return TRUE;
         },
         kEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own resources and driver, so no window or focus is carried over from
        // the case before.
        TestResources resources;
        Driver d(10000);
        ASSERT_UI(d.Start([&](int, char**) {
            InitFocusDlg dlg(c.init);
            return static_cast<int>(dlg.DoModal());
        }));
        plat::WindowId dialog = 0;
        ASSERT_UI(d.WaitWindow(kControlsDialog, &dialog));
        ASSERT_UI(d.WaitIdle());
        EXPECT_EQ(FocusedControls(d, dialog), std::vector<int>{c.focused});
        // Keys go to the focused control: Escape there still cancels.
        EXPECT_UI(d.Key(VK_ESCAPE));
        int code = 0;
        ASSERT_UI(d.WaitExit(&code));
        EXPECT_EQ(code, IDCANCEL);
    }
}

constexpr UINT kButtonsDialog = 530;
constexpr int kApply = 1101;

TEST(Dialog, EnterInAnOpenedDialogPressesTheFocusedFirstButtonOverTheDefault) {
    TestResources resources;
    // Apply is added first and so becomes the first tab stop, while OK is marked as the default.
    // Enter could therefore press either of them.
    plat::DialogTemplate buttons(kButtonsDialog, "Buttons", 180, 40);
    buttons.Button(kApply, "Apply", 7, 20, 50, 14)
        .DefButton(IDOK, "OK", 63, 20, 50, 14)
        .Button(IDCANCEL, "Cancel", 119, 20, 50, 14);
    resources.table.Add(buttons);
    Driver d(10000);
    ASSERT_UI(d.Start([&](int, char**) {
        CDialog dlg(kButtonsDialog);
        // Ending with the button's own id makes the exit code tell which button Enter pressed. The
        // default button would have given IDOK.
        dlg.MapClick(kApply, [&dlg] { dlg.EndDialog(kApply); });
        return static_cast<int>(dlg.DoModal());
    }));
    plat::WindowId dialog = 0;
    ASSERT_UI(d.WaitWindow(kButtonsDialog, &dialog));
    EXPECT_EQ(FocusedControls(d, dialog), std::vector<int>{kApply});
    EXPECT_UI(d.Key(VK_RETURN));
    int code = 0;
    ASSERT_UI(d.WaitExit(&code));
    EXPECT_EQ(code, kApply);
}

TEST(Dialog, PaintingRecordsColoursAndOwnerDrawnBitmaps) {
    ControlsRun run;
    run.Start([](ControlsDlg& dlg) {
        // The lamp is disabled later, through a posted message, so the test can compare its
        // painting before and after within a single run.
        dlg.MapMessage(WM_USER + 5, [&dlg](WPARAM, LPARAM) {
            dlg.m_lamp.EnableWindow(FALSE);
            return 0;
        });
    });
    Driver& d = run.driver;
    plat::WindowState s;
    ASSERT_UI(d.State(kStatic, s));
    EXPECT_EQ(s.textColor, RGB(0, 0, 0));
    EXPECT_EQ(s.textBkColor, RGB(255, 255, 0));
    EXPECT_EQ(s.brushColor, CLR_NONE);  // a brush that was never given a colour
    ASSERT_UI(d.State(kEdit, s));
    EXPECT_EQ(s.textBkColor, CLR_NONE);  // the handler left other controls alone

    // The first operation is the background fill and the second the bitmap, as Lamp draws them.
    // The checks below look at the second one.
    plat::DisplayList paint = d.Paint(kLamp);
    ASSERT_EQ(paint.size(), 2u);
    EXPECT_EQ(paint[1].kind, plat::PaintOp::Kind::Bitmap);
    EXPECT_TRUE(paint[1].transparent);
    EXPECT_EQ(paint[1].key, RGB(192, 192, 192));
    EXPECT_EQ(paint[1].resourceId, kLampBitmap);
    ASSERT_NE(paint[1].bitmap, nullptr);
    EXPECT_EQ(paint[1].bitmap->width, 10);

    ASSERT_TRUE(plat::PostMessage(plat::ToHwnd(d.FindWindowByTemplate(kControlsDialog)), WM_USER + 5));
    ASSERT_UI(d.WaitIdle());
    paint = d.Paint(kLamp);
    // Disabling the lamp changes which bitmap is drawn but not the number of operations.
    ASSERT_EQ(paint.size(), 2u);
    EXPECT_EQ(paint[1].resourceId, kLampBitmapDisabled);
    EXPECT_UI(d.Close());
    ASSERT_UI(d.WaitExit());
}

// A dialog made with Create, whose OK opens a second, modal dialog that it owns. Cancel destroys
// the window instead of ending a modal loop, and that is what lets the program's message loop
// finish.
class ModelessDlg : public CDialog {
public:
    ModelessDlg() : CDialog(kSimpleDialog) {}
    void OnCancel() override { DestroyWindow(); }
    void OnOK() override {
        CDialog modal(kControlsDialog, this);
        // DoModal returns only when the inner dialog has ended, so modalResult keeps its 0 until
        // then.
        modalResult = static_cast<int>(modal.DoModal());
    }
    int modalResult = 0;
};

TEST(Dialog, ModalOverModelessDisablesItsOwnerUntilItEnds) {
    TestResources resources;
    Driver d(10000);
    // Atomic, because the test reads it while the program may still be running.
    std::atomic<int> modalResult{0};
    ASSERT_UI(d.Start([&](int, char**) {
        ModelessDlg modeless;
        if (!modeless.Create(kSimpleDialog))
            return 1;
        modeless.ShowWindow(SW_SHOW);
        // The loop ends when Cancel has destroyed the window or when there are no more messages to
        // pump.
        while (modeless.IsWindow() && plat::PumpMessage())
            ;
        modalResult = modeless.modalResult;
        return 0;
    }));
    plat::WindowId modeless = 0;
    ASSERT_UI(d.WaitWindow(kSimpleDialog, &modeless));
    // This OK belongs to the modeless dialog and opens the modal one from within its handler.
    EXPECT_UI(d.Click(IDOK));
    plat::WindowId modal = 0;
    ASSERT_UI(d.WaitWindow(kControlsDialog, &modal));
    EXPECT_EQ(d.TopWindow(), modal);
    EXPECT_FALSE(d.StateOf(modeless).enabled);
    EXPECT_EQ(FocusedControls(d, modal), std::vector<int>{kEdit});
    EXPECT_TRUE(FocusedControls(d, modeless).empty());
    EXPECT_UI(d.Click(IDCANCEL));  // the modal dialog's: the modeless one cannot take input
    EXPECT_TRUE(d.StateOf(modeless).enabled);
    // The button that opened the modal dialog has the focus again.
    EXPECT_EQ(FocusedControls(d, modeless), std::vector<int>{IDOK});
    // The modal dialog has ended, but its result is copied out only after the modeless dialog's
    // loop is over, so the test still sees 0 here.
    EXPECT_EQ(modalResult.load(), 0);
    EXPECT_UI(d.Click(IDCANCEL));  // now the modeless dialog's
    int code = -1;
    ASSERT_UI(d.WaitExit(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(modalResult.load(), IDCANCEL);
}

TEST(Dialog, MessageBoxBeforeAnyWindowReachesTheDisplay) {
    Driver d(10000);
    plat::SetAppTitle("Tester");
    ASSERT_UI(d.Start([](int, char**) {
        return AfxMessageBox("No fixture found. Go on?", MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL);
    }));
    BoxInfo box;
    ASSERT_UI(d.WaitBox(&box, "fixture"));
    EXPECT_EQ(box.caption, "Tester");
    EXPECT_EQ(box.Buttons(), "YesNo");
    EXPECT_EQ(box.Icon(), "question");
    EXPECT_TRUE(box.SystemModal());
    // A refused answer leaves the box open, so the valid answer on the next line still finds it.
    EXPECT_FALSE(d.AnswerBox(IDOK).ok());  // not one of its buttons
    EXPECT_UI(d.AnswerBox(IDNO));
    int code = 0;
    ASSERT_UI(d.WaitExit(&code));
    EXPECT_EQ(code, IDNO);
    // Clears the title set above, so it does not carry over into later tests.
    plat::SetAppTitle("");
}

TEST(Dialog, WithoutADisplayBoxesGetTheirDefaultAnswer) {
    plat::SetDisplay(nullptr);
    // The default is the button a flag names, or else the first one. MB_DEFBUTTON2 makes that No
    // in a Yes/No box, while the plain OK/Cancel box answers OK.
    EXPECT_EQ(plat::FrameworkMessageBox("x", "y", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(plat::FrameworkMessageBox("x", "y", MB_OKCANCEL), IDOK);
}

TEST(Dialog, SaveAsAddsTheDefaultExtensionAndCanBeCancelled) {
    TestResources resources;
    Driver d(10000);
    std::vector<std::string> results;
    ASSERT_UI(d.Start([&](int, char**) {
        // Three dialogs open one after another, and each is closed by one of the three answers
        // below. The name out has no extension and gets .txt, out.log keeps its own, and the last
        // dialog is cancelled.
        for (int i = 0; i < 3; ++i) {
            CFileDialog save(FALSE, "txt", "results.txt", OFN_OVERWRITEPROMPT, "Text Files (*.txt)|*.txt||");
            INT_PTR r = save.DoModal();
            results.push_back(r == IDOK ? save.GetPathName().str() : std::string("cancel"));
        }
        return 0;
    }));
    plat::scripted::FileDialogInfo info;
    ASSERT_UI(d.WaitFileDialog(&info));
    EXPECT_FALSE(info.request.open);
    EXPECT_EQ(info.request.fileName, "results.txt");
    EXPECT_EQ(info.request.defaultExtension, "txt");
    EXPECT_UI(d.AnswerSaveAs("/tmp/run/out"));
    EXPECT_UI(d.AnswerSaveAs("/tmp/run.d/out.log"));
    EXPECT_UI(d.CancelSaveAs());
    ASSERT_UI(d.WaitExit());
    EXPECT_EQ(results, (std::vector<std::string>{"/tmp/run/out.txt", "/tmp/run.d/out.log", "cancel"}));
}

TEST(Dialog, BeepAndWaitCursorReachTheDisplay) {
    Driver d(10000);
    std::atomic<bool> cursorWhileWaiting{false};
    ASSERT_UI(d.Start([&](int, char**) {
        plat::MessageBeep(MB_OK);
        // The wait cursor lasts as long as this object. It is on while the box is open and goes
        // off when the callback returns after the answer.
        CWaitCursor wait;
        return AfxMessageBox("working");
    }));
    ASSERT_UI(d.WaitBox());
    EXPECT_EQ(d.Display().BeepCount(), 1);
    EXPECT_TRUE(d.Display().WaitCursorOn());
    EXPECT_UI(d.AnswerBox(IDOK));
    ASSERT_UI(d.WaitExit());
    EXPECT_FALSE(d.Display().WaitCursorOn());
}

}  // namespace
