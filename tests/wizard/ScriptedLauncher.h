#pragma once
// A procedure launcher for tests of the results page, in place of the procedures' dispatch: each
// launch does what the framework does around a procedure (the summary line reads Running, then
// the result) and returns the status scripted for the page's procedure, one per run in turn (the
// last one repeats; StatusPass when none is scripted). Installed for its lifetime. Launches run on
// the program thread; the record may be read from any thread.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/CString.h"
#include "wizard/CProcedureLauncher.h"
#include "wizard/CWizResultPage.h"

namespace wizardtest {

class ScriptedLauncher : public CProcedureLauncher {
public:
    struct Launch {
        ProcType procedure;
        int section;
        bool busy;  // the page was busy while the procedure ran
    };
    // Runs during a launch, after the Running status: a test's look at the page, or its Abort.
    using During = std::function<void(CWizResultPage& page, int run)>;

    ScriptedLauncher() { GblSetProcedureLauncher(this); }
    ~ScriptedLauncher() override { GblSetProcedureLauncher(nullptr); }
    ScriptedLauncher(const ScriptedLauncher&) = delete;
    ScriptedLauncher& operator=(const ScriptedLauncher&) = delete;

    void Script(ProcType procedure, std::vector<StatusType> statuses) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_scripts[procedure] = std::move(statuses);
    }
    void SetDuring(During during) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_during = std::move(during);
    }
    // Forgets the scripts and the launches.
    void Reset() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_scripts.clear();
        m_next.clear();
        m_launches.clear();
        m_during = nullptr;
    }
    std::vector<Launch> Launches() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_launches;
    }

    StatusType LaunchProcedure(CWizResultPage* page) override {
        const ProcType procedure = page->Procedure();
        page->Status(StatusRunning);
        StatusType status = StatusPass;
        During during;
        int run = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            run = static_cast<int>(m_launches.size());
            m_launches.push_back({procedure, page->SectionIdx(), page->IsBusy() != 0});
            std::vector<StatusType>& script = m_scripts[procedure];
            size_t& next = m_next[procedure];
            if (!script.empty()) {
                status = script[std::min(next, script.size() - 1)];
                ++next;
            }
            during = m_during;
        }
        if (during)
            during(*page, run);
        CString line;
        line.Format("run %d", run + 1);
        page->AddScrollMessage(line);
        page->Status(status);
        return status;
    }

private:
    mutable std::mutex m_lock;
    std::map<ProcType, std::vector<StatusType>> m_scripts;
    std::map<ProcType, size_t> m_next;
    std::vector<Launch> m_launches;
    During m_during;
};

}  // namespace wizardtest
