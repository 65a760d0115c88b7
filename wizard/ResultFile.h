#pragma once
// The result file: plain text, appended to, one block per save. A block is the purpose line
// ("Verification - Results"), the module's slot and type with the date, its serial number with the
// operator's name, on a run at a time scale other than 1 the line that says so, then every result
// line of the run: set-up groups in order, within a group the sections 0 to 15, within a section
// the group's procedures in order. Every line ends in CR LF on
// disk; successive saves follow each other with no separator.
#include "platform/os/CString.h"

class CWizData;

// The file an unattended run appends to.
constexpr const char* kUnattendedResultFileName = "PvaSave.txt";

// Every result line of the run, in the file's order.
void CollectResultLines(CWizData& data, CStringArray& lines);

// The lines joined, each followed by CR LF.
CString JoinCrLfLines(const CStringArray& lines);

// The whole block one save writes.
CString ResultFileBlock(const CString& purpose, const CString& slotModule, const CString& date,
                        const CString& serial, const CString& byName, const CStringArray& resultLines);

// The suggested name of a result file, built from what the instruments report (module type,
// serial numbers), as a plain file name: path separators and control characters become '_', so
// a reply can neither lead the file elsewhere nor hide part of its name.
CString PlainFileName(const CString& name);

// The unattended run's file in the save directory. The two are joined with one separator
// whatever the directory ends in; an empty directory names the file in the root.
CString UnattendedResultPath(const CString& saveDirectory);

// Appends the block (lines end in CR LF) to the file, creating it when missing. A symbolic link,
// or anything but a regular file, at the name is not written through. FALSE with the system's
// text of the error in `errorMessage`.
BOOL AppendResultFile(const CString& path, const CString& block, CString& errorMessage);
