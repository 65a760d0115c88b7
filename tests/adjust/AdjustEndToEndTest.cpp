// OstraCalAdjust as a user sees it, through the scripted display against the virtual bench (both
// in this process): start-up, the document's file, the register dialog in both modes, burning
// and reading the board's NVRAM, the threshold and COM-port dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "adjust/KalderTest.h"
#include "platform/ui_scripted/Driver.h"
#include "programs/ostracaladjust/AdjustMain.h"
#include "resources/adjust/AdjustResource.h"
#include "sim/fixture/SimFixture.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

// A driver step that must succeed, with its reason when it does not.
#define ASSERT_UI(expr)                                                                                      \
    do {                                                                                                     \
        auto ui_result_ = (expr);                                                                            \
        ASSERT_TRUE(ui_result_.ok()) << ui_result_.error();                                                  \
    } while (0)

namespace {

using namespace adjust;
using plat::scripted::BoxInfo;
using plat::scripted::Driver;

constexpr const char* kMainWindow = "Untitled - OstraCalAdjust";
constexpr int kStatusBar = 0xE801;
// Three 4-byte integers (COM port, baud rate, selected test) take 12 bytes; the test records fill
// the other 1144.
constexpr size_t kFileSize = 1156;

// The board on COM1 on an unpaced line (these tests look at the dialogs and the board, not at the
// wire) and the tool's pauses short, so a run takes seconds.
std::string Scenario(int model = 2, int version = -1, const std::string& more = "") {
    std::string text = "[fixture]\ncom = 1\npacing = no\nmodel = " + std::to_string(model) + "\n";
    if (version >= 0)
        text += "version = " + std::to_string(version) + "\n";
    // `more` goes in before the next section header, so its keys belong to [fixture]. A negative
    // version writes no key and leaves the board's own default.
    return text + more + "[ostracaladjust.Kalder]\nCommandPause = 5\nAnswerWait = 500\n";
}

// Neither pointer is checked: the bench must hold a SimFixture that has a board.
sim::SimFixtureBoard& Board(testsupport::ScopedBench& bench) {
    return *bench.bench().Component<sim::SimFixture>()->Board();
}

// Takes the test's number, which is not always its position in the dialog's list: position 16 ("PW
// 1") is test 20, 17 is test 21 and 18 is test 22. Test 0 starts at 12, after the three integers.
size_t TestOffset(int test) {
    return 12 + static_cast<size_t>(test) * kKalderTestRecordSize;
}

uint8_t DmmMuxInFile(const std::string& file, int test) {
    return static_cast<uint8_t>(file.at(TestOffset(test) + 36));
}

// Puts the bytes together lowest first, whatever the host's order: 02 00 00 00 gives 2. The cast
// to uint8_t comes before the widening because a negative char would otherwise set the upper bits
// too.
int32_t IntInFile(const std::string& file, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(file.at(offset + i))) << (8 * i);
    return static_cast<int32_t>(value);
}

// The 12 bytes of an NVRAM entry: each 12-bit DAC value as its low byte and then its upper four
// bits, so 0x322 becomes 22 03, followed by the pulse, the clock and the two data bytes. The DMM
// mux has no place in it.
std::array<uint8_t, 12> EntryOf(const KalderTest& t) {
    auto lo = [](int32_t v) { return static_cast<uint8_t>(v & 0xFF); };
    auto hi = [](int32_t v) { return static_cast<uint8_t>((v >> 8) & 0x0F); };
    return {lo(t.dac0A), hi(t.dac0A), lo(t.dac0B), hi(t.dac0B), lo(t.dac1A), hi(t.dac1A),
            lo(t.dac1B), hi(t.dac1B), t.pulse,     t.shClock,   t.shData0,   t.shData1};
}

