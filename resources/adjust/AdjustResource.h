#pragma once
// The resource ids of OstraCalAdjust: its string table (strings/adjust.def), menu and
// accelerators, dialog templates and their controls. The numbers are the tool's own; OSTRACAL's
// resources are a separate set (resources/OstracalResource.h) that this program never links.
#include "platform/os/WinTypes.h"

namespace adjust {

#define OSTRA_STRING(symbol, number, text) constexpr UINT symbol = number;
#include "resources/adjust/strings/adjust.def"
#undef OSTRA_STRING

// The document template's string, the frame's menu and accelerators and the program icon share
// IDR_MAINFRAME (128).

// Settings menu commands.
constexpr UINT ID_SETTINGS_REGISTERS = 32771;
constexpr UINT ID_SETTINGS_COMPORT = 32772;
constexpr UINT ID_SETTINGS_THRESHOLDS = 32773;
constexpr UINT ID_SETTINGS_NVRAM = 32774;

// Dialog templates.
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_COMPORT = 130;
constexpr UINT IDD_REGISTERS = 131;
constexpr UINT IDD_THRESHOLDS = 132;

// COM-port dialog: two radio groups in tab order.
constexpr int IDC_COM1 = 1000;        // "COM 1" to "COM 4": 1000 to 1003
constexpr int IDC_BAUD_19200 = 1004;  // "19200", "9600", "4800", "2400": 1004 to 1007

// Register dialog.
constexpr int IDC_TEST_COMBO = 1000;
constexpr int IDC_READ_ALL_TESTS = 1001;
constexpr int IDC_WRITE_REGISTERS = 1005;
constexpr int IDC_DAC0A = 1006;
constexpr int IDC_DAC0B = 1007;
constexpr int IDC_DAC0A_SPIN = 1008;
constexpr int IDC_DAC0B_SPIN = 1010;
constexpr int IDC_DAC1A = 1011;
constexpr int IDC_DAC1B = 1012;
constexpr int IDC_DAC1A_SPIN = 1013;
constexpr int IDC_DAC1B_SPIN = 1014;
constexpr int IDC_PB_CONFIG = 1015;
constexpr int IDC_PB_CONFIG_SPIN = 1016;
constexpr int IDC_PROGRESS = 1017;
constexpr int IDC_DMM_GND_SELECT = 1018;
constexpr int IDC_CURR_CODE_EXEC = 1019;
constexpr int IDC_NEXT_RESET_EXEC = 1020;
constexpr int IDC_WRITE_SELECTED_TEST = 1021;
constexpr int IDC_DEFAULT_ALL_TESTS = 1024;
constexpr int IDC_PULSE = 1025;
constexpr int IDC_PULSE_SPIN = 1026;
constexpr int IDC_DMM_MUX = 1027;
constexpr int IDC_DMM_MUX_SPIN = 1028;
constexpr int IDC_SH_CLOCK = 1029;
constexpr int IDC_SH_CLOCK_SPIN = 1030;
constexpr int IDC_CLOCK_ENABLE = 1031;
constexpr int IDC_LATCH_DAC = 1032;
constexpr int IDC_RESERVED = 1033;
constexpr int IDC_OUTPUT_ENABLE = 1034;
constexpr int IDC_RESET = 1035;
constexpr int IDC_WRITE_ALL_TESTS = 1036;
constexpr int IDC_SH_DATA0 = 1037;
constexpr int IDC_SH_DATA0_SPIN = 1038;
constexpr int IDC_SH_DATA1 = 1039;
constexpr int IDC_SH_DATA1_SPIN = 1040;
constexpr int IDC_PROGRESS_GROUP = 1041;
constexpr int IDC_DEFAULT_SELECTED_TEST = 1042;
constexpr int IDC_READ_SELECTED_TEST = 1045;
constexpr int IDC_CONTROL_GROUP = 1046;
constexpr int IDC_PB_CONFIG_GROUP = 1047;
constexpr int IDC_DMM_MUX_GROUP = 1048;

// Threshold dialog.
constexpr int IDC_GP_THRESHOLD = 1022;
constexpr int IDC_GP_THRESHOLD_SPIN = 1023;
constexpr int IDC_HD_DESKEW_THRESHOLD = 1002;
constexpr int IDC_HD_DESKEW_THRESHOLD_SPIN = 1003;
constexpr int IDC_HD_SH_DATA0_THRESHOLD = 1004;
constexpr int IDC_HD_SH_DATA0_THRESHOLD_SPIN = 1005;
constexpr int IDC_HD_SH_DATA1_THRESHOLD = 1006;
constexpr int IDC_HD_SH_DATA1_THRESHOLD_SPIN = 1007;
constexpr int IDC_DP_THRESHOLD = 1008;
constexpr int IDC_DP_THRESHOLD_SPIN = 1009;
constexpr int IDC_SETTING_UP = 1010;

// The About box's version line.
constexpr const char* kAdjustVersion = "5.6.047.0";

}  // namespace adjust
