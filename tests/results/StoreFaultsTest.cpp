// The faults the run's data meets on a station, each with a clear message and nothing lost: the
// history database read-only, locked by another process, damaged, of a newer schema, of another
// program, a link or a FIFO at its name; the JSON Lines file a link or a FIFO; the disk full (a
// small tmpfs in a mount namespace of a child process, or, where no namespace can be made, a
// file size limit standing in for it); the writer killed during its transaction.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "platform/os/TranscriptFile.h"
#include "results/RunJson.h"
#include "tests/results/ResultsTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

using resultstest::OpenStore;
using resultstest::SampleRun;

// A run of many measurements with long notes: big enough that writing it takes a while and fills
// a small disk.
results::Run BigRun(const std::string& key, int measurements) {
    results::Run run = SampleRun(key);
    run.measurements.clear();
    for (int i = 0; i < measurements; ++i) {
        results::Measurement m = resultstest::Delta(159792270 + i, results::Verdict::Pass);
        m.channel = "D" + std::to_string(i % 32);
        m.note = std::string(200, 'n');
        run.measurements.push_back(m);
    }
    return run;
}

// Runs `body` in a child process; its result is the exit code (-1 when it did not end in time).
int InChild(const std::function<int()>& body, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    if (pid < 0)
        return -1;
    const auto status = testsupport::WaitForExit(pid, limit);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// The keys of the stored runs, each checked whole: every run holds the measurements it was
// stored with (`each`), read through a connection of its own.
std::vector<std::string> StoredKeys(const std::string& path, size_t each, std::string& error) {
    std::vector<std::string> keys;
    results::SqliteResultsStore::Options options;
    options.access = results::SqliteResultsStore::Access::ReadOnly;
    auto store = results::SqliteResultsStore::Open(path, options, error);
    if (!store)
        return keys;
    std::vector<results::RunSummary> runs;
    if (!store->ListRuns({}, runs, error))
        return keys;
    for (const results::RunSummary& summary : runs) {
        long long id = 0;
        results::Run run;
        if (!store->LoadRun(summary.header.key, id, run, error) || run.measurements.size() != each) {
            error += " run " + summary.header.key + " is not whole";
            return {};
        }
        keys.push_back(summary.header.key);
    }
    return keys;
}

class StoreFaultsTest : public testsupport::TestDirectoryTest {
protected:
    void SetUp() override {
        TestDirectoryTest::SetUp();
        m_db = File("history.sqlite");
        std::string error;
        auto store = OpenStore(m_db, error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->StoreRun(SampleRun("earlier"), error)) << error;
    }
    // The run stored before the fault is still there, whole.
    void ExpectEarlierRunKept() {
        std::string error;
        EXPECT_EQ(StoredKeys(m_db, 1, error), std::vector<std::string>{"earlier"}) << error;
    }
    // Opening for writing fails with a reason that names the database and says `why`.
    void ExpectRefused(const std::string& path, const std::string& why) {
        std::string error;
        EXPECT_FALSE(OpenStore(path, error, 200));
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    void SetPragma(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_db.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    std::string m_db;
};

TEST_F(StoreFaultsTest, ADatabaseOfANewerSchemaOrOfAnotherProgramIsLeftAsItIs) {
    SetPragma("PRAGMA user_version = 99");
    const std::string newer = testsupport::ReadFile(m_db);
    ExpectRefused(m_db, "made by a newer OSTRACAL (schema 99; this one knows schema 1 and older)");
    EXPECT_EQ(testsupport::ReadFile(m_db), newer);
    SetPragma("PRAGMA user_version = 1");
    ExpectEarlierRunKept();

    const std::string foreign = File("foreign.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE songs (title TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string before = testsupport::ReadFile(foreign);
    ExpectRefused(foreign, "an SQLite database of another program");
    EXPECT_EQ(testsupport::ReadFile(foreign), before);
}

TEST_F(StoreFaultsTest, ADamagedFileIsNeitherReadNorReplaced) {
    const std::string damaged = File("damaged.sqlite");
    std::string bytes(8192, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) % 251);
    ASSERT_TRUE(testsupport::WriteFile(damaged, bytes));
    ExpectRefused(damaged, "damaged or is not a results database");
    EXPECT_EQ(testsupport::ReadFile(damaged), bytes);

    // A results database whose pages were overwritten midway: the store says so when it reads.
    std::string good = testsupport::ReadFile(m_db);
    ASSERT_GT(good.size(), 4096u);
    for (size_t i = 100; i < good.size(); ++i)
        good[i] = static_cast<char>(0xA5);
    ASSERT_TRUE(testsupport::WriteFile(damaged, good));
    std::string error;
    auto store = OpenStore(damaged, error, 200);
    std::vector<results::RunSummary> runs;
    EXPECT_FALSE(store && store->ListRuns({}, runs, error) && store->StoreRun(SampleRun("later"), error));
    EXPECT_NE(error.find(damaged + ": "), std::string::npos) << error;
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

TEST_F(StoreFaultsTest, ALinkOrAFifoAtTheNamesIsRefusedWithoutBlocking) {
    const std::string link = File("link.sqlite");
    ASSERT_EQ(::symlink(m_db.c_str(), link.c_str()), 0);
    ExpectRefused(link, "a symbolic link");
    const std::string fifo = File("fifo.sqlite");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ExpectRefused(fifo, "not a regular file");
    ExpectEarlierRunKept();

    // The JSON Lines file the same way: nothing is written through the link, nothing waits on the FIFO.
    const std::string journal = File("PvaSave.jsonl");
    ASSERT_TRUE(testsupport::WriteFile(journal, "{\"record\":\"run\"}\n"));
    const std::string journalLink = File("linked.jsonl");
    ASSERT_EQ(::symlink(journal.c_str(), journalLink.c_str()), 0);
    const std::string journalFifo = File("fifo.jsonl");
    ASSERT_EQ(::mkfifo(journalFifo.c_str(), 0644), 0);
    for (const std::string& path : {journalLink, journalFifo}) {
        int error = 0;
        EXPECT_FALSE(results::AppendJsonLines(path, results::RunObjects(SampleRun("refused")), error))
            << path;
        EXPECT_TRUE(plat::TranscriptFile::IsRefusal(error)) << path << ": " << error;
    }
    EXPECT_EQ(testsupport::ReadFile(journal), "{\"record\":\"run\"}\n");
}

TEST_F(StoreFaultsTest, ADatabaseLockedByAnotherProcessIsSaidAndTheRunStoredOnceItIsFree) {
    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Another program holds the write lock until told to let go (or for ten seconds at most).
        sqlite3* db = nullptr;
        if (sqlite3_open(m_db.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ::_exit(1);
        (void)!::write(locked[1], "L", 1);
        pollfd wait{release[0], POLLIN, 0};
        ::poll(&wait, 1, 10000);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(0);
    }
    ASSERT_GT(holder, 0);
    char byte = 0;
    pollfd ready{locked[0], POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);

    std::string error;
    auto store = OpenStore(m_db, error, 200);
    ASSERT_TRUE(store) << error;
    EXPECT_FALSE(store->StoreRun(SampleRun("while locked"), error));
    EXPECT_EQ(error, m_db + ": this run was not stored: the results database is locked by another program "
                            "(waited 200 ms)");
    ASSERT_EQ(::write(release[1], "R", 1), 1);
    const auto status = testsupport::WaitForExit(holder, std::chrono::seconds(20));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        ::close(fd);

    EXPECT_TRUE(store->StoreRun(SampleRun("while locked"), error)) << error;
    std::vector<results::RunSummary> runs;
    ASSERT_TRUE(store->ListRuns({}, runs, error)) << error;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].header.key, "earlier");
    EXPECT_EQ(runs[1].header.key, "while locked");
}

TEST_F(StoreFaultsTest, AReadOnlyDatabaseIsSaidAndKept) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user, for whom the file is read-only";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The other user may pass through the test's directory and read, not write, the database.
    ASSERT_EQ(::chmod(Dir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_db.c_str(), 0444), 0);
    const std::string before = testsupport::ReadFile(m_db);
    const std::string report = File("child-report.txt");
    ASSERT_TRUE(testsupport::WriteFile(report, ""));
    ASSERT_EQ(::chmod(report.c_str(), 0666), 0);
    const int code = InChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            return 97;
        ::prctl(PR_SET_DUMPABLE, 1);
        std::string error;
        auto store = OpenStore(m_db, error, 200);
        const bool stored = store && store->StoreRun(SampleRun("read-only"), error);
        (void)testsupport::WriteFile(report, error);
        return stored ? 1 : 0;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(testsupport::ReadFile(report),
              m_db + ": the results database is read-only here; nothing can be stored in it");
    EXPECT_EQ(testsupport::ReadFile(m_db), before);
    ExpectEarlierRunKept();
}

// In a child: a disk of 256 KiB holding the database and the JSON Lines file of an earlier run,
// then a run too big for what is left. Both writes fail, saying why; afterwards the database still
// opens with the earlier run, and the JSON file still begins with the earlier run's lines.
TEST_F(StoreFaultsTest, AFullDiskIsSaidAndWhatWasStoredBeforeIsKept) {
    const std::string disk = File("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    const std::string report = File("disk-report.txt");
    const int code = InChild([&] {
        // A mount namespace of its own, so the small disk is the child's alone; without one, a
        // limit on the size of files the process writes makes the writes fail instead.
        const bool root = ::geteuid() == 0;
        bool tmpfs = ::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                     ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                     ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") == 0;
        const std::string db = disk + "/history.sqlite";
        const std::string journal = disk + "/PvaSave.jsonl";
        std::string error;
        int jsonError = 0;
        {
            auto store = OpenStore(db, error);
            if (!store || !store->StoreRun(SampleRun("earlier"), error) ||
                !results::AppendJsonLines(journal, results::RunObjects(SampleRun("earlier")), jsonError))
                return 2;
        }
        const std::string earlierJournal = testsupport::ReadFile(journal);
        if (!tmpfs) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{256 * 1024, 256 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 3;
        }
        const results::Run big = BigRun("too big", 3000);
        auto store = OpenStore(db, error);
        const bool stored = store && store->StoreRun(big, error);
        std::string storeError = error;
        const bool appended = results::AppendJsonLines(journal, results::RunObjects(big), jsonError);
        store.reset();
        std::vector<std::string> keys = StoredKeys(db, 1, error);
        const std::string journalNow = testsupport::ReadFile(journal);
        const bool kept = journalNow.compare(0, earlierJournal.size(), earlierJournal) == 0;
        (void)testsupport::WriteFile(report, std::string(tmpfs ? "tmpfs" : "file size limit") + "\n" +
                                                 storeError + "\n" + std::to_string(jsonError) + "\n" +
                                                 (keys.size() == 1 ? keys[0] : "lost: " + error) + "\n" +
                                                 (kept ? "journal kept" : "journal changed"));
        return stored || appended ? 1 : 0;
    });
    ASSERT_EQ(code, 0) << testsupport::ReadFile(report);
    const std::vector<std::string> lines = testsupport::ReadLines(report);
    ASSERT_EQ(lines.size(), 5u);
    RecordProperty("disk", lines[0]);
    const std::string db = disk + "/history.sqlite";
    EXPECT_EQ(lines[1].rfind(db + ": this run was not stored: ", 0), 0u) << lines[1];
    if (lines[0] == "tmpfs") {
        EXPECT_NE(lines[1].find("the disk is full"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[2], std::to_string(ENOSPC));
    } else {
        EXPECT_EQ(lines[2], std::to_string(EFBIG));
    }
    EXPECT_EQ(lines[3], "earlier");
    EXPECT_EQ(lines[4], "journal kept");
}

// A writer storing big runs one after another is killed while it writes: the database opens, and
// holds every run the writer had reported stored, each whole; a new run can be stored after it.
TEST_F(StoreFaultsTest, AKillDuringTheWriteLeavesEveryEarlierRunWhole) {
    const std::string db = File("killed.sqlite");
    constexpr int kMeasurements = 2000;
    int committed[2];
    ASSERT_EQ(::pipe(committed), 0);
    std::fflush(nullptr);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(committed[0]);
        std::string error;
        auto store = OpenStore(db, error);
        for (int i = 0; store && i < 1000; ++i) {
            if (!store->StoreRun(BigRun("run " + std::to_string(i), kMeasurements), error))
                ::_exit(2);
            (void)!::write(committed[1], "C", 1);
        }
        ::_exit(0);
    }
    ASSERT_GT(writer, 0);
    ::close(committed[1]);
    // Three runs stored, then a kill at a moment the writer does not choose: it is in its next
    // transaction almost all the time.
    int reported = 0;
    char byte = 0;
    while (reported < 3) {
        pollfd ready{committed[0], POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1);
        ASSERT_EQ(::read(committed[0], &byte, 1), 1);
        ++reported;
    }
    ::usleep(3000);
    ::kill(writer, SIGKILL);
    const auto status = testsupport::WaitForExit(writer, std::chrono::seconds(20));
    ASSERT_TRUE(status && WIFSIGNALED(*status));
    while (::read(committed[0], &byte, 1) == 1)
        ++reported;
    ::close(committed[0]);

    std::string error;
    const std::vector<std::string> keys = StoredKeys(db, kMeasurements, error);
    ASSERT_GE(keys.size(), static_cast<size_t>(reported)) << error;
    EXPECT_LE(keys.size(), static_cast<size_t>(reported) + 1);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i], "run " + std::to_string(i));
    auto store = OpenStore(db, error);
    ASSERT_TRUE(store) << error;
    EXPECT_TRUE(store->StoreRun(SampleRun("after the kill"), error)) << error;
}

}  // namespace
