/*
 * Builds the bench's frame servers from the scenario, one per host name, and fills them with
 * module and echo resources and with faults. At start the sections are read in a fixed order, the
 * servers are started, and their addresses and a fresh token go into the program's configuration.
 * Later changes to cabling and faults are first read and checked in full, then handed to the
 * running servers and modules. The hosts own the resources and their devices; the list of played
 * modules only points into them.
 */
#include "sim/frame/SimFrameComponent.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "platform/os/Locale.h"
#include "sim/core/BenchContext.h"
#include "sim/core/ScenarioKeys.h"
#include "sim/frame/SimEchoDevice.h"
#include "sim/module/SimModule.h"

namespace sim {
namespace {

constexpr int64_t kDefaultManfId = 0xE5C;
constexpr int64_t kDefaultModelCode = 0x5A1;

// Hosts are looked up by exact string, so frame and fault sections pass their host names through
// here: "Local" and "local" must reach the same server.
std::string LowerName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// Cuts at the first dot: "host.b" gives "b", and "host.b.c" gives "b.c". A name without a dot
// gives an empty string.
std::string SuffixOf(const std::string& section) {
    size_t dot = section.find('.');
    return dot == std::string::npos ? std::string() : section.substr(dot + 1);
}

// A scenario number that must fit its field; outside the range it is a problem of the scenario
// (checked on the whole value, before it is narrowed to the field).
int64_t Bounded(const Scenario& scenario, const std::string& section, const char* key, int64_t fallback,
                int64_t minimum, int64_t maximum) {
    return scenario.Integer(section, key, fallback, minimum, maximum);
}
// Start-up code reads the context's scenario through this overload. ReadFrameFaults uses the other
// one, because a live change hands it a scenario that is not the context's.
int64_t Bounded(BenchContext& context, const std::string& section, const char* key, int64_t fallback,
                int64_t minimum, int64_t maximum) {
    return Bounded(context.scenario(), section, key, fallback, minimum, maximum);
}

// Two problems "a" and "b" become "a; b", since a refused live change has a single string for its
// reason.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

struct FaultKindName {
    const char* name;
    SimFrameFault::Kind kind;
};
// ReadFrameFaults looks kinds up here, but its error message spells the names out itself, so a new
// kind has to be added in both places.
constexpr FaultKindName kFaultKinds[] = {
    {"refuse", SimFrameFault::Kind::Refuse},
    {"silent", SimFrameFault::Kind::Silent},
    {"drop", SimFrameFault::Kind::Drop},
    {"delay", SimFrameFault::Kind::Delay},
    {"empty", SimFrameFault::Kind::Empty},
    {"status", SimFrameFault::Kind::Status},
    {"short_write", SimFrameFault::Kind::ShortWrite},
};
// What a status fault sends when the scenario names none: VI_ERROR_IO.
constexpr int64_t kDefaultFaultStatus = 0xBFFF003E;

}  // namespace

void SimFrameComponent::DeclareKeys(ScenarioKeys& keys) const {
    // A key that is read below but not declared here or by SimModule makes the bench refuse the
    // scenario that uses it. `target` and `kind` need no entry, as every fault section has them.
    keys.Section("visa", {"impl_version", "connect_timeout_ms", "idle_limit_ms"});
    keys.Section("frame.", {"host", "interface"});
    keys.Section("host.", {});
    for (const char* family : {"module.", "resource."})
        keys.Section(family, {"frame", "slot", "manf_id", "model_code", "openable", "device"});
    keys.FaultTarget("frame",
                     {"host", "resource", "match", "after", "count", "delay_ms", "status", "written"});
    SimModule::DeclareKeys(keys);
}

bool SimFrameComponent::start(BenchContext& context) {
    // The order matters: modules look up their frame, faults look up hosts and resources, and the
    // name check needs the list of module sections. The first step that fails ends the start,
    // before any server runs.
    if (!AddFrames(context) || !AddModules(context) || !AddFaults(context) || !CheckModuleNames(context))
        return false;
    m_token = NewToken();
    SimFrameLimits limits;
    limits.token = m_token;
    limits.idleLimitMs =
        static_cast<int>(Bounded(context, "visa", "idle_limit_ms", SimFrameLimits::kIdleLimitMs, 1, 3600000));
    for (const auto& host : m_hosts) {
        host->SetLimits(limits);
        std::string error;
        // A failure here leaves the earlier servers running and the later ones never started. All
        // of them stay in m_hosts, where stop() finds them.
        if (!host->Start(error)) {
            context.Problem("frame server for host '" + host->HostName() + "': " + error);
            return false;
        }
        context.transcript().Event("frame:" + host->HostName(), "frame server at " + host->Address());
    }
    WriteConfig(context);
    return true;
}

void SimFrameComponent::stop() {
    // Last started is first stopped. After a start that failed part-way this also calls Stop() on
    // hosts that were never started.
    for (auto it = m_hosts.rbegin(); it != m_hosts.rend(); ++it)
        (*it)->Stop();
}

SimFrameHost* SimFrameComponent::Host(const std::string& name) const {
    for (const auto& host : m_hosts) {
        if (host->HostName() == name)
            return host.get();
    }
    return nullptr;
}

// Holds only resources whose device is a module. An echo resource is not found, so it can be
// neither recabled nor given module faults.
const SimFrameComponent::PlayedModule* SimFrameComponent::FindModule(const std::string& section) const {
    for (const PlayedModule& played : m_modules) {
        if (played.section == section)
            return &played;
    }
    return nullptr;
}

bool SimFrameComponent::InspectModule(const std::string& section,
                                      const std::function<void(const SimModule&)>& look) const {
    const PlayedModule* played = FindModule(section);
    if (!played)
        return false;
    // The same lock is held around Take() in Recable and ApplyFaults, so `look` never sees a
    // module halfway through a change. It should be brief, as those changes wait for it.
    std::lock_guard lock(played->resource->lock);
    look(*played->module);
    return true;
}

bool SimFrameComponent::HasModule(const std::string& section, int& probes) const {
    const PlayedModule* played = FindModule(section);
    if (!played)
        return false;
    probes = played->module->Channels().Probes();
    return true;
}

bool SimFrameComponent::Recable(const Scenario& after, const std::string& module, std::string& why) {
    const PlayedModule* played = FindModule(module);
    if (!played)
        return SimComponent::Recable(after, module, why);
    // The new cabling is read and checked before the lock is taken and before the module is
    // touched, so a refusal leaves the module as it was.
    const SimModule::Live live = played->module->Read(after);
    if (!after.Problems().empty()) {
        why = Joined(after.Problems());
        return false;
    }
    std::lock_guard lock(played->resource->lock);
    // The empty name stands for no fault section: this change sets or clears none, unlike the one
    // in ApplyFaults.
    played->module->Take(live, {});
    return true;
}

bool SimFrameComponent::TakesFaults(const std::string& target) const {
    return target == "frame" || target == "module";
}

// Every module and every frame server takes its faults anew from `after`: which of them the
// change reaches follows from its keys.
bool SimFrameComponent::ApplyFaults(const Scenario& before, const Scenario& after, const std::string& changed,
                                    std::string& why) {
    // Both scenarios are checked because a section being set is found in `after`, while one being
    // cleared is found only in `before`. Clearing a refuse fault is therefore turned down just as
    // setting one is.
    for (const Scenario* scenario : {&before, &after}) {
        if (scenario->Text(changed, "target") == "frame" && scenario->Text(changed, "kind") == "refuse") {
            why = "[" + changed + "] kind refuse: a frame server refuses connections from its start only";
            return false;
        }
        std::optional<std::string> module = scenario->Find(changed, "module");
        if (scenario->Text(changed, "target") == "module" && !(module && FindModule(*module))) {
            why = "[" + changed + "] module: " +
                  (module ? "'" + *module + "' names no [module.N] or [resource.N] that is a module"
                          : std::string("missing (the [module.N] it is for)"));
            return false;
        }
    }
    // From here to the check of Problems() things are only read. Nothing may be handed to a host
    // or module earlier, or a refused change would be left half made.
    std::vector<HostFault> frameFaults;
    if (!ReadFrameFaults(after, frameFaults, why))
        return false;
    std::vector<SimModule::Live> modules;
    for (const PlayedModule& played : m_modules)
        modules.push_back(played.module->Read(after));
    // Numbers out of range do not make the reads above fail; they are recorded in `after`. The
    // check must come after the frame faults and all the modules have been read.
    if (!after.Problems().empty()) {
        why = Joined(after.Problems());
        return false;
    }
    // Each host gets a list, even an empty one, as that is how its last fault goes away. A fault
    // belongs to one host, so it is moved out at most once.
    for (const auto& host : m_hosts) {
        std::vector<SimFrameFault> faults;
        for (HostFault& placed : frameFaults) {
            if (placed.host == host.get())
                faults.push_back(std::move(placed.fault));
        }
        host->SetFaults(std::move(faults), changed);
    }
    // modules[i] was read from m_modules[i], so the two lists must keep the same order. The locks
    // are taken one at a time: modules change one after another, not all at the same instant.
    for (size_t i = 0; i < m_modules.size(); ++i) {
        std::lock_guard lock(m_modules[i].resource->lock);
        m_modules[i].module->Take(modules[i], changed);
    }
    return true;
}

// Returns the host of this name, creating it on first use. The frame count is fixed at that
// moment, so m_frames must be complete before the first call. The reference stays valid when more
// hosts are added, because the vector holds pointers.
SimFrameHost& SimFrameComponent::HostFor(BenchContext& context, const std::string& name) {
    if (SimFrameHost* host = Host(name))
        return *host;
    int frames = 0;
    for (const Frame& frame : m_frames)
        frames += frame.host == name ? 1 : 0;
    m_hosts.push_back(std::make_unique<SimFrameHost>(context, name, frames));
    return *m_hosts.back();
}

bool SimFrameComponent::AddFrames(BenchContext& context) {
    const Scenario& scenario = context.scenario();
    std::vector<std::string> sections = scenario.SectionsWithPrefix("frame.");
    // Modules without any frame section live in the local main frame.
    if (sections.empty() && !scenario.SectionsWithPrefix("module.").empty())
        m_frames.push_back({"frame.0", "local", 0});
    for (const std::string& section : sections) {
        Frame frame;
        frame.section = section;
        frame.host = LowerName(scenario.Text(section, "host", "local"));
        // The default interface number is the count of earlier frames on the same host: frames on
        // local, local and b get 0, 1 and 0.
        int onHost = static_cast<int>(std::count_if(m_frames.begin(), m_frames.end(),
                                                    [&](const Frame& f) { return f.host == frame.host; }));
        frame.interfaceNumber = static_cast<int>(Bounded(context, section, "interface", onHost, 0, 255));
        m_frames.push_back(frame);
    }
    // A second loop, not part of the one above: with two frames on local, the first call must
    // already count both. The second call then finds the host made by the first.
    for (const Frame& frame : m_frames)
        HostFor(context, frame.host);
    // These hosts get a server even without a frame; if a frame already named the host, nothing
    // new is made.
    for (const std::string& section : scenario.SectionsWithPrefix("host."))
        HostFor(context, SuffixOf(section));
    return true;
}

bool SimFrameComponent::AddModules(BenchContext& context) {
    const Scenario& scenario = context.scenario();
    std::vector<std::string> sections = scenario.SectionsWithPrefix("module.");
    for (const std::string& section : scenario.SectionsWithPrefix("resource."))
        sections.push_back(section);
    // Runs on through both families and also counts sections that give their own slot. Three
    // sections without a slot get 1, 3 and 5.
    int index = 0;
    std::vector<std::string> taken;
    for (const std::string& section : sections) {
        // Without a `frame` key this is [frame.0], which is also the section AddFrames makes up
        // when there are modules but no frames. It makes none for [resource.N] sections alone, so
        // those need a frame section.
        std::string frameSection = "frame." + scenario.Text(section, "frame", "0");
        auto frame = std::find_if(m_frames.begin(), m_frames.end(),
                                  [&](const Frame& f) { return f.section == frameSection; });
        if (frame == m_frames.end()) {
            context.Problem("[" + section + "] names [" + frameSection + "], which is missing");
            return false;
        }
        auto resource = std::make_unique<SimFrameResource>();
        resource->slot = static_cast<int16_t>(Bounded(context, section, "slot", 1 + 2 * index, 0, 255));
        resource->interfaceNumber = static_cast<uint16_t>(frame->interfaceNumber);
        resource->manfId =
            static_cast<uint16_t>(Bounded(context, section, "manf_id", kDefaultManfId, 0, 0xFFFF));
        resource->modelCode =
            static_cast<uint16_t>(Bounded(context, section, "model_code", kDefaultModelCode, 0, 0xFFFF));
        resource->openable = scenario.Flag(section, "openable", true);
        resource->name = plat::FormatC("VXI%d::%d::INSTR", frame->interfaceNumber, resource->slot);
        // Slot 3 of interface 0 is "VXI0::3::INSTR" on the local host and "b/VXI0::3::INSTR" on
        // host b. The host prefix lets two hosts use the same slot, while a repeat on one host is
        // refused.
        std::string source = frame->host == "local" ? resource->name : frame->host + "/" + resource->name;
        if (std::find(taken.begin(), taken.end(), source) != taken.end()) {
            context.Problem("[" + section + "] takes " + source + ", which another section has");
            return false;
        }
        taken.push_back(source);
        std::string device =
            scenario.Text(section, "device", section.starts_with("module.") ? "module" : "echo");
        if (device == "module") {
            auto module = std::make_unique<SimModule>(context, section, source);
            // Host and frame section together name the chassis, for example "local/frame.0", so
            // modules of one frame join under the same name and equal section names on different
            // hosts cannot mix.
            module->JoinBackplane(m_backplane, frame->host + "/" + frame->section, resource->slot);
            // The raw pointers are taken before the two moves that pass the module to its resource
            // and the resource to its host. They hold for as long as the host keeps the resource.
            m_modules.push_back({section, resource.get(), module.get()});
            resource->device = std::move(module);
            resource->confirmWrites = true;
            m_moduleSections.push_back(section);
        } else if (device == "echo") {
            resource->device = std::make_unique<SimEchoDevice>();
        } else {
            context.Problem("[" + section + "] device '" + device + "' is neither module nor echo");
            return false;
        }
        HostFor(context, frame->host).AddResource(std::move(resource));
        ++index;
    }
    return true;
}

bool SimFrameComponent::AddFaults(BenchContext& context) {
    // A fault on the local host gives it a frame server, frames or not.
    const Scenario& scenario = context.scenario();
    // Must come before ReadFrameFaults, which only looks hosts up and refuses a fault whose host
    // does not exist. Any other host needs a frame or host section of its own.
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(section, "target") == "frame" &&
            LowerName(scenario.Text(section, "host", "local")) == "local")
            HostFor(context, "local");
    }
    std::vector<HostFault> faults;
    std::string why;
    if (!ReadFrameFaults(context.scenario(), faults, why)) {
        context.Problem(why);
        return false;
    }
    for (HostFault& placed : faults)
        placed.host->AddFault(std::move(placed.fault));
    return true;
}

