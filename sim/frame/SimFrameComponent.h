#pragma once
// The mainframes of the bench: one frame server per host, built from the scenario's [frame.N],
// [module.N], [host.NAME] and [fault.N] (target = frame) sections, and the [Frame] entries of
// OstraPlatform.ini that point the frame library at them. See sim/README.md for the keys.
#include <memory>
#include <string>
#include <vector>

#include "sim/core/SimComponent.h"
#include "sim/frame/SimFrameHost.h"

namespace sim {

class SimFrameComponent : public SimComponent {
public:
    const char* Name() const override { return "frame"; }
    void DeclareKeys(ScenarioKeys& keys) const override;
    bool start(BenchContext& context) override;
    void stop() override;

    // The host's frame server, or null ("local" for the local frame).
    SimFrameHost* Host(const std::string& name) const;

private:
    SimFrameHost& HostFor(BenchContext& context, const std::string& name);
    bool AddFrames(BenchContext& context);
    bool AddModules(BenchContext& context);
    bool AddFaults(BenchContext& context);
    bool CheckModuleNames(BenchContext& context);
    void WriteConfig(BenchContext& context);
    // A random token: the program's connections carry it (SimFrameLimits).
    static std::string NewToken();

    struct Frame {
        std::string section;
        std::string host;
        int interfaceNumber = 0;
    };
    std::vector<Frame> m_frames;
    std::vector<std::string> m_moduleSections;  // the sections whose device is a module
    std::vector<std::unique_ptr<SimFrameHost>> m_hosts;
    std::vector<int> m_frameCounts;
    std::string m_token;
};

}  // namespace sim
