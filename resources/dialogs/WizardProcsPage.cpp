/*
 * Builds the wizard page on which procedures, looping and a probe type are chosen. Parallel arrays
 * give each group its heading and each procedure its text and group, and AddWizardProcsPage walks
 * them to stack the left column. The right column holds controls and hidden texts that overlap, so
 * the page's code has to show a suitable subset. Every procedure gets its check box here, whether
 * or not the page will show it.
 */
#include "resources/dialogs/WizardProcsPage.h"

#include "resources/dialogs/WizardPageTemplates.h"

namespace ostra {
namespace {

// Indexed by the group numbers in kGroupOf. The doubled '&&' is displayed as a single '&'.
constexpr const char* kGroupHeadings[8] = {
    "Probe+PIC Procedure",
    "Module+MIC Procedures",
    "Certification Procedure",
    "Module+Probe Gain && Offset Procedures",
    "Module+Probe Timing Procedures",
    "Setup and Hold Procedure",
    "Merged Deskew Procedure",
    "Restore Factory Defaults",
};

// The index is the procedure number and must match kGroupOf and kProcedureCheckBoxIds. Texts
// repeat, such as "Threshold" at 5 (group 2) and 7 (group 3), so a text does not identify a
// procedure.
constexpr const char* kProcedureTexts[18] = {
    "Input Resistance",
    "Digital G/O Characterization",
    "Analog G/O Characterization",
    "Digital Gain and Offset",
    "Analog Gain and Offset",
    "Threshold",
    "Probe Gain and Offset",
    "Threshold",
    "Analog Gain and Offset",
    "Characterize Thresholds",
    "Characterize Analog Path",
    "Deskew",
    "Pulse Width",
    "Timebase",
    "Analog Output to Oscilloscope",
    "Setup and Hold",
    "Merged Deskew",
    "Deskew and Merged Deskew",
};

// The group of each procedure (the procedures of a group are contiguous).
constexpr int kGroupOf[18] = {1, 1, 1, 1, 1, 2, 0, 3, 3, 3, 3, 4, 4, 4, 4, 5, 6, 7};

// The procedures' column: a heading at x 7, its boxes at x 15, one step (8 units) apart from y 40.
constexpr int kHeadingX = 7;
constexpr int kCheckX = 15;
constexpr int kFirstLineY = 40;
constexpr int kStep = 8;
// The right column: looping, the probe list and the explanatory texts.
constexpr int kRightX = 172;
// 172 + 141 = 313, which keeps the 7 unit margin on a page 320 wide.
constexpr int kRightWidth = 141;

const char* kTarnAdjustmentText =
    "Select Deskew to remove skew from a module and probe combination.\n\nSelect Merged Deskew to remove "
    "skew between merged modules.\n\nSelect Restore Factory Defaults to return the module to its factory "
    "deskew settings.";
const char* kTarnVerificationText =
    "Select Setup and Hold to verify the deskew settings of a module and probe combination.";
const char* kProbeVendorText =
    "Begin by choosing a probe type below.\n\nNext, select from the procedures to the right.\n\nEach group "
    "of procedures requires a different setup.";

}  // namespace

void AddWizardProcsPage(plat::DialogTemplateTable& table) {
    plat::DialogTemplate page(IDD_WIZ_PROCS_PAGE, "", kWizardPageWidth, kWizardPageHeight, WS_CHILD);
    page.Static(IDC_WIZ_TITLE, "", 7, 5, 306, 10, SS_NOPREFIX)
        .Static(IDC_WIZ_SLOT_MODULE, "", 7, 18, 200, 8, SS_NOPREFIX)
        .Static(IDC_WIZ_SERIAL, "", 7, 28, 200, 8, SS_NOPREFIX)
        .Button(IDC_BUTTON_PROBE_ACTIVITY, "Probe Activity Monitor", 213, 18, 100, 14, WS_TABSTOP)
        .Hidden();

    // "For Count" is narrower than the other radios: it ends at x 232, so that the count field
    // fits beside it at 234.
    page.GroupBox(IDC_LOOPING_GROUP, "Looping:", kRightX, 40, kRightWidth, 58)
        .Radio(IDC_LOOP_SINGLE_SHOT, "Single Shot", kRightX + 8, 51, 60, 10, true)
        .Radio(IDC_LOOP_FOR_COUNT, "For Count", kRightX + 8, 62, 52, 10)
        .Radio(IDC_LOOP_UNTIL_FAIL, "Until Fail", kRightX + 8, 73, 60, 10)
        .Radio(IDC_LOOP_CONTINUOUS, "Continuous", kRightX + 8, 84, 60, 10)
        .Edit(IDC_LOOP_COUNT, kRightX + 62, 61, 50, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    // LBS_NOINTEGRALHEIGHT keeps the list at exactly the given height instead of shrinking it to
    // whole rows.
    page.Static(IDC_PROBE_LIST_LABEL, "Select Probe or Fixture Type", kRightX, 104, kRightWidth, 8)
        .ListBox(IDC_PROBE_LIST, kRightX, 114, kRightWidth, 107,
                 LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP);

    // Laid out as if every procedure were shown; the page moves what it shows.
    int y = kFirstLineY;
    // Group 0 puts its heading at y 40 and its only box, procedure 6, at 48. Group 1 then starts
    // at 64 with boxes from 72 to 104. From group 5 on, at y 240, the controls lie below the
    // page's height of 230 and can be seen only once the page has moved them up.
    for (int setup = 0; setup < 8; ++setup) {
        page.Static(kGroupHeadingIds[setup], kGroupHeadings[setup], kHeadingX, y, 155, 8);
        for (int proc = 0; proc < 18; ++proc) {
            if (kGroupOf[proc] != setup)
                continue;
            y += kStep;
            page.CheckBox(kProcedureCheckBoxIds[proc], kProcedureTexts[proc], kCheckX, y, 150, 8, WS_TABSTOP);
        }
        // One step passes the last box and the other leaves a blank line before the next heading.
        y += 2 * kStep;
    }
    // These hidden statics stand exactly where the first heading (7, 40) and the first check box
    // (15, 48) are placed.
    page.Static(IDC_POS1, "Pos1", kHeadingX, kFirstLineY, 20, 8)
        .Hidden()
        .Static(IDC_POS2, "Pos2", kCheckX, kFirstLineY + kStep, 20, 8)
        .Hidden();

    // All three texts start where the looping group does, so they cannot be shown together with it
    // or with each other. The probe vendor text ends at y 100 and leaves the probe list, whose
    // label is at 104, uncovered; the other two reach down to 150 and would overlap it.
    page.Static(IDC_TEXT_TARN_ADJUSTMENT, kTarnAdjustmentText, kRightX, 40, kRightWidth, 110)
        .Hidden()
        .Static(IDC_TEXT_TARN_VERIFICATION, kTarnVerificationText, kRightX, 40, kRightWidth, 110)
        .Hidden()
        .Static(IDC_TEXT_PROBE_VENDOR, kProbeVendorText, kRightX, 40, kRightWidth, 60)
        .Hidden();
    table.Add(page);
}

}  // namespace ostra
