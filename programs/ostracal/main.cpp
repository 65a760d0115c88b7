// OSTRACAL: the service wizard of the logic analyzer. The display (real windows or the scripted
// one) is chosen by plat::RunWithDisplay; see platform/ui_run/DisplayChoice.h. "--help" and
// "--version" are answered first, without a display; then the time scale is taken, before
// anything waits.
#include "platform/ui_run/RunWithDisplay.h"
#include "programs/ostracal/OstracalMain.h"

int main(int argc, char** argv) {
    if (plat::InfoRequest request = plat::FindInfoRequest(argc, argv); request != plat::InfoRequest::None)
        return ostra::OstracalAnswerInfoRequest(request);
    if (const int refused = ostra::OstracalApplyTimeScale(); refused != 0)
        return refused;
    return plat::RunWithDisplay(argc, argv, ostra::OstracalProgramMain);
}
