#pragma once
// "Deskew" (adjustment, set-up group Module+Probe Timing): the module measures and corrects the
// skew of its channels against a deskew stimulus, one probe section at a time, and a last step
// stores the new alignment. On the older generations the fixture board drives the stimulus (the
// probe under test on its DESKEW DATA pins, another on DESKEW REF); on Tarn modules a deskew
// test fixture in one of the module's own probe connectors does.
//
// The results page runs the procedure once for each section 0 to n - 1 and then with section n,
// the store step. State across the runs lives in the wizard data: GlobalFail (set by the results
// page on any Fail) keeps a failed pass from being stored, DeskewDisabled ends the pass after an
// error or abort (the later sections and the store step are Not Run).
#include "app/core/KalderType.h"
#include "procedures/CProcedure.h"

class CProcDeskew : public CProcedure {
public:
    // The fixture's deskew signals settle this long after the set-up.
    static constexpr DWORD kFixtureSettleMs = 2000;
    // Second-model boards below this version have no deskew signals.
    static constexpr BYTE kFirstDeskewCal2Version = 0x20;

    using CProcedure::CProcedure;

    StatusType LaunchProcedure() override;
    // One section: stimulus, module set-up, probe identification, the alignment and its report.
    StatusType RunDeskew();
    StatusType InitDeskewStimulus();
    StatusType InitDeskewModule();
    StatusType KalderDeskewSetup();

    // What a Tarn module aligns and reports for a probe type on a section: the channel groups
    // sent with the run (empty: none, the whole section) and the channels reported. A probe type
    // the module cannot align is not `supported`. `headerName` is the probe header's model
    // ("QX-32+CQ" adds the clock/qualifier channel).
    struct TarnChannels {
        bool supported = false;
        CString groups;
        int first = 0;
        int last = kSectionChannels - 1;
    };
    static TarnChannels TarnChannelsFor(CAcqModule& module, int section, ProbeType probe,
                                        const CString& headerName);
    // A deskew test fixture of the auxiliary probes, which drives them without its outputs on.
    static bool ServesAuxiliaryProbes(const CString& companion);

    // The fixture template of the deskew signals (shared with the merged deskew): CONTROL 0x98,
    // no channel routed, the DMM mux's clock routing for the probes that take it, the pulse and
    // set-up-and-hold registers at rest; then the settling wait.
    static StatusType LoadDeskewTemplate(CProcedure& procedure, ProbeType probe);

private:
    // The store step (section n).
    StatusType StoreDeskew();
    // The alignment of an older-generation module and of a Tarn module, with their reports.
    StatusType RunKalderAlignment(ProbeType probe);
    StatusType RunTarnAlignment(ProbeType probe, const CString& headerName);

    int m_TestFixtureSection = -1;
    BYTE m_KalderBoardVersion = 0;
    KalderType m_KalderBoardType = KalderTypeNone;
};
