/*
 * Runs the ini-file calls on real files in a sandboxed Windows directory and checks both what they
 * return and what they leave on disk. Writes are compared with the file's full text as well as
 * read back, because line ends, comments and spelling must survive an edit. The later tests cover
 * the path functions beside them: where the Windows directory lies, how separators are mapped, and
 * the program's and the current directory. The current directory belongs to the whole process, so
 * each test that changes it sets it back at its end.
 */
#include "platform/os/PrivateProfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/os/Paths.h"
#include "platform/os/SystemError.h"
#include "tests/support/ConfigSandbox.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using testsupport::ConfigSandbox;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

// A bare name without a directory, so the calls have to resolve it themselves.
constexpr const char* kIni = "OSTRACAL.ini";

// Reads one value and checks that the returned count is the text's length without its terminator.
// The size is what the call is told, not the real buffer, so tests can force a cut; it must stay
// within 1024. The "?" default tells a missing key from an empty value. Lists of names contain
// NULs and would fail the length check, so they are read without this helper.
std::string Read(const char* section, const char* key, const char* def = "?", DWORD size = 512) {
    char buffer[1024];
    DWORD n = plat::GetPrivateProfileString(section, key, def, buffer, size, kIni);
    EXPECT_EQ(std::strlen(buffer), n);
    return std::string(buffer, n);
}

class PrivateProfileTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so every test starts with its own sandbox.
    ConfigSandbox m_sandbox;
};

TEST_F(PrivateProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ("?", Read("Operator", "Default"));
    EXPECT_EQ(90u, plat::GetPrivateProfileInt("Kalder", "MonitorSleep", 90, kIni));
    EXPECT_FALSE(std::filesystem::exists(m_sandbox.WindowsFile(kIni)));  // reading creates nothing

    m_sandbox.WriteIni(kIni, "[Operator]\nDefault=Ann\n");
    EXPECT_EQ("Ann", Read("Operator", "Default"));
    EXPECT_EQ("?", Read("Operator", "Other"));
    EXPECT_EQ("?", Read("Probe", "Default"));
    EXPECT_EQ("dflt", Read("Probe", "Default", "dflt   "));  // trailing blanks of a default go
    // A null default counts as an empty string.
    EXPECT_EQ("", Read("Probe", "Default", nullptr));
}

TEST_F(PrivateProfileTest, BareFileNameResolvesInTheWindowsDirectoryNeverTheCurrentOne) {
    TempDir cwd;
    std::string old = plat::GetCurrentDirectory();
    ASSERT_TRUE(plat::SetCurrentDirectory(cwd.Path()));
    // A decoy with the same name and a matching key: if the current directory were searched, the
    // read below would return its value instead of "?".
    WriteFile(cwd.File(kIni), "[Operator]\nDefault=FromCurrentDirectory\n");
    EXPECT_EQ("?", Read("Operator", "Default"));
    EXPECT_EQ(m_sandbox.WindowsFile(kIni), plat::ProfileFilePath(kIni));
    // A name that carries a directory is not moved to the Windows directory; only its separators
    // change.
    EXPECT_EQ("/abs/x.ini", plat::ProfileFilePath("\\abs\\x.ini"));
    ASSERT_TRUE(plat::SetCurrentDirectory(old));
}

// The first match wins, so DEFAULT in [ProBe] hides the one in the later [probe]. The search still
// goes on through later sections of the same name, which is how Late is found.
TEST_F(PrivateProfileTest, NamesAreCaseInsensitiveAndValuesTrimmed) {
    m_sandbox.WriteIni(kIni, "; comment=ignored\r\n"
                             "[ProBe]\r\n"
                             "  DEFAULT  =  QX-41  \r\n"
                             "Quoted=\"  spaced  \"\r\n"
                             "Single='x'\r\n"
                             "NoEquals\r\n"
                             "#Hidden=1\r\n"
                             "[probe]\r\n"
                             "default=second occurrence\r\n"
                             "Late=found\r\n");
    EXPECT_EQ("QX-41", Read("probe", "default"));
    EXPECT_EQ("QX-41", Read("PROBE", "Default"));
    // One pair of quotes is taken off after trimming, and the blanks inside it stay; quotes are
    // the way to keep outer blanks in a value.
    EXPECT_EQ("  spaced  ", Read("Probe", "Quoted"));
    EXPECT_EQ("x", Read("Probe", "Single"));
    // A line without an equals sign is no key at all, not a key with an empty value.
    EXPECT_EQ("?", Read("Probe", "NoEquals"));
    EXPECT_EQ("?", Read("Probe", "#Hidden"));
    EXPECT_EQ("found", Read("Probe", "Late"));
    // The comment line stands before any section, and even the empty section name does not bring
    // it up.
    EXPECT_EQ("?", Read("", "comment"));
}

