/*
 * Appends a wizard run to a JSON Lines file while it goes on: a header object, one object per
 * measurement, and an end object marked finished or abandoned. AppendSince opens the run with its
 * first measurements; Finish and Abandon close it and return at once when Open() is false.
 */
#include "wizard/CRunJournal.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/core/CIniReader.h"
#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "app/core/RunOutcome.h"
#include "platform/os/Paths.h"
#include "platform/os/TextFile.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "results/RunJson.h"
#include "wizard/CWizData.h"
#include "wizard/ResultFile.h"
#include "wizard/RunResults.h"

CRunJournal::CRunJournal(CWizData& data) : m_data(data) {}

CRunJournal::~CRunJournal() {
    // Destroying the journal during an open run writes the abandoned end, which can show a message
    // box on failure.
    Abandon();
}

std::string CRunJournal::Path() const {
    CIniReader ini;
    return results::JsonLinesPathBeside(
        plat::NativePath(UnattendedResultPath(ini.DefaultSaveDirectory()).str()));
}

void CRunJournal::AppendSince(size_t from, const CString& modeName) {
    const CRunRecord& record = m_data.RunRecord();
    // A new key is a new run (the selection page went on again).
    if (m_begun && m_key != record.Key()) {
        Abandon();
        // With both flags cleared, the code below writes a new header under the new key.
        m_begun = m_ended = false;
    }
    const std::vector<MeasurementRecord>& measurements = record.Measurements();
    // With 5 measurements, a `from` of 3 writes indexes 3 and 4; a `from` of 5 writes nothing, not
    // even a header.
    if (from >= measurements.size())
        return;
    std::vector<nlohmann::json> objects;
    if (!m_begun) {
        m_key = record.Key();
        m_modeName = modeName;
        results::Run run = RunOfWizard(m_data, modeName);
        objects.push_back(results::OpenHeaderObject(run.header));
    }
    for (size_t i = from; i < measurements.size(); ++i)
        objects.push_back(results::MeasurementObject(m_key, measurements[i]));
    m_begun = true;
    // One append carries the header and the measurements, so the header comes first.
    Write(results::JsonLinesText(objects));
}

void CRunJournal::Finish(const CString& modeName) {
    if (!Open())
        return;
    m_ended = true;
    const results::Run run = RunOfWizard(m_data, modeName);
    Write(results::JsonLinesText({results::EndObject(run.header, results::RunEnd::Finished)}));
}

void CRunJournal::Abandon() {
    if (!Open())
        return;
    m_ended = true;
    results::Run run = RunOfWizard(m_data, m_modeName);
    Write(results::JsonLinesText({results::EndObject(run.header, results::RunEnd::Abandoned)}));
}

bool CRunJournal::Write(const std::string& lines) {
    const std::string path = Path();
    int error = 0;
    if (plat::AppendToFile(path, lines, error))
        return true;
    // Noted at every failure, while m_said limits the stderr line and the box to the first.
    GblNoteOutputNotWritten(RunOutput::Journal);
    if (m_said)
        return false;
    m_said = true;
    const CString reason = GblFileErrorText(path.c_str(), error);
    std::fprintf(stderr, "OSTRACAL: the run's journal was not written: %s\n", reason.GetString());
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_RESULT_JOURNAL_FAILED), reason.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}
