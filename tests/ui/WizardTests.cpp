// The property sheet in wizard mode, driven through its buttons.
#include <algorithm>
#include <string>

#include "platform/ui/CEdit.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/Display.h"
#include "platform/ui/Message.h"
#include "platform/ui/MessageBox.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using plat::WizardButton;
using plat::scripted::Driver;
using namespace uitest;

// A page that records its activations, deactivations and refusals in a log shared with the test,
// which compares the whole sequence at the end. The public fields change its behaviour and are set
// by the program before or while the sheet runs.
class Page : public CPropertyPage {
public:
    Page(UINT id, std::vector<std::string>& log) : CPropertyPage(id), m_log(log) {}
    BOOL OnSetActive() override {
        m_log.push_back("set " + std::to_string(GetTemplateId()));
        CPropertySheet* sheet = GetSheet();
        // The buttons follow from the position at this moment, so they stay right when pages are
        // added or removed. Of three pages, index 0 gets Next, index 1 Back and Next, and index 2
        // Back and Finish; a lone page gets Finish only.
        int index = sheet->GetPageIndex(this);
        sheet->SetWizardButtons((index > 0 ? PSWIZB_BACK : 0) |
                                (index == sheet->GetPageCount() - 1 ? PSWIZB_FINISH : PSWIZB_NEXT));
        // Done during activation, before the sheet chooses where the focus goes, so that the
        // disabled edit is not chosen.
        if (lockEdit)
            GetDlgItem(kPageEdit)->EnableWindow(FALSE);
        return skip ? FALSE : CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        m_log.push_back("kill " + std::to_string(GetTemplateId()));
        return CPropertyPage::OnKillActive();
    }
    LRESULT OnWizardNext() override {
        CString text;
        GetDlgItemText(kPageEdit, text);
        // A null refuseNextUnless accepts any text. Otherwise the edit must hold exactly that
        // text, compared by content; with "go" set, an empty edit is refused.
        if (refuseNextUnless && text != refuseNextUnless) {
            m_log.push_back("next refused");
            // In a property sheet -1 keeps the current page. The refusal comes before
            // OnKillActive, so no kill entry is logged for it.
            return -1;
        }
        return CPropertyPage::OnWizardNext();
    }
    BOOL OnQueryCancel() override {
        // While busy the page refuses without asking. The beep is what the test counts to see that
        // the request arrived here.
        if (busy) {
            plat::MessageBeep(MB_OK);
            return FALSE;
        }
        // Only Yes lets the cancel go on; No returns FALSE and the sheet stays open.
        return AfxMessageBox("Cancel the wizard?", MB_YESNO) == IDYES;
    }
    const char* refuseNextUnless = nullptr;
    bool skip = false;
    bool busy = false;
    bool lockEdit = false;

private:
    // Not owned: the vector must outlive the page.
    std::vector<std::string>& m_log;
};

// What a test shares with the program it starts. Members are built in this order and destroyed in
// reverse, so the templates are registered before the driver exists and withdrawn only after it is
// gone.
struct WizardRun {
    TestResources resources;
    Driver driver{10000};
    std::vector<std::string> log;
    INT_PTR result = 0;
    int pagesAfter = -1;
};