// Runs the program against a virtual bench of its own for one test, or for one case of a test that
// loops. Start brings up the bench and then the program, the helpers drive menus and dialogs, and
// TearDown ends both in the reverse order. board() looks at the fixture directly, past the
// program.
class AdjustEndToEnd : public testing::Test {
protected:
    // Starts the program against `scenario` and waits for its main window.
    void Start(const std::string& scenario) {
        // The bench comes first because the program asks the board as it starts.
        m_bench = std::make_unique<testsupport::ScopedBench>(scenario);
        ASSERT_TRUE(m_bench->Started());
        m_driver = std::make_unique<Driver>(30000);
        m_driver->SetProgramName("ostracaladjust");
        ASSERT_UI(m_driver->Start(adjust::AdjustProgramMain));
        ASSERT_UI(m_driver->WaitWindow(kMainWindow));
    }
    // Tests that loop call this at the end of each case, and GoogleTest calls it once more: with
    // both pointers reset, the second call does nothing. EXPECT rather than ASSERT lets the resets
    // run even when the exit fails. A test that has left the program itself finds Ended() true and
    // skips the menu.
    void TearDown() override {
        if (m_driver && !m_driver->Ended()) {
            EXPECT_TRUE(m_driver->Menu(ID_APP_EXIT).ok());
            EXPECT_TRUE(m_driver->WaitExit().ok());
        }
        m_driver.reset();
        m_bench.reset();
    }

    Driver& d() { return *m_driver; }
    sim::SimFixtureBoard& board() { return Board(*m_bench); }
    std::string File(const std::string& name) const { return m_files.File(name); }

    // The helpers hand the Result back instead of asserting, so ASSERT_UI in the test's body ends
    // the test at the failed step and prints the reason.
    plat::scripted::Result SaveAs(const std::string& path) {
        if (auto r = d().Menu(ID_FILE_SAVE_AS); !r)
            return r;
        return d().AnswerSaveAs(path.c_str());
    }
    plat::scripted::Result Open(const std::string& path) {
        if (auto r = d().Key('O', plat::KeyModControl); !r)
            return r;
        // The same driver call answers the file dialog whether it opens or saves.
        return d().AnswerSaveAs(path.c_str());
    }
    plat::scripted::Result OpenDialog(UINT command, UINT templateId) {
        if (auto r = d().Menu(command); !r)
            return r;
        return d().WaitWindow(templateId);
    }
    // Answers the box that contains `text` with `answer`; fails when another box comes.
    plat::scripted::Result Answer(const char* text, int answer = IDOK) {
        if (auto r = d().WaitBox(nullptr, text); !r)
            return r;
        return d().AnswerBox(answer);
    }
    CString Caption() { return d().Caption(d().TopWindow()); }

    std::unique_ptr<testsupport::ScopedBench> m_bench;
    std::unique_ptr<Driver> m_driver;
    testsupport::TempDir m_files{"adjust-files"};
};

TEST_F(AdjustEndToEnd, StartUpFindsTheBoardAndShowsTheMainWindow) {
    Start(Scenario());
    EXPECT_EQ(Caption(), kMainWindow);
    plat::WindowState bar;
    ASSERT_UI(d().State(kStatusBar, bar));
    EXPECT_EQ(bar.statusPanes, (std::vector<CString>{"Ready", "CAP", "NUM", "SCRL"}));
    EXPECT_TRUE(d().Display().OpenBoxes().empty());

    ASSERT_UI(d().Menu(ID_APP_ABOUT));
    ASSERT_UI(d().WaitWindow(IDD_ABOUTBOX));
    EXPECT_EQ(Caption(), "About OstraCalAdjust");
    ASSERT_UI(d().Click(IDOK));
    ASSERT_UI(d().WaitWindow(kMainWindow));
}