TEST_F(PrivateProfileTest, LongValuesAreCutToTheBuffer) {
    std::string value(600, 'v');
    m_sandbox.WriteIni(kIni, "[S]\nK=" + value + "\n");
    // The size includes the terminator: the helper's 512 leaves room for 511 characters, and 5
    // leaves room for 4. A default is cut the same way, so "default" in 3 bytes becomes "de".
    EXPECT_EQ(std::string(511, 'v'), Read("S", "K"));
    EXPECT_EQ("vvvv", Read("S", "K", "?", 5));
    EXPECT_EQ("de", Read("S", "Missing", "default", 3));
    // A single byte has room only for the terminator, so the count is 0 and the old 'x' must be
    // gone.
    char one[1] = {'x'};
    EXPECT_EQ(0u, plat::GetPrivateProfileString("S", "K", "", one, 1, kIni));
    EXPECT_EQ('\0', one[0]);
}

// Without a key the call lists key names, and without a section the section names, each ended by a
// NUL and the whole list by one more. Sections that differ only in case are merged, and a repeated
// name is listed once: [A] and [a] give x, y and z, with X dropped.
TEST_F(PrivateProfileTest, NullKeyOrSectionListsNames) {
    m_sandbox.WriteIni(kIni, "[A]\nx=1\ny=2\nX=3\n[B]\n[a]\nz=4\n");
    char buffer[64];
    DWORD n = plat::GetPrivateProfileString("a", nullptr, "", buffer, sizeof buffer, kIni);
    // The explicit length is needed because the list contains NULs: three one-letter names with
    // their terminators make 6.
    EXPECT_EQ(std::string("x\0y\0z\0", 6), std::string(buffer, n));
    EXPECT_EQ('\0', buffer[n]);
    n = plat::GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, kIni);
    EXPECT_EQ(std::string("A\0B\0", 4), std::string(buffer, n));
    // A list that does not fit still ends in two NULs, so with 4 bytes the count is 4 - 2 = 2.
    n = plat::GetPrivateProfileString("a", nullptr, "", buffer, 4, kIni);  // cut: size-2
    EXPECT_EQ(2u, n);
    EXPECT_EQ(std::string("x\0\0\0", 4), std::string(buffer, 4));
}

// Reading takes a sign and digits up to the first other character: 12ab gives 12, 0x10 stops at
// the x and gives 0, and abc gives 0 rather than the default. An empty value does give the
// default, like a missing key.
TEST_F(PrivateProfileTest, IntegerReadingTable) {
    m_sandbox.WriteIni(
        kIni, "[N]\nseven=7\nzero=0\nword=abc\nmixed=12ab\nneg=-5\nplus=+3\nempty=\nspaced= 42 \nhex=0x10\n");
    struct Case {
        const char* key;
        // The result is unsigned, so -5 comes back wrapped as 4294967291.
        UINT expected;
    } cases[] = {
        {"seven", 7}, {"zero", 0},   {"word", 0},    {"mixed", 12}, {"neg", 0u - 5u},
        {"plus", 3},  {"empty", 77}, {"spaced", 42}, {"hex", 0},    {"missing", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.expected, plat::GetPrivateProfileInt("N", c.key, 77, kIni));
    }
}

