#pragma once
// Shared by the procedure tests against the bench, in process: the bench started from a scenario
// with the frame session open, the modules found, the fixture board's customer monitor running
// and the multimeter found, as a wizard run has them; then one wizard data and one results page
// (without a window: the result lines land in the wizard data) per procedure run. The bench runs
// at a small time scale (unless the scenario sets its own), so the procedures' fixed waits and
// the bench's rates pass a thousand times faster on the one clock they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fixture/CKalder.h"
#include "module/CAcqModuleArray.h"
#include "module/CciBrinVISASupport.h"
#include "platform/gpib/Gpib488.h"
#include "platform/os/ScaledClock.h"
#include "platform/os/MessageBoxHook.h"
#include "platform/visa/VisaConfig.h"
#include "procedures/CProcedure.h"
#include "resources/OstracalStrings.h"
#include "resources/dialogs/OstracalDialogs.h"
#include "sim/fixture/SimFixture.h"
#include "sim/frame/SimFrameComponent.h"
#include "sim/module/SimModule.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TempDir.h"
#include "wizard/CProgressDlg.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

namespace proctest {

// The time scale of the procedure tests' bench.
inline constexpr const char* kProcedureTimeScale = "[bench]\ntime_scale = 0.001\n";

inline std::string Module(int index, int slot, const std::string& modelCode, const std::string& identity,
                          const std::string& extra = {}) {
    return "[module." + std::to_string(index) + "]\nslot = " + std::to_string(slot) +
           "\nmodel_code = " + modelCode + "\nidentity = " + identity + "\n" + extra;
}
inline std::string M2xx(int index, int slot, const std::string& extra = {}) {
    return Module(index, slot, "0x5A1", "Vantrel,OstraM230,B0" + std::to_string(slot) + "0117,FVER:5.6.14",
                  extra);
}
inline std::string Tarn(int index, int slot, const std::string& extra = {}) {
    return Module(index, slot, "0x5AA", "Vantrel,Tarn-A,C0" + std::to_string(slot) + "1203,FVER:5.7.0",
                  "width = 68\n" + extra);
}
// The fixture board of the second model on COM1, short monitor pauses, the multimeter.
inline std::string FixtureAndMeter(const std::string& fixtureKeys = {}) {
    return "[fixture]\ncom = 1\nmodel = 2\n" + fixtureKeys +
           "[ostracal.Kalder]\nMonitorSleep = 10\n[ostracal.COMPort]\nPortNumber = 1\n[dmm]\naddress = 22\n";
}

// The MIC procedures' modules, of `width` channels (34 a section).
inline std::string OlderOfWidth(int index, int slot, int width, const std::string& extra = {}) {
    return M2xx(index, slot, "width = " + std::to_string(width) + "\n" + extra);
}
inline std::string TarnOfWidth(int index, int slot, int width, const std::string& extra = {}) {
    return Module(index, slot, "0x5AA", "Vantrel,Tarn-A,C0" + std::to_string(slot) + "1203,FVER:5.7.0",
                  "width = " + std::to_string(width) + "\n" + extra);
}
// A module's connectors on the fixture's MIC cables: section 0 on MIC 0, and section 1 on MIC 1
// when `both`.
inline std::string MicCables(int module, bool both = false) {
    const std::string n = std::to_string(module);
    return "[cabling." + n + "]\nmodule = module." + n + "\nsection.0 = mic 0\n" +
           (both ? "section.1 = mic 1\n" : "");
}
// The multimeter's replies in turn, the last repeating (a key of [dmm]).
inline std::string Readings(const std::vector<const char*>& readings) {
    std::string joined;
    for (const char* reading : readings)
        joined += (joined.empty() ? "" : "|") + std::string(reading);
    return "readings = " + joined + "\n";
}

// One run's wizard data and results page.
struct ProcedureRun {
    std::unique_ptr<CWizData> data;
    std::unique_ptr<CWizResultPage> page;

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        const CStringArray& strings = data->ProcedureStrings(page->Procedure(), page->SectionIdx());
        for (int i = 0; i < strings.GetSize(); ++i)
            lines.push_back(strings[i].GetString());
        return lines;
    }
    // The lines after the summary line.
    std::vector<std::string> Messages() const {
        std::vector<std::string> lines = Lines();
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }
    // A plain CProcedure on the page runs its procedure, as the results page's cycle does.
    StatusType Launch() {
        CProcedure procedure(page.get());
        return procedure.LaunchProcedure();
    }
};

// One pass over a group's steps on one wizard data, as the results pages run it: each entry of
// `steps` is one run (a step given twice runs twice, as a looping page repeats it).
struct StepsRun {
    std::unique_ptr<CWizData> data;
    std::vector<StatusType> statuses;
    std::vector<std::vector<std::string>> messages;  // of each run, without the summary line
};

class ProcedureBenchTest : public testsupport::TestDirectoryTest {
protected:
    void TearDown() override {
        StopBench();
        TestDirectoryTest::TearDown();
    }

    // Stops the bench and forgets the program's side of it, so that a test can start another.
    void StopBench() {
        if (m_progress) {
            m_progress->Shutdown(1000);
            m_progress = nullptr;
        }
        m_fixture.reset();
        m_modules.reset();
        plat::SetMessageBoxHandler(nullptr);
        plat::GpibUnbind();
        if (m_bench) {
            CciBrinVISASupport::OstraFrameCloseSession();
            m_bench.reset();
        }
        plat::SelectVisaFrameServer("");
    }

