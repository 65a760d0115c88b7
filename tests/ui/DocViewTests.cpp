// The document/view layer as a single-document program uses it: new, open, save and save-as
// through the archive, failures that keep the open document, the recent-file list in the
// profile, commands from the menu and from accelerators, the status bar.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/Locale.h"
#include "platform/ui/CCommandLineInfo.h"
#include "platform/ui/CWinApp.h"
#include "tests/support/ConfigSandbox.h"
#include "tests/support/TextFiles.h"
#include "tests/ui/DocTestProgram.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using testsupport::ConfigSandbox;
using testsupport::ReadFile;
using testsupport::WriteFile;
using namespace docviewtest;

using plat::MenuItem;
using plat::scripted::BoxInfo;
using plat::scripted::Driver;
using plat::scripted::FileDialogInfo;

// While it lives, no file of this process grows past `limit` bytes: a write that crosses the
// limit is cut short and the next one fails, as on a disk that fills up midway.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        // If the present limit cannot be read, nothing is changed and Active stays false, which a
        // test has to check before relying on the limit.
        if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // else the crossing write ends the process
        rlimit lowered = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        lowered.rlim_cur = limit;
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { Lift(); }

    bool Active() const { return m_active; }
    void Lift() {
        // Makes a second call harmless, so a test may lift the limit early and the destructor can
        // still call this.
        if (!m_active)
            return;
        // The old limit returns before the old signal handler, so no write can meet the low limit
        // while the signal would end the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
        m_active = false;
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_active = false;
};

