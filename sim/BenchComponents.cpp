#include "sim/BenchComponents.h"

#include "sim/fixture/SimFixture.h"
#include "sim/frame/SimFrameComponent.h"
#include "sim/meters/SimMetersComponent.h"

namespace sim {

// One line per component. Each component reads its own scenario sections and does nothing when
// they are absent.
std::vector<std::unique_ptr<SimComponent>> CreateBenchComponents() {
    std::vector<std::unique_ptr<SimComponent>> components;
    components.push_back(std::make_unique<SimFrameComponent>());
    components.push_back(std::make_unique<SimFixture>());
    components.push_back(std::make_unique<SimMetersComponent>());
    return components;
}

}  // namespace sim