TEST_F(PrivateProfileTest, WriteCreatesDirectoryFileAndSection) {
    // The sandbox names a Windows directory that does not exist yet, so the first write has to
    // create it.
    ASSERT_FALSE(std::filesystem::exists(m_sandbox.WindowsFile("")));
    ASSERT_TRUE(plat::WritePrivateProfileString("COMPort", "PortNumber", "3", kIni));
    EXPECT_EQ("[COMPort]\nPortNumber=3\n", ReadFile(m_sandbox.WindowsFile(kIni)));
    EXPECT_EQ(3u, plat::GetPrivateProfileInt("comport", "portnumber", 1, kIni));
}

// The expected text is edited in step with each write, so a stray change made by one write also
// shows in the full comparisons after it.
TEST_F(PrivateProfileTest, WriteKeepsEveryOtherLineByteForByte) {
    const std::string before = "; OSTRACAL settings\r\n"
                               "[Operator]\r\n"
                               "Default = Ann   ; trailing text is part of the value\r\n"
                               "\r\n"
                               "[COMPort]\r\n"
                               "  portnumber = 2\r\n"
                               "; keep me\r\n"
                               "\r\n"
                               "[Kalder]\r\n"
                               "MonitorSleep=120";  // no final line end
    m_sandbox.WriteIni(kIni, before);

    ASSERT_TRUE(plat::WritePrivateProfileString("comport", "PortNumber", "5", kIni));
    std::string expected = before;
    // The line keeps its indent and the file's own spelling of the key; only the blanks around the
    // equals sign go. The 16 characters are the whole old line without its line end.
    expected.replace(expected.find("  portnumber = 2"), 16, "  portnumber=5");
    EXPECT_EQ(expected, ReadFile(m_sandbox.WindowsFile(kIni)));

    ASSERT_TRUE(plat::WritePrivateProfileString("Operator", "DebugFlag", "1", kIni));
    // A new key goes right after the section's last filled line, before the blank line that
    // separates it from [COMPort]; the 2 steps over the first CR LF.
    expected.insert(expected.find("\r\n\r\n[COMPort]") + 2, "DebugFlag=1\r\n");
    EXPECT_EQ(expected, ReadFile(m_sandbox.WindowsFile(kIni)));

    ASSERT_TRUE(plat::WritePrivateProfileString("QX-41", "SerialNumber", "B0101", kIni));
    // The last line had no line end, so the leading CR LF closes it before the new heading. The
    // added lines use CR LF like the rest of the file.
    expected += "\r\n[QX-41]\r\nSerialNumber=B0101\r\n";
    EXPECT_EQ(expected, ReadFile(m_sandbox.WindowsFile(kIni)));

    // A null value deletes the key's line with its line end, 16 + 2 characters, and leaves the
    // [Kalder] heading.
    ASSERT_TRUE(plat::WritePrivateProfileString("Kalder", "MonitorSleep", nullptr, kIni));
    expected.replace(expected.find("MonitorSleep=120\r\n"), 18, "");
    EXPECT_EQ(expected, ReadFile(m_sandbox.WindowsFile(kIni)));

    // A null key deletes the whole section, including the comment line inside it.
    ASSERT_TRUE(plat::WritePrivateProfileString("COMPort", nullptr, nullptr, kIni));
    EXPECT_EQ(std::string::npos, ReadFile(m_sandbox.WindowsFile(kIni)).find("keep me"));
    EXPECT_EQ("Ann   ; trailing text is part of the value", Read("Operator", "Default"));

    // Only the file itself is left in the directory: no temporary files.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_sandbox.WindowsFile(""))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(1, entries);
}