TEST(Wizard, PagesGiveTheCaptionAndANextRefusedByAPageStays) {
    WizardRun run;
    // The lambda is the program under test and its return value becomes the exit code that
    // WaitExit reports. It captures the test's locals by reference, so the test waits for the exit
    // before it reads the results or returns.
    ASSERT_UI(run.driver.Start([&](int, char**) {
        Page one(kPageOne, run.log), two(kPageTwo, run.log), three(kPageThree, run.log);
        one.refuseNextUnless = "go";
        CPropertySheet sheet("");
        sheet.AddPage(&one);
        sheet.AddPage(&two);
        sheet.AddPage(&three);
        sheet.SetWizardMode();
        run.result = sheet.DoModal();
        run.pagesAfter = sheet.GetPageCount();
        // The page objects outlive the sheet's windows.
        return one.GetSafeHwnd() == nullptr && two.GetTitle() == "Page Two" ? 0 : 1;
    }));
    Driver& d = run.driver;
    plat::WindowId sheet = 0;
    ASSERT_UI(d.WaitWindow("Page One", &sheet));
    // Page one has index 0, so it did not ask for Back.
    EXPECT_FALSE(d.IsEnabled(ID_WIZBACK));
    // The edit is still empty, so the page refuses. The step itself succeeds, as the button could
    // be pressed; the unchanged caption shows the refusal.
    EXPECT_UI(d.Wizard(WizardButton::Next));
    EXPECT_EQ(d.Caption(sheet), "Page One");
    EXPECT_UI(d.Type(kPageEdit, "go"));
    EXPECT_UI(d.Wizard(WizardButton::Next));
    EXPECT_EQ(d.Caption(sheet), "Page Two");
    EXPECT_NE(d.FindWindowByTemplate(kPageTwo), 0u);
    EXPECT_EQ(d.FindWindowByTemplate(kPageOne), 0u);  // hidden now
    EXPECT_UI(d.Wizard(WizardButton::Next));
    // On the last page Finish takes the place of Next, which is hidden and not merely disabled.
    EXPECT_FALSE(d.IsVisible(ID_WIZNEXT));
    EXPECT_TRUE(d.IsVisible(ID_WIZFINISH));
    EXPECT_UI(d.Wizard(WizardButton::Back));
    EXPECT_EQ(d.Caption(sheet), "Page Two");
    // The focus is put in the edit so that Enter is not taken by a focused button.
    EXPECT_UI(d.Focus(kPageEdit));
    EXPECT_UI(d.Key(VK_RETURN));  // Enter is Next (unless a button has the focus)
    EXPECT_UI(d.Wizard(WizardButton::Finish));
    int code = -1;
    ASSERT_UI(d.WaitExit(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(run.result, static_cast<INT_PTR>(ID_WIZFINISH));
    EXPECT_EQ(run.pagesAfter, 3);
    // The refusal stands between "set 510" and "kill 510": page one stayed active until the second
    // Next. Finish adds no kill entry, so the log ends with the last activation.
    EXPECT_EQ(run.log, (std::vector<std::string>{"set 510", "next refused", "kill 510", "set 511", "kill 511",
                                                 "set 512", "kill 512", "set 511", "kill 511", "set 512"}));
}

// A first page that replaces the later pages while the sheet runs, as a selection page does.
class BuilderPage : public Page {
public:
    // The two candidate pages are only referred to. The program declares them before this page, so
    // they are destroyed after it.
    BuilderPage(std::vector<std::string>& log, Page& a, Page& b) : Page(kPageOne, log), m_a(a), m_b(b) {}
    BOOL OnSetActive() override {
        Page::OnSetActive();
        // Must follow the base call. With this page alone in the sheet, the base finds it to be
        // the last one and sets Finish; this replaces it with Next so that OnWizardNext gets its
        // turn.
        GetSheet()->SetWizardButtons(PSWIZB_NEXT);
        return TRUE;
    }
    LRESULT OnWizardNext() override {
        CPropertySheet* sheet = GetSheet();
        // Removes from the end, so this page at index 0 is never touched and the remaining indexes
        // do not shift. On the first Next there is nothing to remove; after a Back, the earlier
        // choice goes.
        while (sheet->GetPageCount() > 1)
            sheet->RemovePage(sheet->GetPageCount() - 1);
        CString text;
        GetDlgItemText(kPageEdit, text);
        // Any text but "b", the empty one included, chooses the first candidate. The page is added
        // before returning 0, so the sheet finds a next page to go to.
        sheet->AddPage(text == "b" ? &m_b : &m_a);
        return 0;
    }

private:
    Page& m_a;
    Page& m_b;
};

TEST(Wizard, PagesAreRemovedAndAddedWhileTheSheetRuns) {
    WizardRun run;
    ASSERT_UI(run.driver.Start([&](int, char**) {
        Page a(kPageTwo, run.log), b(kPageThree, run.log);
        BuilderPage first(run.log, a, b);
        CPropertySheet sheet("");
        sheet.AddPage(&first);
        sheet.SetWizardMode();
        run.result = sheet.DoModal();
        // The page count serves as the exit code, which hands it to the test.
        return sheet.GetPageCount();
    }));
    Driver& d = run.driver;
    ASSERT_UI(d.WaitWindow("Page One"));
    EXPECT_UI(d.Wizard(WizardButton::Next));
    ASSERT_UI(d.WaitWindow("Page Two"));
    EXPECT_UI(d.Wizard(WizardButton::Back));
    // The first Next was pressed with an empty edit and led to Page Two; this one must replace
    // that choice.
    EXPECT_UI(d.Type(kPageEdit, "b"));
    EXPECT_UI(d.Wizard(WizardButton::Next));
    ASSERT_UI(d.WaitWindow("Page Three"));
    EXPECT_EQ(d.FindWindowByTemplate(kPageTwo), 0u);
    EXPECT_UI(d.Wizard(WizardButton::Finish));
    int pages = 0;
    ASSERT_UI(d.WaitExit(&pages));
    // The builder page and the one chosen last. A count of 3 would mean that the earlier choice
    // had stayed in the sheet.
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(run.result, static_cast<INT_PTR>(ID_WIZFINISH));
}

TEST(Wizard, CancelAsksThePageAndTheCloseBoxIsCancel) {
    WizardRun run;
    Page* busyPage = nullptr;
    ASSERT_UI(run.driver.Start([&](int, char**) {
        Page one(kPageOne, run.log);
        one.busy = true;
        busyPage = &one;
        // Gives the test a way to end the busy state through the program's own message handling
        // instead of writing the flag from outside.
        one.MapMessage(WM_USER + 1, [&](WPARAM, LPARAM) {
            one.busy = false;
            return 0;
        });
        CPropertySheet sheet("");
        sheet.AddPage(&one);
        sheet.SetWizardMode();
        run.result = sheet.DoModal();
        return 0;
    }));
    Driver& d = run.driver;
    plat::WindowId sheet = 0;
    ASSERT_UI(d.WaitWindow("Page One", &sheet));
    EXPECT_UI(d.Wizard(WizardButton::Cancel));  // busy: only a beep
    EXPECT_UI(d.Close());
    // One beep for the Cancel button and one for the close box: both ask the page.
    EXPECT_EQ(d.Display().BeepCount(), 2);
    plat::WindowId page = d.FindWindowByTemplate(kPageOne);
    // Must come before the next Close, which gets the question only once busy is false.
    ASSERT_TRUE(plat::PostMessage(plat::ToHwnd(page), WM_USER + 1));
    EXPECT_UI(d.Close());
    ASSERT_UI(d.WaitBox(nullptr, "Cancel the wizard?"));
    EXPECT_UI(d.AnswerBox(IDNO));
    // After No the page is still shown, so the sheet can be cancelled again, this time with
    // Escape.
    EXPECT_NE(d.FindWindowByTemplate(kPageOne), 0u);
    EXPECT_UI(d.Key(VK_ESCAPE));
    EXPECT_UI(d.AnswerBox(IDYES));
    ASSERT_UI(d.WaitExit());
    EXPECT_EQ(run.result, IDCANCEL);
}

// Next pressed from code (an automatic advance) is the user's Next.
class AutoPage : public Page {
public:
    using Page::Page;
    BOOL OnSetActive() override {
        BOOL ok = Page::OnSetActive();
        // The press is left to a timer, so that it comes after this activation is finished and not
        // in the middle of it. The ids are 200 for the first page and 201 for the second.
        SetTimer(200 + GetSheet()->GetPageIndex(this), 20);
        return ok;
    }
    void OnTimer(UINT_PTR id) override {
        // Stopped first, so each activation presses Next once; a running timer would go on firing.
        KillTimer(id);
        GetSheet()->PressButton(PSBTN_NEXT);
    }
};

TEST(Wizard, PressButtonNextActsAsTheUser) {
    WizardRun run;
    ASSERT_UI(run.driver.Start([&](int, char**) {
        AutoPage one(kPageOne, run.log), two(kPageTwo, run.log);
        // A plain Page, so the automatic advance ends here and the test can press Finish.
        Page three(kPageThree, run.log);
        CPropertySheet sheet("");
        sheet.AddPage(&one);
        sheet.AddPage(&two);
        sheet.AddPage(&three);
        sheet.SetWizardMode();
        run.result = sheet.DoModal();
        return 0;
    }));
    Driver& d = run.driver;
    ASSERT_UI(d.WaitWindow("Page Three"));
    EXPECT_UI(d.Wizard(WizardButton::Finish));
    ASSERT_UI(d.WaitExit());
    // The same kill and set order as when the driver presses Next.
    EXPECT_EQ(run.log, (std::vector<std::string>{"set 510", "kill 510", "set 511", "kill 511", "set 512"}));
}

// Where the focus is, as "<template of the focused control's parent>.<control id>" (the sheet's
// own buttons under "sheet"), joined by commas should several windows claim it; "" for none.
std::string FocusedControls() {
    // One snapshot serves both the focused controls and their parents, so the two belong to the
    // same moment.
    std::vector<plat::WindowState> all = plat::SnapshotAllWindows();
    std::string where;
    for (const plat::WindowState& s : all) {
        if (!s.focused)
            continue;
        auto parent = std::find_if(all.begin(), all.end(),
                                   [&](const plat::WindowState& p) { return p.id == s.parent; });
        // "top" stands for a focused window whose parent is not in the snapshot. The edit of page
        // one gives "510.1020".
        std::string place = parent == all.end() ? "top"
                            : parent->kind == plat::WindowKind::PropertySheet
                                ? "sheet"
                                : std::to_string(parent->templateId);
        where += (where.empty() ? "" : ",") + place + "." + std::to_string(s.controlId);
    }
    return where;
}

constexpr UINT kNoticePage = 513;  // text only: nothing on it takes the focus

TEST(Wizard, EachActivatedPageFocusesItsFirstTabStopElseNextOrFinish) {
    WizardRun run;
    plat::DialogTemplate notice(kNoticePage, "Notice", 200, 100, WS_CHILD);
    notice.Static(1006, "Connect the fixture.", 7, 7, 180, 8);
    // Added to the table that is already registered, and before the program starts, so the page
    // finds its template.
    run.resources.table.Add(notice);
    ASSERT_UI(run.driver.Start([&](int, char**) {
        Page one(kPageOne, run.log), two(kNoticePage, run.log), three(kPageThree, run.log);
        three.lockEdit = true;  // disabled in OnSetActive, so passed over
        CPropertySheet sheet("");
        sheet.AddPage(&one);
        sheet.AddPage(&two);
        sheet.AddPage(&three);
        sheet.SetWizardMode();
        run.result = sheet.DoModal();
        return 0;
    }));
    Driver& d = run.driver;
    const std::string pageOneEdit = std::to_string(kPageOne) + "." + std::to_string(kPageEdit);
    const std::string next = "sheet." + std::to_string(ID_WIZNEXT);
    const std::string finish = "sheet." + std::to_string(ID_WIZFINISH);
    ASSERT_UI(d.WaitWindow("Page One"));
    // The focus is read only once the program has settled.
    ASSERT_UI(d.WaitIdle());
    EXPECT_EQ(FocusedControls(), pageOneEdit);
    EXPECT_UI(d.Wizard(WizardButton::Next));
    ASSERT_UI(d.WaitWindow("Notice"));
    EXPECT_EQ(FocusedControls(), next);
    EXPECT_UI(d.Key(VK_RETURN));  // to the focused Next
    ASSERT_UI(d.WaitWindow("Page Three"));
    // The only edit on this page is disabled, and as the last page it has Finish where others have
    // Next.
    EXPECT_EQ(FocusedControls(), finish);
    EXPECT_UI(d.Wizard(WizardButton::Back));
    // Going back follows the same rule: the focus moves to Next and does not stay with the Back
    // button just pressed.
    EXPECT_EQ(FocusedControls(), next);
    EXPECT_UI(d.Wizard(WizardButton::Back));
    EXPECT_EQ(FocusedControls(), pageOneEdit);
    EXPECT_UI(d.Key(VK_ESCAPE));
    ASSERT_UI(d.WaitBox(nullptr, "Cancel the wizard?"));
    EXPECT_UI(d.AnswerBox(IDYES));
    ASSERT_UI(d.WaitExit());
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(run.log, (std::vector<std::string>{"set 510", "kill 510", "set 513", "kill 513", "set 512",
                                                 "kill 512", "set 513", "kill 513", "set 510"}));
}

// A dialog whose OK runs a one-page wizard over it.
class WizardOpener : public CDialog {
public:
    explicit WizardOpener(std::vector<std::string>& log) : CDialog(kSimpleDialog), m_log(log) {}
    // The dialog is modeless, so it is destroyed here; the program's message loop ends when the
    // window is gone.
    void OnCancel() override { DestroyWindow(); }
    // Does not call the base, so the dialog stays open after the wizard and can be seen to get the
    // focus back. DoModal returns only when the sheet ends, so the local page and sheet live long
    // enough.
    void OnOK() override {
        Page only(kPageOne, m_log);
        CPropertySheet sheet("", this);
        sheet.AddPage(&only);
        sheet.SetWizardMode();
        result = sheet.DoModal();
    }
    INT_PTR result = 0;

private:
    std::vector<std::string>& m_log;
};

TEST(Wizard, TheOwnerGetsTheFocusBackWhenTheSheetEnds) {
    WizardRun run;
    ASSERT_UI(run.driver.Start([&](int, char**) {
        WizardOpener opener(run.log);
        if (!opener.Create(kSimpleDialog))
            return 1;
        opener.ShowWindow(SW_SHOW);
        // A modeless dialog needs its own loop. It runs until Cancel destroys the window or
        // PumpMessage returns false; the wizard's modal run happens inside one of these calls.
        while (opener.IsWindow() && plat::PumpMessage())
            ;
        // Copied before the opener goes out of scope.
        run.result = opener.result;
        return 0;
    }));
    Driver& d = run.driver;
    ASSERT_UI(d.WaitWindow(kSimpleDialog));
    EXPECT_UI(d.Click(IDOK));
    ASSERT_UI(d.WaitWindow("Page One"));
    EXPECT_EQ(FocusedControls(), std::to_string(kPageOne) + "." + std::to_string(kPageEdit));
    EXPECT_UI(d.Wizard(WizardButton::Finish));
    ASSERT_UI(d.WaitIdle());
    // The button that opened the sheet.
    EXPECT_EQ(FocusedControls(), std::to_string(kSimpleDialog) + "." + std::to_string(IDOK));
    EXPECT_UI(d.Click(IDCANCEL));
    int code = -1;
    ASSERT_UI(d.WaitExit(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(run.result, static_cast<INT_PTR>(ID_WIZFINISH));
}

}  // namespace
