// The module layer through the real OSTRACAL program on the virtual bench: which modules the
// main dialog lists and in what order, the firmware message, the module transcripts, and the
// fatal end (boxes, exit code) on malformed replies and VISA failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/os/Paths.h"
#include "platform/ui_scripted/Driver.h"
#include "programs/ostracal/OstracalMain.h"
#include "resources/dialogs/AppDialogTemplates.h"
#include "tests/harness/WizardRun.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

namespace fs = std::filesystem;
using harness::WizardRunResult;

constexpr const char* kExitOk = R"({"event":"exit","code":0})";
constexpr const char* kExitFatal = R"({"event":"exit","code":1})";
constexpr const char* kFirmwareBox =
    "The module in Slot 3-4 requires a firmware update before use with this application";

std::string ScenarioPath(const char* name) {
    return std::string(OSTRA_SCENARIO_DIR) + "/" + name;
}

// One line of the main dialog's list: the slot text with its colon in a field 25 wide, then the
// module type.
std::string ListEntry(std::string slots, const std::string& type) {
    slots += ":";
    slots.resize(25, ' ');
    return slots + type;
}

// A module the program created, by its transcript and what that must begin with.
struct Transcript {
    const char* log;
    const char* identity;
    const char* width;
};

struct FoundCase {
    const char* scenario;
    std::vector<std::string> boxes;       // shown before the main dialog, in this order
    std::vector<std::string> list;        // the main dialog's list
    std::vector<Transcript> transcripts;  // every transcript in the system directory
};

const std::vector<FoundCase>& FoundCases() {
    static const std::vector<FoundCase> cases = {
        {"expansion-frame.scenario",
         {},
         {ListEntry("Slot 3-4", "OstraM230"), ListEntry("Slot 5-6", "Tarn-A"),
          ListEntry("Slot 7-8 Expansion 1", "OstraM120")},
         {{"PVALog0Slot3.txt", "Vantrel,OstraM230,B030003,FVER:5.6.14", "136"},
          {"PVALog0Slot5.txt", "Vantrel,Tarn-A,C050005,FVER:5.7.0", "68"},
          {"PVALog1Slot7.txt", "Vantrel,OstraM120,D070007,FVER:3.2.1", "136"}}},
        // The module left out was opened and asked before the gate, so its transcript is there;
        // the other maker's instrument was never spoken to.
        {"firmware-gate.scenario",
         {kFirmwareBox},
         {ListEntry("Slot 5-6", "Tarn-A"), ListEntry("Slot 9-10", "OstraM230")},
         {{"PVALog0Slot3.txt", "Vantrel,Tarn-A,C030013,FVER:5.6.13", "68"},
          {"PVALog0Slot5.txt", "Vantrel,Tarn-A,C050700,FVER:5.7.0", "68"},
          {"PVALog0Slot9.txt", "Vantrel,OstraM230,B090001,FVER:0.0.1", "136"}}},
    };
    return cases;
}

bool MainDialogShown(const std::vector<std::string>& trace) {
    for (const std::string& line : trace) {
        if (line.rfind(R"({"event":"window",)", 0) == 0 &&
            line.find("\"template\":" + std::to_string(ostra::IDD_OSTRACAL_DIALOG) + ",") !=
                std::string::npos)
            return true;
    }
    return false;
}

class ModuleEndToEnd : public ::testing::Test {
protected:
    // A fresh directory for one run of the program.
    std::string NewRunDir() {
        std::string dir = m_dir.File("run" + std::to_string(++m_runs));
        fs::create_directories(dir);
        return dir;
    }

    testsupport::TestDirectory m_dir;
    int m_runs = 0;
};

