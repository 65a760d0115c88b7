/*
 * Gathers a finished run into one results::Run and writes that to three outputs. RunOfWizard takes
 * the snapshot from the wizard's data; the JSON Lines, history and certificate functions then work
 * from the snapshot alone, so their order among themselves does not matter here. Each returns
 * FALSE with an error text when its output fails, and leaves that text untouched on success.
 */
#include "wizard/RunResults.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "app/core/CIniReader.h"
#include "app/core/GblHelpers.h"
#include "fixture/CKalder.h"
#include "module/CAcqModule.h"
#include "platform/os/Paths.h"
#include "platform/os/ScaledClock.h"
#include "platform/os/TranscriptFile.h"
#include "resources/dialogs/AppDialogTemplates.h"
#include "results/Certificate.h"
#include "results/RunJson.h"
#include "results/SqliteResultsStore.h"
#include "wizard/CWizData.h"

// Any value other than the two named cases, including a combination of bits such as 3, comes out
// as "Customer".
const char* UserTypeName(UserType user) {
    switch (user) {
    case UserManufacturing:
        return "Manufacturing";
    case UserProbeVendor:
        return "ProbeVendor";
    default:
        break;
    }
    return "Customer";
}

results::Run RunOfWizard(CWizData& data, const CString& modeName) {
    results::Run run;
    results::RunHeader& header = run.header;
    header.key = data.RunRecord().Key();
    // A finish time of 0 counts as not set; the current time then stands in, and the date below is
    // derived from the same value so the two agree.
    header.time = data.FinishTime() != 0 ? data.FinishTime() : static_cast<long long>(std::time(nullptr));
    header.date = results::IsoLocalTime(header.time);
    header.mode = modeName.GetString();
    header.user = UserTypeName(data.User());
    header.byName = data.ByName().GetString();
    header.programVersion = ostra::kOstracalVersion;
    // The field is set only on a scaled run; at exactly 1.0 it keeps its default.
    if (const double scale = plat::TimeScale(); scale != 1.0)
        header.timeScale = scale;
    header.probe = data.ProbeName().GetString();
    // The null test must come first. A board that is not connected or has no type leaves both
    // fixture fields at their defaults.
    if (const CKalder* fixture = data.Kalder();
        fixture && fixture->KalderConnected() && fixture->GetBoardType() != KalderTypeNone) {
        header.fixtureModel = fixture->Name().GetString();
        header.fixtureVersion = fixture->GetBoardVersion();
    }
    header.dmmIdentity = data.DmmIdentity().GetString();
    header.scopeIdentity = data.ScopeIdentity().GetString();
    // Added before the loop below so that the wizard's own module stays first in the list.
    if (CAcqModule* module = data.Module())
        header.modules.push_back(data.ModuleIdentityOf(*module));
    for (const results::ModuleIdentity& identity : data.ModuleIdentities()) {
        // A module counts as listed only when slot and serial both match, so the same serial in
        // another slot gets its own entry. The search covers entries added by earlier passes,
        // which also drops repeats within the identities themselves.
        const bool listed = std::any_of(header.modules.begin(), header.modules.end(), [&](const auto& m) {
            return m.slot == identity.slot && m.serial == identity.serial;
        });
        if (!listed)
            header.modules.push_back(identity);
    }
    run.measurements = data.RunRecord().Measurements();
    return run;
}

BOOL AppendRunRecords(const CString& textPath, const results::Run& run, CString& error) {
    const std::string path = results::JsonLinesPathBeside(plat::NativePath(textPath.str()));
    int code = 0;
    if (results::AppendJsonLines(path, results::RunObjects(run), code))
        return TRUE;
    // The reason names the file.
    error = GblFileErrorText(path.c_str(), code);
    return FALSE;
}

BOOL StoreRunInHistory(const results::Run& run, CString& error) {
    CIniReader ini;
    const std::string path = plat::NativePath(ini.ResultsDatabase().str());
    std::string reason;
    // The store lives only for this call. Opening and storing share one reason string, and the
    // null test keeps StoreRun from being called after a failed open.
    std::unique_ptr<results::SqliteResultsStore> store =
        results::SqliteResultsStore::Open(path, results::SqliteResultsStore::Options(), reason);
    if (store && store->StoreRun(run, reason))
        return TRUE;
    error = reason.c_str();
    return FALSE;
}

BOOL WriteRunCertificate(const CString& path, const results::Run& run, CString& error) {
    std::string reason;
    if (results::WriteCertificate(plat::NativePath(path.str()), run, reason))
        return TRUE;
    error = reason.c_str();
    return FALSE;
}
