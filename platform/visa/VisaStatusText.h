#pragma once
#include "platform/visa/Visa.h"

namespace plat {

// "VI_ERROR_TMO: Timeout expired before operation completed." for every status our layer can
// return; null for any other.
const char* VisaStatusText(ViStatus status);

}  // namespace plat