// New (at start-up and each File New) asks the board; the last two pulse-width tests get
// another DMM mux on a board the tool does not know.
TEST_F(AdjustEndToEnd, NewAdjustsTheLastPulseWidthTestsForAnUnsupportedBoard) {
    // Only the first of the three boards is known to the tool, so only there do tests 24 and 25
    // have the muxes 0x00 and 0x20; on the others they get 0x60 and 0x40.
    struct Case {
        int model;
        int version;
        uint8_t pw5, pw6;
    } cases[] = {{2, 0x20, 0x00, 0x20}, {2, 0x10, 0x60, 0x40}, {1, 0x40, 0x60, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " version " + std::to_string(c.version));
        Start(Scenario(c.model, c.version));
        ASSERT_UI(d().Key('N', plat::KeyModControl));
        // The caption is the same before and after New, so the wait is for the program to go idle.
        ASSERT_UI(d().WaitIdle());
        const std::string path = File("new-" + std::to_string(c.version) + ".ocal");
        ASSERT_UI(SaveAs(path));
        const std::string file = testsupport::ReadFile(path);
        ASSERT_EQ(file.size(), kFileSize);
        EXPECT_EQ(DmmMuxInFile(file, 24), c.pw5);
        EXPECT_EQ(DmmMuxInFile(file, 25), c.pw6);
        EXPECT_EQ(DmmMuxInFile(file, 21), 0x20) << "PW 2 keeps its default";
        TearDown();
    }
}

