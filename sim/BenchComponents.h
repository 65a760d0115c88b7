#pragma once
#include <memory>
#include <vector>

#include "sim/core/SimComponent.h"

namespace sim {

// Creates every component of the bench, in start order.
std::vector<std::unique_ptr<SimComponent>> CreateBenchComponents();

}  // namespace sim
