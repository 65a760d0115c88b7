// OSTRACAL in real windows: the Qt display (offscreen) plays the same scripts on its widgets as
// the scripted display does on the model. The main dialog, its About box, the progress dialog, a
// message box and the wizard, traced and pictured with their frames; and the program's end ends
// the process every time.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui_qt/SnapshotWriter.h"
#include "tests/harness/WizardRun.h"

namespace {

namespace fs = std::filesystem;
using harness::WizardRunResult;

constexpr const char* kExitOk = R"({"event":"exit","code":0})";

std::string ReadFile(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

class RealWindows : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ostra-qt-e2e.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string NewRunDir() {
        std::string dir = m_dir + "/run" + std::to_string(++m_runs);
        fs::create_directories(dir);
        return dir;
    }

    std::string m_dir;
    int m_runs = 0;
};

bool HasEvent(const std::vector<std::string>& trace, const std::string& start) {
    for (const std::string& line : trace) {
        if (line.rfind(start, 0) == 0)
            return true;
    }
    return false;
}

// The one picture whose file name starts with `prefix`.
QImage Picture(const std::string& dir, const std::string& prefix) {
    const QStringList found =
        QDir(QString::fromStdString(dir)).entryList({QString::fromStdString(prefix) + QStringLiteral("*")});
    return found.size() == 1 ? QImage(QString::fromStdString(dir) + u'/' + found.front()) : QImage();
}

// The caption bar above the window's client area.
QImage CaptionBar(const QImage& picture) {
    using plat::SnapshotWriter;
    return picture.copy(SnapshotWriter::kFrameWidth, SnapshotWriter::kFrameWidth,
                        picture.width() - 2 * SnapshotWriter::kFrameWidth, SnapshotWriter::kCaptionHeight);
}

int CountColours(const QImage& image) {
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width() && seen.size() < 8; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (std::find(seen.begin(), seen.end(), pixel) == seen.end())
                seen.push_back(pixel);
        }
    }
    return static_cast<int>(seen.size());
}

// Pixels of the client area near the icon's green check badge.
int BadgePixels(const QImage& picture) {
    int count = 0;
    for (int y = plat::SnapshotWriter::ClientOrigin().y(); y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - 46) < 24 && std::abs(c.green() - 173) < 24 && std::abs(c.blue() - 75) < 24)
                ++count;
        }
    }
    return count;
}

TEST_F(RealWindows, TheMainDialogItsAboutBoxTheProgressDialogABoxAndTheWizardAreDrivenTracedAndPictured) {
    const std::string dir = NewRunDir();
    const std::string shots = dir + "/shots";
    harness::WizardRun spec;
    // The demo's bench with an old board revision: its version warning is the message box.
    spec.scenario = ReadFile(OSTRA_DEMO_SCENARIO) + "\n[fixture]\nversion = 0x10\n";
    spec.words = {"Manufacturing"};
    spec.realWindows = true;
    spec.snapshotDir = shots;
    spec.script = R"(timeout 30
on box "thirty minutes" answer OK
wait window 102
expect caption "OSTRACAL"
expect count 1005 2
expect item 1005 1 "Slot 5-6:                Tarn-A"
expect enabled 1002 1
click 1003
wait window "About OSTRACAL"
expect caption "About OSTRACAL"
key Enter
wait gone 100
click 1002
wait window 129
wait box "Unsupported board version"
answer OK
wait window "Adjustment"
expect text 1006 "Adjustment Procedures"
next
expect text 1006 "Adjustment - Module+MIC Instructions"
cancel
wait box "Are you sure you want to cancel?"
answer Yes
wait gone "Adjustment"
click 1
wait exit
expect exit 0
)";
    const WizardRunResult run = harness::RunUnderBench(spec, dir);
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back(), kExitOk);
    EXPECT_TRUE(HasEvent(run.trace, R"({"event":"window","caption":"OSTRACAL","template":102,)"));
    EXPECT_TRUE(HasEvent(run.trace, R"({"event":"window","caption":"About OSTRACAL","template":100,)"));
    EXPECT_TRUE(
        HasEvent(run.trace, R"({"event":"window","caption":"Connecting to OstraCal: ","template":129,)"));
    EXPECT_TRUE(HasEvent(run.trace, R"({"event":"box","text":"Unsupported board version of OstraCal2 may)"));
    std::vector<std::string> boxes = harness::BoxTexts(run.trace);
    ASSERT_FALSE(boxes.empty());

    const QImage main = Picture(shots, "102-OSTRACAL-shown-");
    const QImage about = Picture(shots, "100-About_OSTRACAL-shown-");
    const QImage progress = Picture(shots, "129-Connecting_to_OstraCal__-shown-");
    const QImage box = Picture(shots, "box-OSTRACAL-shown-1");
    for (const QImage* picture : {&main, &about, &progress, &box}) {
        ASSERT_FALSE(picture->isNull())
            << "missing picture; in " << shots << ": "
            << QDir(QString::fromStdString(shots)).entryList().join(u' ').toStdString();
        // The frame's caption bar carries the caption.
        EXPECT_GT(CountColours(CaptionBar(*picture)), 2);
    }
    EXPECT_NE(CaptionBar(main), CaptionBar(about).scaled(CaptionBar(main).size()));
    // The About box shows the program's icon, not a placeholder.
    EXPECT_GT(BadgePixels(about), 30);
}

// A bench whose frame server refuses connections: the host list's Connect fails into the status
// dialog, and Escape or Cancel there ends the program. The process must end every time.
TEST_F(RealWindows, EndingFromTheStatusDialogEndsTheProcessEveryTime) {
    harness::WizardRun spec;
    spec.scenario = "[frame.0]\n[module.0]\nslot = 3\n[fault.0]\ntarget = frame\nkind = refuse\n";
    spec.words = {"Manufacturing"};
    spec.realWindows = true;
    for (int run = 0; run < 6; ++run) {
        const bool escape = run % 2 == 0;
        SCOPED_TRACE(std::string(escape ? "Escape" : "Cancel") + ", run " + std::to_string(run));
        spec.script = std::string("wait window 30010\nclick 1\nwait window 30020\n") +
                      (escape ? "key Escape\n" : "click 2\n") + "wait exit\nexpect exit 0\n";
        const WizardRunResult outcome = harness::RunUnderBench(spec, NewRunDir());
        ASSERT_FALSE(outcome.timedOut) << outcome.output;
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        ASSERT_FALSE(outcome.trace.empty());
        EXPECT_EQ(outcome.trace.back(), kExitOk);
    }
}

}  // namespace