TEST_F(AdjustEndToEnd, SaveWritesTheDocumentAndOpenRestoresIt) {
    Start(Scenario());
    // COM 3 at 4800 baud, and the register dialog closed on "PW 2" (position 17).
    ASSERT_UI(OpenDialog(ID_SETTINGS_COMPORT, IDD_COMPORT));
    EXPECT_EQ(d().CheckState(IDC_COM1), BST_CHECKED);
    EXPECT_EQ(d().CheckState(IDC_BAUD_19200), BST_CHECKED);
    // The radio buttons' ids run on from COM 1 and from 19200 baud, so the offset from the first
    // button is also the number the file holds: 2 for COM 3 and 2 for 4800 baud.
    ASSERT_UI(d().Check(IDC_COM1 + 2, BST_CHECKED));
    ASSERT_UI(d().Check(IDC_BAUD_19200 + 2, BST_CHECKED));
    ASSERT_UI(d().Click(IDOK));
    ASSERT_UI(OpenDialog(ID_SETTINGS_REGISTERS, IDD_REGISTERS));
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 17));
    ASSERT_UI(d().Click(IDOK));
    ASSERT_UI(d().WaitWindow(kMainWindow));

    const std::string path = File("settings.ocal");
    ASSERT_UI(SaveAs(path));
    std::string file = testsupport::ReadFile(path);
    ASSERT_EQ(file.size(), kFileSize);
    EXPECT_EQ(IntInFile(file, 0), 2);
    EXPECT_EQ(IntInFile(file, 4), 2);
    // The file holds the position in the list, 17, and not the test number 21.
    EXPECT_EQ(IntInFile(file, 8), 17);
    // The name takes 10 bytes, filled up with zeros; std::string is given the length because it
    // would otherwise stop at the first zero. Two bytes of padding bring the next field to offset
    // 12.
    EXPECT_EQ(file.substr(TestOffset(16), 10), std::string("S/H 17\0\0\0\0", 10));
    EXPECT_EQ(file.substr(TestOffset(16) + 10, 2), std::string(2, '\0')) << "padding";

    // The tests the dialog never lists are kept as the file has them.
    file.replace(TestOffset(18), 10, std::string("Edited\0\0\0\0", 10));
    file[TestOffset(18) + 12] = 0x34;
    ASSERT_TRUE(testsupport::WriteFile(path, file));

    // New comes first, so that what the dialogs show afterwards can only have come from the file.
    ASSERT_UI(d().Key('N', plat::KeyModControl));
    ASSERT_UI(d().WaitWindow(kMainWindow));
    ASSERT_UI(Open(path));
    ASSERT_UI(d().WaitWindow("settings.ocal - OstraCalAdjust"));
    ASSERT_UI(OpenDialog(ID_SETTINGS_COMPORT, IDD_COMPORT));
    EXPECT_EQ(d().CheckState(IDC_COM1 + 2), BST_CHECKED);
    EXPECT_EQ(d().CheckState(IDC_BAUD_19200 + 2), BST_CHECKED);
    ASSERT_UI(d().Click(IDCANCEL));
    // The selection was made in the register dialog, yet the NVRAM dialog opens on it: both modes
    // share the document's selected test.
    ASSERT_UI(OpenDialog(ID_SETTINGS_NVRAM, IDD_REGISTERS));
    EXPECT_EQ(d().Selection(IDC_TEST_COMBO), 17);
    EXPECT_EQ(d().Items(IDC_TEST_COMBO).size(), 22u);
    EXPECT_EQ(d().Items(IDC_TEST_COMBO).at(16), "PW 1");
    ASSERT_UI(d().Click(IDOK));

    const std::string copy = File("copy.ocal");
    ASSERT_UI(SaveAs(copy));
    // Byte for byte, this covers the edited test 18 and shows that closing the NVRAM dialog with
    // OK changed no value.
    EXPECT_EQ(testsupport::ReadFile(copy), file);

    // Nothing marks the document modified: changing the COM settings and leaving asks nothing.
    ASSERT_UI(OpenDialog(ID_SETTINGS_COMPORT, IDD_COMPORT));
    ASSERT_UI(d().Check(IDC_COM1 + 3, BST_CHECKED));
    ASSERT_UI(d().Click(IDOK));
    ASSERT_UI(d().Menu(ID_APP_EXIT));
    int code = -1;
    ASSERT_UI(d().WaitExit(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(d().Display().OpenBoxes().size(), 0u);
}

TEST_F(AdjustEndToEnd, AFileThatIsNotADocumentIsRefusedAndTheOpenOneStays) {
    Start(Scenario());
    const std::string good = File("good.ocal");
    ASSERT_UI(OpenDialog(ID_SETTINGS_COMPORT, IDD_COMPORT));
    // COM 2 instead of the default makes this document differ from a new one, so a refusal that
    // fell back to defaults would show in the last comparison.
    ASSERT_UI(d().Check(IDC_COM1 + 1, BST_CHECKED));
    ASSERT_UI(d().Click(IDOK));
    ASSERT_UI(SaveAs(good));
    const std::string content = testsupport::ReadFile(good);
    ASSERT_EQ(content.size(), kFileSize);

    // Returns a copy of the good file with one integer replaced, lowest byte first as IntInFile
    // reads it; content itself stays unchanged for the last comparison.
    auto withInt = [&](size_t offset, int32_t value) {
        std::string file = content;
        for (size_t i = 0; i < 4; ++i)
            file[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        return file;
    };
    // Each file has one thing wrong, and the replaced integers lie just outside their range: 22
    // for 0 to 21, 4 for 0 to 3. The file cut to 1000 bytes gets the general message, while one
    // byte too many is counted (1157).
    struct Case {
        const char* name;
        std::string file;
        const char* reason;
    } cases[] = {
        {"selection.ocal", withInt(8, 22), "its selected test 22 is not one of 0 to 21."},
        {"negative.ocal", withInt(8, -1), "its selected test -1 is not one of 0 to 21."},
        {"com.ocal", withInt(0, 4), "its COM port 4 is not one of 0 to 3."},
        {"baud.ocal", withInt(4, -1), "its baud rate -1 is not one of 0 to 3."},
        {"long.ocal", content + "x", "it holds 1157 bytes instead of 1156."},
        {"short.ocal", content.substr(0, 1000), "Unexpected file format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(c.name);
        ASSERT_TRUE(testsupport::WriteFile(path, c.file));
        ASSERT_UI(Open(path));
        BoxInfo box;
        ASSERT_UI(d().WaitBox(&box, c.reason));
        EXPECT_NE(box.text.Find(path.c_str()), -1) << box.text.GetString();
        ASSERT_UI(d().AnswerBox(IDOK));
        ASSERT_UI(d().WaitWindow("good.ocal - OstraCalAdjust"));
    }
    // The open document is as it was: saved again, it is the same file.
    ASSERT_UI(d().Key('S', plat::KeyModControl));
    EXPECT_EQ(testsupport::ReadFile(good), content);
}

TEST_F(AdjustEndToEnd, TheNvramDialogShowsEachTestsOwnFields) {
    Start(Scenario());
    ASSERT_UI(d().Key('N', plat::KeyModControl));  // selection 0
    ASSERT_UI(d().WaitWindow(kMainWindow));
    ASSERT_UI(OpenDialog(ID_SETTINGS_NVRAM, IDD_REGISTERS));
    EXPECT_EQ(Caption(), "OstraCal2 Board NVRAM");
    // NVRAM mode leaves out the controls for what an entry does not hold, such as the DMM mux; the
    // progress display is hidden too while nothing is running.
    for (int id : {IDC_PB_CONFIG, IDC_DMM_MUX, IDC_CONTROL_GROUP, IDC_CLOCK_ENABLE, IDC_RESET, IDC_PROGRESS})
        EXPECT_FALSE(d().IsVisible(id)) << id;
    EXPECT_TRUE(d().IsVisible(IDC_WRITE_ALL_TESTS));

    // Position 17 is "PW 2" (test 21): only DAC 0 B and Pulse take input.
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 17));
    EXPECT_EQ(d().Text(IDC_DMM_MUX), "20");
    for (int id : {IDC_DAC0B, IDC_DAC0B_SPIN, IDC_PULSE, IDC_PULSE_SPIN})
        EXPECT_TRUE(d().IsEnabled(id)) << id;
    for (int id : {IDC_DAC0A, IDC_DAC0A_SPIN, IDC_DAC1A, IDC_DAC1B, IDC_SH_CLOCK, IDC_SH_DATA0, IDC_SH_DATA1,
                   IDC_SH_DATA1_SPIN})
        EXPECT_FALSE(d().IsEnabled(id)) << id;

    // Spins wrap: Pulse 00 down is FF.
    EXPECT_EQ(d().Text(IDC_PULSE), "00");
    ASSERT_UI(d().Spin(IDC_PULSE_SPIN, -1));
    EXPECT_EQ(d().Text(IDC_PULSE), "FF");

    // "S/H 1": DAC 0 A FFF up is 000.
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 0));
    EXPECT_TRUE(d().IsEnabled(IDC_DAC0A));
    EXPECT_FALSE(d().IsEnabled(IDC_PULSE));
    ASSERT_UI(d().Type(IDC_DAC0A, "FFF"));
    ASSERT_UI(d().Spin(IDC_DAC0A_SPIN, 1));
    EXPECT_EQ(d().Text(IDC_DAC0A), "000");
    // "ZZ" is no hex number, so the spin has nothing to count from: it raises the box and leaves
    // the text as typed.
    ASSERT_UI(d().Type(IDC_DAC0A, "ZZ"));
    ASSERT_UI(d().Spin(IDC_DAC0A_SPIN, 1));
    ASSERT_UI(Answer("Illegal edit value."));
    EXPECT_EQ(d().Text(IDC_DAC0A), "ZZ");

    // A field that does not read: the new test is shown, the old one keeps its values.
    ASSERT_UI(d().Type(IDC_DAC0A, "123"));
    ASSERT_UI(d().Type(IDC_SH_CLOCK, "XY"));
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 1));
    ASSERT_UI(Answer("Illegal register value."));
    EXPECT_EQ(d().Text(IDC_SH_CLOCK), "C0") << "S/H 2 is shown";
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 0));
    EXPECT_EQ(d().Text(IDC_SH_CLOCK), "40");
    // "123" did read, but a test's fields are taken over all together or not at all, so it was
    // dropped along with "XY".
    EXPECT_EQ(d().Text(IDC_DAC0A), "000");

    // A good change is kept while the dialog is open.
    ASSERT_UI(d().Type(IDC_DAC0B, "ABC"));
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 1));
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 0));
    EXPECT_EQ(d().Text(IDC_DAC0B), "ABC");
    ASSERT_UI(d().Click(IDOK));
}

