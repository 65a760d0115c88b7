/*
 * Lays out the tool's four dialogs as data, each built by a function that returns a finished
 * template by value. AddAll collects them in whatever table it is given; Register does so for the
 * program's own table and hands the platform a pointer to it. Positions are written out or
 * computed from a row index, so moving one control usually means checking its neighbours and the
 * group box around it.
 */
#include "resources/adjust/AdjustDialogTemplates.h"

#include "resources/adjust/AdjustResource.h"

namespace adjust {
namespace {

constexpr DWORD kModal = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The platform is given this table's address, so it has to outlive every dialog. A function-local
// static does, and it is built on first use.
plat::DialogTemplateTable& ProgramTable() {
    static plat::DialogTemplateTable table;
    return table;
}

// A hexadecimal field: its label, the edit and the spin beside it.
void HexField(plat::DialogTemplate& t, const char* label, int edit, int spin, int x, int y, int editWidth) {
    // The parts are placed from x: with x = 14 and editWidth = 30 the label starts at 14, the edit
    // covers 54 to 84 and the spin 84 to 94. The label sits 2 lower to line up with the text in
    // the edit. ES_UPPERCASE only folds case; it does not limit input to hexadecimal digits.
    t.Static(IDC_STATIC, label, x, y + 2, 38, 8)
        .Edit(edit, x + 40, y, editWidth, 12, ES_UPPERCASE)
        .Spin(spin, x + 40 + editWidth, y, 10, 12);
}

}  // namespace

plat::DialogTemplate AboutDialogTemplate() {
    plat::DialogTemplate t(IDD_ABOUTBOX, "About OstraCalAdjust", 217, 55, kModal);
    t.Icon(IDC_STATIC, 11, 17)
        .Static(IDC_STATIC, "OstraCalAdjust Calibration Application", 40, 10, 170, 8, SS_NOPREFIX)
        .Static(IDC_STATIC, "Version", 40, 25, 30, 8)
        .Static(IDC_STATIC, kAdjustVersion, 72, 25, 80, 8, SS_NOPREFIX)
        .DefButton(IDOK, "OK", 160, 34, 50, 14, WS_GROUP | WS_TABSTOP);
    return t;
}

plat::DialogTemplate ComPortDialogTemplate() {
    plat::DialogTemplate t(IDD_COMPORT, "COM Port Settings", 186, 90, kModal);
    t.GroupBox(IDC_STATIC, "COM Port", 7, 7, 80, 62);
    const char* const ports[] = {"COM 1", "COM 2", "COM 3", "COM 4"};
    // Button i gets id IDC_COM1 + i, so the captions must stay in id order: "COM 3" is 1002, at y
    // = 43. Only the first button is a tab stop.
    for (int i = 0; i < 4; ++i)
        t.Radio(IDC_COM1 + i, ports[i], 15, 19 + 12 * i, 60, 10, i == 0, i == 0 ? WS_TABSTOP : 0);
    // WS_GROUP ends the port buttons' group here, so choosing a baud rate does not clear the
    // chosen port. The OK button's WS_GROUP closes the rate group in the same way.
    t.GroupBox(IDC_STATIC, "Baud Rate", 97, 7, 80, 62, WS_GROUP);
    const char* const rates[] = {"19200", "9600", "4800", "2400"};
    // The ids run with the list, not with the speed: 1004 is 19200 and 1007 is 2400.
    for (int i = 0; i < 4; ++i)
        t.Radio(IDC_BAUD_19200 + i, rates[i], 105, 19 + 12 * i, 60, 10, i == 0, i == 0 ? WS_TABSTOP : 0);
    t.DefButton(IDOK, "OK", 73, 72, 50, 14, WS_GROUP).Button(IDCANCEL, "Cancel", 127, 72, 50, 14);
    return t;
}

// The caption is the board's name and the mode, set when the dialog opens.
plat::DialogTemplate RegisterDialogTemplate() {
    plat::DialogTemplate t(IDD_REGISTERS, "Board Registers", 345, 232, kModal);
    // The label's access key moves the focus to the next control that can take it, so the combo
    // box must directly follow the label.
    t.Static(IDC_STATIC, "&Test:", 7, 9, 24, 8).ComboBox(IDC_TEST_COMBO, 33, 7, 70, 140);

    t.GroupBox(IDC_STATIC, "DAC 0", 7, 26, 100, 46);
    HexField(t, "A", IDC_DAC0A, IDC_DAC0A_SPIN, 14, 38, 30);
    HexField(t, "B", IDC_DAC0B, IDC_DAC0B_SPIN, 14, 54, 30);
    t.GroupBox(IDC_STATIC, "DAC 1", 112, 26, 100, 46);
    HexField(t, "A", IDC_DAC1A, IDC_DAC1A_SPIN, 119, 38, 30);
    HexField(t, "B", IDC_DAC1B, IDC_DAC1B_SPIN, 119, 54, 30);

    t.GroupBox(IDC_STATIC, "Pulse and Setup/Hold", 7, 76, 205, 46);
    HexField(t, "Pulse", IDC_PULSE, IDC_PULSE_SPIN, 14, 88, 20);
    HexField(t, "SH Clock", IDC_SH_CLOCK, IDC_SH_CLOCK_SPIN, 112, 88, 20);
    HexField(t, "SH Data 0", IDC_SH_DATA0, IDC_SH_DATA0_SPIN, 14, 104, 20);
    HexField(t, "SH Data 1", IDC_SH_DATA1, IDC_SH_DATA1_SPIN, 112, 104, 20);

    // These groups have ids of their own, unlike the boxes that share IDC_STATIC, so code can find
    // each one at run time. Their captions serve as labels, which is why the fields are placed by
    // hand instead of through HexField; the spin still starts at the edit's right edge, 234 + 44 =
    // 278.
    t.GroupBox(IDC_PB_CONFIG_GROUP, "PB Config", 226, 7, 112, 30);
    t.Edit(IDC_PB_CONFIG, 234, 19, 44, 12, ES_UPPERCASE).Spin(IDC_PB_CONFIG_SPIN, 278, 19, 10, 12);
    t.GroupBox(IDC_DMM_MUX_GROUP, "DMM Mux", 226, 40, 112, 30);
    t.Edit(IDC_DMM_MUX, 234, 52, 20, 12, ES_UPPERCASE).Spin(IDC_DMM_MUX_SPIN, 254, 52, 10, 12);

    t.GroupBox(IDC_CONTROL_GROUP, "Control Register", 226, 74, 112, 112);
    // The check box ids are not consecutive (1031 to 1034, then 1018 to 1020, then 1035), so each
    // is listed with its caption instead of being computed from the row.
    const struct {
        int id;
        const char* text;
    } bits[] = {
        {IDC_CLOCK_ENABLE, "Clock enable"},
        {IDC_LATCH_DAC, "Latch DAC"},
        {IDC_RESERVED, "Reserved"},
        {IDC_OUTPUT_ENABLE, "Output enable"},
        {IDC_DMM_GND_SELECT, "DMM Gnd select"},
        {IDC_CURR_CODE_EXEC, "Curr code exec"},
        {IDC_NEXT_RESET_EXEC, "Next-reset exec"},
        {IDC_RESET, "Reset"},
    };
    for (int i = 0; i < 8; ++i) {
        t.CheckBox(bits[i].id, bits[i].text, 234, 86 + 12 * i, 96, 10);
        // Disabled applies to the control added last, so this test has to come right after the
        // CheckBox call.
        if (bits[i].id == IDC_RESERVED)
            t.Disabled();
    }

    t.Button(IDC_WRITE_REGISTERS, "Write &Registers", 7, 128, 70, 14)
        .Button(IDC_WRITE_SELECTED_TEST, "&Write Selected Test", 80, 128, 70, 14)
        .Button(IDC_WRITE_ALL_TESTS, "Write A&ll Tests", 153, 128, 70, 14)
        .Button(IDC_DEFAULT_SELECTED_TEST, "&Default Selected Test", 7, 146, 70, 14)
        .Button(IDC_DEFAULT_ALL_TESTS, "Default &All Tests", 80, 146, 70, 14)
        .Button(IDC_READ_SELECTED_TEST, "R&ead Selected Test", 7, 164, 70, 14)
        .Button(IDC_READ_ALL_TESTS, "Read All &Tests", 80, 164, 70, 14);

    // The frame and the bar are hidden separately, so code that shows progress has to reveal both.
    t.GroupBox(IDC_PROGRESS_GROUP, "Progress", 7, 184, 216, 28).Hidden();
    t.Progress(IDC_PROGRESS, 14, 196, 202, 9).Hidden();
    t.DefButton(IDOK, "Close", 288, 211, 50, 14);
    return t;
}

plat::DialogTemplate ThresholdDialogTemplate() {
    // Control ids are unique only within one dialog: 1005 is a spin here and the Write Registers
    // button in the register dialog.
    plat::DialogTemplate t(IDD_THRESHOLDS, "Thresholds", 250, 178, kModal);
    t.Static(IDC_STATIC,
             "Before performing a threshold measurement, select the corresponding threshold field first. "
             "This insures OstraCal is programmed for the selected measurement.",
             7, 7, 236, 26);
    const struct {
        const char* label;
        int edit;
        int spin;
    } fields[] = {
        {"QX-21: DC", IDC_GP_THRESHOLD, IDC_GP_THRESHOLD_SPIN},
        {"QX-X1: DC", IDC_HD_DESKEW_THRESHOLD, IDC_HD_DESKEW_THRESHOLD_SPIN},
        {"QX-X1: S/H Data 0", IDC_HD_SH_DATA0_THRESHOLD, IDC_HD_SH_DATA0_THRESHOLD_SPIN},
        {"QX-X1: S/H Data 1", IDC_HD_SH_DATA1_THRESHOLD, IDC_HD_SH_DATA1_THRESHOLD_SPIN},
        {"QX-X3: DC and S/H", IDC_DP_THRESHOLD, IDC_DP_THRESHOLD_SPIN},
    };
    // Rows are 16 apart, so the fifth covers y = 102 to 114, clear of the hidden line at 122. A
    // sixth would reach 130 and overlap it, and the count of 5 is written out here, apart from the
    // list. ES_NUMBER takes digits only, so a minus sign cannot be typed.
    for (int i = 0; i < 5; ++i) {
        const int y = 38 + 16 * i;
        t.Static(IDC_STATIC, fields[i].label, 7, y + 2, 90, 8)
            .Edit(fields[i].edit, 100, y, 32, 12, ES_NUMBER)
            .Spin(fields[i].spin, 132, y, 10, 12)
            .Static(IDC_STATIC, "mV", 146, y + 2, 14, 8);
    }
    t.Static(IDC_SETTING_UP, "Setting up OstraCal...", 7, 122, 160, 8).Hidden();
    t.Static(IDC_STATIC,
             "To write all threshold values to OstraCal, use the OK button.\n\nTo prevent threshold values "
             "from being written to OstraCal, use the Cancel button.",
             7, 134, 176, 40);
    t.DefButton(IDOK, "OK", 193, 134, 50, 14).Button(IDCANCEL, "Cancel", 193, 152, 50, 14);
    return t;
}

void AdjustDialogs::AddAll(plat::DialogTemplateTable& table) {
    table.Add(AboutDialogTemplate());
    table.Add(ComPortDialogTemplate());
    table.Add(RegisterDialogTemplate());
    table.Add(ThresholdDialogTemplate());
}

void AdjustDialogs::Register() {
    // A repeated call finds the table filled and only installs it again, so no template is added
    // twice.
    if (ProgramTable().Size() == 0)
        AddAll(ProgramTable());
    plat::SetDialogTemplates(&ProgramTable());
}

const plat::DialogTemplateTable& AdjustDialogs::Table() {
    // Empty until Register has run, since nothing else here fills it.
    return ProgramTable();
}

}  // namespace adjust
