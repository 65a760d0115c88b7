// The installation as a user gets it: `cmake --install` of this build into a temporary prefix
// (the tree, the registry naming the installed system directory, the desktop entries), the
// installed OSTRACAL on the installed bench after the tree was moved elsewhere, and the Debian
// packages made from this build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/install/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

namespace fs = std::filesystem;
using installtest::EnvironmentWithout;
using installtest::RunProgram;

// Adjacent literals are joined at compile time, so OSTRA_SOURCE_DIR has to be a string literal.
// The installed copies of the image are compared with this file byte for byte.
const std::string kSourceImage = OSTRA_SOURCE_DIR "/resources/firmware/OSTRACAL.hex";

// The programs with a desktop entry and icons.
const std::vector<std::string> kDesktopPrograms = {"ostracal", "ostracaladjust"};

// Paths are relative to the prefix. The tests compare the whole set for equality, so a file newly
// installed or no longer installed has to be changed here too; the package test uses the same set
// below usr/.
std::set<std::string> ExpectedProductFiles() {
    std::set<std::string> files = {
        "bin/ostracal",
        "bin/ostracaladjust",
        "bin/ostracal-results",
        "share/ostracal/registry",
        "share/ostracal/system/OSTRACAL.hex",
        "share/doc/ostracal/CONFIGURATION.md",
        "share/doc/ostracal/RESULTS.md",
    };
    // Two programs with three files each bring the seven fixed names to thirteen.
    for (const std::string& program : kDesktopPrograms) {
        files.insert("share/applications/" + program + ".desktop");
        files.insert("share/icons/hicolor/32x32/apps/" + program + ".png");
        files.insert("share/icons/hicolor/64x64/apps/" + program + ".png");
    }
    return files;
}

std::set<std::string> ExpectedBenchFiles() {
    std::set<std::string> files = {
        "bin/ostra-bench",
        "lib/ostra-bench/libostra-simgpib.so",
        "share/ostra-bench/OSTRACAL.hex",
        "share/doc/ostra-bench/README.md",
    };
    // The scenarios are taken from the source directory, so a new one is expected without an edit
    // here. Subdirectories are not entered, and files with another extension are not expected in
    // the installation.
    for (const auto& entry : fs::directory_iterator(OSTRA_SOURCE_DIR "/sim/scenarios")) {
        if (entry.path().extension() == ".scenario")
            files.insert("share/ostra-bench/scenarios/" + entry.path().filename().string());
    }
    return files;
}

// Every file below `root`, relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Directories are left out, so an empty one that was installed by mistake would not show.
        // "<root>/bin/ostracal" is listed as "bin/ostracal".
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), root).string());
    }
    return files;
}

// Width and height from a PNG's header; 0 x 0 when it is no PNG.
std::pair<int, int> PngSize(const std::string& path) {
    const std::string data = testsupport::ReadFile(path);
    // Before the width come the signature (8 bytes), the first chunk's length (4) and its type
    // (4). The width therefore stands at 16 and the height at 20, and 24 bytes are the least that
    // can be read.
    if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || data.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // PNG numbers have their highest byte first: 0, 0, 1, 0 gives 256. The cast keeps bytes above
    // 127 from counting as negative where char is signed.
    auto number = [&](size_t at) {
        int value = 0;
        for (size_t i = at; i < at + 4; ++i)
            value = value * 256 + static_cast<unsigned char>(data[i]);
        return value;
    };
    return {number(16), number(20)};
}

// The value of `key` in a desktop entry's main group.
std::string DesktopValue(const std::string& path, const std::string& key) {
    for (const std::string& line : testsupport::ReadLines(path)) {
        // The groups of additional actions can have an Exec or Icon of their own, which must not
        // be taken for the entry's.
        if (line.starts_with("[Desktop Action"))
            break;
        // The equals sign belongs to the match, so "Name" does not find "Name[de]=". The first
        // match wins: "Exec=ostracal %f" gives "ostracal %f", and a missing key gives an empty
        // string.
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    }
    return {};
}

// Makes the directory with its missing parents, accepts one that is already there, and returns the
// path so that a call can stand inside a larger expression.
std::string Sandbox(const std::string& dir) {
    fs::create_directories(dir);
    return dir;
}

