// Wizard pages in real windows: the Qt display, offscreen, against the bench. The snapshot of an
// instruction page shows the header texts, the instruction text on the highlight of a page that
// waits, the status line and the wizard's buttons; Cancel asks in a real box. The selection page
// shows every heading and box it offers, none over another, and the finish page its results.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <memory>
#include <string>

#include "platform/ui_qt/QtWindowMirror.h"
#include "platform/ui_qt/SnapshotWriter.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "module/CAcqModuleArray.h"
#include "tests/harness/WizardProgram.h"
#include "tests/support/ScopedBench.h"
#include "tests/ui_qt/QtTestSupport.h"
#include "wizard/CWizBasePage.h"
#include "wizard/CWizData.h"
#include "resources/dialogs/WizardFinishPage.h"
#include "resources/dialogs/WizardProcsPage.h"
#include "wizard/CWizFinishPage.h"
#include "wizard/CWizProcsPage.h"
#include "wizard/CWizSheet.h"
#include "wizard/WizGroupPages.h"

namespace qttest {
namespace {

const char* const kScenario =
    "[frame.0]\n[module.0]\nslot = 3\nmodel_code = 0x5A1\nidentity = Vantrel,OstraM230,B030117,FVER:5.6.14\n"
    "[fixture]\ncom = 1\nmodel = 2\n[ostracal.Kalder]\nMonitorSleep = 10\n[ostracal.COMPort]\nPortNumber = "
    "1\n";

// The gain and offset group of an Adjustment on the module in slot 3.
int RunGainAndOffsetWizard() {
    return harness::RunWizardProgram([](harness::WizardProgramContext& program) {
        CWizData data(program.modules.GetAt(0), &program.modules, &program.fixture, nullptr);
        data.Mode(ModeAdjustment);
        data.User(UserManufacturing);
        data.ProbeFlavor(QX_21);
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            data.SelectProcedure(proc, proc == Thresholds);
        return static_cast<int>(harness::RunStandInWizard(data, ModeAdjustment, UserManufacturing));
    });
}

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += match(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

bool Dark(QRgb pixel) {
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

bool Yellow(QRgb pixel) {
    return qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) < 40;
}

TEST_F(QtDisplayTest, AnInstructionPageIsReadableInItsSnapshot) {
    testsupport::ScopedBench bench(kScenario);
    ASSERT_TRUE(bench.Started());
    StartProgram(RunGainAndOffsetWizard);
    plat::WindowId sheet = 0;
    ASSERT_TRUE(PumpUntil([&] {
        sheet = FindTopLevelByCaption("Adjustment");
        return sheet && ShownWidget(sheet);
    })) << plat::DescribeUiActivity();
    const QImage picture = WaitForSnapshot(QStringLiteral("Adjustment-shown-1.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), PictureSizeFor(ShownWidget(sheet)->size()));

    EXPECT_EQ(ModelOf(FindControl(sheet, ostra::IDC_WIZ_SLOT_MODULE)).text, "Slot 3-4 - OstraM230");
    EXPECT_EQ(ModelOf(FindControl(sheet, ostra::IDC_WIZ_TITLE)).text,
              "Adjustment - Module+Probe Gain and Offset C0/C1/C2/C3 Instructions");
    // Every text and button is drawn; the texts in dark ink.
    for (int id : {ostra::IDC_WIZ_TITLE, ostra::IDC_WIZ_SLOT_MODULE, ostra::IDC_WIZ_SERIAL,
                   ostra::IDC_WIZ_TEXT, ostra::IDC_WIZ_STATUS_LABEL, ostra::IDC_WIZ_STATUS,
                   static_cast<int>(ID_WIZBACK), static_cast<int>(ID_WIZNEXT), IDCANCEL}) {
        SCOPED_TRACE(testing::Message() << "control " << id);
        const plat::WindowId control = FindControl(sheet, id);
        ASSERT_NE(control, 0u);
        const QRect area = RectInTopLevel(control);
        EXPECT_TRUE(HasSeveralColours(picture, area));
        EXPECT_GT(CountPixels(picture, area, Dark), 20);
    }
    // The instruction text: five steps of dark text on the yellow of a page that waits.
    const QRect text = RectInTopLevel(FindControl(sheet, ostra::IDC_WIZ_TEXT));
    EXPECT_GT(CountPixels(picture, text, Dark), 1500);
    EXPECT_GT(CountPixels(picture, text, Yellow), text.width() * text.height() / 2);

    Click(m_display->Mirror().WidgetFor(FindControl(sheet, IDCANCEL)));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* b = dynamic_cast<QMessageBox*>(widget); b && b->isVisible())
                box = b;
        }
        return box != nullptr;
    })) << plat::DescribeUiActivity();
    EXPECT_TRUE(box->text().contains(QStringLiteral("Are you sure you want to cancel?")));
    box->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    EXPECT_EQ(ExitCode(), IDCANCEL);
}

