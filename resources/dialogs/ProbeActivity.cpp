#include "resources/dialogs/ProbeActivity.h"

namespace ostra {
namespace {

// Where the lamps of a row start and how far apart they are (a lamp is 10 by 16 pixels).
constexpr int kClkQualLampX = 24;
constexpr int kSect1NameX = 36;
constexpr int kSect1LampX = 74;
constexpr int kSect2NameX = 144;
constexpr int kSect2LampX = 182;
constexpr int kLampPitch = 8;
constexpr int kNameWidth = 36;

// The scroller's place inside the group box; the headings stand above the row's columns.
constexpr int kScrollerX = 13;
constexpr int kScrollerY = 24;
constexpr int kScrollerWidth = 260;
constexpr int kScrollerHeight = 102;
// The colour key to the right of the group box: bit number and bar, bit 7 at the top.
constexpr int kKeyLabelX = 290;
constexpr int kKeyBarX = 302;
constexpr int kKeyTop = 30;
constexpr int kKeyPitch = 11;

plat::DialogTemplate ActivityWindow() {
    plat::DialogTemplate t(IDD_PROBE_ACTIVITY, "Activity", 339, 138, WS_SYSMENU | WS_CAPTION | WS_VISIBLE);
    t.Static(IDC_STATIC, "Clk/Qual", kScrollerX, 8, 32, 8)
        .Static(IDC_ACTIVITY_PROBE_HEADING_1, "Probe", kScrollerX + kSect1NameX, 8, kNameWidth, 8)
        .Static(IDC_ACTIVITY_PROBE_HEADING_2, "Probe", kScrollerX + kSect2NameX, 8, kNameWidth, 8)
        .GroupBox(IDC_ACTIVITY_GROUP, "", 7, 16, 272, 116)
        .Frame(IDC_ACTIVITY_SCROLLER, kScrollerX, kScrollerY, kScrollerWidth, kScrollerHeight);
    const char* const bits[8] = {"7", "6", "5", "4", "3", "2", "1", "0"};
    for (int i = 0; i < 8; ++i)
        t.Static(IDC_ACTIVITY_BIT_LABEL_FIRST + i, bits[i], kKeyLabelX, kKeyTop + i * kKeyPitch, 8, 8,
                 SS_RIGHT);
    for (int i = 0; i < 8; ++i)
        t.Frame(IDC_ACTIVITY_KEY_FIRST + i, kKeyBarX, kKeyTop + i * kKeyPitch, 14, 8);
    t.DefButton(IDC_ACTIVITY_CLOSE, "Close", 282, 117, 50, 14);
    return t;
}

plat::DialogTemplate ActivityRow() {
    plat::DialogTemplate t(IDD_PROBE_ACTIVITY_ROW, "", kActivityRowWidth, kActivityRowHeight,
                           WS_CHILD | WS_VISIBLE);
    t.Static(IDC_ACTIVITY_CLKQUAL_NAME, "", 2, 2, 20, 8, SS_NOPREFIX)
        .OwnerDrawButton(IDC_ACTIVITY_CLKQUAL_LAMP, kClkQualLampX, 1, 7, 10)
        .Static(IDC_ACTIVITY_SECT1_NAME, "", kSect1NameX, 2, kNameWidth, 8, SS_NOPREFIX);
    for (int i = 0; i < 8; ++i)
        t.OwnerDrawButton(IDC_ACTIVITY_SECT1_LAMP_FIRST + i, kSect1LampX + i * kLampPitch, 1, 7, 10);
    t.Static(IDC_ACTIVITY_SECT2_NAME, "", kSect2NameX, 2, kNameWidth, 8, SS_NOPREFIX);
    for (int i = 0; i < 8; ++i)
        t.OwnerDrawButton(IDC_ACTIVITY_SECT2_LAMP_FIRST + i, kSect2LampX + i * kLampPitch, 1, 7, 10);
    return t;
}

}  // namespace

void AddProbeActivity(plat::DialogTemplateTable& table) {
    table.Add(ActivityWindow());
    table.Add(ActivityRow());
}

}  // namespace ostra
