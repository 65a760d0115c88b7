/*
 * Gives the default answers of a component that takes no change while the bench runs: each
 * question is answered false and each change is refused with a reason naming the component.
 */
#include "sim/core/SimComponent.h"

namespace sim {

// `probes` is left untouched, so it is meaningful only after true.
bool SimComponent::HasModule(const std::string&, int&) const {
    return false;
}

bool SimComponent::Recable(const Scenario&, const std::string& module, std::string& why) {
    why = std::string(Name()) + " plays no module " + module;
    return false;
}

bool SimComponent::TakesFaults(const std::string&) const {
    return false;
}

bool SimComponent::ApplyFaults(const Scenario&, const Scenario&, const std::string& changed,
                               std::string& why) {
    why = std::string(Name()) + " takes no fault " + changed;
    return false;
}

bool SimComponent::HasPic() const {
    return false;
}

bool SimComponent::MovePic(std::optional<int>, std::string& why) {
    why = std::string(Name()) + " has no PIC";
    return false;
}

}  // namespace sim
