// The scenario format and the private configuration the bench writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/Bench.h"
#include "sim/core/BenchConfig.h"
#include "sim/core/Scenario.h"
#include "sim/frame/SimMessageSplitter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

TEST(Scenario, ReadsSectionsKeysAndTypedValues) {
    sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.Parse("# bench\n[Module.0]\n  Slot = 0x0B \nidentity = a,b#c,d\n"
                               "\n[frame.0]\nhost = Lab2\n[module.0]\nopenable = no\n",
                               error))
        << error;
    EXPECT_EQ(scenario.Sections(), (std::vector<std::string>{"module.0", "frame.0"}));
    EXPECT_EQ(scenario.Integer("MODULE.0", "SLOT", 0), 11);
    EXPECT_EQ(scenario.Text("module.0", "identity"), "a,b#c,d");
    EXPECT_FALSE(scenario.Flag("module.0", "openable", true));
    EXPECT_EQ(scenario.Text("frame.0", "host"), "Lab2");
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
        ASSERT_TRUE(scenario.Parse("[kept]\nk = v\n", error));
        EXPECT_FALSE(scenario.Parse(c.text, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(scenario.HasSection("kept"));  // a failed parse keeps the old content
    }
}

TEST(Scenario, ValuesThatDoNotParseAreProblems) {
    sim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.Parse("[m]\nslot = 3x\nflag = maybe\nlevel = 1.5.2\n", error));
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
    scenario.Set("ostracal.Operator", "Default", "Tech One");
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    {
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
        EXPECT_NE(platform.find("[Frame]\nLocal=127.0.0.1:"), std::string::npos) << platform;
        EXPECT_EQ(bench.Environment().at("OSTRA_WINDIR"), dirs.windowsDir);
        EXPECT_EQ(bench.Environment().at("OSTRA_REGISTRY"), dirs.registryFile);
    }
}

TEST(BenchConfig, KeepsOneEntryPerKeyAndOneLinePerValue) {
    sim::BenchConfig config;
    config.SetIni("OstraPlatform.ini", "Frame", "Local", "a");
    config.SetIni("ostraplatform.INI", "frame", "LOCAL", "b\nInjected=1");
    EXPECT_EQ(config.Ini("OstraPlatform.ini", "Frame", "Local"), "b Injected=1");
    config.SetRegistryString(sim::BenchConfig::kOstraKey, "SystemPath", "/x");
    config.SetRegistryString(sim::BenchConfig::kOstraKey, "systempath", "/y");
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    sim::BenchDirs dirs = sim::BenchDirs::Under(dir.Path());
    std::filesystem::create_directories(dirs.windowsDir);
    std::filesystem::create_directories(dirs.systemDir);
    std::string error;
    ASSERT_TRUE(config.Write(dirs, error)) << error;
    std::string registry = ReadFile(dirs.registryFile);
    EXPECT_EQ(registry.find("/x"), std::string::npos);
    EXPECT_NE(registry.find("\"systempath\"=sz:/y\n"), std::string::npos) << registry;
}

TEST(SimMessageSplitter, CutsMessagesAtLineFeedsOutsideBlocks) {
    sim::SimMessageSplitter splitter;
    std::vector<std::string> all;
    for (char c : std::string("*IDN?\nCAL:STOR #15a\nb\nc\n\nX\"#9\"\n#HFF\n")) {
        for (std::string& message : splitter.Feed(std::string(1, c)))
            all.push_back(message);
    }
    EXPECT_EQ(all, (std::vector<std::string>{"*IDN?", "CAL:STOR #15a\nb\nc", "", "X\"#9\"", "#HFF"}));
    EXPECT_EQ(splitter.Pending(), 0u);
}

}  // namespace
