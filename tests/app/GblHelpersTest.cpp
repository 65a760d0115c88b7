/*
 * Checks the shared helpers for splitting lists, picking texts from string resources, reading the
 * registry, writing the debug log and appending to result files, together with the system error
 * texts they report. The string lookup, the message box handler and the current directory belong
 * to the whole process, so the fixtures set them in SetUp and put them back in TearDown. Registry,
 * INI and output files live in sandboxes or temporary directories. Failures are checked by their
 * exact effect: the text given, what happens to the caller's variable and which boxes appear.
 */
#include "app/core/GblHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/MessageBoxHook.h"
#include "platform/os/Paths.h"
#include "platform/os/SystemError.h"
#include "resources/OstracalResource.h"
#include "resources/OstracalStrings.h"
#include "tests/support/ConfigSandbox.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using testsupport::ConfigSandbox;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Copies the array into a vector, which can be compared in one step and is printed item by item
// when a test fails.
std::vector<std::string> Items(const CStringArray& array) {
    std::vector<std::string> items;
    for (int i = 0; i < array.GetSize(); ++i)
        items.push_back(array[i].str());
    return items;
}

using Strings = std::vector<std::string>;

// The old content of the array is dropped first. An empty list gives no items, but each separator
// adds one, so "," gives two empty items and "a," ends with one.
TEST(SplitTest, GblCStringToArray) {
    struct Case {
        const char* list;
        Strings items;
    } cases[] = {
        {"", {}},        {"Pass,Fail", {"Pass", "Fail"}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}},
        {",", {"", ""}}, {"single", {"single"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        CStringArray array;
        array.Add("old");
        GblCStringToArray(c.list, ',', array);
        EXPECT_EQ(c.items, Items(array));
    }
}

// Unlike GblCStringToArray this keeps what the array holds, and an empty list adds one empty item.
// The result is the number of items added, not the array's size. The list itself is cut down to
// its last item: "a;b;c" returns 3 and leaves "c".
TEST(SplitTest, StringListToStringArrayAppendsAndConsumes) {
    struct Case {
        const char* list;
        Strings added;
        const char* rest;
    } cases[] = {
        {"", {""}, ""},
        {"a;b;c", {"a", "b", "c"}, "c"},
        {"a;;", {"a", "", ""}, ""},
        {"x", {"x"}, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        CStringArray array;
        array.Add("kept");
        // A separate variable, because the call changes the list it is given.
        CString list = c.list;
        EXPECT_EQ(static_cast<int>(c.added.size()), CutStringUtil::StringListToStringArray(list, ';', array));
        Strings expected{"kept"};
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(expected, Items(array));
        EXPECT_EQ(CString(c.rest), list);
    }
}

// A string table of the test's own, so that the picking rules do not depend on real texts.
bool TestStrings(UINT id, std::string& out) {
    if (id == 1) {
        out = "Pass,Fail";
        return true;
    }
    // All other ids go to the real table, which the error report for a missing resource also
    // needs.
    return ostra::OstracalStrings::Lookup(id, out);
}

class WithStrings : public ::testing::Test {
protected:
    void SetUp() override { plat::SetStringLookup(&TestStrings); }
    void TearDown() override { plat::SetStringLookup(nullptr); }
};

using LoadStringsAndSelectTest = WithStrings;

// An index on either side of the list gives an empty text and is not an error, unlike a missing
// resource.
TEST_F(LoadStringsAndSelectTest, PicksByIndex) {
    EXPECT_EQ(CString("Pass"), GblLoadStringsAndSelect(1, ',', 0));
    EXPECT_EQ(CString("Fail"), GblLoadStringsAndSelect(1, ',', 1));
    EXPECT_EQ(CString(""), GblLoadStringsAndSelect(1, ',', 2));
    EXPECT_EQ(CString(""), GblLoadStringsAndSelect(1, ',', -1));
    EXPECT_EQ(CString("Error"), GblLoadStringsAndSelect(IDS_STATUS_NAMES, ',', 6));
    EXPECT_EQ(CString(""), GblLoadStringsAndSelect(IDS_PROC_TYPE_NAMES, ',', 17));
}

// The report names strID, the argument as written at the place of the load in GblHelpers.cpp, and
// not the number 9999. The line number is left open so that edits there do not break the test.
TEST_F(LoadStringsAndSelectTest, MissingResourceIsFatal) {
    EXPECT_EXIT(GblLoadStringsAndSelect(9999, ',', 0), ::testing::ExitedWithCode(1),
                "GblHelpers\\.cpp:[0-9]+\\):\nFailed to load string strID");
}

// Records the message boxes of a test.
std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, UINT style) {
    g_boxes.push_back(text);
    return plat::DefaultMessageBoxAnswer(style);
}

// Adds a sandboxed registry and recorded boxes to the test strings. The base class is set up first
// and taken down last.
class RegistryHelpersTest : public WithStrings {
protected:
    void SetUp() override {
        WithStrings::SetUp();
        g_boxes.clear();
        plat::SetMessageBoxHandler(&RecordBox);
    }
    void TearDown() override {
        plat::SetMessageBoxHandler(nullptr);
        WithStrings::TearDown();
    }
    ConfigSandbox m_sandbox;
};

TEST_F(RegistryHelpersTest, SystemPathGetsATrailingSeparator) {
    m_sandbox.WriteRegistry(
        "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\OstraR7]\n\"SystemPath\"=sz:/opt/ostra/system\n");
    // Starts with other text to show that the path is replaced and not appended to.
    CString path = "stale";
    GblGetSystemPath(path);
    EXPECT_EQ(CString("/opt/ostra/system/"), path);
    EXPECT_TRUE(g_boxes.empty());
}

// A wrong type has its own message, while a missing value, key or registry file all give the same
// one. The first case also shows that the short root name HKLM is understood, since the value was
// found there.
TEST_F(RegistryHelpersTest, FailuresExplainThemselves) {
    struct Case {
        const char* registry;  // nullptr: no registry file
        std::string message;
    } cases[] = {
        {"[HKLM\\Software\\Vantrel\\OstraR7]\n\"SystemPath\"=dword:1\n",
         "This registry value is not of the required type.\n"},
        {"[HKLM\\Software\\Vantrel\\OstraR7]\n\"Other\"=sz:x\n",
         "The system cannot find the file specified."},
        {"[HKLM\\Software\\Other]\n", "The system cannot find the file specified."},
        {nullptr, "The system cannot find the file specified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registry ? c.registry : "(no registry)");
        // Removes the file of the round before, so that the last case really has none. Removing a
        // file that does not exist is not an error.
        std::filesystem::remove(m_sandbox.RegistryFile());
        if (c.registry)
            m_sandbox.WriteRegistry(c.registry);

        CString value = "unchanged";
        CString error;
        EXPECT_FALSE(GblQueryRegistryString(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\OstraR7", "SystemPath",
                                            value, &error));
        EXPECT_EQ(c.message, error.str());
        EXPECT_EQ(CString("unchanged"), value);
        // The error text is optional; the call fails in the same way without it.
        EXPECT_FALSE(
            GblQueryRegistryString(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\OstraR7", "SystemPath", value));

        // Emptied in each round, so the comparison below means exactly one box with the same text
        // as the query's error. Unlike the query, which leaves its output alone, GblGetSystemPath
        // empties the path on failure.
        g_boxes.clear();
        CString path = "stale";
        GblGetSystemPath(path);
        EXPECT_EQ(CString(""), path);
        EXPECT_EQ(Strings{c.message}, g_boxes);
    }
}

// The log is written to the current directory, so each test moves into a temporary one. TearDown
// moves back before the members are destroyed, so the directory is no longer in use when m_cwd
// goes.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldDirectory = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(m_cwd.Path()));
    }
    void TearDown() override { ASSERT_TRUE(plat::SetCurrentDirectory(m_oldDirectory)); }

    ConfigSandbox m_sandbox;
    TempDir m_cwd;
    std::string m_oldDirectory;
};

// Goes from no INI file to a flag of 0 and then of 1 in one process, so the flag has to be read
// again for later messages. The discarded messages must not turn up once logging is on.
TEST_F(DebugLogTest, DiscardedUnlessTheDebugFlagIsSet) {
    DebugMessageBox("COM Reader thread did not exit");
    m_sandbox.WriteIni("OSTRACAL.ini", "[Operator]\nDebugFlag=0\n");
    DebugMessageBox("COM Reader thread did not exit");
    EXPECT_FALSE(std::filesystem::exists(m_cwd.File("OstraDebug.txt")));

    m_sandbox.WriteIni("OSTRACAL.ini", "[Operator]\nDebugFlag=1\n");
    DebugMessageBox("hWriteBufClear timeout");
    DebugMessageBox("hReadBufFill timeout");
    std::string log = ReadFile(m_cwd.File("OstraDebug.txt"));
    EXPECT_NE(std::string::npos, log.find(" hWriteBufClear timeout\n"));
    EXPECT_NE(std::string::npos, log.find(" hReadBufFill timeout\n"));
    EXPECT_EQ(std::string::npos, log.find("did not exit"));
    // Each line starts with its time stamp, "YYYY-MM-DD HH:MM:SS.mmm".
    ASSERT_GE(log.size(), 24u);
    // The date and time up to the seconds take 19 characters, so index 19 is the dot before the
    // milliseconds and index 4 the dash after the year. The 24 required above are the 23 of the
    // stamp and the blank behind it.
    EXPECT_EQ('-', log[4]);
    EXPECT_EQ('.', log[19]);
}

TEST_F(DebugLogTest, ALinkPlantedAtTheLogsNameIsNotFollowed) {
    m_sandbox.WriteIni("OSTRACAL.ini", "[Operator]\nDebugFlag=1\n");
    WriteFile(m_cwd.File("victim.txt"), "keep me");
    std::filesystem::create_symlink(m_cwd.File("victim.txt"), m_cwd.File("OstraDebug.txt"));
    DebugMessageBox("hWriteBufClear timeout");
    // The message is dropped: the target keeps its text, and the link is still a link, not
    // replaced by a log file.
    EXPECT_EQ(ReadFile(m_cwd.File("victim.txt")), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(m_cwd.File("OstraDebug.txt")));
}

TEST(AppendCrLfTextTest, ALinkOrASecondNameIsRefusedWithTheReason) {
    TempDir dir;
    WriteFile(dir.File("victim.txt"), "keep me");
    std::filesystem::create_symlink(dir.File("victim.txt"), dir.File("symlink.txt"));
    std::filesystem::create_hard_link(dir.File("victim.txt"), dir.File("hardlink.txt"));
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {{"symlink.txt", "a symbolic link"}, {"hardlink.txt", "a second name of another file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString error;
        EXPECT_FALSE(GblAppendCrLfText(dir.File(c.name).c_str(), "Deskew\tPass\n", &error));
        // rfind with position 0 matches only at the start, so this checks that the error begins
        // with the file and the reason and leaves the rest of the text open.
        EXPECT_EQ(error.str().rfind(dir.File(c.name) + ": " + c.reason, 0), 0u) << error.str();
    }
    // Both names lead to this file, so one look at the end covers both cases.
    EXPECT_EQ(ReadFile(dir.File("victim.txt")), "keep me");
}

// A bare line feed becomes CR LF, while one that already has its CR is not given a second. The
// second call starts with a line feed, which leaves an empty line, and its unfinished last line
// gets no end added.
TEST(AppendCrLfTextTest, AppendsWithCrLfLineEnds) {
    TempDir dir;
    std::string file = dir.File("results.txt");
    ASSERT_TRUE(GblAppendCrLfText(file.c_str(), "Deskew\tPass\nline two\r\n"));
    ASSERT_TRUE(GblAppendCrLfText(file.c_str(), "\nlast"));
    EXPECT_EQ("Deskew\tPass\r\nline two\r\n\r\nlast", ReadFile(file));
}

// Each refusal names the file as the program's paths are written and says its own reason.
TEST(AppendCrLfTextTest, AFailureNamesTheFileAndItsReason) {
    TempDir dir;
    // A directory under the log's own name, for the case where the path exists but cannot be
    // written as a file.
    std::filesystem::create_directory(dir.File("PvaSave.txt"));
    // A regular file that the second case uses as if it were a directory, which must give the same
    // reason as a missing directory.
    WriteFile(dir.File("plain"), "");
    struct Case {
        std::string path;  // as the program names it
        std::string shown;
        const char* reason;
    } cases[] = {
        {dir.Path() + "\\missing\\PvaSave.txt", dir.File("missing/PvaSave.txt"),
         "The system cannot find the path specified."},
        {dir.File("plain/PvaSave.txt"), dir.File("plain/PvaSave.txt"),
         "The system cannot find the path specified."},
        {dir.File("PvaSave.txt"), dir.File("PvaSave.txt"), "An operation is not supported on a directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CString error;
        EXPECT_FALSE(GblAppendCrLfText(c.path.c_str(), "x", &error));
        // The first path is passed with backslashes and has to be shown with forward slashes.
        EXPECT_EQ(error.str(), c.shown + ": " + c.reason);
    }
}

// Each errno is first turned into a system error code and then into its text. For EPIPE the
// expected text is built from strerror with a full stop added, so the test does not depend on the
// C library's wording.
TEST(SystemErrorTest, EveryErrnoHasAReasonOfItsOwn) {
    EXPECT_EQ(plat::FormatSystemMessage(plat::ErrorFromErrno(ENOSPC)),
              "There is not enough space on the disk.");
    EXPECT_EQ(plat::FormatSystemMessage(plat::ErrorFromErrno(EROFS)), "The media is write protected.");
    EXPECT_EQ(plat::FormatSystemMessage(plat::ErrorFromErrno(EISDIR)),
              "An operation is not supported on a directory.");
    EXPECT_EQ(plat::FormatSystemMessage(plat::ErrorFromErrno(EFBIG)),
              "The file size exceeds the limit allowed and cannot be saved.");
    // One without a text of the system's: the C library's.
    EXPECT_EQ(plat::FormatSystemMessage(plat::ErrorFromErrno(EPIPE)),
              std::string(std::strerror(EPIPE)) + ".");
}

}  // namespace
