// The wizard data against the bench: the merged set and its order for one to six welded modules,
// broken chains, unwelding (and its failure on a Tarn module), the bench instruments found on the
// GPIB bus, and the setup-and-hold texts that name the fixture board and the module.
#include "wizard/CWizData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "fixture/CKalder.h"
#include "module/CAcqModuleArray.h"
#include "module/CciBrinVISASupport.h"
#include "platform/gpib/Gpib488.h"
#include "platform/os/MessageBoxHook.h"
#include "platform/visa/VisaConfig.h"
#include "resources/OstracalStrings.h"
#include "tests/support/TempDir.h"
#include "tests/support/ScopedBench.h"
#include "wizard/CSetupHoldSteps.h"

namespace {

std::mutex g_boxLock;
std::vector<std::string> g_boxes;

int RecordBox(const char* text, const char*, UINT style) {
    std::lock_guard<std::mutex> guard(g_boxLock);
    g_boxes.emplace_back(text ? text : "");
    return plat::DefaultMessageBoxAnswer(style);
}

// A module of the local frame (or of `frame`), with its weld connectors: "right" is the left end
// of a set (a connector on its right only), "left" the right end, "both" one in the middle.
std::string Module(int index, int slot, const std::string& weld, const std::string& extra = {},
                   int frame = 0) {
    return "[module." + std::to_string(index) + "]\nframe = " + std::to_string(frame) +
           "\nslot = " + std::to_string(slot) + "\nmodel_code = 0x5A1\nidentity = Vantrel,OstraM230,B0" +
           std::to_string(slot) + ",FVER:5.6.14\nweld = " + weld + "\n" + extra;
}

std::string Tarn(int index, int slot, const std::string& weld, const std::string& extra = {}) {
    return "[module." + std::to_string(index) + "]\nslot = " + std::to_string(slot) +
           "\nmodel_code = 0x5AA\nidentity = Vantrel,Tarn-A,C0" + std::to_string(slot) +
           ",FVER:5.7.0\nwidth = 68\nweld = " + weld + "\n" + extra;
}

// The welded chain of `slots`, each two above the one before.
std::string Chain(const std::vector<int>& slots) {
    std::string scenario;
    for (size_t i = 0; i < slots.size(); ++i) {
        std::string weld = "both";
        if (slots.size() == 1)
            weld = "none";
        else if (i == 0)
            weld = "right";
        else if (i + 1 == slots.size())
            weld = "left";
        scenario += Module(static_cast<int>(i), slots[i], weld);
    }
    return scenario;
}

class WizDataBenchTest : public testsupport::TestDirectoryTest {
protected:
    void SetUp() override {
        TestDirectoryTest::SetUp();
        ostra::OstracalStrings::Register();
        std::lock_guard<std::mutex> guard(g_boxLock);
        g_boxes.clear();
    }
    void TearDown() override {
        Stop();
        TestDirectoryTest::TearDown();
    }

    void Start(const std::string& scenario) {
        Stop();
        m_bench = std::make_unique<testsupport::ScopedBench>("[frame.0]\n[frame.1]\n" + scenario);
        ASSERT_TRUE(m_bench->Started());
        plat::SetMessageBoxHandler(&RecordBox);
        CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, "", 0);
        ASSERT_EQ(CciBrinVISASupport::OstraFrameOpenSession(nullptr), 1);
        m_modules = std::make_unique<CAcqModuleArray>();
    }
    void Stop() {
        m_modules.reset();
        plat::SetMessageBoxHandler(nullptr);
        plat::GpibUnbind();
        if (m_bench) {
            CciBrinVISASupport::OstraFrameCloseSession();
            m_bench.reset();
        }
        plat::SelectVisaFrameServer("");
    }

    // The slots of the merged set in merge order, for a run launched from collection element `index`.
    std::vector<int> MergeOrder(int index) {
        CWizData data(m_modules->GetAt(index), m_modules.get(), nullptr, nullptr);
        std::vector<int> slots;
        for (int i = 0; i < data.NumMergeableModules(); ++i)
            slots.push_back(data.MergeModule(i)->GetSlotNumber());
        EXPECT_EQ(data.MergeModule(data.NumMergeableModules()), nullptr);
        EXPECT_EQ(data.MergeModule(-1), nullptr);
        return slots;
    }

    // The lines the program sent, as the bench logged them ("VXI0::3::INSTR < command"), that
    // contain `text`.
    std::vector<std::string> Sent(const std::string& text) const {
        // The frame server logs a message when it takes it from the connection, which may be after
        // the write returned; a query answered on every module means all before it were logged.
        for (int i = 0; i < m_modules->GetSize(); ++i) {
            m_modules->GetAt(i)->Write("*OPC?");
            LONG done = 0;
            m_modules->GetAt(i)->Read(done);
        }
        std::vector<std::string> sent;
        for (const std::string& line : m_bench->context().transcript().Lines()) {
            if (line.find(" < ") != std::string::npos && line.find(text) != std::string::npos)
                sent.push_back(line);
        }
        return sent;
    }