TEST_F(ModuleEndToEnd, TheProgramTakesTheModulesItSupportsAndLogsEachOne) {
    for (const FoundCase& c : FoundCases()) {
        SCOPED_TRACE(c.scenario);
        std::string script;
        for (const std::string& box : c.boxes)
            script += "wait box \"" + box + "\"\nanswer OK\n";
        script += "wait window " + std::to_string(ostra::IDD_OSTRACAL_DIALOG) + "\n";
        script += "expect count " + std::to_string(ostra::IDC_MODULE_LIST) + " " +
                  std::to_string(c.list.size()) + "\n";
        script += "expect selection " + std::to_string(ostra::IDC_MODULE_LIST) + " 0\n";
        script += "click 1\n";

        WizardRunResult run = harness::RunUnderBench(
            harness::ScriptedRun(testsupport::ReadFile(ScenarioPath(c.scenario)), {"Manufacturing"}, script),
            NewRunDir());
        ASSERT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(harness::BoxTexts(run.trace), c.boxes);
        ASSERT_FALSE(run.trace.empty());
        EXPECT_EQ(run.trace.back(), kExitOk);

        std::set<std::string> expectedLogs;
        for (const Transcript& t : c.transcripts) {
            SCOPED_TRACE(t.log);
            expectedLogs.insert(t.log);
            std::vector<std::string> lines = testsupport::ReadLines(run.SystemDir() + t.log);
            ASSERT_GE(lines.size(), 5u);
            EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
                      (std::vector<std::string>{"*CLS", "*IDN?", t.identity, "SYST:CONF:WIDT?", t.width}));
        }
        std::set<std::string> logs;
        for (const fs::directory_entry& entry : fs::directory_iterator(run.SystemDir())) {
            if (entry.path().filename().string().rfind("PVALog", 0) == 0)
                logs.insert(entry.path().filename().string());
        }
        EXPECT_EQ(logs, expectedLogs);
    }
}

// The scripted display has no way to read a list's items from a script or the trace, so the
// list itself is read in-process, from the same program entry the binary runs.
TEST_F(ModuleEndToEnd, TheMainDialogListsTheModulesInSearchOrder) {
    const std::string startDirectory = plat::GetCurrentDirectory();
    for (const FoundCase& c : FoundCases()) {
        SCOPED_TRACE(c.scenario);
        {
            testsupport::ScopedBench bench(testsupport::ReadFile(ScenarioPath(c.scenario)));
            ASSERT_TRUE(bench.Started());
            plat::scripted::Driver d;
            ASSERT_TRUE(d.Start(ostra::OstracalProgramMain, {"Manufacturing"}).ok());
            for (const std::string& box : c.boxes) {
                plat::scripted::Result shown = d.WaitBox(nullptr, box.c_str());
                ASSERT_TRUE(shown) << shown.error();
                ASSERT_TRUE(d.AnswerBox(IDOK).ok());
            }
            plat::scripted::Result opened = d.WaitWindow(ostra::IDD_OSTRACAL_DIALOG);
            ASSERT_TRUE(opened) << opened.error();
            ASSERT_TRUE(d.WaitIdle().ok());
            std::vector<std::string> items;
            for (const CString& item : d.Items(ostra::IDC_MODULE_LIST))
                items.push_back(item.str());
            EXPECT_EQ(items, c.list);
            ASSERT_TRUE(d.Click(IDOK).ok());
            int code = -1;
            ASSERT_TRUE(d.WaitExit(&code).ok());
            EXPECT_EQ(code, 0);
        }
        // The program made the bench's system directory current.
        ASSERT_TRUE(plat::SetCurrentDirectory(startDirectory));
    }
}

// A module fault while the collection is built, before the main dialog shows.
struct FatalCase {
    const char* name;
    const char* fault;  // the keys of one [fault.0] section; the bench has one module (module.0, slot 3)
    // Per box, in the order shown: the texts it must contain; the first finds it in the script.
    std::vector<std::vector<std::string>> boxes;
    const char* transcriptEnds;  // how the module's last transcript line begins
};

constexpr const char* kInternalError = "OSTRACAL Software Internal Error (";

