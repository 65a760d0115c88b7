/*
 * Keeps runs in one SQLite file: a row for a run, one for a measurement, and one for a module that
 * several runs can share. Open checks the path, connects and calls CheckSchema, which has Migrate
 * bring an older file up to date for a writer, so the other methods can count on the current
 * tables. StoreRun wraps StoreRunInTransaction in a write transaction. ListRuns, LoadRun and
 * History select shared column lists, whose order ReadHeader and ReadMeasurement depend on.
 * Failure takes its reason from the connection's last error, so it has to run before further calls
 * replace that.
 */
#include "results/SqliteResultsStore.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>
#include <sys/stat.h>

#include <sqlite3.h>

namespace results {
namespace {

// The schema, version by version: each step takes the database from the version before it to its
// own, in the transaction that sets the new version. A later version adds its step here and
// raises kSchemaVersion; a database of any older version is brought up to date when opened for
// writing.
struct Migration {
    // Migrate runs the steps in array order against the version it read at the start, so these
    // numbers must rise.
    int version;
    const char* sql;
};

// Deleting a run cascades to its run_modules and measurements rows; modules rows stay, since other
// runs may refer to them. The CHECK lists repeat the texts of VerdictName and PhaseName, so
// changing a name there without a new step here makes inserts fail. A step that databases have
// already taken is skipped for them, so a change to the tables needs a step of its own.
constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE runs (
    id INTEGER PRIMARY KEY,
    run_key TEXT NOT NULL UNIQUE,
    time INTEGER NOT NULL,
    date TEXT NOT NULL,
    mode TEXT NOT NULL,
    user TEXT NOT NULL,
    operator TEXT NOT NULL,
    program_version TEXT NOT NULL,
    time_scale REAL,
    probe TEXT NOT NULL,
    fixture_model TEXT,
    fixture_version INTEGER,
    dmm_identity TEXT,
    scope_identity TEXT,
    stored_at INTEGER NOT NULL
);
CREATE INDEX runs_by_time ON runs (time);
CREATE TABLE modules (
    id INTEGER PRIMARY KEY,
    serial TEXT NOT NULL,
    model TEXT NOT NULL,
    UNIQUE (serial, model)
);
CREATE TABLE run_modules (
    run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
    module_id INTEGER NOT NULL REFERENCES modules (id),
    position INTEGER NOT NULL,
    slot INTEGER NOT NULL,
    firmware TEXT NOT NULL,
    identity TEXT NOT NULL,
    PRIMARY KEY (run_id, module_id)
);
CREATE TABLE measurements (
    id INTEGER PRIMARY KEY,
    run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    module_id INTEGER REFERENCES modules (id),
    slot INTEGER NOT NULL,
    procedure TEXT NOT NULL,
    procedure_id INTEGER NOT NULL,
    section INTEGER NOT NULL,
    section_name TEXT NOT NULL,
    channel TEXT NOT NULL,
    quantity TEXT NOT NULL,
    unit TEXT NOT NULL,
    value REAL,
    lower REAL,
    upper REAL,
    verdict TEXT NOT NULL CHECK (verdict IN ('Pass', 'Fail', 'Not measured')),
    phase TEXT NOT NULL CHECK (phase IN ('as found', 'as left')),
    code_written INTEGER,
    sweep_name TEXT,
    sweep_unit TEXT,
    sweep_value REAL,
    note TEXT NOT NULL
);
CREATE INDEX measurements_of_run ON measurements (run_id, seq);
CREATE INDEX measurements_by_module ON measurements (module_id, quantity, channel);
)sql"},
};

// Raising kSchemaVersion without adding a step, or adding a step without raising it, stops the
// build.
static_assert(kMigrations[std::size(kMigrations) - 1].version == SqliteResultsStore::kSchemaVersion,
              "the last migration reaches the schema version");