// GoogleTest builds a new fixture object for each test, so each one installs into its own prefix
// and may move or delete parts of the tree without harm to the others.
class Installed : public testing::Test {
protected:
    void SetUp() override {
        m_prefix = m_dir.File("prefix");
        // CMake puts DESTDIR in front of the prefix when it is set, and the files would then land
        // outside the directory examined here.
        const auto result =
            RunProgram({OSTRA_CMAKE_COMMAND, "--install", OSTRA_BUILD_DIR, "--prefix", m_prefix},
                       EnvironmentWithout({"DESTDIR"}), m_dir.Path());
        // A fatal failure in SetUp keeps the test body from running on a half-made tree.
        ASSERT_EQ(result.exitCode, 0) << result.output << result.errors;
    }

    testsupport::TestDirectory m_dir;
    std::string m_prefix;
};

TEST_F(Installed, TreeHoldsTheProgramsTheirDataAndTheBenchAndNothingOfTheTests) {
    std::set<std::string> expected = ExpectedProductFiles();
    expected.merge(ExpectedBenchFiles());
    // Equality of the sets fails for a missing file and for an extra one alike, which is how files
    // of the tests would be noticed.
    EXPECT_EQ(FilesBelow(m_prefix), expected);

    for (const char* program :
         {"bin/ostracal", "bin/ostracaladjust", "bin/ostracal-results", "bin/ostra-bench"}) {
        // Asks for the execute bit of other users, since an installation made by one account is
        // run by others.
        const fs::perms perms = fs::status(m_prefix + "/" + program).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
    // The registry names the installed system directory, which holds the image the program
    // loads into the fixture; the bench serves its own copy.
    EXPECT_NE(testsupport::ReadFile(m_prefix + "/share/ostracal/registry")
                  .find("[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\OstraR7]\n\"SystemPath\"=sz:" + m_prefix +
                        "/share/ostracal/system/\n"),
              std::string::npos);
    const std::string image = testsupport::ReadFile(kSourceImage);
    // Were the source image empty, the two comparisons below would also hold for empty installed
    // copies.
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(testsupport::ReadFile(m_prefix + "/share/ostracal/system/OSTRACAL.hex"), image);
    EXPECT_EQ(testsupport::ReadFile(m_prefix + "/share/ostra-bench/OSTRACAL.hex"), image);
}

TEST_F(Installed, DesktopEntriesValidateAndNameTheirInstalledProgramAndIcons) {
    for (const std::string& program : kDesktopPrograms) {
        const std::string entry = m_prefix + "/share/applications/" + program + ".desktop";
        const auto validation =
            RunProgram({"desktop-file-validate", entry}, EnvironmentWithout({}), m_dir.Path());
        EXPECT_EQ(validation.exitCode, 0) << "desktop-file-validate (from desktop-file-utils, which "
                                             "scripts/install-deps.sh installs): "
                                          << validation.errors;
        // Exit code 0 is not enough: anything the validator prints on standard output fails the
        // test as well.
        EXPECT_EQ(validation.output, "");
        // Only the start of the command line is compared, because an Exec value may go on with
        // arguments.
        EXPECT_EQ(DesktopValue(entry, "Exec").substr(0, program.size()), program);
        EXPECT_TRUE(fs::exists(m_prefix + "/bin/" + program));
        EXPECT_EQ(DesktopValue(entry, "Icon"), program);
        // The semicolon ends an item in a desktop entry's list, so a longer category that merely
        // begins with this word does not count.
        EXPECT_NE(DesktopValue(entry, "Categories").find("Electronics;"), std::string::npos);
        for (int size : {32, 64}) {
            const std::string dims = std::to_string(size) + "x" + std::to_string(size);
            // The size is read from the picture itself, so an icon installed in the wrong size's
            // directory is found.
            EXPECT_EQ(PngSize(m_prefix + "/share/icons/hicolor/" + dims + "/apps/" + program + ".png"),
                      std::make_pair(size, size))
                << program << " " << dims;
        }
    }
}

TEST_F(Installed, ProgramMovedElsewhereRunsOnTheBenchMovedWithIt) {
    // Moved after installation: whatever the bench and the program find, they find beside
    // themselves, not in the build tree nor where they were installed.
    const std::string moved = m_dir.File("moved");
    // Both names lie in the same test directory, so a plain rename is enough. From here on
    // m_prefix names nothing that exists, and the paths below start from `moved`.
    fs::rename(m_prefix, moved);
    const std::string work = Sandbox(m_dir.File("work"));
    ASSERT_TRUE(testsupport::WriteFile(work + "/run.script", "timeout 30\n"
                                                             "wait window 102\n"
                                                             "expect caption \"OSTRACAL\"\n"
                                                             "expect count 1005 2\n"
                                                             "click 1\n"
                                                             "wait exit\n"
                                                             "expect exit 0\n"));
    // The variables of the calling session are taken out first, so that the run depends on the
    // moved tree and on the values given here. The same environment serves the later bench runs in
    // this test.
    const auto environment = EnvironmentWithout(
        {"OSTRA_DISPLAY", "OSTRA_UI_SCRIPT", "OSTRA_UI_TRACE", "OSTRA_WINDIR", "OSTRA_REGISTRY"},
        {"OSTRA_DISPLAY=scripted", "OSTRA_UI_SCRIPT=" + work + "/run.script",
         "OSTRA_UI_TRACE=" + work + "/trace.jsonl"});
    // Keeping the bench's directory under a known name lets the image in its system directory be
    // compared after the bench has ended.
    const auto run = RunProgram({moved + "/bin/ostra-bench", "run",
                                 moved + "/share/ostra-bench/scenarios/manufacturing-two-modules.scenario",
                                 "--keep", work + "/bench", "--", moved + "/bin/ostracal", "Manufacturing"},
                                environment, work);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> trace = testsupport::ReadLines(work + "/trace.jsonl");
    // Has to be fatal, as front() and back() of an empty vector are undefined.
    ASSERT_FALSE(trace.empty()) << run.errors;
    EXPECT_TRUE(trace.front().starts_with("{\"event\":\"window\",\"caption\":\"OSTRACAL\",\"template\":102,"))
        << trace.front();
    // An exit event as the last line shows that the trace was written to its end.
    EXPECT_EQ(trace.back(), "{\"event\":\"exit\",\"code\":0}");
    EXPECT_EQ(testsupport::ReadFile(work + "/bench/system/OSTRACAL.hex"),
              testsupport::ReadFile(kSourceImage));

    // The default bench has the meters: it names its own GPIB library to the program.
    const auto meters = RunProgram(
        {moved + "/bin/ostra-bench", "run", "--keep", work + "/default", "--", "true"}, environment, work);
    EXPECT_EQ(meters.exitCode, 0) << meters.errors;
    // The path must begin with the new place; one fixed at build or installation time would name
    // another directory and fail here.
    EXPECT_NE(testsupport::ReadFile(work + "/default/windows/OstraPlatform.ini")
                  .find("Library=" + moved + "/lib/ostra-bench/libostra-simgpib.so"),
              std::string::npos);

    // Without its image beside it, the bench says which file it missed.
    fs::remove(moved + "/share/ostra-bench/OSTRACAL.hex");
    const auto noImage = RunProgram({moved + "/bin/ostra-bench", "run", "--", "true"}, environment, work);
    // The command `true` would give 0, so the code 2 can only come from the bench itself.
    EXPECT_EQ(noImage.exitCode, 2);
    EXPECT_NE(noImage.errors.find(moved + "/share/ostra-bench/OSTRACAL.hex"), std::string::npos)
        << noImage.errors;
}

TEST_F(Installed, ProgramFindsItsOwnRegistryAndSystemDirectoryWithoutConfiguration) {
    // A registry of the machine would be found before the installed one, and the test would then
    // examine the wrong file.
    if (fs::exists("/etc/ostracal/registry"))
        GTEST_SKIP() << "this machine has its own /etc/ostracal/registry, which comes first";
    const std::string work = Sandbox(m_dir.File("work"));
    // OSTRA_REGISTRY is taken out and not set again, which leaves the program to find its registry
    // by itself. The script named here is written only before the second run; the help run has to
    // do without it.
    const auto environment = EnvironmentWithout(
        {"OSTRA_DISPLAY", "OSTRA_UI_SCRIPT", "OSTRA_UI_TRACE", "OSTRA_WINDIR", "OSTRA_REGISTRY"},
        {"OSTRA_WINDIR=" + Sandbox(work + "/windows"), "OSTRA_DISPLAY=scripted",
         "OSTRA_UI_SCRIPT=" + work + "/run.script", "OSTRA_UI_TRACE=" + work + "/trace.jsonl"});

    const auto help = RunProgram({m_prefix + "/bin/ostracal", "--help"}, environment, work);
    EXPECT_EQ(help.exitCode, 0);
    // The heading, its padding and the line end belong to the match, so the whole line has to be
    // as written here, with nothing after the path.
    EXPECT_NE(help.output.find("  Registry file       " + m_prefix + "/share/ostracal/registry\n"),
              std::string::npos)
        << help.output;
    EXPECT_NE(
        help.output.find("  Documentation       " + m_prefix + "/share/doc/ostracal/CONFIGURATION.md\n"),
        std::string::npos)
        << help.output;

    // No frame server is configured: the host selection comes up, and no box about the registry
    // before it. Cancel there ends the program.
    ASSERT_TRUE(testsupport::WriteFile(work + "/run.script",
                                       "timeout 30\nwait window 30010\nclick 2\nwait exit\nexpect exit 0\n"));
    const auto run = RunProgram({m_prefix + "/bin/ostracal"}, environment, work);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string trace = testsupport::ReadFile(work + "/trace.jsonl");
    // The whole trace is searched, so a box at any moment of the run fails the test, not only one
    // before the selection window.
    EXPECT_EQ(trace.find("\"event\":\"box\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("\"template\":30010"), std::string::npos) << trace;
}

// The packages as dpkg sees them: each one's control fields and files.
struct Package {
    std::string control;
    std::set<std::string> files;  // without the leading "./", directories with their "/"
    std::string registry;
};

// Reads fields and listing with dpkg-deb. The checks are EXPECTs because GoogleTest's ASSERTs need
// a function returning void; after a failure the package holds whatever was read, and the callers'
// comparisons fail in turn.
Package ReadPackage(const std::string& deb, const std::string& work) {
    Package package;
    const auto info = RunProgram({"dpkg-deb", "--field", deb}, EnvironmentWithout({}), work);
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    package.control = info.output;
    const auto listing = RunProgram({"dpkg-deb", "--contents", deb}, EnvironmentWithout({}), work);
    EXPECT_EQ(listing.exitCode, 0) << listing.errors;
    // Puts fields and contents in the test's log even when the checks pass.
    std::cout << deb << ":\n" << package.control << listing.output;
    size_t at = 0;
    while (at < listing.output.size()) {
        size_t end = listing.output.find('\n', at);
        // A last line without a newline runs to the end of the text; `at` then lies beyond the
        // size and the loop ends.
        if (end == std::string::npos)
            end = listing.output.size();
        const std::string line = listing.output.substr(at, end - at);
        const size_t name = line.find("./");
        // In a listing line the name follows the columns for mode, owner, size and time: "...
        // ./usr/bin/ostracal" gives "usr/bin/ostracal". The root directory's line ends right after
        // "./" and is left out.
        if (name != std::string::npos && line.size() > name + 2)
            package.files.insert(line.substr(name + 2));
        at = end + 1;
    }
    return package;
}

// Drops the directories, which the listing shows with a final slash, so that the rest can be
// compared with the expected sets, which name files only.
std::set<std::string> FilesOf(const Package& package) {
    std::set<std::string> files;
    for (const std::string& file : package.files) {
        if (!file.ends_with("/"))
            files.insert(file);
    }
    return files;
}

// Turns paths relative to a prefix into paths in a package: "bin/ostracal" becomes
// "usr/bin/ostracal".
std::set<std::string> UnderUsr(const std::set<std::string>& files) {
    std::set<std::string> result;
    for (const std::string& file : files)
        result.insert("usr/" + file);
    return result;
}

TEST(Packages, ProgramsAndBenchComeApartWithTheirRunTimeDependencies) {
    testsupport::TestDirectory dir;
    const std::string out = Sandbox(dir.File("packages"));
    // Building both packages takes longer than an ordinary program run, hence the limit of five
    // minutes. DESTDIR is removed as in the fixture.
    const auto cpack = RunProgram(
        {OSTRA_CPACK_COMMAND, "--config", OSTRA_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", out},
        EnvironmentWithout({"DESTDIR"}), out, std::chrono::minutes(5));
    ASSERT_EQ(cpack.exitCode, 0) << cpack.output << cpack.errors;

    std::vector<std::string> debs;
    for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().extension() == ".deb")
            debs.push_back(entry.path().filename().string());
    }
    // A directory is iterated in no fixed order. Sorted, the bench comes first, because after the
    // common "ostra" the character '-' ranks before 'c'.
    std::sort(debs.begin(), debs.end());
    // Has to be fatal: debs[0] and debs[1] are used from here on. A third package would fail it as
    // well.
    ASSERT_EQ(debs.size(), 2u);
    EXPECT_TRUE(debs[0].starts_with("ostra-bench_" OSTRA_VERSION "_")) << debs[0];
    EXPECT_TRUE(debs[1].starts_with("ostracal_" OSTRA_VERSION "_")) << debs[1];

    const Package bench = ReadPackage(out + "/" + debs[0], out);
    const Package product = ReadPackage(out + "/" + debs[1], out);
    EXPECT_EQ(FilesOf(product), UnderUsr(ExpectedProductFiles()));
    EXPECT_EQ(FilesOf(bench), UnderUsr(ExpectedBenchFiles()));

    EXPECT_NE(product.control.find("Package: ostracal\n"), std::string::npos);
    EXPECT_NE(product.control.find("Version: " OSTRA_VERSION "\n"), std::string::npos);
    EXPECT_NE(product.control.find("Suggests: libgpib0"), std::string::npos) << product.control;
    const size_t depends = product.control.find("Depends: ");
    ASSERT_NE(depends, std::string::npos) << product.control;
    // Cuts out this one field up to its line end. The GPIB library is rightly named under
    // Suggests, and a search through all fields would find it there when the check below wants it
    // absent from the dependencies.
    const std::string dependsLine =
        product.control.substr(depends, product.control.find('\n', depends) - depends);
    EXPECT_NE(dependsLine.find("libc6"), std::string::npos) << dependsLine;
    // The history database is SQLite's.
    EXPECT_NE(dependsLine.find("libsqlite3-0"), std::string::npos) << dependsLine;
    // An ordinary `if` and not a preprocessor one, so the check is compiled in builds without Qt
    // too, and the macro must always expand to a value.
    if (OSTRA_WITH_QT) {
        EXPECT_NE(dependsLine.find("libqt6widgets6"), std::string::npos) << dependsLine;
    }
    EXPECT_EQ(dependsLine.find("libgpib"), std::string::npos) << "only suggested: " << dependsLine;

    EXPECT_NE(bench.control.find("Package: ostra-bench\n"), std::string::npos);
    // Searches all the control fields, so the bench may not even suggest a Qt 6 library.
    EXPECT_EQ(bench.control.find("libqt6"), std::string::npos) << bench.control;

    // The packaged registry names the packaged system directory.
    const auto registry =
        RunProgram({"sh", "-c", "dpkg-deb --fsys-tarfile \"$0\" | tar -xOf - ./usr/share/ostracal/registry",
                    out + "/" + debs[1]},
                   EnvironmentWithout({}), out);
    // With `sh -c` the word after the command becomes $0, so the package's path needs no quoting
    // of its own inside the command. The pipeline's exit code is not checked: a registry absent
    // from the package gives empty output and fails here. The expected path begins at /usr, where
    // the package puts its files, not at the directory it was built in.
    EXPECT_NE(registry.output.find("\"SystemPath\"=sz:/usr/share/ostracal/system/\n"), std::string::npos)
        << registry.output << registry.errors;
}

}  // namespace