std::vector<std::string> FileNames(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted to make comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::perms Permissions(const std::string& path) {
    return std::filesystem::status(path).permissions();
}

class DocViewTest : public testing::Test {
protected:
    std::string File(const std::string& name) const { return m_config.Dir().File(name); }
    std::string Profile() const { return ReadFile(m_config.WindowsFile("DocTest.ini")); }

    static CString Status(Driver& d, int pane = 0) {
        plat::WindowState s;
        // A missing status bar or pane yields a telling text instead of an empty one, so a failed
        // comparison shows what went wrong.
        if (!d.State(kStatusBar, s) || pane >= static_cast<int>(s.statusPanes.size()))
            return "(no status pane)";
        return s.statusPanes[static_cast<size_t>(pane)];
    }
    // What the document holds, as the document itself shows it.
    static CString Shown(Driver& d) {
        // The command makes the document write its fields into the first pane. It replaces
        // whatever message stood there, so a test that wants that message must read it before
        // calling this.
        if (!d.Menu(kShow))
            return "(the document did not take the command)";
        return Status(d);
    }
    static CString FrameCaption(Driver& d) { return d.Caption(d.TopWindow()); }
    // The recent files as the File menu lists them.
    static std::vector<CString> RecentItems(Driver& d) {
        std::vector<CString> texts;
        plat::WindowState frame = d.StateOf(d.TopWindow());
        // Looks through all popups for enabled items in the range of recent-file ids. The disabled
        // placeholder is skipped, so a program without recent files gives an empty list.
        for (const MenuItem& popup : frame.menu)
            for (const MenuItem& item : popup.popup)
                if (item.id >= ID_FILE_MRU_FIRST && item.id <= ID_FILE_MRU_LAST && item.enabled)
                    texts.push_back(item.text);
        return texts;
    }
    // Opens `path` through File Open (Ctrl+O).
    static plat::scripted::Result OpenThroughTheDialog(Driver& d, const std::string& path) {
        // When the key is refused, its error is returned and no answer is attempted. The driver's
        // save-as answer serves the open dialog too, as both take a path.
        if (auto r = d.Key('O', plat::KeyModControl); !r)
            return r;
        return d.AnswerSaveAs(path.c_str());
    }

    // The fixture outlives the drivers, which are local to the tests, so the resources and the
    // sandbox are still there while a program shuts down.
    DocTestResources m_resources;
    ConfigSandbox m_config;
};

TEST_F(DocViewTest, NewSaveOpenAndSaveAsGoThroughTheArchiveByteForByte) {
    Driver d;
    ASSERT_UI(d.Start(&RunDocTestProgram));
    ASSERT_UI(d.WaitWindow(kUntitled));
    plat::WindowState bar;
    ASSERT_UI(d.State(kStatusBar, bar));
    // The first pane holds the idle message and the other three are the key indicators set by the
    // frame.
    EXPECT_EQ(bar.statusPanes, (std::vector<CString>{"Ready", "CAP", "NUM", "SCRL"}));
    EXPECT_EQ(Shown(d), kNewDocument);

    // Save of an untitled document asks for the name.
    const std::string first = File("first.doc");
    ASSERT_UI(d.Menu(ID_FILE_SAVE));
    FileDialogInfo dialog;
    ASSERT_UI(d.WaitFileDialog(&dialog));
    EXPECT_FALSE(dialog.request.open);
    // The proposed name comes from the untitled document and has no extension.
    EXPECT_EQ(dialog.request.fileName, "Untitled");
    ASSERT_UI(d.AnswerSaveAs(first.c_str()));
    EXPECT_EQ(ReadFile(first), kNewFile);
    EXPECT_EQ(FrameCaption(d), "first.doc - DocTest");

    // Save of a named document (by its accelerator) writes it again without asking.
    ASSERT_UI(d.Menu(kChange));
    ASSERT_UI(d.Key('S', plat::KeyModControl));
    // An open file dialog here would mean that the save had asked for a name again.
    EXPECT_TRUE(d.Display().OpenFileDialogs().empty());
    EXPECT_EQ(ReadFile(first), kChangedFile);

    // The save above cleared the modified mark, so New replaces the document without asking.
    ASSERT_UI(d.Key('N', plat::KeyModControl));
    EXPECT_EQ(FrameCaption(d), kUntitled);
    EXPECT_EQ(Shown(d), kNewDocument);

    ASSERT_UI(OpenThroughTheDialog(d, first));
    EXPECT_EQ(FrameCaption(d), "first.doc - DocTest");
    // The changed values come back from the file, since New had put the starting values in their
    // place.
    EXPECT_EQ(Shown(d), kChangedDocument);

    const std::string second = File("second.doc");
    ASSERT_UI(d.Menu(ID_FILE_SAVE_AS));
    ASSERT_UI(d.AnswerSaveAs(second.c_str()));
    EXPECT_EQ(ReadFile(second), kChangedFile);
    EXPECT_EQ(FrameCaption(d), "second.doc - DocTest");

    // A cancelled Save As changes nothing.
    ASSERT_UI(d.Menu(ID_FILE_SAVE_AS));
    ASSERT_UI(d.CancelSaveAs());
    EXPECT_EQ(FrameCaption(d), "second.doc - DocTest");

    // Nothing has changed since the last save, so the program exits without a question.
    ASSERT_UI(d.Menu(ID_APP_EXIT));
    int code = -1;
    ASSERT_UI(d.WaitExit(&code));
    EXPECT_EQ(code, 0);
}

TEST_F(DocViewTest, AFileThatCannotBeReadOrWrittenLeavesTheOpenDocumentAsItWas) {
    const std::string good = File("good.doc");
    const std::string truncated = File("truncated.doc");
    const std::string empty = File("empty.doc");
    WriteFile(good, kChangedFile);
    // The first 10 of 13 bytes hold both integers and two of the raw bytes. Reading therefore
    // fails only after some fields have been read, and the open document must still come through
    // unchanged.
    WriteFile(truncated, kNewFile.substr(0, 10));
    WriteFile(empty, "");
    const std::string fifo = File("fifo.doc");  // no writer ever comes
    // Opening a pipe for reading normally blocks until a writer appears, so the program has to
    // refuse it instead of waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    Driver d;
    // The program starts with a good document whose values differ from those of a new one. A
    // failed open that reset the document would show in the values below.
    ASSERT_UI(d.Start(&RunDocTestProgram, {good}));
    ASSERT_UI(d.WaitWindow("good.doc - DocTest"));

    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {truncated, "Unexpected file format."},
        {empty, "Unexpected file format."},
        {File("missing.doc"), "Failed to open document."},
        {m_config.Dir().Path(), "Failed to open document."},  // a directory
        {fifo, "Failed to open document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_UI(OpenThroughTheDialog(d, c.path));
        BoxInfo box;
        ASSERT_UI(d.WaitBox(&box, c.message));
        // The message must name the file that failed and not only give the reason.
        EXPECT_NE(box.text.Find(c.path.c_str()), -1) << box.text;
        ASSERT_UI(d.AnswerBox(IDOK));
        EXPECT_EQ(FrameCaption(d), "good.doc - DocTest");
        EXPECT_EQ(Shown(d), kChangedDocument);
    }
    // Trying to open a missing file must not create it.
    EXPECT_FALSE(std::filesystem::exists(File("missing.doc")));

    // A save that cannot be written is reported with its reason and the document keeps its name.
    const std::string victim = File("victim.doc");
    WriteFile(victim, "keep me");
    // The link points to a file with known content, so a save that followed the link or replaced
    // it would show in the checks after the loop.
    std::filesystem::create_symlink(victim, File("link.doc"));
    struct SaveCase {
        std::string path;
        const char* reason;
    } saves[] = {
        {"/dev/full", "not a regular file"},  // refused, never replaced
        {File("link.doc"), "a symbolic link"},
        {File("missing/new.doc"), "No such file or directory"},
    };
    for (const SaveCase& c : saves) {
        SCOPED_TRACE(c.path);
        ASSERT_UI(d.Menu(ID_FILE_SAVE_AS));
        ASSERT_UI(d.AnswerSaveAs(c.path.c_str()));
        BoxInfo box;
        ASSERT_UI(d.WaitBox(&box, "Failed to save document."));
        const std::string expected = "Failed to save document.\n" + c.path + "\n" + c.reason;
        // A search from the end that may start only at position 0 tests whether the text begins
        // with the expected part. More text may follow it.
        EXPECT_EQ(box.text.str().rfind(expected, 0), 0u) << box.text.str();
        ASSERT_UI(d.AnswerBox(IDOK));
        EXPECT_EQ(FrameCaption(d), "good.doc - DocTest");
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(File("link.doc")));
    // Neither the failed opens nor the failed saves entered the recent files. The only entry is
    // the document given at the start.
    EXPECT_EQ(RecentItems(d), (std::vector<CString>{CString("&1 ") + good.c_str()}));

    // The document still belongs to its file.
    std::remove(good.c_str());
    // With the file removed, the save has to create it again under the old path, which shows that
    // the failed attempts did not change the document's file.
    ASSERT_UI(d.Key('S', plat::KeyModControl));
    EXPECT_EQ(ReadFile(good), kChangedFile);
}

TEST_F(DocViewTest, ASaveThatFailsPartwayLeavesTheOldFileAsItWas) {
    const std::filesystem::path dir = File("docs");
    std::filesystem::create_directories(dir);
    const std::string old = (dir / "old.doc").string();
    WriteFile(old, kNewFile);
    const auto readableByGroup = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                 std::filesystem::perms::group_read;
    // The test sets its own permissions, so a save that puts a new file in the old one's place is
    // caught if it does not carry them over.
    std::filesystem::permissions(old, readableByGroup);
    Driver d;
    ASSERT_UI(d.Start(&RunDocTestProgram));
    ASSERT_UI(d.WaitWindow(kUntitled));
    ASSERT_UI(OpenThroughTheDialog(d, old));
    ASSERT_EQ(FrameCaption(d), "old.doc - DocTest");
    // The document now differs from its file, so old and new content can be told apart after the
    // failed save.
    ASSERT_UI(d.Menu(kChange));

    BoxInfo saveBox, saveAsBox;
    {
        // 8 of the document's 13 bytes fit.
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.Active());
        ASSERT_UI(d.Key('S', plat::KeyModControl));
        ASSERT_UI(d.WaitBox(&saveBox, "Failed to save document."));
        ASSERT_UI(d.AnswerBox(IDOK));
        ASSERT_UI(d.Menu(ID_FILE_SAVE_AS));
        // A second failure, this time for a name that does not exist yet, must leave no file
        // behind at all.
        ASSERT_UI(d.AnswerSaveAs((dir / "new.doc").c_str()));
        ASSERT_UI(d.WaitBox(&saveAsBox, "Failed to save document."));
        ASSERT_UI(d.AnswerBox(IDOK));
    }
    EXPECT_NE(saveBox.text.Find(old.c_str()), -1) << saveBox.text;
    EXPECT_NE(saveAsBox.text.Find("new.doc"), -1) << saveAsBox.text;
    for (const BoxInfo& box : {saveBox, saveAsBox})
        EXPECT_NE(box.text.Find("File too large"), -1) << box.text;  // the system's reason
    // The old content is complete, so the failed save did not cut or overwrite the file in place.
    EXPECT_EQ(ReadFile(old), kNewFile);
    EXPECT_EQ(Permissions(old), readableByGroup);
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"old.doc"});  // no partial or temporary file
    EXPECT_EQ(FrameCaption(d), "old.doc - DocTest");
    // The unsaved change is still in the document, and that is what makes the retry below
    // possible.
    EXPECT_EQ(Shown(d), kChangedDocument);

    // With room again the same save goes through and keeps the file's permissions.
    ASSERT_UI(d.Key('S', plat::KeyModControl));
    EXPECT_TRUE(d.Display().OpenBoxes().empty());
    EXPECT_EQ(ReadFile(old), kChangedFile);
    EXPECT_EQ(Permissions(old), readableByGroup);
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"old.doc"});
}

