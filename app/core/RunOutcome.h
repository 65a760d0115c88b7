#pragma once
// What a run of OSTRACAL left undone that its exit code must say. The displays' own codes come
// first (1 a fatal internal error, 2 no display, 3 a failed script step or trace); a program
// stopped by a signal ends with 128 + its number. Beyond those, each output of a run that could
// not be written has a code of its own, so that an unattended run that lost its results never
// ends with 0. Callable from any thread.
enum RunExitCode {
    kExitCodeResultFileNotWritten = 4,  // a result text file
    kExitCodeJournalNotWritten = 5,     // the run's records in its JSON Lines journal
    kExitCodeHistoryNotStored = 6,      // the run in the history database
};

// The outputs, in the order of their codes: the first one that failed names the run's code.
enum class RunOutput { ResultFile, Journal, History };

void GblNoteOutputNotWritten(RunOutput output);
// 0 when every output was written, else the code of the first that was not.
int GblRunExitCode();
// For tests that run the program more than once in a process.
void GblResetRunOutcome();
