// A scenario the bench does not understand stops it before the program runs: sections, keys and
// fault targets no component knows, names of modules and hosts that are not there, and numbers
// outside their key's range. Every scenario the repository ships still starts a bench.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/Bench.h"
#include "sim/core/Scenario.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using testsupport::TempDir;

// The bench's start on `text`: empty when it started, else why not.
std::string StartProblem(const std::string& text) {
    sim::Scenario scenario;
    std::string error;
    // A malformed text comes back under its own prefix. The expected problems in the table below
    // start with a bracketed section name, so a row with a syntax slip fails instead of passing
    // for the wrong reason.
    if (!scenario.Parse(text, error))
        return "does not parse: " + error;
    // The directory is new for this call, so no file of an earlier bench can influence the start.
    // It is declared before the bench and so destroyed after it, which keeps the directory in
    // place for as long as the bench exists.
    TempDir dir;
    sim::Bench bench(scenario);
    // An empty result stands for a started bench, so the callers rely on Start giving a reason
    // whenever it returns false.
    if (bench.Start(dir.Path(), error)) {
        bench.Stop();
        return {};
    }
    return error;
}

// Many rows are near misses: two swapped letters, an index one past the last, a name in the wrong
// case. They show that names are matched whole and that a slip is not silently ignored. For
// example nvram.27 and section.4 are refused here, while the next test starts with nvram.26 and
// section.3.
TEST(ScenarioKeys, WhatNoComponentKnowsStopsTheBenchNamingSectionAndKey) {
    struct Case {
        // Section and key names ignore case, but the values that name a fault target or a module
        // do not: 'Frame' and 'Module.0' are refused as values, although the next test opens with
        // [Module.0] and uses Target as a key. A [resource.N] counts as a module only if its
        // device is one, hence the refusal of the echo device.
        const char* scenario;
        // Part of the message is enough. Some rows hold just its beginning, so the list that
        // follows, such as the known sections, can grow without touching them.
        const char* problem;
    };
    // Several numbers would pass if they were cut to 32 bits before the range check: 4294967297 is
    // 2^32 + 1 and would become port 1, and 4294967318 is 2^32 + 22 and would become address 22.
    // The check must therefore see the whole value. A number too long even for 64 bits, such as
    // the one with twenty nines, is still reported as outside the range, but quoted as text.
    const Case cases[] = {
        // fault targets
        {"[module.0]\n[fault.0]\ntarget = frmae\nkind = silent\n",
         "[fault.0] target: 'frmae' is none of frame, module, fixture, dmm, scope, gpib"},
        {"[module.0]\n[fault.0]\ntarget = Frame\nkind = silent\n", "[fault.0] target: 'Frame' is none of"},
        {"[module.0]\n[fault.0]\nkind = silent\n", "[fault.0] target: missing (one of frame, module"},
        // keys, per component
        {"[module.0]\n[fault.0]\ntarget = frame\nkind = silent\nmtach = *IDN?\n",
         "[fault.0] mtach: no key of a fault with target = frame"},
        {"[module.0]\nwidht = 68\n", "[module.0] widht: no key of [module.N]"},
        {"[frame.0]\nhots = lab\n", "[frame.0] hots: no key of [frame.N]"},
        {"[resource.0]\ndevice = echo\nslto = 4\n", "[resource.0] slto: no key of [resource.N]"},
        {"[module.0]\n[fault.0]\ntarget = module\nmodule = module.0\nkind = stuck\nchanel = A3[5]\n",
         "[fault.0] chanel: no key of a fault with target = module"},
        {"[module.0]\n[cabling.0]\nmodule = module.0\nsection.4 = probe X\n",
         "[cabling.0] section.4: no key of [cabling.N]"},
        {"[module.0]\n[cabling.0]\nmodule = module.0\nid.01 = 3\n",
         "[cabling.0] id.01: no key of [cabling.N]"},
        {"[fixture]\nsolt = 2\n", "[fixture] solt: no key of [fixture]"},
        {"[fixture]\nnvram.27 = 00 00 00 00 00 00 00 00 00 00 00 00\n",
         "[fixture] nvram.27: no key of [fixture]"},
        {"[fixture]\n[fault.0]\ntarget = fixture\nkind = gap\ngap = 40\n",
         "[fault.0] gap: no key of a fault with target = fixture"},
        {"[dmm]\nadress = 22\n", "[dmm] adress: no key of [dmm]"},
        {"[scope]\namplitud = 1\n", "[scope] amplitud: no key of [scope]"},
        {"[gpib]\ntimeout = 5\n", "[gpib] timeout: no key of [gpib]"},
        {"[dmm]\n[fault.0]\ntarget = dmm\nkind = silent\nafter = 2\n",
         "[fault.0] after: no key of a fault with target = dmm"},
        {"[visa]\nconnect_timeout = 100\n", "[visa] connect_timeout: no key of [visa]"},
        {"[bench]\nsystem_pth = no\n", "[bench] system_pth: no key of [bench]"},
        {"[modul.0]\nslot = 3\n", "[modul.0]: no section of the bench; it knows [bench], "},
        {"[fault]\ntarget = frame\n", "[fault]: no section of the bench"},
        // names of what a section is for
        {"[module.0]\n[fault.0]\ntarget = module\nmodule = module.1\nreply = 7\n",
         "[fault.0] module: 'module.1' names no [module.N] or [resource.N] that is a module"},
        {"[module.0]\n[fault.0]\ntarget = module\nmodule = Module.0\nreply = 7\n",
         "[fault.0] module: 'Module.0'"},
        {"[frame.0]\n[resource.0]\ndevice = echo\n[fault.0]\ntarget = module\nmodule = resource.0\nreply = "
         "7\n",
         "[fault.0] module: 'resource.0' names no"},
        {"[module.0]\n[fault.0]\ntarget = module\nreply = 7\n", "[fault.0] module: missing"},
        {"[module.0]\n[cabling.0]\nmodule = modul.0\nsection.0 = mic\n",
         "[cabling.0] module: 'modul.0' names no"},
        {"[module.0]\n[fault.0]\ntarget = frame\nkind = silent\nhost = lab\n",
         "[fault.0] host: 'lab' has no [frame.N] and no [host.lab]"},
        {"[module.0]\n[fault.0]\ntarget = frame\nkind = silent\nresource = VXI0::9::INSTR\n",
         "[fault.0] resource: 'VXI0::9::INSTR' is no resource of host 'local'"},
        // numbers, on their whole value
        {"[fixture]\ncom = 4294967297\n", "[fixture] com: 4294967297 is outside 1..255"},
        {"[fixture]\nversion = -77\n", "[fixture] version: -77 is outside 0..255"},
        {"[fixture]\ncom = 99999999999999999999\n",
         "[fixture] com: '99999999999999999999' is outside 1..255"},
        {"[fixture]\n[fault.0]\ntarget = fixture\nkind = slow-monitor\ndelay_ms = -1\n",
         "[fault.0] delay_ms: -1 is outside 0..60000"},
        {"[dmm]\naddress = 4294967318\n", "[dmm] address: 4294967318 is outside 0..30"},
        {"[scope]\nsecondary = 31\n", "[scope] secondary: 31 is outside 0..30"},
        {"[dmm]\nseed = -1\n", "[dmm] seed: -1 is outside 0..4294967295"},
        {"[dmm]\nvolts = inf\n", "[dmm] volts: 'inf' is not a finite number"},
        {"[dmm]\nnoise_volts = -0.1\n", "[dmm] noise_volts: -0.1 is outside 0..1000"},
        {"[scope]\ncounts_per_second = 1e300\n", "[scope] counts_per_second: 1e300 is outside 0..1e+06"},
        {"[gpib]\ntimeout_ms = 4294967296\n", "[gpib] timeout_ms: 4294967296 is outside 0..3600000"},
        {"[module.0]\nsamples = 4294967298\n", "[module.0] samples: 4294967298 is outside 2..2147483647"},
        {"[module.0]\nweld_cal_c = 2147483648\n", "[module.0] weld_cal_c: 2147483648 is outside"},
        {"[module.0]\nseed = 4294967296\n", "[module.0] seed: 4294967296 is outside 0..4294967295"},
        {"[module.0]\n[fault.0]\ntarget = frame\nkind = delay\ndelay_ms = -1\n",
         "[fault.0] delay_ms: -1 is outside 0..600000"},
        {"[module.0]\n[fault.0]\ntarget = module\nmodule = module.0\nreply = 7\nafter = 4294967296\n",
         "[fault.0] after: 4294967296 is outside 0..1000000"},
        {"[module.0]\n[fault.0]\ntarget = module\nmodule = module.0\nkind = header\nsection = 4\n"
         "header = bad-status\n",
         "[fault.0] section: 4 is outside 0..3"},
        {"[module.0]\n[visa]\nconnect_timeout_ms = -5\n",
         "[visa] connect_timeout_ms: -5 is outside 0..3600000"},
        {"[module.0]\n[cabling.0]\nmodule = module.0\nsection.0 = mic 4294967296\n",
         "[cabling.0] section.0: the MIC cable is 0 to 3"},
        // the probe on the fixture's PIC
        {"[pic]\nprobe = QX-31\n", "[pic]: a probe on the PIC needs the fixture board ([fixture])"},
        {"[fixture]\n[pic]\nprobe = QX-99\n", "[pic] probe: 'QX-99' is no probe or cable the PIC takes"},
        {"[fixture]\n[pic]\nprobe = QX-31\nconnector = 1\n",
         "[pic] connector: '1' is none of none, 0..0 (the connectors of QX-31)"},
        {"[fixture]\n[pic]\nprobe = QX-31\neeprom.1 = blank\n", "[pic] eeprom.1: QX-31 has 1 connector(s)"},
        {"[fixture]\n[pic]\nprobe = QX-31\neeprom.0 = adjustd\n",
         "[pic] eeprom.0: blank, adjusted, corrupt or up to 2048 hexadecimal bytes"},
        {"[fixture]\n[pic]\nprobe = QX-31\ngain_error.34 = 0.1\n", "[pic] gain_error.34: no key of [pic]"},
        {"[fixture]\n[pic]\nprobe = QX-31\nwrite_polls = 1001\n",
         "[pic] write_polls: 1001 is outside 0..1000"},
        {"[fixture]\n[fault.0]\ntarget = fixture\nkind = iic-nack\nphase = stop\n",
         "[fault.0] phase 'stop' is none of device, word, data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        std::string problem = StartProblem(c.scenario);
        // If the bench started, the problem is empty and the search finds nothing, so a scenario
        // that is wrongly accepted fails here too. EXPECT lets the remaining rows run.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// The counterpart of the table above: it guards against checks that are too strict. Several values
// sit on the edge of their range: seed at 4294967295, version 0xFF as 255, address 30 and delay_ms
// 0. The eeprom line mixes blanks, a comma and a 0x prefix between its bytes, and the resource
// name is in lower case.
TEST(ScenarioKeys, KnownKeysOfEveryComponentStillStart) {
    // Keys of another case, numbered keys in range and free program sections are all known.
    const char* scenario =
        "[Module.0]\nWIDTH = 68\nseed = 4294967295\n[cabling.0]\nmodule = module.0\n"
        "section.3 = probe P6\nclock_ppm.0 = 5\n"
        "[fault.0]\nTarget = module\nmodule = module.0\nkind = stuck\nchannel = A3[5]\n"
        "[fault.1]\ntarget = frame\nkind = delay\nresource = vxi0::1::instr\ndelay_ms = 0\n"
        "[fixture]\npacing = no\nnvram.26 = 00 00 00 00 00 00 00 00 00 00 00 00\nversion = 0xFF\n"
        "[pic]\nprobe = QX-43\nconnector = none\neeprom.3 = 00 ff,0x12\nname.1 = X\nnegative_open.33 = yes\n"
        "[fault.2]\ntarget = fixture\nkind = iic-nack\nphase = word\ncount = 2\n"
        "[dmm]\naddress = 30\n[ostracal.Anything]\nwhatever = 1\n";
    // Comparing with the empty string, rather than testing for success, prints the bench's reason
    // when a known key is refused.
    EXPECT_EQ(StartProblem(scenario), "");
}

TEST(ScenarioKeys, EveryScenarioOfTheRepositoryStarts) {
    std::vector<std::string> paths;
    // OSTRA_SOURCE_DIR has to be a string literal, since it is joined with the path at compile
    // time. Whatever lies directly in the directory is taken, without a look at its extension, so
    // a file that is no scenario would fail this test.
    for (const auto& entry : std::filesystem::directory_iterator(OSTRA_SOURCE_DIR "/sim/scenarios"))
        paths.push_back(entry.path().string());
    // Without this check an empty directory would leave the loop below with nothing to do and the
    // test would pass. The bound is a minimum: new scenarios need no change here, but going below
    // eight does.
    ASSERT_GE(paths.size(), 8u);
    // The default scenario comes from the bench as text, not from the directory listing, so it
    // needs its own check.
    EXPECT_EQ(StartProblem(sim::Bench::DefaultScenarioText()), "") << "the default scenario";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(StartProblem(testsupport::ReadFile(path)), "");
    }
}

// sim/README.md is the reference of every scenario key: each key a component knows is in it.
TEST(ScenarioKeys, TheReadmeDocumentsEveryKnownKey) {
    const std::string readme = testsupport::ReadFile(OSTRA_SOURCE_DIR "/sim/README.md");
    // Stops at once when the text is empty, instead of reporting a failure for each key.
    ASSERT_FALSE(readme.empty());
    // The list comes from the bench, so a key newly added to a component fails here until the
    // README has it. Only the opening backtick is searched for, which lets the README write a key
    // together with its value inside one pair of backticks.
    for (const std::string& key : sim::Bench::KnownKeys().AllKeys())
        EXPECT_NE(readme.find("`" + key), std::string::npos) << key;
}

}  // namespace
