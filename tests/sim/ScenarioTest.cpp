// The scenario format and the private configuration the bench writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>
#include <utility>

#include "platform/serial/ComPortMap.h"
#include "sim/Bench.h"
#include "sim/core/BenchConfig.h"
#include "sim/core/Scenario.h"
#include "sim/frame/SimMessageSplitter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/ScopedBench.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// The text is padded with blanks, mixes upper and lower case and opens the same section twice, so
// the reads below also show what is normalised: names are, the content of values is not.
TEST(Scenario, ReadsSectionsKeysAndTypedValues) {
    sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.Parse("# bench\n[Module.0]\n  Slot = 0x0B \nidentity = a,b#c,d\n"
                               "\n[frame.0]\nhost = Lab2\n[module.0]\nopenable = no\n",
                               error))
        << error;
    // Sections are listed in lower case and in the order of their first appearance. The second
    // [module.0] adds its keys to the first [Module.0] and gives no new entry.
    EXPECT_EQ(scenario.Sections(), (std::vector<std::string>{"module.0", "frame.0"}));
    // The hexadecimal 0x0B reads as 11. The fallback 0 differs from it, so a key that was not
    // found could not pass as read.
    EXPECT_EQ(scenario.Integer("MODULE.0", "SLOT", 0), 11);
    // A # starts a comment at the head of a line, as in the first one, but inside a value it is
    // kept like any other character.
    EXPECT_EQ(scenario.Text("module.0", "identity"), "a,b#c,d");
    EXPECT_FALSE(scenario.Flag("module.0", "openable", true));
    EXPECT_EQ(scenario.Text("frame.0", "host"), "Lab2");
    // A missing key gives the caller's fallback and is no problem, unlike a value that is present
    // but unreadable. The list of problems is therefore checked after these reads.
    EXPECT_EQ(scenario.Integer("module.0", "missing", -4), -4);
    EXPECT_TRUE(scenario.Problems().empty());
    // The text form reads back the same.
    sim::Scenario again;
    ASSERT_TRUE(again.Parse(scenario.Text(), error)) << error;
    EXPECT_EQ(again.Text(), scenario.Text());
}

