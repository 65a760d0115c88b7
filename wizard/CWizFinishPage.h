#pragma once
// The last page of every wizard run: all results of the run in one text box, with the date of the
// last procedure cycle and the operator's name, which may be corrected here for this run. Save
// As appends them to a text file; an unattended run appends to "PvaSave.txt" in the configured
// save directory by itself and then finishes. Every save also appends the run's records as JSON
// Lines beside the text file and stores the run in the history database. Report writes the
// run's certificate. Leaving with results not saved since the page was entered asks whether to
// save first. An unattended save that fails is said once (a box, and standard error), and the run
// then ends without asking: the program's exit code says the results were not saved
// (app/core/RunOutcome.h).
#include "platform/os/CString.h"
#include "wizard/CWizBasePage.h"

class CWizFinishPage : public CWizBasePage {
public:
    explicit CWizFinishPage(CWizData* wizData);

    // "Verification - Results": the first line of a saved block and the page's title.
    void GetPurpose(CString& text);
    // The block a save writes now.
    CString ResultBlock();
    // Whether the results were written since the page was last entered.
    BOOL Saved() const { return m_saved; }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnSetActive() override;
    void OnSaveButton();
    // Writes the run's printable certificate to the file the operator picks.
    void OnReportButton();
    void OnTimer(UINT_PTR id) override;
    BOOL OnWizardFinish() override;
    BOOL OnQueryCancel() override;

private:
    // Saves as the Save As button does; true when the file was written.
    bool Save();
    // Where to save: the unattended file, or the one the operator picks (empty when cancelled).
    CString ChooseFile();
    // The run's records beside the text file at `path`, and the run in the history; a failure
    // of either is said in a box (the history's on standard error too) and changes nothing else.
    void SaveRunData(const CString& path);
    // Asks to save results not yet saved; true when the wizard may end.
    bool MayLeave();

    CString m_resultsText;
    int m_saved = 0;
    // The last save since the page was entered failed.
    bool m_saveFailed = false;
};
