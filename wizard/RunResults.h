#pragma once
// The run as data and its outputs beside the result text: the record of JSON Lines appended
// beside the result file, the run stored in the history database and the printable certificate.
// The finish page writes them; each failure comes back as a text for the operator.
#include "platform/os/CString.h"
#include "results/RunData.h"
#include "wizard/WizTypes.h"

class CWizData;

// The run's header (mode, user, operator, date, program version, time scale, probe, fixture,
// meters, modules; the wizard's module first) and its records. Asks a module not asked before
// for its identity.
results::Run RunOfWizard(CWizData& data, const CString& modeName);

// Appends the run's objects to the JSON Lines file beside the result file at `textPath` (a path
// as the finish page has it). FALSE with the reason, naming the file.
BOOL AppendRunRecords(const CString& textPath, const results::Run& run, CString& error);

// Stores the run in the configured history database (CIniReader::ResultsDatabase). FALSE with
// the reason, naming the database.
BOOL StoreRunInHistory(const results::Run& run, CString& error);

// Writes the run's certificate to `path`. FALSE with the reason, naming the file.
BOOL WriteRunCertificate(const CString& path, const results::Run& run, CString& error);

// The user type as the command line names it ("Customer", "Manufacturing", "ProbeVendor").
const char* UserTypeName(UserType user);
