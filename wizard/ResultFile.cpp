/*
 * Turns a run's stored result lines into the text block one save appends, and works out file names
 * for it. CollectResultLines flattens the line arrays in CWizData into one list, ResultFileBlock
 * puts the heading lines before that list, and AppendResultFile hands the finished block to the
 * file helper. No state is kept here between calls.
 */
#include "wizard/ResultFile.h"

#include "app/core/GblHelpers.h"
#include "wizard/CWizBasePage.h"
#include "wizard/CWizData.h"

void CollectResultLines(CWizData& data, CStringArray& lines) {
    lines.RemoveAll();
    for (int setup = SetupProbePIC; setup <= SetupRestoreDefaults; ++setup) {
        ProcType first = ProcNone;
        ProcType last = ProcNone;
        // Both ends start as ProcNone (18), so a group whose range is left unset runs no pass of
        // the procedure loop below.
        CWizBasePage::GetProcRange(setup, first, last);
        // Sections 0 and -1 (no section) share their arrays; both are written as section 0.
        for (int section = 0; section <= CWizData::kMaxSection; ++section) {
            for (int proc = first; proc <= last && proc < kNumProcTypes; ++proc) {
                const CStringArray& procLines = data.ProcedureStrings(proc, section);
                for (int i = 0; i < procLines.GetSize(); ++i)
                    lines.Add(procLines[i]);
            }
        }
    }
}

CString JoinCrLfLines(const CStringArray& lines) {
    CString text;
    for (int i = 0; i < lines.GetSize(); ++i)
        text += lines[i] + "\r\n";
    return text;
}

CString ResultFileBlock(const CString& purpose, const CString& slotModule, const CString& date,
                        const CString& serial, const CString& byName, const CStringArray& resultLines) {
    CString block = purpose + "\r\n";
    block += slotModule + "\t\tDate: " + date + "\r\n";
    block += serial + "\t\tBy: " + byName + "\r\n";
    // A run on scaled time never passes for a real one.
    if (const CString notice = GblTimeScaleNotice(); !notice.IsEmpty())
        block += notice + "\r\n";
    return block + JoinCrLfLines(resultLines);
}

CString PlainFileName(const CString& name) {
    CString plain = name;
    for (int i = 0; i < plain.GetLength(); ++i) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative, pass the
        // test for control characters and be replaced. "A/B" becomes "A_B"; the length never
        // changes.
        const unsigned char c = static_cast<unsigned char>(plain[i]);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            plain.SetAt(i, '_');
    }
    return plain;
}

CString UnattendedResultPath(const CString& saveDirectory) {
    CString directory = saveDirectory;
    // Strips every trailing separator of either kind, so "C:\Save\/" still gives one separator
    // before the file name.
    directory.TrimRight("\\/");
    return directory + "\\" + kUnattendedResultFileName;
}

BOOL AppendResultFile(const CString& path, const CString& block, CString& errorMessage) {
    return GblAppendCrLfText(path, block, &errorMessage);
}
