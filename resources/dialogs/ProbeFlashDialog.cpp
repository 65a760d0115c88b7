/*
 * Lays out the probe identity dialog as rows of a label and a value, and adds it to the caller's
 * table. The value fields start empty and have ids so that the dialog's code can fill them, while
 * the labels share IDC_STATIC.
 */
#include "resources/dialogs/ProbeFlashDialog.h"

namespace ostra {

void AddProbeFlashDialog(plat::DialogTemplateTable& table) {
    // Labels end at x 104 and values start at 110, which leaves a gap of 6.
    constexpr int kLabelX = 14;
    constexpr int kLabelWidth = 90;
    constexpr int kValueX = 110;
    constexpr int kValueWidth = 120;
    plat::DialogTemplate dialog(IDD_PROBE_FLASH, "Probe Flash", 245, 134);
    // The read-only rows are 14 units apart. The edit boxes are 12 high against 8 for a label, so
    // each starts 2 units above its label to keep the text level. OK and Cancel are centred, with
    // 66 units free on either side.
    dialog.Static(IDC_STATIC, "Probe Type:", kLabelX, 10, kLabelWidth, 8)
        .Static(IDC_PROBE_FLASH_TYPE, "", kValueX, 10, kValueWidth, 8)
        .Static(IDC_STATIC, "Max. mV Pos./Neg.:", kLabelX, 24, kLabelWidth, 8)
        .Static(IDC_PROBE_FLASH_MAX_MV, "", kValueX, 24, kValueWidth, 8)
        .Static(IDC_STATIC, "Max./Min. mV Range:", kLabelX, 38, kLabelWidth, 8)
        .Static(IDC_PROBE_FLASH_RANGE_MV, "", kValueX, 38, kValueWidth, 8)
        .Static(IDC_STATIC, "Attenuation:", kLabelX, 52, kLabelWidth, 8)
        .Static(IDC_PROBE_FLASH_ATTENUATION, "", kValueX, 52, kValueWidth, 8)
        .Static(IDC_STATIC, "Manufacturing Date:", kLabelX, 66, kLabelWidth, 8)
        .Static(IDC_PROBE_FLASH_DATE, "", kValueX, 66, kValueWidth, 8)
        .Static(IDC_STATIC, "Serial Number:", kLabelX, 82, kLabelWidth, 8)
        .Edit(IDC_PROBE_FLASH_SERIAL, kValueX, 80, 60, 12)
        .Static(IDC_STATIC, "Lot Number:", kLabelX, 98, kLabelWidth, 8)
        .Edit(IDC_PROBE_FLASH_LOT, kValueX, 96, 80, 12)
        .DefButton(IDOK, "OK", 66, 114, 50, 14)
        .Button(IDCANCEL, "Cancel", 129, 114, 50, 14);
    table.Add(dialog);
}

}  // namespace ostra
