#pragma once
// The mainframes of the bench: one frame server per host, built from the scenario's [frame.N],
// [module.N], [host.NAME] and [fault.N] (target = frame) sections, and the [Frame] entries of
// OstraPlatform.ini that point the frame library at them. See sim/README.md for the keys.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/SimComponent.h"
#include "sim/frame/SimFrameHost.h"
#include "sim/module/SimBackplane.h"

namespace sim {

class SimModule;

class SimFrameComponent : public SimComponent {
public:
    const char* Name() const override { return "frame"; }
    void DeclareKeys(ScenarioKeys& keys) const override;
    bool start(BenchContext& context) override;
    void stop() override;

    bool HasModule(const std::string& section, int& probes) const override;
    bool Recable(const Scenario& after, const std::string& module, std::string& why) override;
    bool TakesFaults(const std::string& target) const override;
    bool ApplyFaults(const Scenario& before, const Scenario& after, const std::string& changed,
                     std::string& why) override;

    // The host's frame server, or null ("local" for the local frame).
    SimFrameHost* Host(const std::string& name) const;
    // Calls `look` with the module of a [module.N] section under the module's lock (what it
    // stores, as tests read it); false when there is no such module.
    bool InspectModule(const std::string& section, const std::function<void(const SimModule&)>& look) const;

private:
    SimFrameHost& HostFor(BenchContext& context, const std::string& name);
    bool AddFrames(BenchContext& context);
    bool AddModules(BenchContext& context);
    bool AddFaults(BenchContext& context);
    // The frame faults of `scenario`, each with its host; false with the reason.
    struct HostFault {
        SimFrameHost* host;
        SimFrameFault fault;
    };
    bool ReadFrameFaults(const Scenario& scenario, std::vector<HostFault>& faults, std::string& why);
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
    // Where the modules meet; it outlives them (the hosts own the modules).
    SimBackplane m_backplane;
    std::vector<std::string> m_moduleSections;  // the sections whose device is a module
    struct PlayedModule {
        std::string section;
        SimFrameResource* resource;  // its lock guards the module
        SimModule* module;
    };
    std::vector<PlayedModule> m_modules;
    const PlayedModule* FindModule(const std::string& section) const;
    std::vector<std::unique_ptr<SimFrameHost>> m_hosts;
    std::vector<int> m_frameCounts;
    std::string m_token;
};

}  // namespace sim