TEST_F(ModuleEndToEnd, AMalformedReplyOrAVisaFailureEndsTheProgram) {
    const FatalCase cases[] = {
        {"malformed number",
         R"(
target = module
module = module.0
kind = reply
match = SYST:CONF:WIDT?
reply = 13x
)",
         {{kInternalError, "AcqModule", "CAcqModule::NumberStringToLong: invalid string: \"13x\"\n"}},
         "13x"},
        {"reply longer than the read buffer",
         R"(
target = module
module = module.0
kind = long
match = SYST:CONF:WIDT?
)",
         {{kInternalError, "AcqModule", "CAcqModule::NumberStringToLong: invalid string: \"136 "}},
         "136 "},
        {"identity without commas",
         R"(
target = module
module = module.0
kind = reply
match = *IDN?
reply = VantrelOstraM230
)",
         {{kInternalError, "AcqModule", "CAcqModule::GetModuleType: IDN response missing comma #1.\n"}},
         "VantrelOstraM230"},
        {"connection dropped mid-reply",
         R"(
target = frame
kind = drop
match = SYST:CONF:WIDT?
)",
         {{"Vi error. Last command: SYST:CONF:WIDT?"},
          {kInternalError, "AcqModule", "CAcqModule::Read: viRead() failure status code [bfff00a6].\n"}},
         "SYST:CONF:WIDT?"},
        {"reply ending in a carriage return before its line feed",
         R"(
target = module
module = module.0
kind = reply
match = SYST:CONF:WIDT?
reply = "136\r\n"
)",
         {{kInternalError, "AcqModule", "CAcqModule::NumberStringToLong: invalid string: \"136\r\"\n"}},
         "136\r"},
        {"short write",
         R"(
target = frame
kind = short_write
match = *CLS
)",
         {{kInternalError, "AcqModule", "CAcqModule::Write: invalid return count.\n"}},
         "*CLS"},
        {"read of no bytes",
         R"(
target = frame
kind = empty
match = *IDN?
)",
         {{kInternalError, "AcqModule", "CAcqModule::Read: invalid return count(0).\n"}},
         "*IDN?"},
        {"another VISA status",
         R"(
target = frame
kind = status
match = SYST:CONF:WIDT?
status = 0xBFFF003E
)",
         {{"Vi error. Last command: SYST:CONF:WIDT?"},
          {kInternalError, "AcqModule", "CAcqModule::Read: viRead() failure status code [bfff003e].\n"}},
         "SYST:CONF:WIDT?"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewRunDir();
        const std::string scenario =
            std::string(
                "[frame.0]\n[module.0]\nslot = 3\nidentity = Vantrel,OstraM230,B030003,FVER:5.6.14\n") +
            "[fault.0]" + c.fault;
        std::string script;
        for (const std::vector<std::string>& box : c.boxes)
            script += "wait box \"" + box.front() + "\"\nanswer OK\n";

        WizardRunResult run =
            harness::RunUnderBench(harness::ScriptedRun(scenario, {"Manufacturing"}, script), dir);
        ASSERT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.exitCode, 1) << run.output;
        std::vector<std::string> shown = harness::BoxTexts(run.trace);
        ASSERT_EQ(shown.size(), c.boxes.size()) << run.output;
        for (size_t i = 0; i < shown.size(); ++i) {
            for (const std::string& part : c.boxes[i])
                EXPECT_NE(shown[i].find(part), std::string::npos)
                    << "box " << i << " lacks \"" << part << "\":\n"
                    << shown[i];
        }
        ASSERT_FALSE(run.trace.empty());
        EXPECT_EQ(run.trace.back(), kExitFatal);
        EXPECT_FALSE(MainDialogShown(run.trace));
        // The transcript holds the exchange up to the fault, though the process ended at once.
        std::vector<std::string> lines = testsupport::ReadLines(run.SystemDir() + "PVALog0Slot3.txt");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "*CLS");
        EXPECT_EQ(lines.back().rfind(c.transcriptEnds, 0), 0u) << lines.back();
    }
}

}  // namespace
