#pragma once
// Dialog 130, "Probe Flash": the identity a probe vendor writes into a new probe's header memory,
// labels on the left and values on the right.
#include "platform/ui/DialogTemplate.h"

namespace ostra {

constexpr UINT IDD_PROBE_FLASH = 130;
constexpr int IDC_PROBE_FLASH_SERIAL = 1047;  // edit, at most 7 characters
constexpr int IDC_PROBE_FLASH_LOT = 1048;     // edit, at most 10 characters
constexpr int IDC_PROBE_FLASH_TYPE = 1049;
constexpr int IDC_PROBE_FLASH_MAX_MV = 1050;
constexpr int IDC_PROBE_FLASH_RANGE_MV = 1051;
constexpr int IDC_PROBE_FLASH_ATTENUATION = 1052;
constexpr int IDC_PROBE_FLASH_DATE = 1053;

void AddProbeFlashDialog(plat::DialogTemplateTable& table);

}  // namespace ostra