TEST_F(PrivateProfileTest, WriteRefusesTextThatWouldChangeTheFileStructure) {
    m_sandbox.WriteIni(kIni, "[QX-41]\nSerialNumber=1\n");
    // Written as they are, these would break the line: the first would plant an [Operator] section
    // with a DebugFlag in the file.
    const char* badValues[] = {"1\n[Operator]\nDebugFlag=1", "a\rb"};
    for (const char* value : badValues)
        EXPECT_FALSE(plat::WritePrivateProfileString("QX-41", "SerialNumber", value, kIni));
    // An equals sign in a key would shift the split: a=b with value 1 would read back as key a
    // with value b=1. A key that starts with a semicolon would turn into a comment.
    EXPECT_FALSE(plat::WritePrivateProfileString("QX-41", "a=b", "1", kIni));
    EXPECT_FALSE(plat::WritePrivateProfileString("QX-41", ";x", "1", kIni));
    EXPECT_FALSE(plat::WritePrivateProfileString("a]b", "k", "1", kIni));
    EXPECT_FALSE(plat::WritePrivateProfileString(nullptr, "k", "1", kIni));
    // Compared once after all the refusals, so none of them may have changed the file.
    EXPECT_EQ("[QX-41]\nSerialNumber=1\n", ReadFile(m_sandbox.WindowsFile(kIni)));
}

TEST_F(PrivateProfileTest, WriteFailsWithoutTouchingAnUnreadableFile) {
    std::filesystem::create_directories(m_sandbox.WindowsFile(kIni));  // a directory in its place
    EXPECT_FALSE(plat::WritePrivateProfileString("S", "K", "V", kIni));
    EXPECT_TRUE(std::filesystem::is_directory(m_sandbox.WindowsFile(kIni)));
}

TEST_F(PrivateProfileTest, BlanksAroundSectionAndKeyNamesGoInWritesAndReadsAlike) {
    struct Case {
        const char* section;
        const char* key;
    } cases[] = {{" xA", " bk"}, {"xA ", "bk\t"}, {"\t xA \t", "  bk  "}, {"xa", "BK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.section + "] " + c.key);
        // Each row starts without a file, so the spelling on disk is the one this row wrote.
        std::filesystem::remove(m_sandbox.WindowsFile(kIni));
        ASSERT_TRUE(plat::WritePrivateProfileString(c.section, c.key, "v", kIni));
        // The condition holds for the last row alone. A new file takes the names as given apart
        // from outer blanks, so that row leaves [xa] and BK, the others [xA] and bk.
        EXPECT_EQ(c.section[0] == 'x' && c.key[0] == 'B' ? "[xa]\nBK=v\n" : "[xA]\nbk=v\n",
                  ReadFile(m_sandbox.WindowsFile(kIni)));
        // Every spelling must find what any other spelling wrote.
        for (const Case& other : cases)
            EXPECT_EQ("v", Read(other.section, other.key)) << other.section << "/" << other.key;
        char buffer[16];
        DWORD n = plat::GetPrivateProfileString(c.section, nullptr, "", buffer, sizeof buffer, kIni);
        EXPECT_EQ(std::string(c.key[0] == 'B' ? "BK" : "bk", 2) + std::string(1, '\0'),
                  std::string(buffer, n));
        // A second write finds the key it made.
        ASSERT_TRUE(plat::WritePrivateProfileString(c.section, c.key, "w", kIni));
        EXPECT_EQ("w", Read(" xA ", " bk "));
        const std::string after = ReadFile(m_sandbox.WindowsFile(kIni));
        // Two line ends mean one heading and one key; a second write that missed the first key
        // would have added a third line.
        EXPECT_EQ(2, std::count(after.begin(), after.end(), '\n')) << after;
    }
}

// Names that are all blanks trim to nothing and still compare, with the empty names of a file.
TEST_F(PrivateProfileTest, EmptyNamesMatchEmptyNames) {
    m_sandbox.WriteIni(kIni, "[]\nk=v\n[S]\nk=w\n");
    EXPECT_EQ("v", Read("  ", "k"));
    EXPECT_EQ("v", Read("", "k"));
    // The blank key trims to an empty one, which [S] does not have.
    EXPECT_EQ("?", Read("S", " "));
}