// Against the board's NVRAM: all tests burnt, one edited and burnt, and tests
// read back (in NVRAM mode the pulse without its top bit, in register mode all of it).
TEST_F(AdjustEndToEnd, BurnsAndReadsTestsAgainstTheBoardsNvram) {
    // In EntryOf's layout this is DAC 0 A 0x211, DAC 0 B 0x322 and pulse 0x85. The dialog takes
    // over only DAC 0 B and the pulse, the latter as 0x85 & 0x7F = 0x05.
    Start(Scenario(2, -1, "nvram.20 = 11 02 22 03 33 04 44 05 85 12 34 56\n"));
    ASSERT_UI(OpenDialog(ID_SETTINGS_NVRAM, IDD_REGISTERS));
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 16));  // "PW 1"
    ASSERT_UI(d().Click(IDC_READ_SELECTED_TEST));
    ASSERT_UI(Answer("This will read the currently selected test.\nDo you wish to proceed?"));
    ASSERT_UI(d().WaitIdle());
    EXPECT_EQ(d().Text(IDC_PULSE), "05");
    EXPECT_EQ(d().Text(IDC_DAC0B), "322");
    EXPECT_EQ(d().Text(IDC_DAC0A), "000") << "a pulse-width test keeps its default DAC 0 A";
    EXPECT_FALSE(d().IsVisible(IDC_PROGRESS));

    ASSERT_UI(d().Click(IDC_WRITE_ALL_TESTS));
    ASSERT_UI(
        Answer("This will burn all tests, not just the currently selected test.\nDo you wish to proceed?"));
    ASSERT_UI(d().WaitIdle(120000));
    for (int t = 0; t < kKalderTestCount; ++t) {
        KalderTest expected = KalderDefaultTest(t);
        // The values just read were kept in the dialog, so test 20 is burnt with them while the
        // others get their defaults.
        if (t == 20) {
            expected.dac0B = 0x322;
            expected.pulse = 0x05;
        }
        EXPECT_EQ(board().NvramEntry(t), EntryOf(expected)) << t;
    }

    ASSERT_UI(d().Select(IDC_TEST_COMBO, 18));  // "PW 3"
    ASSERT_UI(d().Type(IDC_DAC0B, "7E5"));
    ASSERT_UI(d().Type(IDC_PULSE, "FF"));
    ASSERT_UI(d().Click(IDC_WRITE_SELECTED_TEST));
    ASSERT_UI(Answer("This will burn the currently selected test.\nDo you wish to proceed?"));
    ASSERT_UI(d().WaitIdle());
    // Position 18 is test 22. DAC 0 B 0x7E5 stands in bytes 2 and 3 as E5 07, and the pulse in
    // byte 8 as 0xFF & 0x7F = 0x7F.
    EXPECT_EQ(board().NvramEntry(22)[2], 0xE5);
    EXPECT_EQ(board().NvramEntry(22)[3], 0x07);
    EXPECT_EQ(board().NvramEntry(22)[8], 0x7F) << "the pulse is burnt without its top bit";
    ASSERT_UI(d().Click(IDOK));

    // Changes the entry behind the program's back, so the values seen next must come from a fresh
    // read. The pulse 0x99 has its top bit set: register mode shows 99 where NVRAM mode would show
    // 19.
    board().SetNvramEntry(22, {0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x99, 0x55, 0x66, 0x77});
    ASSERT_UI(OpenDialog(ID_SETTINGS_REGISTERS, IDD_REGISTERS));
    EXPECT_EQ(Caption(), "OstraCal2 Board Registers");
    EXPECT_FALSE(d().IsVisible(IDC_WRITE_ALL_TESTS));
    EXPECT_TRUE(d().IsVisible(IDC_CONTROL_GROUP));
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 18));
    ASSERT_UI(d().Click(IDC_READ_SELECTED_TEST));
    ASSERT_UI(Answer("This will read the currently selected test."));
    ASSERT_UI(d().WaitIdle());
    EXPECT_EQ(d().Text(IDC_PULSE), "99");
    EXPECT_EQ(d().Text(IDC_DAC1B), "404");
    EXPECT_EQ(d().Text(IDC_SH_DATA1), "77");
    EXPECT_EQ(d().Text(IDC_DMM_MUX), "60") << "what NVRAM does not hold keeps its default";
    ASSERT_UI(d().Click(IDOK));
}