// Shared by start and live changes, so it alters no host: it fills `faults` with each fault beside
// the host it is for. It stops at the first bad section, and the callers then drop what was
// collected.
bool SimFrameComponent::ReadFrameFaults(const Scenario& scenario, std::vector<HostFault>& faults,
                                        std::string& why) {
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(section, "target") != "frame")
            continue;
        std::string kindName = scenario.Text(section, "kind");
        auto kind = std::find_if(std::begin(kFaultKinds), std::end(kFaultKinds),
                                 [&](const FaultKindName& k) { return kindName == k.name; });
        if (kind == std::end(kFaultKinds)) {
            why = "[" + section + "] kind '" + kindName +
                  "' is none of refuse, silent, drop, delay, empty, status, short_write";
            return false;
        }
        std::string hostName = LowerName(scenario.Text(section, "host", "local"));
        SimFrameHost* host = Host(hostName);
        if (!host) {
            why =
                "[" + section + "] host: '" + hostName + "' has no [frame.N] and no [host." + hostName + "]";
            return false;
        }
        std::string resource = scenario.Text(section, "resource");
        // An empty resource name skips this check, so a fault may leave `resource` out.
        if (!resource.empty() && !host->HasResource(resource)) {
            why = "[" + section + "] resource: '" + resource + "' is no resource of host '" + hostName + "'";
            return false;
        }
        SimFrameFault fault;
        fault.kind = kind->kind;
        fault.section = section;
        fault.resource = resource;
        fault.match = scenario.Text(section, "match");
        fault.after = static_cast<int>(Bounded(scenario, section, "after", 0, 0, 1000000));
        // The limits are tested on the 64-bit value, so the casts here cannot cut anything off.
        // The same holds for `status`, whose upper limit is the full 32 bits.
        fault.count = static_cast<int>(Bounded(scenario, section, "count", 0, 0, 1000000));
        fault.delayMs = static_cast<int>(Bounded(scenario, section, "delay_ms", 1000, 0, 600000));
        fault.status =
            static_cast<uint32_t>(Bounded(scenario, section, "status", kDefaultFaultStatus, 0, 0xFFFFFFFF));
        // Without `written` the module takes half the message.
        fault.written =
            scenario.Has(section, "written") ? Bounded(scenario, section, "written", 0, 0, 0x7FFFFFFF) : -1;
        faults.push_back({host, std::move(fault)});
    }
    return true;
}

