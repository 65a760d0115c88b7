#pragma once
// Dialog 132, "Pause Oscilloscope": whether the oscilloscope test pauses for visual checking.
#include "platform/ui/DialogTemplate.h"

namespace ostra {

constexpr UINT IDD_SCOPE_PAUSE = 132;
// The three radios of one group, in this order: never, on failing tests, on every test.
constexpr int IDC_SCOPE_PAUSE_NEVER = 1320;
constexpr int IDC_SCOPE_PAUSE_ON_FAIL = 1321;
constexpr int IDC_SCOPE_PAUSE_ALWAYS = 1322;
constexpr int IDC_SCOPE_PAUSE_GROUP = 1323;

void AddScopePauseDialog(plat::DialogTemplateTable& table);

}  // namespace ostra