TEST_F(AdjustEndToEnd, WriteRegistersSendsTheTestsImageToTheBoard) {
    Start(Scenario());
    ASSERT_UI(OpenDialog(ID_SETTINGS_REGISTERS, IDD_REGISTERS));
    ASSERT_UI(d().Select(IDC_TEST_COMBO, 3));  // "S/H 4"
    EXPECT_EQ(d().CheckState(IDC_LATCH_DAC), BST_CHECKED);
    EXPECT_FALSE(d().IsEnabled(IDC_RESERVED));
    ASSERT_UI(d().Type(IDC_DAC0A, "5A5"));
    ASSERT_UI(d().Type(IDC_DAC1B, "0F0"));
    ASSERT_UI(d().Type(IDC_PB_CONFIG, "ABCDEF"));
    ASSERT_UI(d().Check(IDC_CLOCK_ENABLE, BST_CHECKED));
    ASSERT_UI(d().Click(IDC_WRITE_REGISTERS));
    ASSERT_UI(d().WaitIdle());
    const sim::SimFixtureOutputs out = board().Outputs();
    // DAC 0 A is output 0 and DAC 1 B is output 3, the first and the last of the four.
    EXPECT_EQ(out.dac[0], 0x5A5);
    EXPECT_EQ(out.dac[3], 0x0F0);
    EXPECT_EQ(out.pbConfig, 0xABCDEFu);
    EXPECT_EQ(out.control, 0xD8);
    // The mux and the clock were not typed: they come from the test's own values, which shows that
    // the whole image is sent and not just the changed fields.
    EXPECT_EQ(out.dmmMux, 0xC8);
    EXPECT_EQ(out.shClock, 0xC0);
    EXPECT_FALSE(d().IsVisible(IDC_PROGRESS_GROUP));
    ASSERT_UI(d().Click(IDOK));
}