// Adding a plain LF after the last CR would join the two into a line end and take the CR away from
// the value. The write therefore adds CR LF, giving v CR CR LF, while the new line itself ends the
// way the file's other lines do.
TEST_F(PrivateProfileTest, ABareCrEndingTheLastLineStaysInTheValueWhenALineFollows) {
    struct Case {
        const char* before;
        const char* section;  // where the new line goes
        const char* expected;
    } cases[] = {
        {"[S]\nk=v\r", "S", "[S]\nk=v\r\r\nn=1\n"},
        {"[S]\r\nk=v\r", "S", "[S]\r\nk=v\r\r\nn=1\r\n"},
        {"[S]\nk=v\r", "T", "[S]\nk=v\r\r\n[T]\nn=1\n"},
        {"[S]\nk=v", "S", "[S]\nk=v\nn=1\n"},  // without the CR, the file's own line end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        m_sandbox.WriteIni(kIni, c.before);
        // Read before the write and compared after it, so the check holds whatever the CR does to
        // the value.
        const std::string value = Read("S", "k");
        ASSERT_TRUE(plat::WritePrivateProfileString(c.section, "n", "1", kIni));
        EXPECT_EQ(c.expected, ReadFile(m_sandbox.WindowsFile(kIni)));
        EXPECT_EQ(value, Read("S", "k"));
        EXPECT_EQ("1", Read(c.section, "n"));
    }
}