// What ParseCommandLine hands to ParseParam for each argument.
class RecordedCommandLine : public CCommandLineInfo {
public:
    void ParseParam(const char* param, BOOL flag, BOOL last) override {
        // Each argument is recorded before the base class handles it. Comparing with FALSE turns
        // any nonzero BOOL into true, so the records can be compared directly.
        seen.push_back({param, flag != FALSE, last != FALSE});
        CCommandLineInfo::ParseParam(param, flag, last);
    }
    struct Param {
        std::string text;
        bool flag;
        bool last;
        bool operator==(const Param&) const = default;
    };
    std::vector<Param> seen;
};

// Lets a failed comparison print the text and marks of an argument in readable form.
std::ostream& operator<<(std::ostream& out, const RecordedCommandLine::Param& p) {
    return out << '"' << p.text << '"' << (p.flag ? " flag" : "") << (p.last ? " last" : "");
}

TEST(CommandLine, AFlagStartsWithADashOrIsASingleWordAfterASlash) {
    // A slash can start a flag or an absolute path, and a further slash decides for the path,
    // which then keeps its first character. A dash always makes a flag and loses only itself, so
    // -/tmp/a.doc gives the flag /tmp/a.doc. A lone slash or dash is a flag with no text.
    struct Case {
        const char* arg;
        const char* param;
        bool flag;
    } cases[] = {
        {"/Manufacturing", "Manufacturing", true},
        {"-Deskew", "Deskew", true},
        {"Deskew", "Deskew", false},
        {"/tmp/a.doc", "/tmp/a.doc", false},
        {"/a.doc/", "/a.doc/", false},
        {"-/tmp/a.doc", "/tmp/a.doc", true},
        {"docs/a.doc", "docs/a.doc", false},
        {"/", "", true},
        {"-", "", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        // The argument array needs writable characters, so each string is held in a local variable
        // that lives until parsing is done.
        std::string program = "doctest";
        std::string arg = c.arg;
        char* argv[] = {program.data(), arg.data(), nullptr};
        CWinApp app("DocTest");
        app.m_argc = 2;
        app.m_argv = argv;
        RecordedCommandLine info;
        app.ParseCommandLine(info);
        // Exactly one record is expected. The program name is not passed on, and the only argument
        // is also the last one.
        EXPECT_EQ(info.seen, (std::vector<RecordedCommandLine::Param>{{c.param, c.flag, true}}));
    }

    // The file is the last argument that is no flag, whatever flags stand around it.
    std::string args[] = {"doctest", "/tmp/a.doc", "/Manufacturing", "/tmp/b.doc", "-Concise"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
    CWinApp app("DocTest");
    app.m_argc = 5;
    app.m_argv = argv;
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    // The file name turns the start command into opening a file.
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_EQ(info.m_strFileName, "/tmp/b.doc");
}

TEST_F(DocViewTest, AMissingFileOnTheCommandLineEndsTheProgramAfterItsMessage) {
    Driver d;
    // The path is relative, so the check below requires the message to show the name as it was
    // given.
    const std::string missing = std::filesystem::relative(File("missing.doc")).string();
    ASSERT_UI(d.Start(&RunDocTestProgram, {missing}));
    BoxInfo box;
    ASSERT_UI(d.WaitBox(&box, "Failed to open document."));
    EXPECT_NE(box.text.Find(missing.c_str()), -1) << box.text;
    ASSERT_UI(d.AnswerBox(IDOK));
    // No window has to be closed, because the program ends by itself once the box is answered.
    ASSERT_UI(d.WaitExit());
}

TEST_F(DocViewTest, RecentFilesKeepTheFourLatestMostRecentFirstAcrossARestart) {
    std::vector<std::string> files;
    for (int i = 1; i <= 5; ++i)
        files.push_back(File("doc" + std::to_string(i)));
    // Builds the expected menu text from a place in the list and a file number, both counted from
    // 1. For example, entry(1, 5) is "&1 " followed by the path of doc5.
    auto entry = [&](int position, int file) {
        return CString(plat::FormatC("&%d ", position).c_str()) +
               files[static_cast<size_t>(file - 1)].c_str();
    };
    {
        Driver d;
        ASSERT_UI(d.Start(&RunDocTestProgram));
        ASSERT_UI(d.WaitWindow(kUntitled));
        EXPECT_TRUE(RecentItems(d).empty());
        // Each save under a new name puts that file at the front. After five saves the list holds
        // doc5, doc4, doc3 and doc2, and doc1 has dropped out.
        for (const std::string& file : files) {
            ASSERT_UI(d.Menu(ID_FILE_SAVE_AS));
            ASSERT_UI(d.AnswerSaveAs(file.c_str()));
        }
        EXPECT_EQ(RecentItems(d), (std::vector<CString>{entry(1, 5), entry(2, 4), entry(3, 3), entry(4, 2)}));
        ASSERT_UI(d.Close());
        int code = -1;
        ASSERT_UI(d.WaitExit(&code));
        EXPECT_EQ(code, 0);
    }
    // The profile is read after the program has ended, and File1 is the most recent file.
    EXPECT_EQ(Profile(), "[Recent File List]\nFile1=" + files[4] + "\nFile2=" + files[3] +
                             "\nFile3=" + files[2] + "\nFile4=" + files[1] + "\n");

    // A second program starts with the same sandbox, so its list can only come from the profile.
    Driver d;
    ASSERT_UI(d.Start(&RunDocTestProgram));
    ASSERT_UI(d.WaitWindow(kUntitled));
    EXPECT_EQ(RecentItems(d), (std::vector<CString>{entry(1, 5), entry(2, 4), entry(3, 3), entry(4, 2)}));

    // Opening one moves it to the front.
    ASSERT_UI(d.Menu(ID_FILE_MRU_FILE1 + 2));
    EXPECT_EQ(FrameCaption(d), "doc3 - DocTest");
    EXPECT_EQ(RecentItems(d), (std::vector<CString>{entry(1, 3), entry(2, 5), entry(3, 4), entry(4, 2)}));

    // One that is gone is reported and leaves the list.
    std::remove(files[3].c_str());
    // The third entry is now doc4, whose file was just removed.
    ASSERT_UI(d.Menu(ID_FILE_MRU_FILE1 + 2));
    ASSERT_UI(d.WaitBox(nullptr, "Failed to open document."));
    ASSERT_UI(d.AnswerBox(IDOK));
    EXPECT_EQ(FrameCaption(d), "doc3 - DocTest");
    EXPECT_EQ(RecentItems(d), (std::vector<CString>{entry(1, 3), entry(2, 5), entry(3, 2)}));
    // The profile already shows the shorter list while the program is still running, and no old
    // fourth entry is left in it.
    EXPECT_EQ(Profile(),
              "[Recent File List]\nFile1=" + files[2] + "\nFile2=" + files[4] + "\nFile3=" + files[1] + "\n");
}

TEST_F(DocViewTest, CommandsReachTheDocumentTheFrameAndTheApplication) {
    Driver d;
    ASSERT_UI(d.Start(&RunDocTestProgram));
    plat::WindowId frame = 0;
    ASSERT_UI(d.WaitWindow(kUntitled, &frame));
    // The frame takes the place its PreCreateWindow and OnCreate chose; the view fills it above
    // the status bar.
    plat::DialogUnitMetrics m = d.Display().Metrics();
    // A window half as wide and half as high as the screen, once centred, reaches from one quarter
    // to three quarters in each direction.
    EXPECT_EQ(d.StateOf(frame).rect,
              CRect(m.screenWidth / 4, m.screenHeight / 4, m.screenWidth * 3 / 4, m.screenHeight * 3 / 4));
    plat::WindowState bar, view;
    ASSERT_UI(d.State(kStatusBar, bar));
    ASSERT_UI(d.State(0xE900, view));
    EXPECT_EQ(view.rect.top, 0);
    // The view ends exactly where the status bar begins, so the two neither overlap nor leave a
    // gap.
    EXPECT_EQ(view.rect.bottom, bar.rect.top);
    EXPECT_GT(view.rect.Height(), 0);
    ASSERT_UI(d.Key('P', plat::KeyModControl));
    EXPECT_EQ(Status(d), "frame: ping");
    ASSERT_UI(d.Menu(kShow));
    // The document's values replace the frame's note, so a later ping would be visible in the same
    // pane.
    EXPECT_EQ(Status(d), kNewDocument);
    // Keys that are no accelerator do nothing.
    ASSERT_UI(d.Key('P'));
    ASSERT_UI(d.Key('Q', plat::KeyModControl));
    EXPECT_EQ(Status(d), kNewDocument);
    // A disabled item (the empty recent-file list) cannot be chosen.
    ASSERT_UI(d.Menu(ID_FILE_MRU_FILE1));
    EXPECT_TRUE(d.Display().OpenBoxes().empty());
    ASSERT_UI(d.Menu(ID_APP_EXIT));
    ASSERT_UI(d.WaitExit());
}

TEST_F(DocViewTest, AModifiedDocumentIsOfferedForSavingBeforeItIsReplaced) {
    Driver d;
    ASSERT_UI(d.Start(&RunDocTestProgram));
    ASSERT_UI(d.WaitWindow(kUntitled));
    ASSERT_UI(d.Menu(kChange));

    ASSERT_UI(d.Menu(ID_FILE_NEW));
    BoxInfo box;
    ASSERT_UI(d.WaitBox(&box, "Save changes to Untitled?"));
    // Cancel stops the New command. The document keeps its changes and its modified mark, so the
    // same question comes again below.
    ASSERT_UI(d.AnswerBox(IDCANCEL));
    EXPECT_EQ(Shown(d), kChangedDocument);

    ASSERT_UI(d.Menu(ID_FILE_NEW));
    ASSERT_UI(d.WaitBox(nullptr, "Save changes to Untitled?"));
    // No gives up the changes and lets New go on, so the starting values are back.
    ASSERT_UI(d.AnswerBox(IDNO));
    EXPECT_EQ(Shown(d), kNewDocument);

    // An unmodified document is replaced without a question.
    ASSERT_UI(d.Menu(ID_FILE_NEW));
    EXPECT_TRUE(d.Display().OpenBoxes().empty());
    ASSERT_UI(d.Menu(ID_APP_EXIT));
    ASSERT_UI(d.WaitExit());
}

}  // namespace