    void StartBench(const std::string& scenario, bool withFixture = true) {
        ostra::OstracalStrings::Register();
        ostra::OstracalDialogs::Register();
        m_hasMeter = scenario.find("[dmm]") != std::string::npos;
        const bool ownScale = scenario.find("[bench]") != std::string::npos;
        m_bench = std::make_unique<testsupport::ScopedBench>(
            std::string(ownScale ? "" : kProcedureTimeScale) + "[frame.0]\n" + scenario);
        ASSERT_TRUE(m_bench->Started());
        plat::SetMessageBoxHandler(&RecordBox);
        CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, "", 0);
        ASSERT_EQ(CciBrinVISASupport::OstraFrameOpenSession(nullptr), 1);
        m_modules = std::make_unique<CAcqModuleArray>();
        if (withFixture) {
            m_fixture = std::make_unique<CKalder>(TRUE);
            ASSERT_TRUE(m_fixture->KalderConnected());
            ASSERT_TRUE(m_fixture->StartCustMon());
        }
    }

    // Milliseconds of waits the program asked for on the bench's clock, in all.
    uint64_t AskedMs() const {
        const plat::ScaledClock* clock = m_bench->bench().ScaledClock();
        return clock ? clock->AskedMs() : 0;
    }

    // A wizard data on module `index` and its results page of `setup` and `section`, the page's
    // procedure `proc`; the multimeter found when the bench has one.
    ProcedureRun MakeRun(int index, OperMode mode, ProbeType probe, SetupType setup, int section,
                         ProcType proc, UserType user = UserCustomer) {
        ProcedureRun run;
        run.data = std::make_unique<CWizData>(index < 0 ? nullptr : m_modules->GetAt(index), m_modules.get(),
                                              m_fixture.get(), m_progress);
        run.data->Mode(mode);
        run.data->User(user);
        run.data->ProbeFlavor(probe);
        if (m_hasMeter)
            run.data->InitGPIBInstruments(TRUE, FALSE);
        run.page = std::make_unique<CWizResultPage>(run.data.get(), setup, section);
        run.page->Procedure(proc);
        return run;
    }

    // Runs `steps` of `setup` with `proc` on one wizard data of module `index`; a Fail sets the
    // global fail flag, as the results page does. `beforeStep` plays the technician before each
    // run. `direct` runs the procedure class without the framework (whose progress dialog would
    // take back an Abort pressed beforehand); its messages then have no summary line to drop.
    StepsRun RunSteps(int index, ProbeType probe, SetupType setup, ProcType proc,
                      const std::vector<int>& steps, const std::function<void(int)>& beforeStep = {},
                      bool direct = false) {
        StepsRun run;
        run.data = std::move(MakeRun(index, ModeAdjustment, probe, setup, steps.front(), proc).data);
        for (int step : steps) {
            if (beforeStep)
                beforeStep(step);
            CWizResultPage page(run.data.get(), setup, step);
            page.Procedure(proc);
            run.data->ProcedureStrings(proc, step).RemoveAll();
            StatusType status = StatusError;
            if (direct) {
                status = CProcedure::CreateProcedure(proc, &page)->LaunchProcedure();
            } else {
                CProcedure procedure(&page);
                status = procedure.LaunchProcedure();
            }
            if (status == StatusFail)
                run.data->GlobalFail(1);
            run.statuses.push_back(status);
            const CStringArray& lines = run.data->ProcedureStrings(proc, step);
            std::vector<std::string> messages;
            for (int i = direct ? 0 : 1; i < lines.GetSize(); ++i)
                messages.push_back(lines[i].GetString());
            run.messages.push_back(messages);
        }
        return run;
    }

    // A progress dialog for the runs made after this, with its Abort already pressed.
    void PressAbortBeforehand() {
        if (!m_progress)
            m_progress = new CProgressDlg;
        m_progress->OnUserAbort();
    }

    sim::SimFixtureBoard& Board() { return *m_bench->bench().Component<sim::SimFixture>()->Board(); }
    std::vector<uint16_t> Written() { return Board().WrittenAddresses(); }
    // What the bench's transcript recorded as sent to a module ("VXI0::3::INSTR"), each command.
    std::vector<std::string> SentTo(const std::string& resource, const std::string& start) const {
        std::vector<std::string> sent;
        const std::string prefix = resource + " < ";
        for (const std::string& line : m_bench->context().transcript().Lines()) {
            const size_t at = line.find(prefix);
            if (at == std::string::npos)
                continue;
            const std::string command = line.substr(at + prefix.size());
            if (command.rfind(start, 0) == 0)
                sent.push_back(command);
        }
        return sent;
    }
    // Runs `look` on the bench's module behind module `index`, under its lock.
    template <class Look> void WithBenchModule(int index, Look look) {
        sim::SimFrameHost* host = m_bench->bench().Component<sim::SimFrameComponent>()->Host("local");
        ASSERT_NE(host, nullptr);
        const CString name = m_modules->GetAt(index)->ResourceName();
        ASSERT_TRUE(host->WithDevice(name.GetString(), [&](sim::SimMessageDevice& device) {
            look(static_cast<const sim::SimModule&>(device));
        }));
    }
    // The module's session answers a query: everything before it has reached the bench.
    void Sync(int index) {
        m_modules->GetAt(index)->Write("*OPC?");
        LONG done = 0;
        m_modules->GetAt(index)->Read(done);
    }

    static int RecordBox(const char* text, const char*, UINT style) {
        std::lock_guard<std::mutex> guard(BoxLock());
        Boxes().emplace_back(text ? text : "");
        return plat::DefaultMessageBoxAnswer(style);
    }
    static std::mutex& BoxLock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Boxes() {
        static std::vector<std::string> boxes;
        return boxes;
    }

    std::unique_ptr<testsupport::ScopedBench> m_bench;
    std::unique_ptr<CAcqModuleArray> m_modules;
    std::unique_ptr<CKalder> m_fixture;
    CProgressDlg* m_progress = nullptr;
    bool m_hasMeter = false;
};

}  // namespace proctest
