#pragma once
// The wizard's first page, where the procedures are chosen: the looping mode, the probe or fixture
// type, and one check box per procedure under the heading of its set-up group. The page arranges
// the headings and boxes itself, one step apart, from the two hidden position markers.
#include "platform/ui/DialogTemplate.h"

namespace ostra {

// 130 is the probe flash dialog's.
constexpr UINT IDD_WIZ_PROCS_PAGE = 135;

// Looping: the radios in LoopType order (their tab order) and the count beside "For Count".
constexpr int IDC_LOOPING_GROUP = 1041;
constexpr int IDC_LOOP_SINGLE_SHOT = 1042;
constexpr int IDC_LOOP_FOR_COUNT = 1045;
constexpr int IDC_LOOP_UNTIL_FAIL = 1043;
constexpr int IDC_LOOP_CONTINUOUS = 1044;
constexpr int IDC_LOOP_COUNT = 1046;

constexpr int IDC_PROBE_LIST_LABEL = 1145;
constexpr int IDC_PROBE_LIST = 1144;

// The markers: a heading goes at the left edge of the first, a check box at that of the second;
// the distance between their tops is the step between lines.
constexpr int IDC_POS1 = 1034;
constexpr int IDC_POS2 = 1036;

// The explanatory texts, all at one place.
constexpr int IDC_TEXT_TARN_ADJUSTMENT = 1012;
constexpr int IDC_TEXT_TARN_VERIFICATION = 1013;
constexpr int IDC_TEXT_PROBE_VENDOR = 1138;

// Indexed by SetupType and by ProcType.
constexpr int kGroupHeadingIds[8] = {1031, 1030, 1039, 1059, 1032, 1033, 1066, 1137};
constexpr int kProcedureCheckBoxIds[18] = {1015, 1057, 1056, 1020, 1022, 1040, 1024, 1065, 1060,
                                           1054, 1055, 1026, 1027, 1058, 1028, 1029, 1067, 1136};

void AddWizardProcsPage(plat::DialogTemplateTable& table);

}  // namespace ostra