// The module's parts pick their [cabling.N] and faults by the module's section name as written:
// one that names no module would be ignored without a word.
bool SimFrameComponent::CheckModuleNames(BenchContext& context) {
    const Scenario& scenario = context.scenario();
    std::vector<std::string> sections = scenario.SectionsWithPrefix("cabling.");
    for (const std::string& fault : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(fault, "target") == "module")
            sections.push_back(fault);
    }
    // Checking goes on after a bad section, so one run reports every wrong name.
    bool named = true;
    for (const std::string& section : sections) {
        std::optional<std::string> module = scenario.Find(section, "module");
        // Compared with the whole section name, so the key must read "module.0", not "0". A
        // [resource.N] counts only if its device is a module.
        if (module &&
            std::find(m_moduleSections.begin(), m_moduleSections.end(), *module) != m_moduleSections.end())
            continue;
        context.Problem("[" + section + "] module: " +
                        (module ? "'" + *module + "' names no [module.N] or [resource.N] that is a module"
                                : std::string("missing (the [module.N] it is for)")));
        named = false;
    }
    return named;
}

std::string SimFrameComponent::NewToken() {
    std::random_device random;
    std::string token;
    // Each value is padded to eight digits, 0x1f becoming 0000001f, so the token is always 32 hex
    // digits long. start() makes a new one each time.
    for (int i = 0; i < 4; ++i)
        token += plat::FormatC("%08x", static_cast<unsigned>(random()));
    return token;
}

