#pragma once
// Shared by the module tests that run against the bench's frame server over loopback TCP, through
// our VISA layer and frame library: a scenario's module sections, the bench started with the
// frame session open as the start-up opens it, the modules found, and what they were sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "module/CAcqModuleArray.h"
#include "module/CMergeGroup.h"
#include "module/CciBrinVISASupport.h"
#include "platform/os/MessageBoxHook.h"
#include "platform/visa/VisaConfig.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/sim/TranscriptCheck.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

namespace moduletest {

// Message boxes the program showed, answered with their default button.
inline std::mutex g_boxLock;
inline std::vector<std::string> g_boxes;

inline int RecordBox(const char* text, const char*, UINT style) {
    std::lock_guard<std::mutex> guard(g_boxLock);
    g_boxes.emplace_back(text ? text : "");
    return plat::DefaultMessageBoxAnswer(style);
}

inline std::string Module(int index, int slot, const std::string& modelCode, const std::string& identity,
                          const std::string& extra = {}, int frame = 0) {
    return "[module." + std::to_string(index) + "]\nframe = " + std::to_string(frame) +
           "\nslot = " + std::to_string(slot) + "\nmodel_code = " + modelCode + "\nidentity = " + identity +
           "\n" + extra;
}

class ModuleBenchFixture : public moduletest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::lock_guard<std::mutex> guard(g_boxLock);
        g_boxes.clear();
    }

    void TearDown() override {
        m_modules.reset();
        plat::SetMessageBoxHandler(nullptr);
        if (m_bench) {
            CciBrinVISASupport::OstraFrameCloseSession();
            m_bench.reset();
        }
        plat::SelectVisaFrameServer("");
        TempDirTest::TearDown();
    }

    // Starts the bench and opens the local frame's session, as the start-up does.
    void StartBench(const std::string& scenario) {
        m_bench = std::make_unique<testsupport::ScopedBench>(scenario);
        ASSERT_TRUE(m_bench->Started());
        plat::SetMessageBoxHandler(&RecordBox);
        CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, "", 0);
        ASSERT_EQ(CciBrinVISASupport::OstraFrameOpenSession(nullptr), 1);
    }

    void FindModules() { m_modules = std::make_unique<CAcqModuleArray>(); }

    // The frame server records a message when it takes it from the connection, which may be
    // after the write returned; a query answered on each module's session means every message
    // before it was seen.
    void Sync() const {
        for (int i = 0; i < m_modules->GetSize(); ++i) {
            m_modules->GetAt(i)->Write(kSync);
            LONG done = 0;
            m_modules->GetAt(i)->Read(done);
        }
    }

    // What the program sent to `resource`, in order, without the synchronising queries.
    std::vector<std::string> Sent(const std::string& resource) const {
        Sync();
        return simtest::SentTo(m_bench->context().transcript(), resource, {kSync});
    }

    // "The program sent exactly this sequence to `resource`", since the transcript was last
    // cleared.
    testing::AssertionResult SentExactly(const std::string& resource,
                                         const std::vector<std::string>& expected) const {
        return simtest::SameSequence(Sent(resource), expected);
    }

    void ClearTranscript() const {
        Sync();
        m_bench->context().transcript().Clear();
    }

    static constexpr const char* kSync = "*OPC?";

    int CountSent(const std::string& resource, const std::string& start) const {
        std::vector<std::string> sent = Sent(resource);
        return static_cast<int>(std::count_if(sent.begin(), sent.end(),
                                              [&](const std::string& s) { return s.rfind(start, 0) == 0; }));
    }

    int CountEvents(const std::string& resource, const std::string& event) const {
        std::vector<std::string> lines = m_bench->context().transcript().Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), resource + " - " + event));
    }

    // The frame server notes a closed session when it sees the connection end, a moment later.
    bool WaitForEvents(const std::string& resource, const std::string& event, int count) const {
        return testsupport::WaitUntil([&] { return CountEvents(resource, event) >= count; },
                                      std::chrono::seconds(5), std::chrono::milliseconds(10));
    }

    CMergeModuleList FirstModules(int n) const {
        CMergeModuleList group;
        for (int i = 0; i < n; ++i)
            group.Add(m_modules->GetAt(i));
        return group;
    }

    std::vector<std::string> Boxes() const {
        std::lock_guard<std::mutex> guard(g_boxLock);
        return g_boxes;
    }

    std::unique_ptr<testsupport::ScopedBench> m_bench;
    std::unique_ptr<CAcqModuleArray> m_modules;
};

}  // namespace moduletest
