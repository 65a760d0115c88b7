#pragma once
// Dialogs 157 and 158, the probe activity monitor: the window "Activity" with its scroller, column
// headings and colour key, and the row that shows one half of a probe section. The code addresses
// every control by id; the rows repeat their ids, one row per half probe section.
#include "platform/ui/DialogTemplate.h"

namespace ostra {

constexpr UINT IDD_PROBE_ACTIVITY = 157;
constexpr UINT IDD_PROBE_ACTIVITY_ROW = 158;

// Window 157.
constexpr int IDC_ACTIVITY_GROUP = 1071;
// The placeholder the scroller replaces (same place, same id).
constexpr int IDC_ACTIVITY_SCROLLER = 1072;
// The colour key's bit numbers, bit 7 first (1073) to bit 0 (1080).
constexpr int IDC_ACTIVITY_BIT_LABEL_FIRST = 1073;
// The colour key's placeholders, bit 7 first (1081) to bit 0 (1088); hidden, a bar is drawn in
// their place.
constexpr int IDC_ACTIVITY_KEY_FIRST = 1081;
constexpr int IDC_ACTIVITY_CLOSE = 1111;
// The column headings over the two section names of every row.
constexpr int IDC_ACTIVITY_PROBE_HEADING_1 = 1119;
constexpr int IDC_ACTIVITY_PROBE_HEADING_2 = 1120;

// Row 158, from left to right: the clock or qualifier name and its lamp, the first section's name
// and its lamps for bits 7 (1089) to 0 (1096), the second section's name and its lamps for bits 7
// (1097) to 0 (1104).
constexpr int IDC_ACTIVITY_SECT1_LAMP_FIRST = 1089;
constexpr int IDC_ACTIVITY_SECT2_LAMP_FIRST = 1097;
constexpr int IDC_ACTIVITY_SECT1_NAME = 1105;
constexpr int IDC_ACTIVITY_SECT2_NAME = 1106;
constexpr int IDC_ACTIVITY_CLKQUAL_NAME = 1107;
constexpr int IDC_ACTIVITY_CLKQUAL_LAMP = 1108;

// The lamp of bit 0 to 7 of a row's first or second section.
constexpr int Sect1LampId(int bit) {
    return IDC_ACTIVITY_SECT1_LAMP_FIRST + 7 - bit;
}
constexpr int Sect2LampId(int bit) {
    return IDC_ACTIVITY_SECT2_LAMP_FIRST + 7 - bit;
}
// The colour key's placeholder and bit number of bit 0 to 7.
constexpr int KeyPlaceholderId(int bit) {
    return IDC_ACTIVITY_KEY_FIRST + 7 - bit;
}
constexpr int BitLabelId(int bit) {
    return IDC_ACTIVITY_BIT_LABEL_FIRST + 7 - bit;
}

// Sizes in dialog units.
constexpr int kActivityRowWidth = 252;
constexpr int kActivityRowHeight = 12;

void AddProbeActivity(plat::DialogTemplateTable& table);

}  // namespace ostra
