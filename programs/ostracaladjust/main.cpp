// OstraCalAdjust: edits the calibration fixture's stored tests and thresholds. The display (real
// windows or the scripted one) is chosen by plat::RunWithDisplay; see
// platform/ui_run/DisplayChoice.h.
#include "platform/ui_run/RunWithDisplay.h"
#include "programs/ostracaladjust/AdjustMain.h"

int main(int argc, char** argv) {
    return plat::RunWithDisplay(argc, argv, adjust::AdjustProgramMain);
}