TEST_F(AdjustEndToEnd, TheRegisterDialogNamesABoardVersionItDoesNotKnow) {
    Start(Scenario(2, 0x10));
    // The plain menu call is needed because the box comes before the dialog, while OpenDialog
    // would wait for the dialog at once. After the answer the dialog opens all the same.
    ASSERT_UI(d().Menu(ID_SETTINGS_REGISTERS));
    ASSERT_UI(Answer("Unsupported OstraCal2 board version 0x10"));
    ASSERT_UI(d().WaitWindow(IDD_REGISTERS));
    ASSERT_UI(d().Click(IDOK));
}

TEST_F(AdjustEndToEnd, ThresholdsAreReadCheckedSetUpAndWritten) {
    // The lowest threshold depends on the model, and the board holds a threshold as the number of
    // 10 mV steps above it.
    struct Case {
        int model;
        const char* range;
        int offset;
    } cases[] = {{2, "Threshold out of 500-900 mV range or not a multiple of 10 mV", 500},
                 {3, "Threshold out of 390-900 mV range or not a multiple of 10 mV", 390}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Start(Scenario(c.model));
        ASSERT_UI(OpenDialog(ID_SETTINGS_THRESHOLDS, IDD_THRESHOLDS));
        // The default bench's thresholds (800, 850, 850, 850 and 750 mV on either model) pass the
        // dialog's own checks as they stand.
        EXPECT_EQ(d().Text(IDC_GP_THRESHOLD), "800");
        EXPECT_EQ(d().Text(IDC_HD_SH_DATA1_THRESHOLD), "850");
        EXPECT_EQ(d().Text(IDC_DP_THRESHOLD), "750");
        ASSERT_UI(d().Click(IDOK));
        ASSERT_UI(d().WaitWindow(kMainWindow));
        EXPECT_TRUE(d().Display().OpenBoxes().empty());
        // 800 mV is stored as (800 - 500) / 10 = 30 on model 2 and as (800 - 390) / 10 = 41 on
        // model 3.
        EXPECT_EQ(board().Peek(0x2068), (800 - c.offset) / 10);

        ASSERT_UI(OpenDialog(ID_SETTINGS_THRESHOLDS, IDD_THRESHOLDS));
        // The first field has the focus: the board is set up for it.
        EXPECT_EQ(board().Outputs().control, 0x98);
        EXPECT_FALSE(d().IsVisible(IDC_SETTING_UP));

        // Moving the focus is enough to set the board up for another threshold, without any
        // button.
        ASSERT_UI(d().Focus(IDC_DP_THRESHOLD));
        EXPECT_EQ(board().Outputs().control, 0x18);
        EXPECT_EQ(board().Outputs().dmmMux, 0x88);

        // Above 900 mV the framework's own check refuses the field.
        ASSERT_UI(d().Type(IDC_HD_DESKEW_THRESHOLD, "950"));
        ASSERT_UI(d().Click(IDOK));
        ASSERT_UI(
            Answer(("Please enter an integer between " + std::to_string(c.offset) + " and 900.").c_str()));
        for (int id : {IDC_HD_DESKEW_THRESHOLD, IDC_HD_SH_DATA0_THRESHOLD, IDC_HD_SH_DATA1_THRESHOLD})
            ASSERT_UI(d().Type(id, "700"));
        // 705 lies within the range, so it passes the framework's check and is stopped by the
        // dialog's own rule of multiples of 10.
        ASSERT_UI(d().Type(IDC_GP_THRESHOLD, "705"));
        ASSERT_UI(d().Click(IDOK));
        ASSERT_UI(Answer(c.range));
        EXPECT_EQ(d().FindWindowByTemplate(IDD_THRESHOLDS) != 0, true) << "the dialog stays";

        ASSERT_UI(d().Type(IDC_GP_THRESHOLD, "895"));
        ASSERT_UI(d().Spin(IDC_GP_THRESHOLD_SPIN, 1));
        EXPECT_EQ(d().Text(IDC_GP_THRESHOLD), "900");
        // At the lower end the spin stays put, unlike the register dialog's spins, which wrap.
        ASSERT_UI(d().Type(IDC_DP_THRESHOLD, std::to_string(c.offset).c_str()));
        ASSERT_UI(d().Spin(IDC_DP_THRESHOLD_SPIN, -1));
        EXPECT_EQ(d().Text(IDC_DP_THRESHOLD), std::to_string(c.offset).c_str());
        ASSERT_UI(d().Type(IDC_HD_SH_DATA1_THRESHOLD, "810"));

        ASSERT_UI(d().Click(IDOK));
        ASSERT_UI(d().WaitWindow(kMainWindow));
        // 900 mV is 40 steps on model 2 and 51 on model 3; 810 mV is 31 and 42. The DP threshold
        // stands at the lowest value, which is stored as 0.
        EXPECT_EQ(board().Peek(0x2068), (900 - c.offset) / 10);
        EXPECT_EQ(board().Peek(0x2069), (700 - c.offset) / 10);
        EXPECT_EQ(board().Peek(0x206B), (810 - c.offset) / 10);
        EXPECT_EQ(board().Peek(0x2268), 0);
        TearDown();
    }
}

}  // namespace
