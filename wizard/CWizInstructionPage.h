#pragma once
// The page before every connection step: how to cable the module, probe, fixture and bench
// instruments for the step the next results page runs. The text is chosen by set-up group,
// section, mode, module kind, probe type and the concise option, its placeholders filled with the
// names of the actual fixture, probes, sections, reference channels and slots, and everything is
// recomputed on each activation. Leaving with Next may first ask for the oscilloscope pause, or
// for a probe vendor's new probe its identity (the probe flash dialog).
#include <array>

#include "platform/os/CString.h"
#include "wizard/CWizBasePage.h"

class CAcqModule;

class CWizInstructionPage : public CWizBasePage {
public:
    // The placeholders, in the order they are filled.
    enum Placeholder {
        PhKalderName,
        PhGpProbeNumber,
        PhHdProbeNumber,
        PhProbeName,
        PhSection,
        PhSectionPlusOne,
        PhPaddleboardName,
        PhSectionConcise,
        PhMasterRefChan,
        PhMasterSlots,
        PhSlaveRefChan,
        PhSlaveSlots,
        kNumPlaceholders,
    };
    static const char* PlaceholderText(Placeholder placeholder);

    // section: the probe section or step, -1 for none.
    CWizInstructionPage(CWizData* wizData, SetupType setup, int section);

    SetupType Setup() const { return m_setup; }
    int Section() const { return m_section; }

    // The chosen text, split at every line feed; placeholders not yet filled.
    void SetupInstructions(CStringArray& lines);
    // The text of one line with every placeholder replaced by its value (empty when none).
    CString FillPlaceholders(const CString& line) const;

    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL OnQueryCancel() override;

private:
    // The values of the placeholders for this step (algorithm of the page's activation).
    void ComputePlaceholders();
    CString PaddleboardText() const;
    // The user-interface name of a module's deskew reference channel for the fixture in use.
    CString ReferenceChannelName(CAcqModule* module) const;

    SetupType m_setup;
    int m_section;
    std::array<CString, kNumPlaceholders> m_values;
};
