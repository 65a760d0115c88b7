// "--help" and "--version" of both programs (and of ostracal-results): answered on standard output with exit
// code 0 from an empty environment (no display, no bench, no configuration), wherever the word stands, and
// before anything else: nothing is written, no window is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/CAppCommandLineInfo.h"
#include "platform/ui/CCommandLineInfo.h"
#include "tests/install/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct InfoCase {
    const char* program;
    std::vector<std::string> arguments;
    bool help;
};

class ProgramInfo : public testing::TestWithParam<InfoCase> {};

TEST_P(ProgramInfo, IsAnsweredWithoutDisplayBenchOrConfiguration) {
    const InfoCase& c = GetParam();
    testsupport::TestDirectory dir;
    const std::string home = dir.File("home");
    fs::create_directories(home);
    std::vector<std::string> command = {std::string(OSTRA_PROGRAM_DIR "/") + c.program};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const auto result = installtest::RunProgram(command, {"PATH=/usr/bin:/bin", "HOME=" + home}, dir.Path(),
                                                std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_TRUE(fs::is_empty(home)) << "nothing is written";
    const bool ostracal = std::string(c.program) == "ostracal";
    if (!c.help) {
        EXPECT_EQ(result.output,
                  std::string(ostracal ? "OSTRACAL " : "OstraCalAdjust ") + OSTRA_VERSION + "\n");
        return;
    }
    EXPECT_TRUE(result.output.starts_with(std::string("Usage: ") + c.program + " ")) << result.output;
    EXPECT_NE(result.output.find("--help | --version"), std::string::npos);
    for (const char* variable : {"OSTRA_WINDIR", "OSTRA_DISPLAY", "OSTRA_UI_SCRIPT", "OSTRA_UI_TRACE"})
        EXPECT_NE(result.output.find(variable), std::string::npos) << variable;
    if (ostracal) {
        EXPECT_NE(result.output.find("OSTRA_TIME_SCALE"), std::string::npos);
    }
    // Where the configuration lives here: the Windows directory under this HOME.
    EXPECT_NE(result.output.find("  Windows directory   " + home + "/.config/ostracal\n"), std::string::npos)
        << result.output;
    if (!ostracal) {
        EXPECT_NE(result.output.find("OstraCalAdjust.ini"), std::string::npos);
        return;
    }
    EXPECT_NE(result.output.find("OSTRA_REGISTRY"), std::string::npos);
    EXPECT_NE(result.output.find("OSTRACAL.ini"), std::string::npos);
    for (const auto& names : {CAppCommandLineInfo::UserOptionNames(), CAppCommandLineInfo::FlagOptionNames(),
                              CAppCommandLineInfo::ProcedureOptionNames()}) {
        for (const char* name : names)
            EXPECT_NE(result.output.find(std::string(" ") + name), std::string::npos) << name;
    }
}

// The command that reads the history of runs, the same way: its usage names every command and
// the configured database.
TEST(ResultsProgramInfo, IsAnsweredWithoutConfiguration) {
    testsupport::TestDirectory dir;
    const std::string home = dir.File("home");
    fs::create_directories(home);
    const std::string program = OSTRA_PROGRAM_DIR "/ostracal-results";
    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + home};
    auto result = installtest::RunProgram({program, "list", "--version"}, environment, dir.Path(),
                                          std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, std::string("ostracal-results ") + OSTRA_VERSION + "\n");
    result = installtest::RunProgram({program, "--help"}, environment, dir.Path(), std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_TRUE(result.output.starts_with("Usage: ostracal-results ")) << result.output;
    for (const char* command : {"  list ", "  show RUN", "  history SERIAL QUANTITY",
                                "  export RUN|--serial S", "  certificate RUN -o FILE.html"})
        EXPECT_NE(result.output.find(command), std::string::npos) << command;
    // No save directory is configured: the database is named in the root, as the result file.
    EXPECT_NE(result.output.find("default: /ostracal-results.sqlite"), std::string::npos) << result.output;
    // Without a database: what to do about it, and exit code 1; a word it does not know: 2.
    result = installtest::RunProgram({program, "list", "--database", dir.File("none.sqlite")}, environment,
                                     dir.Path(), std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("no results database there"), std::string::npos) << result.errors;
    result = installtest::RunProgram({program, "lst"}, environment, dir.Path(), std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(fs::is_empty(home)) << "nothing is written";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramInfo,
    testing::Values(InfoCase{"ostracal", {"--help"}, true}, InfoCase{"ostracal", {"--version"}, false},
                    InfoCase{"ostracal", {"Manufacturing", "Deskew", "--help"}, true},
                    InfoCase{"ostracaladjust", {"--help"}, true},
                    InfoCase{"ostracaladjust", {"--version"}, false},
                    // Before the document: no file of that name is opened, none is needed.
                    InfoCase{"ostracaladjust", {"--version", "missing.doc"}, false},
                    InfoCase{"ostracaladjust", {"missing.doc", "--help"}, true}),
    [](const testing::TestParamInfo<InfoCase>& info) {
        std::string name = std::string(info.param.program) + "_" + std::to_string(info.index);
        return name;
    });

// The bench alone sets the time scale; anything but a number in (0, 1] stops the program before
// any window, as a display it cannot honour does.
TEST(ProgramTimeScale, AValueThatIsNoScaleStopsTheProgramWithCode2) {
    for (const char* value : {"0", "-0.5", "1.5", "abc", "1e-3"}) {
        SCOPED_TRACE(value);
        testsupport::TestDirectory dir;
        const std::string home = dir.File("home");
        fs::create_directories(home);
        const auto result = installtest::RunProgram(
            {OSTRA_PROGRAM_DIR "/ostracal", "Manufacturing"},
            {"PATH=/usr/bin:/bin", "HOME=" + home, std::string("OSTRA_TIME_SCALE=") + value}, dir.Path(),
            std::chrono::seconds(60));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.errors, std::string("ostracal: OSTRA_TIME_SCALE: time scale '") + value +
                                     "' is not a number in (0, 1]\n");
        EXPECT_TRUE(fs::is_empty(home)) << "nothing is written";
    }
}

struct RequestCase {
    std::vector<const char*> arguments;  // after the program name
    plat::InfoRequest expected;
};

TEST(FindInfoRequest, TakesExactlyTheTwoWordsAndTheFirstOfThem) {
    const std::vector<RequestCase> cases = {
        {{}, plat::InfoRequest::None},
        {{"--help"}, plat::InfoRequest::Help},
        {{"--version"}, plat::InfoRequest::Version},
        {{"Manufacturing", "--version", "--help"}, plat::InfoRequest::Version},
        {{"--help", "--version"}, plat::InfoRequest::Help},
        // The program's own words and anything near them keep their meaning.
        {{"-help", "/help", "help", "--HELP", "-version", "--versions", "Manufacturing"},
         plat::InfoRequest::None},
    };
    for (const RequestCase& c : cases) {
        std::vector<const char*> argv = {"ostracal"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(plat::FindInfoRequest(static_cast<int>(argv.size()), argv.data()), c.expected)
            << testing::PrintToString(c.arguments);
    }
}

}  // namespace
