#pragma once
// The results page of a connection step while the procedures are not part of the program: it
// names the step as the results page will and lists the procedures the step would run, in the
// page-and-status frame of the real one. The last page of the sheet offers Finish (an unattended
// run presses it by itself).
#include "wizard/CWizBasePage.h"

class CWizStandInResultPage : public CWizBasePage {
public:
    // setup: a SetupType, or any other value for a step without procedures; section: -1 for none.
    CWizStandInResultPage(CWizData* wizData, int setup, int section);

    int Setup() const { return m_setup; }
    int Section() const { return m_section; }
    // The lines the page lists.
    void ListedLines(CStringArray& lines);

    BOOL OnSetActive() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnQueryCancel() override;

private:
    bool IsLastPage() const;

    int m_setup;
    int m_section;
};
