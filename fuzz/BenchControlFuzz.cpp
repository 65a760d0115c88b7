// The bench's control channel on any lines, one command each, on a bench whose one module and
// fault targets take every change the checks let through: every command gets one answer ending
// in its status line, a refusal says why and changes nothing, and the state after an accepted
// change is a scenario that parses and holds only declared keys.
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sim/control/SimControl.h"
#include "sim/core/BenchContext.h"
#include "sim/core/SimComponent.h"

namespace {

// Recable, TakesFaults and ApplyFaults agree to everything and never write their error text, and
// the overrides keep no state, so one instance can serve all inputs.
class AgreeableComponent : public sim::SimComponent {
public:
    const char* Name() const override { return "agreeable"; }
    void DeclareKeys(sim::ScenarioKeys& keys) const override {
        keys.Section("module.", {"slot", "weld"});
        keys.Section("cabling.",
                     {"module", sim::ScenarioKey::Numbered("section.", 4),
                      sim::ScenarioKey::Numbered("id.", 4), sim::ScenarioKey::Numbered("header.", 4)});
        keys.FaultTarget("module", {"module", "match", "reply", "after", "count"});
        keys.FaultTarget("frame", {"host", "resource", "match", "delay_ms"});
    }
    bool start(sim::BenchContext&) override { return true; }
    void stop() override {}
    // The only module is module.0, the section Start() writes. The probe count is set before the
    // name is compared, so it is 4 even when the answer is false, the same 4 that DeclareKeys
    // gives the numbered cabling keys.
    bool HasModule(const std::string& section, int& probes) const override {
        probes = 4;
        return section == "module.0";
    }
    bool Recable(const sim::Scenario&, const std::string&, std::string&) override { return true; }
    bool TakesFaults(const std::string&) const override { return true; }
    bool ApplyFaults(const sim::Scenario&, const sim::Scenario&, const std::string&, std::string&) override {
        return true;
    }
};

// The text is fixed and starts with one cabled module and one frame fault, so even a first command
// has entries to work on.
sim::Scenario Start() {
    sim::Scenario scenario;
    std::string error;
    (void)scenario.Parse("[module.0]\n[cabling.0]\nmodule = module.0\nsection.0 = probe QX-41\n"
                         "[fault.0]\ntarget = frame\nmatch = *IDN?\n",
                         error);
    return scenario;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AgreeableComponent component;
    static sim::BenchContext context(Start(), sim::BenchDirs{});
    // The context outlives the input, so what earlier inputs left in the transcript is dropped
    // here.
    context.transcript().Clear();
    sim::ScenarioKeys keys;
    component.DeclareKeys(keys);
    sim::SimControl control(context, keys, {&component});
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // "a\nb" gives "a", then "b". Without a newline the whole rest is the line, and npos + 1
        // would wrap to 0, remove nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string before = control.State().Wire();
        const sim::SimControlAnswer answer = control.Command(line);
        const std::string wire = answer.Wire();
        // The search starts before the closing newline: in "x\nOK\n" it finds index 1 and the
        // status is "OK\n". A lone "OK\n" finds none and is taken whole.
        const size_t last = wire.rfind('\n', wire.size() - 2);
        const std::string status = wire.substr(last == std::string::npos ? 0 : last + 1);
        fuzz::Check(status.starts_with(answer.ok ? "OK" : "ERR "), "an answer ends in its status line");
        fuzz::Check(answer.ok || !answer.text.empty(), "a refusal says why");
        // The first newline must also be the last character, so a missing one fails too.
        fuzz::Check(status.find('\n') == status.size() - 1, "the status is one line");
        if (!answer.ok) {
            fuzz::Check(control.State().Wire() == before, "a refused command changes nothing");
            continue;
        }
        const sim::Scenario now = control.Current();
        fuzz::Check(keys.Check(now).empty(), "an accepted change holds declared keys only");
        sim::Scenario reread;
        std::string error;
        // Joined from the lines alone, because Wire() would add a status line that is not scenario
        // text.
        std::string state;
        for (const std::string& stateLine : control.State().lines)
            state += stateLine + "\n";
        fuzz::Check(reread.Parse(state, error), "the state is a scenario");
    }
    return 0;
}
