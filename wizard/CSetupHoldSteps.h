#pragma once
// The steps of the "Setup and Hold" procedure as the wizard sees them: how many connection steps
// a probe and module take, what each is called and what the technician connects before it, and
// the two tables of the reduced test that customers run (one clock against a few sections per
// step). The wizard's pages build from these without a procedure object; the procedure itself
// reads the same tables from here.
#include <span>

#include "app/core/ProbeType.h"
#include "platform/os/CString.h"
#include "platform/os/WinTypes.h"
#include "wizard/WizTypes.h"

class CAcqModule;
class CWizData;

// One step of the reduced test. Every mask uses the module's section and clock/qualifier bit
// numbering (CAcqModule::SectionCQMaskToName): bits 0 to 7 are clocks and qualifiers, bits 8 to
// 23 the 8-channel sections.
struct HdCrippledSHConfig {
    DWORD cardWidth;   // probe sections the module must have (QX-32 table: exactly; other: at least)
    DWORD clockMask;   // the clock or qualifier under test
    DWORD enableMask;  // channels enabled in every word recognizer
    DWORD j630Mask;    // channels connected to fixture connector J630
    DWORD j620Mask;    // ... to J620
    DWORD j621Mask;    // ... to J621
    DWORD compMaskA;   // channels that are 1 in the "A" comparison words
    DWORD compMaskB;   // channels that are 1 in the "B" comparison words
};

class CSetupHoldSteps {
public:
    // The reduced-test tables: for every probe type but QX-32, and for QX-32.
    static std::span<const HdCrippledSHConfig> HighDensityTable();
    static std::span<const HdCrippledSHConfig> Qx32Table();

    // The step-th entry (from 0) that suits a module of `cardWidth` sections: for QX-32 among the
    // entries of exactly that width, for the other types among those of at most that width.
    // false when there is none.
    static bool GetHdCrippledSHConfig(ProbeType probeType, int step, int cardWidth,
                                      HdCrippledSHConfig& stepConfig);

    // The number of connection steps; 0 without a module.
    static int NumProbeSetups(ProbeType probeType, CAcqModule* pModule, UserType user);
    // The text shown with a step: the module's probe name on a Tarn module, the clock and the
    // sections of the reduced-test step for QX-31, QX-32 and QX-14 outside manufacturing, else
    // empty.
    static CString StepName(ProbeType probeType, CAcqModule* pModule, UserType user, int step);
    // What the technician connects before the step, placeholders left for the instruction page
    // (but "<DPPROBENUMBER>", which is the probe's name); empty when nothing is known.
    static CString InstructionText(CWizData* pWizData, int step);

private:
    static CString FullConnectionText(ProbeType probeType, int n, int step, const char* probeWord,
                                      const char* instrumentWord, const char* area, const char* fixtureWord);
    static CString ReducedTestText(CAcqModule& module, ProbeType probeType, int step, const char* probeWord,
                                   const char* instrumentWord, const char* area, const char* fixtureWord);
};