    static std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> guard(g_boxLock);
        return g_boxes;
    }

    std::unique_ptr<testsupport::ScopedBench> m_bench;
    std::unique_ptr<CAcqModuleArray> m_modules;
};

TEST_F(WizDataBenchTest, MergeOrderOfOneToSixWeldedModulesFromAnyOfThem) {
    struct Case {
        std::vector<int> slots;
        std::vector<int> order;
    };
    const Case cases[] = {
        {{3}, {3}},
        {{3, 5}, {3, 5}},
        {{2, 4, 6}, {4, 6, 2}},
        {{1, 3, 5, 7}, {3, 5, 1, 7}},
        {{1, 3, 5, 7, 9}, {5, 7, 3, 9, 1}},
        // More than a merged deskew can take: still the whole set (the procedure refuses it).
        {{1, 3, 5, 7, 9, 11}, {5, 7, 3, 9, 1, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slots.size() << " modules");
        // An unwelded module after the chain stays out of it.
        Start(Chain(c.slots) + Module(9, 13, "none"));
        ASSERT_EQ(m_modules->GetSize(), static_cast<int>(c.slots.size()) + 1);
        for (int start = 0; start < static_cast<int>(c.slots.size()); ++start)
            EXPECT_EQ(MergeOrder(start), c.order) << "from slot " << c.slots[static_cast<size_t>(start)];
        EXPECT_EQ(MergeOrder(static_cast<int>(c.slots.size())), std::vector<int>{13});
    }
}

TEST_F(WizDataBenchTest, BrokenChainsAreSetsOfOne) {
    struct Case {
        const char* name;
        std::string scenario;
        std::vector<std::vector<int>> orders;  // by collection element
    };
    const Case cases[] = {
        {"another frame", Module(0, 3, "right") + Module(1, 5, "left", {}, 1), {{3}, {5}}},
        {"slot gap", Module(0, 3, "right") + Module(1, 7, "left"), {{3}, {7}}},
        {"no facing connector", Module(0, 3, "right") + Module(1, 5, "right"), {{3}, {5}}},
        {"chain ends at a module without connectors",
         Module(0, 1, "right") + Module(1, 3, "both") + Module(2, 5, "none"),
         {{1, 3}, {1, 3}, {5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.scenario);
        ASSERT_EQ(m_modules->GetSize(), static_cast<int>(c.orders.size()));
        for (int i = 0; i < m_modules->GetSize(); ++i)
            EXPECT_EQ(MergeOrder(i), c.orders[static_cast<size_t>(i)]) << "element " << i;
    }
}

// Each module has its own connection to the frame server, so the bench cannot tell the order in
// which the modules were told; every module of the set is unwelded once per call.
TEST_F(WizDataBenchTest, EveryModuleOfTheSetIsUnweldedAtTheStartAndTheEnd) {
    Start(Chain({2, 4, 6}) + Module(3, 9, "none"));
    {
        CWizData data(m_modules->GetAt(0), m_modules.get(), nullptr, nullptr);
        std::vector<std::string> sent = Sent("WELD:MOD");
        std::sort(sent.begin(), sent.end());
        const std::vector<std::string> expected = {"VXI0::2::INSTR < SYST:CONF:WELD:MOD 0,0",
                                                   "VXI0::4::INSTR < SYST:CONF:WELD:MOD 0,0",
                                                   "VXI0::6::INSTR < SYST:CONF:WELD:MOD 0,0"};
        EXPECT_EQ(sent, expected);
        // Clearing the flag only stores it; setting it unwelds again.
        data.MergeDeskewDisabled(0);
        EXPECT_EQ(Sent("WELD:MOD").size(), 3u);
        data.MergeDeskewDisabled(1);
        EXPECT_EQ(Sent("WELD:MOD").size(), 6u);
    }
    // The end of the run unwelds once more.
    EXPECT_EQ(Sent("WELD:MOD").size(), 9u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(WizDataBenchTest, ATarnModuleThatStaysWeldedIsReportedByItsPlaceInTheMergeOrder) {
    Start(Tarn(0, 3, "right") + Tarn(1, 5, "left", "weld_test_fail = 1\n"));
    {
        CWizData data(m_modules->GetAt(0), m_modules.get(), nullptr, nullptr);
        ASSERT_EQ(data.NumMergeableModules(), 2);
        EXPECT_EQ(Sent("TEST:RES:NUMB? 1201").size(), 2u);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to unweld module at position 1"});
    }
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(WizDataBenchTest, BenchInstrumentsAreFoundByIdentityAtTheirAddressOrOnTheWholeBus) {
    Start("[dmm]\naddress = 9\nmodel = 34410A\n[scope]\naddress = 4\nmodel = ZEN8\n");
    CWizData data(nullptr, m_modules.get(), nullptr, nullptr);
    data.InitGPIBInstruments(TRUE, FALSE);
    ASSERT_NE(data.Dmm(), nullptr) << data.DmmErrMsg().GetString();
    EXPECT_EQ(data.Scope(), nullptr);
    data.InitGPIBInstruments(TRUE, TRUE);
    ASSERT_NE(data.Scope(), nullptr) << data.ScopeErrMsg().GetString();
    // Found instruments are kept: no further search.
    const size_t identities = Sent("*IDN?").size();
    CDmm* dmm = data.Dmm();
    data.InitGPIBInstruments(TRUE, TRUE);
    EXPECT_EQ(data.Dmm(), dmm);
    EXPECT_EQ(Sent("*IDN?").size(), identities);
}

TEST_F(WizDataBenchTest, AMissingInstrumentLeavesTheLastCandidatesReason) {
    Start("[scope]\naddress = 1\nmodel = ZEN 420\n");
    CWizData data(nullptr, m_modules.get(), nullptr, nullptr);
    data.InitGPIBInstruments(TRUE, TRUE);
    EXPECT_EQ(data.Dmm(), nullptr);
    EXPECT_EQ(data.DmmErrMsg(), "GPIB instrument \"34401A\" not found");
    ASSERT_NE(data.Scope(), nullptr) << data.ScopeErrMsg().GetString();
}

// The setup-and-hold texts with a fixture board: the full connection list and the reduced test.
TEST_F(WizDataBenchTest, SetupHoldTextsNameTheAnalyzerTheFixtureAndTheChannels) {
    Start(Module(0, 1, "none", "width = 34\n") + Module(1, 3, "none", "width = 68\n") +
          Module(2, 5, "none", "width = 102\n") +
          "[fixture]\ncom = 1\nmodel = 2\nversion = 0x30\n[ostracal.Kalder]\nMonitorSleep = 10\n"
          "[ostracal.COMPort]\nPortNumber = 1\n");
    ASSERT_EQ(m_modules->GetSize(), 3);
    CKalder fixture(TRUE);
    ASSERT_TRUE(fixture.KalderConnected());
    ASSERT_TRUE(fixture.StartCustMon());
    ASSERT_EQ(fixture.GetBoardType(), KalderTypeCal2);

    struct Case {
        int module;
        ProbeType probe;
        UserType user;
        int step;
        const char* text;
    };
    const Case cases[] = {
        {0, QX_31, UserManufacturing, 0,
         "1. Connect a QX-31 probe from the OstraM2xx logic analyzer to the QX-31 Setup & Hold area on the "
         "OSTRACAL2 "
         "test fixture as follows:\n\n"
         "    Connect the A2/A3/CK0 channels to the J630 connector.\n"
         "    Connect the C2/C3/CK3 channels to the J650 connector.\n"},
        {1, QX_41, UserCustomer, 1,
         "1. Connect QX-41 probes from the OstraM2xx logic analyzer to the QX-41 Setup & Hold area on the "
         "OSTRACAL2 "
         "test fixture as follows:\n\n"
         "    Connect the A2/A3/CK0/C2/C3/CK3 channels to the J630 connector.\n"
         "    Connect the D0/D1/CK2/A0/A1/CK1 channels to the J650 connector.\n"},
        {0, QX_31, UserCustomer, 0,
         "1. Connect a QX-31 probe from the OstraM2xx logic analyzer A3/A2/CK0 input connector to the QX-31 "
         "Setup & "
         "Hold area (J630) on the OSTRACAL2 test fixture.\n\n"
         "2. No connection is required for J620.\n\n"
         "3. Connect a QX-31 probe from the OstraM2xx logic analyzer C3/C2/CK3 input connector to the QX-31 "
         "Setup & "
         "Hold area (J621) on the OSTRACAL2 test fixture.\n\n"
         "4. Click \"Next>\"."},
        {2, QX_32, UserCustomer, 0,
         "1. Connect the QX-32 A3/A1/CK1 probe head to J630.\n\n"
         "Connect the QX-32 module end connector containing the clock/qual channel to the OstraM2xx module "
         "connector "
         "containing A1/CK1.\n\n"
         "Connect the other QX-32 module-end connector to the same module at section A3.\n\n"
         "2. Connect the QX-32 C3/CK3 probe head to J620.\n\n"
         "Connect the QX-32 module end connector containing the clock/qual channel to the OstraM2xx module "
         "connector "
         "containing C3/CK3.\n\n"
         "3. Click \"Next>\"."},
        // A step the table has no entry for.
        {2, QX_32, UserCustomer, 2, "Error determining S/H configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "module " << c.module << " probe " << c.probe << " step " << c.step);
        CWizData data(m_modules->GetAt(c.module), m_modules.get(), &fixture, nullptr);
        data.ProbeFlavor(c.probe);
        data.User(c.user);
        EXPECT_EQ(std::string(CSetupHoldSteps::InstructionText(&data, c.step)), c.text);
    }
}

}  // namespace