TEST(Scenario, NamesTheLineOfAMalformedFile) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"slot = 3\n", "line 1: a key before the first section"},
        {"[a]\nslot 3\n", "line 2: expected key = value"},
        {"[a\n", "line 1: a section header must read [name]"},
        {"[]\n", "line 1: a section header must read [name]"},
        {"[a]\n = 3\n", "line 2: empty key"},
        {"[a]\nx = 1\n[b]\n[A]\nX = 2\n", "line 5: key 'x' given twice in [a]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sim::Scenario scenario;
        std::string error;
        // Loads known content first, so that the check after the failed parse can tell kept
        // content from cleared content.
        ASSERT_TRUE(scenario.Parse("[kept]\nk = v\n", error));
        EXPECT_FALSE(scenario.Parse(c.text, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(scenario.HasSection("kept"));  // a failed parse keeps the old content
    }
}

TEST(Scenario, ValuesThatDoNotParseAreProblems) {
    sim::Scenario scenario;
    std::string error;
    // Parsing succeeds because the format knows no types: a value is judged when it is read as an
    // integer, a flag or a number.
    ASSERT_TRUE(scenario.Parse("[m]\nslot = 3x\nflag = maybe\nlevel = 1.5.2\n", error));
    // The whole value must parse. A reader that stopped at the first odd character would return 3
    // here, and 1.5 for the level below, instead of the fallbacks 1 and 2.0.
    EXPECT_EQ(scenario.Integer("m", "slot", 1), 1);
    EXPECT_TRUE(scenario.Flag("m", "flag", true));
    EXPECT_EQ(scenario.Number("m", "level", 2.0), 2.0);
    EXPECT_EQ(scenario.Problems(), (std::vector<std::string>{"[m] slot: '3x' is not an integer",
                                                             "[m] flag: 'maybe' is not yes or no",
                                                             "[m] level: '1.5.2' is not a number"}));
}

TEST(Bench, RefusesToStartOnAScenarioProblem) {
    struct Case {
        const char* scenario;
        const char* problem;
    };
    // These texts are well formed; what is wrong shows only against the bench's own rules. 0x10000
    // is 65536, one above the largest model code, and is reported in decimal. Two sections in slot
    // 3 collide even though one is a module and the other a resource, because both would be
    // VXI0::3::INSTR.
    const Case cases[] = {
        {"[module.0]\nslot = three\n", "[module.0] slot: 'three' is not an integer"},
        {"[frame.0]\n[module.0]\nframe = 4\n", "[module.0] names [frame.4], which is missing"},
        {"[module.0]\nslot = 300\n", "[module.0] slot: 300 is outside 0..255"},
        {"[module.0]\nmodel_code = 0x10000\n", "[module.0] model_code: 65536 is outside 0..65535"},
        {"[module.0]\nslot = 3\n[resource.0]\nslot = 3\n",
         "[resource.0] takes VXI0::3::INSTR, which another section has"},
        {"[module.0]\ndevice = toaster\n", "[module.0] device 'toaster' is neither module nor echo"},
        {"[fault.0]\ntarget = frame\nkind = melt\n",
         "[fault.0] kind 'melt' is none of refuse, silent, drop, delay"},
    };
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        sim::Scenario scenario;
        std::string error;
        ASSERT_TRUE(scenario.Parse(c.scenario, error));
        sim::Bench bench(scenario);
        EXPECT_FALSE(bench.Start(dir.Path(), error));
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

TEST(Bench, WritesThePrivateConfiguration) {
    sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.Parse(sim::Bench::DefaultScenarioText(), error)) << error;
    // A section whose name starts with ostracal. is passed on to OSTRACAL.ini under the rest of
    // its name. The check below finds it as [operator] and default, in lower case as the scenario
    // keeps names, with the value's case untouched.
    scenario.Set("ostracal.Operator", "Default", "Tech One");
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    {
        // The inner block ends the bench before the directory is removed. The reference to its
        // directories below is valid only as long as the bench lives.
        sim::Bench bench(scenario);
        ASSERT_TRUE(bench.Start(dir.Path(), error)) << error;
        const sim::BenchDirs& dirs = bench.context().dirs();
        std::string registry = ReadFile(dirs.registryFile);
        EXPECT_NE(registry.find("[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\OstraR7]\n"
                                "\"SystemPath\"=sz:" +
                                dirs.systemDir + "/\n"),
                  std::string::npos)
            << registry;
        std::string ostracal = ReadFile(dirs.windowsDir + "/OSTRACAL.ini");
        EXPECT_NE(ostracal.find("[operator]\ndefault=Tech One\n"), std::string::npos) << ostracal;
        EXPECT_NE(ostracal.find("[SaveDirectory]\nDefault=" + dirs.root + "/results\n"), std::string::npos);
        std::string platform = ReadFile(dirs.windowsDir + "/OstraPlatform.ini");
        // The check ends at the colon, leaving the frame server's port number open.
        EXPECT_NE(platform.find("[Frame]\nLocal=127.0.0.1:"), std::string::npos) << platform;
        // The frame server's token, in a directory only this user may read.
        EXPECT_TRUE(std::regex_search(platform, std::regex("\nToken=[0-9a-f]{32}\n"))) << platform;
        EXPECT_EQ(std::filesystem::status(dirs.windowsDir).permissions(), std::filesystem::perms::owner_all);
        EXPECT_EQ(bench.Environment().at("OSTRA_WINDIR"), dirs.windowsDir);
        EXPECT_EQ(bench.Environment().at("OSTRA_REGISTRY"), dirs.registryFile);
    }
}

TEST(Bench, EveryFileItWritesByNameRefusesALinkPlantedAtTheName) {
    struct Case {
        const char* name;  // under the private directory
        bool starts;       // the bench still starts; the file is written when it stops
    } cases[] = {
        {"bench-transcript.txt", false}, {"registry", false},         {"windows/OSTRACAL.ini", false},
        {"system/OSTRACAL.hex", false},  {"fixture-nvram.txt", true},
    };
    sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.Parse(sim::Bench::DefaultScenarioText(), error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The bench has not run yet, so the test makes the two subdirectories itself; the links
        // under windows and system could not be planted without them.
        std::filesystem::create_directories(dir.File("windows"));
        std::filesystem::create_directories(dir.File("system"));
        const std::string victim = dir.File("victim.txt");
        testsupport::WriteFile(victim, "keep me");
        std::filesystem::create_symlink(victim, dir.File(c.name));
        sim::Bench bench(scenario);
        // The string is reused from row to row, so it is cleared to keep an earlier refusal out of
        // this row's checks.
        error.clear();
        EXPECT_EQ(bench.Start(dir.Path(), error), c.starts) << error;
        // The fixture's memory file is written on Stop, when there is no start result left to
        // carry the refusal. It is then found among the transcript's errors, and copied into error
        // so that both kinds of row share the checks below.
        if (c.starts) {
            sim::BenchTranscript& transcript = bench.context().transcript();
            bench.Stop();
            const std::vector<std::string> errors = transcript.Errors();
            // Must stop the test on failure, because the next line reads the first element.
            ASSERT_EQ(errors.size(), 1u);
            error = errors[0];
        }
        EXPECT_NE(error.find(dir.File(c.name)), std::string::npos) << error;
        EXPECT_NE(error.find("a symbolic link"), std::string::npos) << error;
        // The link's target must be unchanged, and the link itself must still stand: the bench
        // neither writes through it nor replaces it by a file of its own.
        EXPECT_EQ(ReadFile(victim), "keep me");
        EXPECT_TRUE(std::filesystem::is_symlink(dir.File(c.name)));
    }
}

TEST(Scenario, AFileIsReadOnlyWhenRegularAndWithinTheBound) {
    TempDir dir;
    // Opening a FIFO for reading normally waits for a writer, and none comes here. A plain
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(dir.File("fifo.scenario").c_str(), 0644), 0);
    // Reading this device has no end, so a loader that read until end of file would not return.
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.scenario"));
    testsupport::WriteFile(dir.File("huge.scenario"), "[frame.0]\n");
    // The file is first created with valid content and then stretched to 140 MiB, so its size is
    // the reason for the refusal and not its first line.
    std::filesystem::resize_file(dir.File("huge.scenario"), uintmax_t(140) << 20);
    testsupport::WriteFile(dir.File("good.scenario"), "[frame.0]\nhost = lab2\n");
    struct Case {
        const char* name;
        const char* reason;  // nullptr: read
    } cases[] = {
        {"fifo.scenario", "not a regular file"},
        {"zero.scenario", "not a regular file"},
        {"huge.scenario", "larger than any scenario"},
        {"missing.scenario", "No such file or directory"},
        {"good.scenario", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario scenario;
        std::string error;
        EXPECT_EQ(scenario.Load(dir.File(c.name), error), c.reason == nullptr) << error;
        if (!c.reason) {
            EXPECT_EQ(scenario.Text("frame.0", "host"), "lab2");
            // The good file has no reason to compare; going on would pass a null pointer to find.
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the path.
        EXPECT_EQ(error.rfind("cannot read scenario file '" + dir.File(c.name) + "': ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(BenchConfig, KeepsOneEntryPerKeyAndOneLinePerValue) {
    sim::BenchConfig config;
    config.SetIni("OstraPlatform.ini", "Frame", "Local", "a");
    // The same entry in another case replaces the first. The line break in the value becomes a
    // blank, since otherwise the rest would stand in the file as an entry of its own.
    config.SetIni("ostraplatform.INI", "frame", "LOCAL", "b\nInjected=1");
    EXPECT_EQ(config.Ini("OstraPlatform.ini", "Frame", "Local"), "b Injected=1");
    config.SetRegistryString(sim::BenchConfig::kOstraKey, "SystemPath", "/x");
    config.SetRegistryString(sim::BenchConfig::kOstraKey, "systempath", "/y");
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    sim::BenchDirs dirs = sim::BenchDirs::Under(dir.Path());
    // Write is called here without a bench, so the test provides the directories the files go
    // into.
    std::filesystem::create_directories(dirs.windowsDir);
    std::filesystem::create_directories(dirs.systemDir);
    std::string error;
    ASSERT_TRUE(config.Write(dirs, error)) << error;
    std::string registry = ReadFile(dirs.registryFile);
    EXPECT_EQ(registry.find("/x"), std::string::npos);
    // The later call wins with its own spelling of the name, not just its value.
    EXPECT_NE(registry.find("\"systempath\"=sz:/y\n"), std::string::npos) << registry;
}

TEST(SimMessageSplitter, CutsWritesAndMessagesByFramesWhateverTheContent) {
    using sim::SimMessageSplitter;
    // A frame is six bytes of header (kind, flags, and the payload length as four bytes, high byte
    // first) followed by the payload. The payloads here hold line breaks, quotes and block
    // headers, and one is empty, to show that the length and the flag alone decide where a message
    // ends.
    const std::string stream = SimMessageSplitter::Frame('D', true, "*IDN?") +
                               SimMessageSplitter::Frame('D', false, "CAL:STOR #15a\nb") +
                               SimMessageSplitter::Frame('D', true, "\nc\n") +
                               SimMessageSplitter::Frame('D', true, "") +
                               SimMessageSplitter::Frame('D', true, "#3123\n\"x");
    struct Seen {
        size_t length;
        bool ends;
        std::string message;
        bool operator==(const Seen&) const = default;
    };
    // A write that does not end its message reports its length with an empty message. The 15 bytes
    // of the second write are held back and come out joined with the 3 of the third, as one
    // message of 18 bytes.
    const std::vector<Seen> expected = {
        {5, true, "*IDN?"}, {15, false, ""},         {3, true, "CAL:STOR #15a\nb\nc\n"},
        {0, true, ""},      {8, true, "#3123\n\"x"},
    };
    // The stream is 61 bytes: five headers of 6 and 31 bytes of payload. Fed singly or by sevens,
    // headers and payloads are cut at arbitrary places, yet the result must equal that of a single
    // feed.
    for (size_t piece : {size_t{1}, size_t{7}, stream.size()}) {
        SCOPED_TRACE(piece);
        SimMessageSplitter splitter;
        std::vector<Seen> seen;
        for (size_t at = 0; at < stream.size(); at += piece) {
            std::vector<SimMessageSplitter::Write> writes;
            std::string error;
            ASSERT_TRUE(splitter.Feed(std::string_view(stream).substr(at, piece), writes, error)) << error;
            for (const SimMessageSplitter::Write& w : writes)
                seen.push_back({w.length, w.ends, w.message});
        }
        EXPECT_EQ(seen, expected);
        // Nothing may be left over, since the stream ends with a complete frame that also ends its
        // message.
        EXPECT_EQ(splitter.Pending(), 0u);
    }
}

TEST(SimMessageSplitter, BytesThatAreNoFramesEndTheSession) {
    using sim::SimMessageSplitter;
    // This is a header alone, announcing one byte more than the limit. The refusal must come from
    // the length, without waiting for the payload.
    const std::string tooLong =
        std::string("D\x01", 2) + SimMessageSplitter::BigEndian32(SimMessageSplitter::kMaxMessage + 1);
    // Plain text without framing fails at its first two bytes: '*' is read as kind 0x2a and 'I' as
    // flags 0x49. The third row has a known kind and an empty payload, so its flags are all that
    // is wrong.
    const std::pair<std::string, std::string> cases[] = {
        {"*IDN?\n", "a frame of kind 0x2a with flags 0x49"},
        {SimMessageSplitter::Frame('S', true, "abcd"), "a frame of kind 0x53 with flags 0x01"},
        {std::string("D\x03", 2) + SimMessageSplitter::BigEndian32(0),
         "a frame of kind 0x44 with flags 0x03"},
        {tooLong, "a message longer than 1048576 bytes"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason);
        SimMessageSplitter splitter;
        std::vector<SimMessageSplitter::Write> writes;
        std::string error;
        EXPECT_FALSE(splitter.Feed(bytes, writes, error));
        EXPECT_EQ(error, reason);
    }
}

TEST(Scenario, QuotedValuesKeepEveryByteWithEscapes) {
    sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.Parse("[fault.0]\nreply = \"12 \\r\\n\"\nempty = \"\"\n"
                               "odd = \" a\\\\b\\\"c\\t\\x00\\x7F \"\nplain = 12 \n",
                               error))
        << error;
    // Quotes protect the blank and the line end, which an unquoted value would lose, as the plain
    // key shows below.
    EXPECT_EQ(scenario.Text("fault.0", "reply"), "12 \r\n");
    EXPECT_TRUE(scenario.Quoted("fault.0", "reply"));
    EXPECT_EQ(scenario.Text("fault.0", "empty"), "");
    // Quoted tells an explicitly empty value from a missing key; Text alone would give an empty
    // string for both if that is the fallback.
    EXPECT_TRUE(scenario.Quoted("fault.0", "empty"));
    // The length 10 is given because the value holds a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ(scenario.Text("fault.0", "odd"), std::string(" a\\b\"c\t\0\x7F ", 10));
    EXPECT_EQ(scenario.Text("fault.0", "plain"), "12");
    EXPECT_FALSE(scenario.Quoted("fault.0", "plain"));
    EXPECT_FALSE(scenario.Quoted("fault.0", "missing"));
    // The text form quotes them again.
    sim::Scenario again;
    ASSERT_TRUE(again.Parse(scenario.Text(), error)) << error;
    EXPECT_EQ(again.Text("fault.0", "odd"), scenario.Text("fault.0", "odd"));
    EXPECT_TRUE(again.Quoted("fault.0", "empty"));

    // The outer quotes are taken off before the escapes are read. That is why a value ending in \"
    // counts as closed, with a lone backslash left inside, and why one quote alone is not both
    // opening and closing.
    const std::pair<const char*, const char*> bad[] = {
        {"[a]\nk = \"12\n", "line 2: a quoted value must end with a quote"},
        {"[a]\nk = \"\n", "line 2: a quoted value must end with a quote"},
        {"[a]\nk = \"a\"b\"\n", "line 2: a quote inside a quoted value must be written \\\""},
        {"[a]\nk = \"a\\q\"\n", "line 2: unknown escape \\q"},
        {"[a]\nk = \"a\\x4\"\n", "line 2: \\x takes two hexadecimal digits"},
        {"[a]\nk = \"a\\\"\n", "line 2: a quoted value ends in a lone backslash"},
    };
    for (const auto& [text, reason] : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(scenario.Parse(text, error));
        EXPECT_EQ(error, reason);
    }
}

TEST(BenchTranscript, StampsEachLineInTheFileAndLeavesTheLinesAlone) {
    TempDir dir;
    std::string path = dir.File("transcript.txt");
    sim::BenchTranscript transcript;
    // Recorded before a file is open, yet expected as the file's first line below: opening the
    // file also writes what came before.
    transcript.Event("frame:local", "early");
    std::string error;
    ASSERT_TRUE(transcript.OpenFile(path, error)) << error;
    // Puts a measurable gap between the first two entries. The sleep lasts at least 20 ms, so the
    // later check sets a lower bound and no upper one; the last two entries may share a
    // millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    transcript.Record("VXI0::3::INSTR", "<", "*IDN?");
    transcript.Error("VXI0::3::INSTR", "unknown query: X?");
    transcript.CloseFile();

    EXPECT_EQ(transcript.Lines(), (std::vector<std::string>{"frame:local - early", "VXI0::3::INSTR < *IDN?",
                                                            "VXI0::3::INSTR ! unknown query: X?"}));
    std::vector<sim::BenchTranscript::Entry> entries = transcript.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_GE(entries[1].milliseconds, entries[0].milliseconds + 20);
    EXPECT_LE(entries[1].milliseconds, entries[2].milliseconds);

    std::vector<std::string> file = testsupport::ReadLines(path);
    ASSERT_EQ(file.size(), 3u);
    for (size_t i = 0; i < file.size(); ++i) {
        SCOPED_TRACE(file[i]);
        // Eight columns of milliseconds, right-aligned, a blank, then the line.
        ASSERT_GT(file[i].size(), 9u);
        EXPECT_EQ(file[i].substr(9), transcript.Lines()[i]);
        EXPECT_EQ(file[i][8], ' ');
        EXPECT_EQ(std::stoll(file[i].substr(0, 8)), entries[i].milliseconds);
        // The last of the eight columns must hold a digit. The number conversion skips leading
        // blanks but would also accept trailing ones, so it does not prove the alignment.
        EXPECT_NE(file[i][7], ' ');
    }
}

TEST(BenchTranscript, TheCopyInMemoryAndTheFileAreBoundedEachSayingWhereItStopped) {
    TempDir dir;
    std::string path = dir.File("transcript.txt");
    // Room in the file for the five messages (34 bytes each with their stamps) and two errors (44).
    sim::BenchTranscript transcript(60, 2, 5 * 34 + 2 * 44 + 10);
    std::string error;
    ASSERT_TRUE(transcript.OpenFile(path, error)) << error;
    for (int i = 0; i < 5; ++i)
        transcript.Record("VXI0::3::INSTR", "<", "MESSAGE " + std::to_string(i));  // 24 bytes each
    for (int i = 0; i < 4; ++i)
        transcript.Error("VXI0::3::INSTR", "unknown command " + std::to_string(i));
    transcript.CloseFile();
    // The memory bound is 60 bytes: two messages make 48 and a third would make 72. One notice
    // then takes the place of all later lines, the errors included.
    EXPECT_EQ(
        transcript.Lines(),
        (std::vector<std::string>{"VXI0::3::INSTR < MESSAGE 0", "VXI0::3::INSTR < MESSAGE 1",
                                  "bench - no more lines kept in memory; the transcript file has the rest"}));
    // Errors have a bound of their own, two entries, and are still kept after the lines in memory
    // have stopped.
    EXPECT_EQ(
        transcript.Errors(),
        (std::vector<std::string>{"VXI0::3::INSTR: unknown command 0", "VXI0::3::INSTR: unknown command 1",
                                  "bench: more errors than these; the transcript file has the rest"}));
    const std::vector<std::string> file = testsupport::ReadLines(path);
    ASSERT_EQ(file.size(), 8u);
    // With stamp and line end a message takes 36 bytes and an error 44, so five messages and two
    // errors come to 180 + 88 = 268, the whole bound. The third error no longer fits. The notice
    // is written beyond the bound, and once, though two errors are dropped.
    EXPECT_EQ(file[6].substr(9), "VXI0::3::INSTR ! unknown command 1");
    EXPECT_EQ(
        file[7].substr(9),
        "bench - the transcript file stops here, at its bound of 268 bytes; later lines are not written");
}

}  // namespace

// Under the bench only the fixture's port has a device, whatever the port's number: a port
// search finds no real device and opens none of the machine's ports.
TEST(BenchConfig, OnlyTheFixturesComPortHasADevice) {
    struct Case {
        const char* scenario;
        int fixtureCom;  // -1: no board
    } cases[] = {{"[fixture]\ncom = 3\nmodel = 2\n", 3}, {"[frame.0]\n", -1}};
    // The bench is made anew in each pass and ends with it, so the fixture's port of the first
    // case must be gone in the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        testsupport::ScopedBench bench(c.scenario);
        ASSERT_TRUE(bench.Started());
        // Starts at 0, below the lowest port number a fixture may have, and passes well beyond
        // port 3. With -1 no number matches, so all 41 ports must come back empty.
        for (int com = 0; com <= 40; ++com) {
            SCOPED_TRACE(com);
            const std::string path = plat::ComDevicePath(com);
            if (com == c.fixtureCom)
                EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
            else
                EXPECT_EQ(path, "");
        }
    }
}
