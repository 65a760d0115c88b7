// OstraCalAdjust: edits the calibration fixture's stored tests and thresholds. The display (real
// windows or the scripted one) is chosen by plat::RunWithDisplay; see
// platform/ui_run/DisplayChoice.h.
#include "platform/ui_run/RunWithDisplay.h"
#include "programs/ostracaladjust/AdjustMain.h"

int main(int argc, char** argv) {
    // Taken before the document argument: "--help" and "--version" open no file.
    if (plat::InfoRequest request = plat::FindInfoRequest(argc, argv); request != plat::InfoRequest::None)
        return adjust::AdjustAnswerInfoRequest(request);
    return plat::RunWithDisplay(argc, argv, adjust::AdjustProgramMain);
}
