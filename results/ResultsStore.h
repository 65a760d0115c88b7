#pragma once
// The history of finished runs, whatever keeps it. The program and `ostracal-results` speak to
// this interface only; SqliteResultsStore (one file, the embedded default) is the one store
// today, and a shared server database for a line of many stations would be a second
// implementation behind the same operations.
#include <string>
#include <vector>

#include "results/RunData.h"

namespace results {

// One stored run as `list` shows it.
struct RunSummary {
    long long id = 0;  // the store's number of the run
    RunHeader header;  // modules included
    int passed = 0;
    int failed = 0;
    int notMeasured = 0;
};

struct RunFilter {
    std::string serial;    // only runs that worked on this module; empty: every run
    long long since = -1;  // only runs at or after this time (seconds since 1970); -1: every run
};

// One value of a quantity across runs.
struct HistoryPoint {
    long long runId = 0;
    RunHeader header;  // without its modules
    Measurement measurement;
};

class ResultsStore {
public:
    virtual ~ResultsStore() = default;

    // Stores a finished run whole or not at all. A run already stored under the same key (a
    // second save of one run) is replaced by this one; no other run changes.
    [[nodiscard]] virtual bool StoreRun(const Run& run, std::string& error) = 0;
    // The runs, oldest first.
    [[nodiscard]] virtual bool ListRuns(const RunFilter& filter, std::vector<RunSummary>& runs,
                                        std::string& error) = 0;
    // The run of this number, or of this key; false with the reason when there is none.
    [[nodiscard]] virtual bool LoadRun(const std::string& idOrKey, long long& id, Run& run,
                                       std::string& error) = 0;
    // The values of `quantity` measured on the module of `serial`, on `channel` when not empty,
    // oldest run first, in each run's order.
    [[nodiscard]] virtual bool History(const std::string& serial, const std::string& quantity,
                                       const std::string& channel, std::vector<HistoryPoint>& points,
                                       std::string& error) = 0;
};

}  // namespace results