// Each of these would hurt a plain read: /dev/zero never ends, opening a FIFO waits for a writer,
// and the huge file would fill memory. The calls must return the defaults and refuse to write.
TEST_F(PrivateProfileTest, AFileThatIsNoRegularFileOrFarTooLargeIsSaidAndReadAsMissing) {
    namespace fs = std::filesystem;
    // The files are planted directly, not by a profile write, so the directory has to be made
    // first.
    fs::create_directories(m_sandbox.WindowsFile(""));
    const uintmax_t huge = uintmax_t(140) << 20;
    struct Case {
        const char* name;
        void (*plant)(const std::string& path);
        fs::file_type kind;  // what stays at the name
        const char* said;
    } cases[] = {
        {"zero.ini", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, fs::file_type::symlink,
         "not a regular file"},
        {"fifo.ini", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         fs::file_type::fifo, "not a regular file"},
        {"huge.ini",
         [](const std::string& p) {
             WriteFile(p, "[Operator]\nDefault=Ann\n");
             fs::resize_file(p, uintmax_t(140) << 20);  // sparse
         },
         fs::file_type::regular, "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = m_sandbox.WindowsFile(c.name);
        c.plant(file);
        testing::internal::CaptureStderr();
        char buffer[16];
        // A hundred reads and the write below must together give one line on stderr, as the count
        // of line ends checks.
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(6u, plat::GetPrivateProfileString("Operator", "Default", "nobody", buffer,
                                                        sizeof buffer, c.name));
            EXPECT_EQ(90u, plat::GetPrivateProfileInt("Kalder", "MonitorSleep", 90, c.name));
        }
        EXPECT_FALSE(plat::WritePrivateProfileString("Operator", "Default", "Bob", c.name));
        const std::string said = testing::internal::GetCapturedStderr();
        // With a start position of 0, rfind can match only at the beginning, so this tests for a
        // prefix.
        EXPECT_EQ(said.rfind(file + ": not read: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once: " << said;
        // symlink_status looks at the link itself; following it would report the device behind
        // zero.ini.
        EXPECT_EQ(fs::symlink_status(file).type(), c.kind) << "left as it was";
        if (c.kind == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(file), huge);
        }
    }
}

TEST_F(PrivateProfileTest, AnIniReachedThroughALinkIsReadButNeverRewrittenThroughIt) {
    m_sandbox.WriteIni("elsewhere.ini", "[Operator]\nDefault=Ann\n");
    std::filesystem::create_symlink(m_sandbox.WindowsFile("elsewhere.ini"), m_sandbox.WindowsFile(kIni));
    EXPECT_EQ("Ann", Read("Operator", "Default"));
    // Cleared first, so that the code checked below must come from the refused write.
    plat::SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(plat::WritePrivateProfileString("Operator", "Default", "Bob", kIni));
    EXPECT_EQ(ERROR_ACCESS_DENIED, plat::GetLastError());
    EXPECT_EQ("[Operator]\nDefault=Ann\n", ReadFile(m_sandbox.WindowsFile("elsewhere.ini")));
    // Replacing the file by a rename would keep the target but turn the link into a regular file,
    // so both are checked.
    EXPECT_TRUE(std::filesystem::is_symlink(m_sandbox.WindowsFile(kIni)));
}

// OSTRA_WINDIR comes first and is used as the directory itself, with separators mapped. Next is
// XDG_CONFIG_HOME with ostracal added, but only if it is absolute; otherwise .config/ostracal
// under HOME.
TEST(WindowsDirectoryTest, EnvironmentPrecedence) {
    {
        ScopedEnv windir("OSTRA_WINDIR", "/w\\dir");
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
        EXPECT_EQ("/w/dir", plat::WindowsDirectory());
    }
    // Unset for the rest of the test, since a value here would hide the variables tried below.
    ScopedEnv windir("OSTRA_WINDIR", nullptr);
    ScopedEnv home("HOME", "/home/tech");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
        EXPECT_EQ("/xdg/ostracal", plat::WindowsDirectory());
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative");
        EXPECT_EQ("/home/tech/.config/ostracal", plat::WindowsDirectory());
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ("/home/tech/.config/ostracal", plat::WindowsDirectory());
}

// Backslashes become slashes and repeated ones fold into one. The directory form also ends in a
// slash, except that an empty name stays empty, because a lone slash would mean the root.
TEST(NativePathTest, MapsWindowsSeparators) {
    struct Case {
        const char* in;
        const char* path;
        const char* directory;
    } cases[] = {
        {"/data/results", "/data/results", "/data/results/"},
        {"C:\\Results\\", "C:/Results/", "C:/Results/"},
        {"", "", ""},
        {"\\\\server\\\\share", "/server/share", "/server/share/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.path, plat::NativePath(c.in));
        EXPECT_EQ(c.directory, plat::NativeDirectory(c.in));
    }
    EXPECT_EQ("/data/results/PvaSave.txt", plat::NativePath(std::string("/data/results") + "\\PvaSave.txt"));
    // Callers join with a backslash whether or not the directory already ends in a slash; folding
    // makes both give the same path.
    EXPECT_EQ("/data/results/PvaSave.txt", plat::NativePath(std::string("/data/results/") + "\\PvaSave.txt"));
    EXPECT_EQ("/PvaSave.txt", plat::NativePath(std::string("") + "\\PvaSave.txt"));
    EXPECT_EQ("/opt/sys/OSTRACAL.hex", plat::NativeDirectory("/opt/sys") + "OSTRACAL.hex");
}

TEST(ProgramDirectoryTest, IsWhereTheRunningProgramLiesWhateverTheCurrentDirectory) {
    TempDir dir;
    const std::string old = plat::GetCurrentDirectory();
    ASSERT_TRUE(plat::SetCurrentDirectory(dir.Path()));
    // The kernel's link to the running executable gives the expected place independently of the
    // current directory, which was just moved elsewhere.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(plat::ProgramDirectory(), program.parent_path().string());
    // Installed files are named relative to it, folded.
    EXPECT_EQ(plat::ProgramRelativePath("../share/ostracal/registry"),
              (program.parent_path().parent_path() / "share/ostracal/registry").string());
    // The dot folds away but its slash stays, so the result ends in a slash, unlike
    // ProgramDirectory.
    EXPECT_EQ(plat::ProgramRelativePath("."), program.parent_path().string() + "/");
    ASSERT_TRUE(plat::SetCurrentDirectory(old));
}

TEST(CurrentDirectoryTest, SetAndGet) {
    TempDir dir;
    std::string old = plat::GetCurrentDirectory();
    ASSERT_FALSE(old.empty());
    ASSERT_TRUE(plat::SetCurrentDirectory(dir.Path()));
    // The temporary path may run through links, while the system reports the current directory
    // resolved, so the expected side is resolved too.
    EXPECT_EQ(std::filesystem::canonical(dir.Path()).string(), plat::GetCurrentDirectory());
    EXPECT_FALSE(plat::SetCurrentDirectory(dir.File("missing")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), plat::GetLastError());
    ASSERT_TRUE(plat::SetCurrentDirectory(old));
}

}  // namespace
