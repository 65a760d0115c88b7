#pragma once
// The history of finished runs in one SQLite file: tables of runs, modules (by serial number and
// model), the modules of each run and the measurements, written in one transaction per run, in
// WAL mode with full synchronisation, so a run is stored whole or not at all and a crash or a
// kill midway leaves every earlier run readable. Every statement of the store is in its source;
// nothing else speaks SQL.
//
// The file carries the store's application id and its schema version (PRAGMA application_id,
// user_version). A store opened for writing upgrades an older schema step by step in one
// transaction; a newer one, a file of another program, a damaged file, a link or anything but a
// regular file at the name is refused with the reason and left as it is.
#include <memory>
#include <string>

#include "results/ResultsStore.h"

struct sqlite3;

namespace results {

class SqliteResultsStore : public ResultsStore {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr int kApplicationId = 0x4F535452;  // "OSTR"
    // The file name in the save directory when no other is configured.
    static constexpr const char* kDefaultFileName = "ostracal-results.sqlite";

    enum class Access { ReadWrite, ReadOnly };
    struct Options {
        Access access = Access::ReadWrite;
        // How long a write waits for another program's lock before it gives up.
        int busyTimeoutMs = 5000;
    };

    // Opens the database at `path`, creating it for writing when missing. Null with the reason
    // (naming the file) in `error`.
    static std::unique_ptr<SqliteResultsStore> Open(const std::string& path, const Options& options,
                                                    std::string& error);
    ~SqliteResultsStore() override;
    SqliteResultsStore(const SqliteResultsStore&) = delete;
    SqliteResultsStore& operator=(const SqliteResultsStore&) = delete;

    const std::string& Path() const { return m_path; }

    [[nodiscard]] bool StoreRun(const Run& run, std::string& error) override;
    [[nodiscard]] bool ListRuns(const RunFilter& filter, std::vector<RunSummary>& runs,
                                std::string& error) override;
    [[nodiscard]] bool LoadRun(const std::string& idOrKey, long long& id, Run& run,
                               std::string& error) override;
    [[nodiscard]] bool History(const std::string& serial, const std::string& quantity,
                               const std::string& channel, std::vector<HistoryPoint>& points,
                               std::string& error) override;

private:
    SqliteResultsStore(sqlite3* db, std::string path, const Options& options);
    bool CheckSchema(std::string& error);
    bool Migrate(std::string& error);
    bool StoreRunInTransaction(const Run& run);
    bool LoadModules(long long runId, std::vector<ModuleIdentity>& modules);
    // "<path>: <reason>" for the connection's last failure.
    std::string Failure(const char* doing) const;

    sqlite3* m_db;
    std::string m_path;
    Options m_options;
};

}  // namespace results
