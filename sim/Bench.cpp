/*
 * Builds a simulated bench from one scenario, runs it in a private directory and takes it down
 * again. Start prepares the directories and the context, fills the base configuration, installs
 * the clock, starts the components, then opens the control channel and writes the configuration
 * last. Most steps report trouble as problems gathered in m_context, so that one message can name
 * several. Stop takes down whatever was reached, also for a Start that failed halfway; m_started
 * tells it how many components are running.
 */
#include "sim/Bench.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "sim/BenchComponents.h"

namespace sim {

extern const char* const kDefaultScenarioText;  // generated from sim/*/default.scenario

namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

Bench::Bench(Scenario scenario) : m_scenario(std::move(scenario)) {}

Bench::~Bench() {
    Stop();
}

std::string Bench::DefaultScenarioText() {
    return kDefaultScenarioText;
}

// Asks a fresh set of components for their keys. They are never started and go away on return, so
// this works without a running bench.
ScenarioKeys Bench::KnownKeys() {
    ScenarioKeys keys;
    keys.Section("bench", {"system_path", "time_scale"});
    keys.AnyKeys("ostracal.");
    keys.AnyKeys("ostracaladjust.");
    for (const auto& component : CreateBenchComponents())
        component->DeclareKeys(keys);
    return keys;
}

bool Bench::Start(const std::string& privateDir, std::string& error) {
    // Made absolute first, so the paths handed to the program do not depend on its working
    // directory.
    BenchDirs dirs = BenchDirs::Under(std::filesystem::absolute(privateDir).lexically_normal());
    std::error_code ec;
    for (const std::string& dir : {dirs.root, dirs.windowsDir, dirs.systemDir, dirs.root + "/results"}) {
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            error = "cannot create '" + dir + "': " + ec.message();
            return false;
        }
    }
    // The control channel's socket and the program's private configuration, which holds the frame
    // server's token, lie in it: only the user's own processes may reach them.
    std::filesystem::permissions(dirs.root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    if (ec) {
        error = "cannot make '" + dirs.root + "' private: " + ec.message();
        return false;
    }
    std::filesystem::permissions(dirs.windowsDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    if (ec) {
        error = "cannot make '" + dirs.windowsDir + "' private: " + ec.message();
        return false;
    }
    m_context = std::make_unique<BenchContext>(m_scenario, dirs);
    if (!m_context->transcript().OpenFile(dirs.transcriptFile, error))
        return false;
    // The base configuration and the clock come before the components, which therefore start with
    // the scaled time already in place.
    AddBaseConfig();
    StartClock();
    m_components = CreateBenchComponents();
    // A section, key or fault target no component knows stops the bench before anything starts.
    for (const std::string& unknown : KnownKeys().Check(m_scenario))
        m_context->Problem(unknown);
    // m_started counts only components that came up. The check at zero catches problems from the
    // clock and the key check before the first start. A component that fails is stopped right
    // here, because Stop goes by the count and would pass it over.
    for (const auto& component : m_components) {
        if (m_started == 0 && !m_context->Problems().empty())
            break;
        if (!component->start(*m_context)) {
            component->stop();
            m_context->Problem(std::string(component->Name()) + " did not start");
            break;
        }
        ++m_started;
    }
    if (m_context->Problems().empty())
        StartControl();
    // Read again after StartControl, which may have added a problem of its own. The configuration
    // is written only for a bench without problems, once the components and the control channel
    // have had their turn to add to it.
    std::vector<std::string> problems = m_context->Problems();
    if (problems.empty() && !m_context->config().Write(dirs, error))
        problems.push_back(error);
    if (!problems.empty()) {
        error = "the bench cannot start:\n" + JoinLines(problems);
        Stop();
        return false;
    }
    return true;
}

void Bench::Stop() {
    // No change reaches a component that stops.
    if (m_controlServer)
        m_controlServer->Stop();
    m_controlServer.reset();
    // Last started, first stopped: with three running, the indexes go 2, 1, 0. The count ends at
    // zero, so a second call, such as the destructor's after an explicit Stop, stops no component
    // twice.
    while (m_started > 0) {
        --m_started;
        m_components[m_started]->stop();
    }
    if (m_context)
        m_context->transcript().CloseFile();
    StopClock();
}

// Without the key, or at a scale of exactly 1, no clock is installed and no variable is set. A
// text that does not parse becomes a problem, which keeps Start from starting any component.
void Bench::StartClock() {
    const std::optional<std::string> text = m_context->scenario().Find("bench", "time_scale");
    if (!text)
        return;
    std::string error;
    const std::optional<double> scale = plat::ParseTimeScale(*text, error);
    if (!scale) {
        m_context->Problem("[bench] time_scale: " + error);
        return;
    }
    if (*scale == 1.0)
        return;
    // The program parses the same text, so in one process both arrive at the same scale.
    m_context->config().SetEnv(plat::kTimeScaleVariable, *text);
    m_context->transcript().Event("bench", "time scale " + plat::FormatTimeScale(*scale));
    // The clock in place (a test's machine of another uptime) is the one whose time it scales.
    plat::Clock& current = plat::CurrentClock();
    // Null stands for the system clock; StopClock hands this value back to SetClock.
    m_previousClock = &current == &plat::SystemClock() ? nullptr : &current;
    m_clock = std::make_unique<plat::ScaledClock>(*scale, current);
    plat::SetClock(m_clock.get());
}

void Bench::StopClock() {
    if (!m_clock)
        return;
    // The former clock goes back before the scaled one is destroyed, so the process's clock never
    // points at a dead object.
    plat::SetClock(m_previousClock);
    m_clock.reset();
}

// Needs the context that Start creates. The two names set here win over entries of the same name
// in the configuration.
std::map<std::string, std::string> Bench::Environment() const {
    std::map<std::string, std::string> env = m_context->config().Environment();
    env["OSTRA_WINDIR"] = m_context->dirs().windowsDir;
    env["OSTRA_REGISTRY"] = m_context->dirs().registryFile;
    return env;
}

void Bench::ApplyEnvironment() const {
    for (const auto& [name, value] : Environment())
        ::setenv(name.c_str(), value.c_str(), 1);
}

// Hands over plain pointers to the started components; m_components keeps owning them, so it must
// not change while the control object is in use.
void Bench::StartControl() {
    std::vector<SimComponent*> started;
    for (size_t i = 0; i < m_started; ++i)
        started.push_back(m_components[i].get());
    m_control = std::make_unique<SimControl>(*m_context, KnownKeys(), started);
    m_controlServer = std::make_unique<SimControlServer>(*m_control, m_context->transcript());
    const std::string path = m_context->dirs().root + "/" + kControlSocketName;
    std::string error;
    if (!m_controlServer->Start(path, error)) {
        m_context->Problem("control channel: " + error);
        return;
    }
    // Published only once the server has started, so the variable never names a socket that failed
    // to open.
    m_context->config().SetEnv(kControlSocketEnv, path);
    m_context->transcript().Event("control", "control channel at " + path);
}

void Bench::AddBaseConfig() {
    const Scenario& scenario = m_context->scenario();
    BenchConfig& config = m_context->config();
    const BenchDirs& dirs = m_context->dirs();
    if (scenario.Flag("bench", "system_path", true))
        config.SetRegistryString(BenchConfig::kOstraKey, "SystemPath", dirs.systemDir + "/");
    config.SetIni(BenchConfig::kOstraCalIni, "SaveDirectory", "Default", dirs.root + "/results");
    // [ostracal.<Section>] key = value lands in OSTRACAL.ini as [<Section>] key=value, and
    // [ostracaladjust.<Section>] in OstraCalAdjust's profile file.
    const std::pair<const char*, const char*> files[] = {{"ostracal.", BenchConfig::kOstraCalIni},
                                                         {"ostracaladjust.", BenchConfig::kAdjustIni}};
    for (const auto& [prefix, file] : files) {
        for (const std::string& section : scenario.SectionsWithPrefix(prefix)) {
            // The rest after the prefix is the INI section: "ostracal.Limits" gives "Limits". The
            // two prefixes cannot catch each other's sections, since "ostracal." ends in a dot
            // where "ostracaladjust." goes on with a letter.
            std::string target = section.substr(std::string_view(prefix).size());
            for (const std::string& key : scenario.Keys(section))
                config.SetIni(file, target, key, scenario.Text(section, key));
        }
    }
}

}  // namespace sim