void SimFrameComponent::WriteConfig(BenchContext& context) {
    BenchConfig& config = context.config();
    const char* ini = BenchConfig::kPlatformIni;
    std::string hosts;
    // Runs after every server has started, so Address() is asked only of running ones. The local
    // host has its own key and stays out of the Hosts list; hosts b and c give "b,c" and one Host.
    // entry each.
    for (const auto& host : m_hosts) {
        if (host->HostName() == "local") {
            config.SetIni(ini, "Frame", "Local", host->Address());
            continue;
        }
        hosts += (hosts.empty() ? "" : ",") + host->HostName();
        config.SetIni(ini, "Frame", "Host." + host->HostName(), host->Address());
    }
    if (!hosts.empty())
        config.SetIni(ini, "Frame", "Hosts", hosts);
    // The program's connections say who they are with it (SimFrameLimits).
    config.SetIni(ini, "Frame", "Token", m_token);
    const Scenario& scenario = context.scenario();
    // Written only when the scenario sets it; otherwise neither entry appears in the
    // configuration. One value serves both the Frame and the VISA section.
    if (scenario.Has("visa", "connect_timeout_ms")) {
        std::string ms = std::to_string(Bounded(context, "visa", "connect_timeout_ms", 3000, 0, 3600000));
        config.SetIni(ini, "Frame", "ConnectTimeout", ms);
        config.SetIni(ini, "VISA", "ConnectTimeout", ms);
    }
    // Written as 0x and at least eight hex digits: a scenario value of 7 becomes 0x00000007.
    if (scenario.Has("visa", "impl_version"))
        config.SetIni(ini, "VISA", "ImplVersion",
                      plat::FormatC("0x%08llx", static_cast<unsigned long long>(Bounded(
                                                    context, "visa", "impl_version", 0, 0, 0xFFFFFFFF))));
}

}  // namespace sim