// One prepared statement, finalised when it goes out of scope. Binding indexes start at 1,
// column indexes at 0, as SQLite counts them.
class Statement {
public:
    // After a failed prepare the binds and Step do nothing and Ok() stays false, so callers can
    // chain calls and test once at the end.
    Statement(sqlite3* db, const char* sql) {
        m_ok = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_ok; }
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be gone before Step.
    // An empty string is bound as empty text, not NULL, which the NOT NULL columns need.
    Statement& Bind(int index, const std::string& text) {
        m_ok = m_ok && sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                                         SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& Bind(int index, long long number) {
        m_ok = m_ok && sqlite3_bind_int64(m_statement, index, number) == SQLITE_OK;
        return *this;
    }
    // Infinity is turned into NULL here because SQLite would store it as a number; it then reads
    // back as no value.
    Statement& Bind(int index, const std::optional<double>& number) {
        if (number && std::isfinite(*number))
            m_ok = m_ok && sqlite3_bind_double(m_statement, index, *number) == SQLITE_OK;
        else
            m_ok = m_ok && sqlite3_bind_null(m_statement, index) == SQLITE_OK;
        return *this;
    }
    Statement& Bind(int index, const std::optional<long long>& number) {
        if (number)
            return Bind(index, *number);
        m_ok = m_ok && sqlite3_bind_null(m_statement, index) == SQLITE_OK;
        return *this;
    }
    // For nullable columns where empty means nothing was identified. Text() turns the NULL back
    // into an empty string, so the round trip changes nothing.
    Statement& BindTextOrNull(int index, const std::string& text) {
        if (!text.empty())
            return Bind(index, text);
        m_ok = m_ok && sqlite3_bind_null(m_statement, index) == SQLITE_OK;
        return *this;
    }

    // True with a row to read; false at the end or on a failure (then Ok() is false).
    bool Step() {
        if (!m_ok)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        // Anything but a row or the end is a failure, including a lock that outlasted the busy
        // timeout.
        m_ok = rc == SQLITE_DONE;
        return false;
    }
    // Ready for the next row of bindings.
    Statement& Reset() {
        // sqlite3_reset keeps the bindings, so they are cleared separately. Otherwise a
        // measurement without a sweep would be stored with the sweep of the row before it.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        // An earlier bind or step failure is forgotten, but a statement that never prepared stays
        // unusable.
        m_ok = m_statement != nullptr;
        return *this;
    }
    // Runs a statement that returns no rows.
    bool Run() {
        while (Step()) {
        }
        return m_ok;
    }

    bool IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::string Text(int column) const {
        // The text is fetched before its byte count, so the count is that of the UTF-8 form. It is
        // copied because SQLite's pointer lasts only until the next step or reset.
        const unsigned char* text = sqlite3_column_text(m_statement, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<size_t>(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }
    long long Integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::optional<long long> OptionalInteger(int column) const {
        if (IsNull(column))
            return std::nullopt;
        return Integer(column);
    }
    std::optional<double> OptionalReal(int column) const {
        if (IsNull(column))
            return std::nullopt;
        const double value = sqlite3_column_double(m_statement, column);
        if (!std::isfinite(value))
            return std::nullopt;
        return value;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_ok = false;
};

bool Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Serves any query whose first row starts with one number, such as the count in CheckSchema.
// Without a row it returns false and `value` is unchanged.
bool PragmaNumber(sqlite3* db, const char* sql, long long& value) {
    Statement statement(db, sql);
    if (!statement.Step())
        return false;
    value = statement.Integer(0);
    return true;
}

// Why the connection's last call failed, in words for the person who has to act on it.
std::string Reason(sqlite3* db, int busyTimeoutMs) {
    // Extended codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xFF is 5, SQLITE_BUSY. The mask lets one case cover a whole family.
    const int code = sqlite3_extended_errcode(db);
    const std::string message = sqlite3_errmsg(db);
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "the results database is locked by another program (waited " + std::to_string(busyTimeoutMs) +
               " ms)";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "the file is damaged or is not a results database (" + message + "); it is left as it is";
    case SQLITE_READONLY:
        return "the results database cannot be written (" + message + ")";
    case SQLITE_FULL:
        return "the disk is full (" + message + ")";
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: {
        // A full disk can also surface as an I/O or open error, so the system's error number is
        // looked at before falling back to SQLite's message. Zero means the system reported none.
        const int error = sqlite3_system_errno(db);
        if (error == ENOSPC)
            return "the disk is full (" + message + ")";
        return error != 0 ? message + ": " + std::strerror(error) : message;
    }
    default:
        return message;
    }
}

Verdict VerdictOf(const std::string& name) {
    // An unknown text leaves this default in place, so it reads as not measured instead of failing
    // the load.
    Verdict verdict = Verdict::NotMeasured;
    (void)VerdictFromName(name, verdict);
    return verdict;
}

Phase PhaseOfName(const std::string& name) {
    Phase phase = Phase::AsFound;
    (void)PhaseFromName(name, phase);
    return phase;
}

// The run columns every query of runs selects, in this order, from "runs r".
constexpr const char* kRunColumns =
    "r.id, r.run_key, r.time, r.date, r.mode, r.user, r.operator, r.program_version, r.time_scale, r.probe, "
    "r.fixture_model, r.fixture_version, r.dmm_identity, r.scope_identity";
// Must equal the number of names in kRunColumns: ListRuns finds its three counts at columns 14, 15
// and 16, and History its measurement columns from 14 on.
constexpr int kRunColumnCount = 14;

// Column 0, the run's number, is left to the caller. The modules stay empty until LoadModules
// fills them.
RunHeader ReadHeader(const Statement& row) {
    RunHeader header;
    header.key = row.Text(1);
    header.time = row.Integer(2);
    header.date = row.Text(3);
    header.mode = row.Text(4);
    header.user = row.Text(5);
    header.byName = row.Text(6);
    header.programVersion = row.Text(7);
    header.timeScale = row.OptionalReal(8);
    header.probe = row.Text(9);
    header.fixtureModel = row.Text(10);
    if (const std::optional<long long> version = row.OptionalInteger(11))
        header.fixtureVersion = static_cast<int>(*version);
    header.dmmIdentity = row.Text(12);
    header.scopeIdentity = row.Text(13);
    return header;
}

// The measurement columns, in this order, from "measurements m" joined with "modules mo".
constexpr const char* kMeasurementColumns =
    "m.slot, mo.model, mo.serial, m.procedure_id, m.procedure, m.section, m.section_name, m.channel, "
    "m.quantity, m.unit, m.value, m.lower, m.upper, m.verdict, m.phase, m.code_written, m.sweep_name, "
    "m.sweep_unit, m.sweep_value, m.note";

// `first` is where the measurement columns begin: 0 in LoadRun and 14 in History, where the note
// is therefore column 14 + 19 = 33.
Measurement ReadMeasurement(const Statement& row, int first) {
    Measurement m;
    m.slot = static_cast<int>(row.Integer(first + 0));
    m.model = row.Text(first + 1);
    m.serial = row.Text(first + 2);
    m.procedure = static_cast<int>(row.Integer(first + 3));
    m.procedureName = row.Text(first + 4);
    m.section = static_cast<int>(row.Integer(first + 5));
    m.sectionName = row.Text(first + 6);
    m.channel = row.Text(first + 7);
    m.quantity = row.Text(first + 8);
    m.unit = row.Text(first + 9);
    m.value = row.OptionalReal(first + 10);
    m.lower = row.OptionalReal(first + 11);
    m.upper = row.OptionalReal(first + 12);
    m.verdict = VerdictOf(row.Text(first + 13));
    m.phase = PhaseOfName(row.Text(first + 14));
    m.codeWritten = row.OptionalInteger(first + 15);
    // The name tells whether there was a sweep. It is stored as empty text rather than NULL when
    // empty, so such a sweep is still recognised.
    if (!row.IsNull(first + 16)) {
        SweepPoint sweep;
        sweep.name = row.Text(first + 16);
        sweep.unit = row.Text(first + 17);
        sweep.value = row.OptionalReal(first + 18).value_or(0.0);
        m.sweep = sweep;
    }
    m.note = row.Text(first + 19);
    return m;
}

bool AllDigits(const std::string& text) {
    // Eighteen digits always fit a long long, whose largest value has nineteen, so std::stoll in
    // LoadRun cannot overflow. A key from NewRunKey has 32 characters, so even one made of decimal
    // digits alone is looked up as a key.
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<SqliteResultsStore> SqliteResultsStore::Open(const std::string& path, const Options& options,
                                                             std::string& error) {
    const bool writing = options.access == Access::ReadWrite;
    // Only a regular file is opened: a link is not followed, and a FIFO or device could hold
    // the open or take writes meant for a file.
    struct stat info {};
    // lstat reports a link itself rather than its target. A missing file is an error only for a
    // reader, as SQLite creates it for a writer; other lstat failures are left for the open to
    // report.
    if (lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            error = path + ": a symbolic link; the results database is not opened through it";
            return nullptr;
        }
        if (!S_ISREG(info.st_mode)) {
            error = path + ": not a regular file; refused as the results database";
            return nullptr;
        }
    } else if (errno == ENOENT && !writing) {
        error = path + ": no results database there (no run has been stored in it yet)";
        return nullptr;
    }

    // SQLITE_OPEN_NOFOLLOW keeps the rule about links if the path changes after lstat.
    // SQLITE_OPEN_FULLMUTEX has SQLite serialise calls on this connection.
    const int flags = (writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                      SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // A failed open normally still gives a handle, which holds the reason and must be closed. It
    // is null when SQLite could not allocate it; then only the code's general text is available.
    if (rc != SQLITE_OK) {
        error = path + ": " + (db ? Reason(db, options.busyTimeoutMs) : std::string(sqlite3_errstr(rc)));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // Set before CheckSchema, the first real access to the file, so that a lock met there is
    // waited for too.
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    // The store owns the connection from here on, so the early returns below close it through the
    // destructor.
    std::unique_ptr<SqliteResultsStore> store(new SqliteResultsStore(db, path, options));
    // SQLite may open a file read-only although writing was asked for, and still report success,
    // so the result is checked here rather than at the first save.
    if (writing && sqlite3_db_readonly(db, "main") == 1) {
        error = path + ": the results database is read-only here; nothing can be stored in it";
        return nullptr;
    }
    if (!store->CheckSchema(error))
        return nullptr;
    return store;
}

SqliteResultsStore::SqliteResultsStore(sqlite3* db, std::string path, const Options& options)
    : m_db(db), m_path(std::move(path)), m_options(options) {}

SqliteResultsStore::~SqliteResultsStore() {
    // Statements are local to the methods and finalised before they return, so none is left to
    // keep the connection from closing.
    sqlite3_close(m_db);
}

std::string SqliteResultsStore::Failure(const char* doing) const {
    return m_path + ": " + doing + ": " + Reason(m_db, m_options.busyTimeoutMs);
}

bool SqliteResultsStore::CheckSchema(std::string& error) {
    long long application = 0;
    long long version = 0;
    long long objects = 0;
    // Opening does not read the file's content, so a file that is not a database is found out by
    // these first queries.
    if (!PragmaNumber(m_db, "PRAGMA application_id", application) ||
        !PragmaNumber(m_db, "PRAGMA user_version", version) ||
        !PragmaNumber(m_db, "SELECT count(*) FROM sqlite_schema", objects)) {
        error = Failure("cannot be read");
        return false;
    }
    // Only a file with all three at zero counts as new and may be claimed. Another program's
    // database without an application id still has tables, so it is not empty and the next check
    // refuses it.
    const bool empty = application == 0 && version == 0 && objects == 0;
    if (!empty && application != kApplicationId) {
        error = m_path + ": an SQLite database of another program, not a results database of OSTRACAL; it is "
                         "left as it is";
        return false;
    }
    if (version > kSchemaVersion) {
        error = m_path + ": made by a newer OSTRACAL (schema " + std::to_string(version) +
                "; this one knows schema " + std::to_string(kSchemaVersion) +
                " and older); it is left as it is: use the newer version's ostracal-results";
        return false;
    }
    if (m_options.access == Access::ReadOnly) {
        if (empty) {
            error = m_path + ": an empty database: no run has been stored in it yet";
            return false;
        }
        // A reader cannot run the migration steps, so an older file is reported instead of
        // upgraded.
        if (version < kSchemaVersion) {
            error = m_path + ": of an older schema (" + std::to_string(version) +
                    "); OSTRACAL brings it up to date when it next stores a run";
            return false;
        }
        return true;
    }
    // WAL: a reader never waits for the writer, and a write cut short leaves the file as it was
    // at the last commit. Full synchronisation: a stored run survives a power cut.
    std::string mode;
    {
        Statement journal(m_db, "PRAGMA journal_mode = WAL");
        if (journal.Step())
            mode = journal.Text(0);
    }
    if (mode != "wal") {
        error = Failure("cannot be set up for writing");
        return false;
    }
    // Both settings belong to the connection, not the file, so they are made at each open for
    // writing. SQLite ignores foreign_keys inside a transaction, so it has to come before Migrate
    // or StoreRun begins one. Without it, replacing a run would leave the old run's measurements
    // and module links behind.
    if (!Execute(m_db, "PRAGMA synchronous = FULL") || !Execute(m_db, "PRAGMA foreign_keys = ON")) {
        error = Failure("cannot be set up for writing");
        return false;
    }
    return version == kSchemaVersion || Migrate(error);
}

bool SqliteResultsStore::Migrate(std::string& error) {
    // IMMEDIATE takes the write lock at once. With a plain BEGIN, another program could still
    // migrate the file between the version read and the first write.
    if (!Execute(m_db, "BEGIN IMMEDIATE")) {
        error = Failure("cannot be brought up to date");
        return false;
    }
    // Another program may have done it while this one waited for the lock.
    long long version = 0;
    bool ok = PragmaNumber(m_db, "PRAGMA user_version", version);
    // From version 0 the step to 1 runs. If another program has set 1 meanwhile, the step is
    // skipped and an empty transaction is committed.
    for (const Migration& migration : kMigrations) {
        if (!ok || migration.version <= version)
            continue;
        const std::string stamp = "PRAGMA user_version = " + std::to_string(migration.version) +
                                  "; PRAGMA application_id = " + std::to_string(kApplicationId);
        ok = Execute(m_db, migration.sql) && Execute(m_db, stamp.c_str());
    }
    if (ok && Execute(m_db, "COMMIT"))
        return true;
    // The reason is taken before ROLLBACK, which would replace the connection's last error.
    error = Failure("cannot be brought up to date");
    // Some failures, such as a full disk, can make SQLite roll back by itself. Autocommit is then
    // on again and there is no transaction left to end.
    if (!sqlite3_get_autocommit(m_db))
        Execute(m_db, "ROLLBACK");
    return false;
}

bool SqliteResultsStore::StoreRun(const Run& run, std::string& error) {
    if (m_options.access != Access::ReadWrite) {
        error = m_path + ": opened for reading only";
        return false;
    }
    if (!Execute(m_db, "BEGIN IMMEDIATE")) {
        error = Failure("this run was not stored");
        return false;
    }
    // The statements are finalised when StoreRunInTransaction returns, so none is still active at
    // COMMIT.
    if (StoreRunInTransaction(run) && Execute(m_db, "COMMIT"))
        return true;
    error = Failure("this run was not stored");
    if (!sqlite3_get_autocommit(m_db))
        Execute(m_db, "ROLLBACK");
    return false;
}

// Needs the transaction StoreRun has opened: false can leave part of the run written, for the
// caller to roll back. A replaced run is deleted and inserted anew, so its number can change: with
// runs 1, 2 and 3 stored, saving run 2 again gives it number 4.
bool SqliteResultsStore::StoreRunInTransaction(const Run& run) {
    const RunHeader& h = run.header;
    // A second save of the same run replaces what the first stored.
    if (!Statement(m_db, "DELETE FROM runs WHERE run_key = ?1").Bind(1, h.key).Run())
        return false;
    Statement insertRun(
        m_db, "INSERT INTO runs (run_key, time, date, mode, user, operator, program_version, time_scale, "
              "probe, fixture_model, fixture_version, dmm_identity, scope_identity, stored_at) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    insertRun.Bind(1, h.key)
        .Bind(2, h.time)
        .Bind(3, h.date)
        .Bind(4, h.mode)
        .Bind(5, h.user)
        .Bind(6, h.byName)
        .Bind(7, h.programVersion)
        .Bind(8, h.timeScale)
        .Bind(9, h.probe)
        .BindTextOrNull(10, h.fixtureModel)
        .Bind(11, h.fixtureVersion ? std::optional<long long>(*h.fixtureVersion) : std::nullopt)
        .BindTextOrNull(12, h.dmmIdentity)
        .BindTextOrNull(13, h.scopeIdentity)
        .Bind(14, static_cast<long long>(std::time(nullptr)));
    if (!insertRun.Run())
        return false;
    // Read before the module inserts, which change the connection's last row number.
    const long long runId = sqlite3_last_insert_rowid(m_db);

    // The insert does nothing for a known module, and the SELECT then finds the number in either
    // case. The last row number would not do, since an ignored insert leaves it unchanged.
    Statement addModule(m_db, "INSERT INTO modules (serial, model) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
    Statement findModule(m_db, "SELECT id FROM modules WHERE serial = ?1 AND model = ?2");
    // The module's number; none for a record of no module, -1 on a failure.
    auto moduleId = [&](const std::string& serial, const std::string& model) -> std::optional<long long> {
        if (serial.empty() && model.empty())
            return std::nullopt;
        if (!addModule.Reset().Bind(1, serial).Bind(2, model).Run() ||
            !findModule.Reset().Bind(1, serial).Bind(2, model).Step())
            return -1;
        return findModule.Integer(0);
    };

    Statement link(m_db, "INSERT INTO run_modules (run_id, module_id, position, slot, firmware, identity) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO NOTHING");
    // A module listed twice keeps its first entry, because the second conflicts on the primary
    // key. It still uses up a position, which is harmless as LoadModules only sorts by it.
    long long position = 0;
    for (const ModuleIdentity& module : h.modules) {
        const std::optional<long long> id = moduleId(module.serial, module.model);
        if (id && *id < 0)
            return false;
        if (!id)
            continue;
        if (!link.Reset()
                 .Bind(1, runId)
                 .Bind(2, *id)
                 .Bind(3, position++)
                 .Bind(4, static_cast<long long>(module.slot))
                 .Bind(5, module.firmware)
                 .Bind(6, module.identity)
                 .Run())
            return false;
    }

    Statement insert(
        m_db, "INSERT INTO measurements (run_id, seq, module_id, slot, procedure, procedure_id, section, "
              "section_name, channel, quantity, unit, value, lower, upper, verdict, phase, code_written, "
              "sweep_name, sweep_unit, sweep_value, note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
              "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)");
    // Without this, a failed prepare would go unnoticed for a run with no measurements.
    if (!insert.Ok())
        return false;
    // Keeps the run's order, which LoadRun and History restore by sorting, as SQL promises no
    // order of its own.
    long long seq = 0;
    for (const Measurement& m : run.measurements) {
        const std::optional<long long> id = moduleId(m.serial, m.model);
        if (id && *id < 0)
            return false;
        Statement& row = insert.Reset();
        row.Bind(1, runId)
            .Bind(2, seq++)
            .Bind(3, id)
            .Bind(4, static_cast<long long>(m.slot))
            .Bind(5, m.procedureName)
            .Bind(6, static_cast<long long>(m.procedure))
            .Bind(7, static_cast<long long>(m.section))
            .Bind(8, m.sectionName)
            .Bind(9, m.channel)
            .Bind(10, m.quantity)
            .Bind(11, m.unit)
            .Bind(12, m.value)
            .Bind(13, m.lower)
            .Bind(14, m.upper)
            .Bind(15, std::string(VerdictName(m.verdict)))
            .Bind(16, std::string(PhaseName(PhaseOf(m))));
        row.Bind(17, m.codeWritten);
        if (m.sweep) {
            // The sweep value is wrapped in an optional because a plain double would convert to
            // the long long overload, storing 250.5 as 250.
            row.Bind(18, m.sweep->name)
                .Bind(19, m.sweep->unit)
                .Bind(20, std::optional<double>(m.sweep->value));
        }
        row.Bind(21, m.note);
        if (!row.Run())
            return false;
    }
    return true;
}

bool SqliteResultsStore::LoadModules(long long runId, std::vector<ModuleIdentity>& modules) {
    Statement query(m_db,
                    "SELECT rm.slot, mo.model, mo.serial, rm.firmware, rm.identity FROM run_modules rm "
                    "JOIN modules mo ON mo.id = rm.module_id WHERE rm.run_id = ?1 ORDER BY rm.position");
    query.Bind(1, runId);
    while (query.Step()) {
        ModuleIdentity module;
        module.slot = static_cast<int>(query.Integer(0));
        module.model = query.Text(1);
        module.serial = query.Text(2);
        module.firmware = query.Text(3);
        module.identity = query.Text(4);
        modules.push_back(std::move(module));
    }
    return query.Ok();
}

bool SqliteResultsStore::ListRuns(const RunFilter& filter, std::vector<RunSummary>& runs,
                                  std::string& error) {
    runs.clear();
    // An empty serial or a negative time switches its condition off. EXISTS, unlike a join, lists
    // a run once however many of its rows match. Measurements are searched as well as run_modules,
    // since a record's module need not be among the header's modules.
    const std::string sql =
        std::string("SELECT ") + kRunColumns +
        ", (SELECT count(*) FROM measurements m WHERE m.run_id = r.id AND m.verdict = 'Pass'), "
        "(SELECT count(*) FROM measurements m WHERE m.run_id = r.id AND m.verdict = 'Fail'), "
        "(SELECT count(*) FROM measurements m WHERE m.run_id = r.id AND m.verdict = 'Not measured') "
        "FROM runs r WHERE (?1 = '' OR EXISTS (SELECT 1 FROM run_modules rm JOIN modules mo ON mo.id = "
        "rm.module_id WHERE rm.run_id = r.id AND mo.serial = ?1) OR EXISTS (SELECT 1 FROM measurements m "
        "JOIN modules mo ON mo.id = m.module_id WHERE m.run_id = r.id AND mo.serial = ?1)) "
        "AND (?2 < 0 OR r.time >= ?2) ORDER BY r.time, r.id";
    Statement query(m_db, sql.c_str());
    query.Bind(1, filter.serial).Bind(2, filter.since);
    while (query.Step()) {
        RunSummary summary;
        summary.id = query.Integer(0);
        summary.header = ReadHeader(query);
        summary.passed = static_cast<int>(query.Integer(kRunColumnCount));
        summary.failed = static_cast<int>(query.Integer(kRunColumnCount + 1));
        summary.notMeasured = static_cast<int>(query.Integer(kRunColumnCount + 2));
        runs.push_back(std::move(summary));
    }
    if (!query.Ok()) {
        error = Failure("the runs cannot be read");
        return false;
    }
    for (RunSummary& summary : runs) {
        if (!LoadModules(summary.id, summary.header.modules)) {
            error = Failure("the runs cannot be read");
            return false;
        }
    }
    return true;
}

bool SqliteResultsStore::LoadRun(const std::string& idOrKey, long long& id, Run& run, std::string& error) {
    run = Run();
    const std::string sql = std::string("SELECT ") + kRunColumns + " FROM runs r WHERE " +
                            (AllDigits(idOrKey) ? "r.id = ?1" : "r.run_key = ?1");
    Statement query(m_db, sql.c_str());
    // The same test chose the column in the query, so a number meets r.id and a text meets
    // r.run_key.
    if (AllDigits(idOrKey))
        query.Bind(1, std::stoll(idOrKey));
    else
        query.Bind(1, idOrKey);
    if (!query.Step()) {
        // No row with Ok() true means the run is not there; otherwise the read itself failed.
        error = query.Ok()
                    ? m_path + ": no run " + idOrKey + " is stored (ostracal-results list shows the runs)"
                    : Failure("the run cannot be read");
        return false;
    }
    id = query.Integer(0);
    run.header = ReadHeader(query);
    // LEFT JOIN keeps measurements that belong to no module; their model and serial read back as
    // empty.
    const std::string measurements = std::string("SELECT ") + kMeasurementColumns +
                                     " FROM measurements m LEFT JOIN modules mo ON mo.id = m.module_id "
                                     "WHERE m.run_id = ?1 ORDER BY m.seq";
    // `query` stays on its row until the method returns, which holds its read transaction open.
    // The measurements and modules therefore come from the same state of the database, even if the
    // run is saved again meanwhile.
    Statement rows(m_db, measurements.c_str());
    rows.Bind(1, id);
    while (rows.Step())
        run.measurements.push_back(ReadMeasurement(rows, 0));
    if (!rows.Ok() || !LoadModules(id, run.header.modules)) {
        error = Failure("the run cannot be read");
        return false;
    }
    return true;
}

bool SqliteResultsStore::History(const std::string& serial, const std::string& quantity,
                                 const std::string& channel, std::vector<HistoryPoint>& points,
                                 std::string& error) {
    points.clear();
    // An empty channel matches all channels, but an empty serial matches only modules stored
    // without one, unlike in ListRuns. The model is not compared, so modules of different models
    // with the same serial both contribute. Runs with equal times stay apart because the run's
    // number is sorted before seq.
    const std::string sql =
        std::string("SELECT ") + kRunColumns + ", " + kMeasurementColumns +
        " FROM measurements m JOIN runs r ON r.id = m.run_id JOIN modules mo ON mo.id = "
        "m.module_id WHERE mo.serial = ?1 AND m.quantity = ?2 AND (?3 = '' OR m.channel = ?3) "
        "ORDER BY r.time, r.id, m.seq";
    Statement query(m_db, sql.c_str());
    query.Bind(1, serial).Bind(2, quantity).Bind(3, channel);
    while (query.Step()) {
        HistoryPoint point;
        point.runId = query.Integer(0);
        point.header = ReadHeader(query);
        point.measurement = ReadMeasurement(query, kRunColumnCount);
        points.push_back(std::move(point));
    }
    // The loop ends alike at the last row and on a failure, so points already read can remain when
    // this returns false.
    if (!query.Ok()) {
        error = Failure("the history cannot be read");
        return false;
    }
    return true;
}

}  // namespace results
