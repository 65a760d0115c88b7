#pragma once
// Short name for the program's resource ids.
#include "resources/OstracalResource.h"