// The selection page of a Verification with characterization on the module in slot 3: the page
// with the most procedures. Next leads to the finish page (no procedure is chosen).
int RunSelectionWizard() {
    return harness::RunWizardProgram([](harness::WizardProgramContext& program) {
        CWizData data(program.modules.GetAt(0), &program.modules, &program.fixture, nullptr);
        data.Mode(ModeVerification);
        data.User(UserManufacturing);
        data.Characterize(1);
        data.ProbeFlavor(QX_21);
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            data.SelectProcedure(proc, 0);
        CWizSheet sheet(nullptr, ModeVerification, UserManufacturing);
        CWizProcsPage procs(&data);
        sheet.AddPage(&procs);
        sheet.SetWizardMode();
        const INT_PTR result = sheet.DoModal();
        procs.DeleteLaterPages();
        sheet.RemovePage(0);
        return static_cast<int>(result);
    });
}

TEST_F(QtDisplayTest, TheSelectionPageShowsEveryBoxItOffersApartAndTheFinishPageItsResults) {
    testsupport::ScopedBench bench(kScenario);
    ASSERT_TRUE(bench.Started());
    StartProgram(RunSelectionWizard);
    plat::WindowId sheet = 0;
    ASSERT_TRUE(PumpUntil([&] {
        sheet = FindTopLevelByCaption("Verification");
        return sheet && ShownWidget(sheet);
    })) << plat::DescribeUiActivity();
    const QImage picture = WaitForSnapshot(QStringLiteral("Verification-shown-1.png"));
    ASSERT_FALSE(picture.isNull());

    std::vector<QRect> drawn;
    std::vector<int> ids(std::begin(ostra::kProcedureCheckBoxIds), std::end(ostra::kProcedureCheckBoxIds));
    ids.insert(ids.end(), std::begin(ostra::kGroupHeadingIds), std::end(ostra::kGroupHeadingIds));
    ids.push_back(ostra::IDC_PROBE_LIST);
    ids.push_back(ostra::IDC_LOOPING_GROUP);
    for (int id : ids) {
        const plat::WindowId control = FindControl(sheet, id);
        ASSERT_NE(control, 0u) << id;
        if (!ModelOf(control).visible)
            continue;
        SCOPED_TRACE(testing::Message() << "control " << id);
        const QRect area = RectInTopLevel(control);
        EXPECT_GT(CountPixels(picture, area, Dark), 20);
        for (const QRect& other : drawn)
            EXPECT_FALSE(area.intersects(other));
        drawn.push_back(area);
    }
    // Fourteen procedures under five headings, the list and the looping box.
    EXPECT_EQ(drawn.size(), 14u + 5u + 2u);

    Click(m_display->Mirror().WidgetFor(FindControl(sheet, ID_WIZNEXT)));
    plat::WindowId saveAs = 0;
    ASSERT_TRUE(PumpUntil([&] {
        saveAs = FindControl(sheet, ostra::IDC_FINISH_SAVE_AS);
        return saveAs && ShownWidget(saveAs);
    })) << plat::DescribeUiActivity();
    // The date of the run, the Save As and Report buttons and the title get drawn.
    const plat::WindowId page = ModelOf(saveAs).parent;
    std::vector<plat::WindowId> drawnOnFinish;
    for (int id : {ostra::IDC_FINISH_DATE, ostra::IDC_FINISH_SAVE_AS, ostra::IDC_FINISH_REPORT,
                   ostra::IDC_WIZ_TITLE}) {
        drawnOnFinish.push_back(FindControl(page, id));
        ASSERT_NE(drawnOnFinish.back(), 0u) << id;
    }
    EXPECT_TRUE(PumpUntil([&] {
        const QImage finish = ShownWidget(sheet)->grab().toImage();
        for (plat::WindowId control : drawnOnFinish) {
            // The widget's own picture has no frame.
            const QRect area = RectInTopLevel(control).translated(-plat::SnapshotWriter::ClientOrigin());
            if (CountPixels(finish, area, Dark) <= 20)
                return false;
        }
        return true;
    })) << "the finish page's date, buttons and title are not drawn";
    // Report opens the Save As dialog for the certificate; cancelled, it writes nothing.
    Click(m_display->Mirror().WidgetFor(FindControl(page, ostra::IDC_FINISH_REPORT)));
    QFileDialog* report = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* d = dynamic_cast<QFileDialog*>(widget); d && d->isVisible())
                report = d;
        }
        return report != nullptr;
    })) << plat::DescribeUiActivity();
    EXPECT_EQ(report->defaultSuffix(), QStringLiteral("html"));
    report->reject();
    // The display disposes of the dialog once it is answered.
    ASSERT_TRUE(PumpUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (dynamic_cast<QFileDialog*>(widget) && widget->isVisible())
                return false;
        }
        return true;
    }));
    Click(m_display->Mirror().WidgetFor(FindControl(sheet, IDCANCEL)));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* b = dynamic_cast<QMessageBox*>(widget); b && b->isVisible())
                box = b;
        }
        return box != nullptr;
    })) << plat::DescribeUiActivity();
    EXPECT_TRUE(box->text().contains(QStringLiteral("Results have not been saved.")));
    box->button(QMessageBox::No)->click();
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    EXPECT_EQ(ExitCode(), IDCANCEL);
}

}  // namespace
}  // namespace qttest
