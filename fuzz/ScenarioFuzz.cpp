// The bench's scenario file on any text: a scenario that parses writes itself out as text that
// parses to the same scenario, and every value can be asked for in every form.
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sim/core/Scenario.h"

namespace {

void AskEverything(const sim::Scenario& scenario) {
    for (const std::string& section : scenario.Sections()) {
        for (const std::string& key : scenario.Keys(section)) {
            (void)scenario.Integer(section, key, 0);
            (void)scenario.Number(section, key, 0.0);
            (void)scenario.Flag(section, key, false);
            (void)scenario.Quoted(section, key);
            (void)sim::ParseScenarioInteger(scenario.Text(section, key));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sim::Scenario scenario;
    std::string error;
    if (!scenario.Parse(text, error)) {
        fuzz::Check(!error.empty(), "a refused scenario says why");
        return 0;
    }
    const std::string written = scenario.Text();
    sim::Scenario again;
    fuzz::Check(again.Parse(written, error), "a scenario's own text parses");
    fuzz::Check(again.Text() == written, "a scenario's own text reads back the same");
    for (const std::string& section : scenario.Sections()) {
        for (const std::string& key : scenario.Keys(section)) {
            fuzz::Check(again.Find(section, key) == scenario.Find(section, key),
                        "every value survives its text");
            fuzz::Check(again.Quoted(section, key) == scenario.Quoted(section, key),
                        "quoting survives its text");
        }
    }
    AskEverything(scenario);
    return 0;
}
