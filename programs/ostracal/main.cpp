// OSTRACAL: the service wizard of the logic analyzer. The display (real windows or the scripted
// one) is chosen by plat::RunWithDisplay; see platform/ui_run/DisplayChoice.h.
#include "platform/ui_run/RunWithDisplay.h"
#include "programs/ostracal/OstracalMain.h"

int main(int argc, char** argv) {
    return plat::RunWithDisplay(argc, argv, ostra::OstracalProgramMain);
}
