#pragma once
// The run's journal: the run's records appended to the JSON Lines file beside the unattended
// result file (the save directory's "PvaSave.jsonl") as the run goes, so that a run killed or
// looping for hours keeps what it measured: its header (marked open) before the first records,
// then the measurements of each procedure as it ends, and an end object when the finish page
// closes the run or the wizard ends without a finish. The text block is still written at the
// finish page. A journal that cannot be written is said once, in a box and on standard error, and
// the program's exit code says so (app/core/RunOutcome.h); the run goes on.
#include <cstddef>
#include <string>

#include "platform/os/CString.h"

class CWizData;

class CRunJournal {
public:
    explicit CRunJournal(CWizData& data);
    ~CRunJournal();
    CRunJournal(const CRunJournal&) = delete;
    CRunJournal& operator=(const CRunJournal&) = delete;

    // Appends the run record's measurements from index `from` on (what the procedure that just
    // ended recorded), the run's header first when the journal has not begun the run yet.
    void AppendSince(size_t from, const CString& modeName);
    // The run ends: finished at the finish page's save, or without a finish (the wizard ended
    // otherwise). Nothing is written for a run the journal never began, or has ended.
    void Finish(const CString& modeName);
    void Abandon();

    // The journal's file: the JSON Lines file beside the unattended result file.
    std::string Path() const;
    bool Open() const { return m_begun && !m_ended; }

private:
    bool Write(const std::string& lines);

    CWizData& m_data;
    std::string m_key;  // the run being journalled
    CString m_modeName;
    bool m_begun = false;
    bool m_ended = false;
    bool m_said = false;  // a failure was said
};
