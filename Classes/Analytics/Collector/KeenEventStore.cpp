/*
 * Runs the SQLite side of a persistent event queue. An operation on events takes the mutex, has
 * ready() open the database if it is closed, and runs its SQL through Statement or exec(). Work
 * that spans several statements sits in a transaction that is rolled back on failure. The result
 * code then goes to recoverFrom(): a code that means damage sets the file aside and opens an empty
 * one, while other failures leave the connection open. db_ is null while the queue is closed.
 */
#include "Classes/Analytics/Collector/KeenEventStore.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/UnreadableFile.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// A prepared statement that finalizes itself. A failure to prepare is
// answered by step().
class Statement {
public:
    // Keeps the result of preparing so that the chain bind().step() needs no check in between:
    // when preparing fails, statement_ stays null, the bind calls have no effect and step()
    // returns the stored code.
    Statement(sqlite3* db, const char* sql) { result_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not live until step().
    // Parameters count from 1 here, while the columns read by integer() and text() count from 0.
    Statement& bind(int index, const std::string& text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    int step() { return result_ == SQLITE_OK ? sqlite3_step(statement_) : result_; }
    void reset() { sqlite3_reset(statement_); }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : "";
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    int result_ = SQLITE_OK;
};

// The low byte of an extended result code is its primary code: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, SQLITE_CORRUPT. Comparing the whole value would miss such codes.
bool isDamage(int result) { return (result & 0xff) == SQLITE_CORRUPT || (result & 0xff) == SQLITE_NOTADB; }

// A statement that ran to its end answers SQLITE_DONE; the rest of the
// store speaks of success as SQLITE_OK.
int done(int result) { return result == SQLITE_DONE ? SQLITE_OK : result; }

// AUTOINCREMENT keeps SQLite from giving the id of a deleted row to a later one, so an id handed
// out by takeForUpload() cannot come to mean a newer event of the same database by the time
// remove() gets it.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS events ("
                                "id INTEGER PRIMARY KEY AUTOINCREMENT, project TEXT NOT NULL, "
                                "collection TEXT NOT NULL, collector TEXT NOT NULL, event TEXT NOT NULL, "
                                "attempts INTEGER NOT NULL DEFAULT 0);"
                                "CREATE INDEX IF NOT EXISTS events_project ON events(project, collector);";
// Fails on an events table made by something else, which lacks a column the
// queue's statements use.
constexpr const char* kColumns = "SELECT id, project, collection, collector, event, attempts FROM events LIMIT 0;";

} // namespace

KeenEventStore::KeenEventStore(std::string path, std::size_t maxEvents, std::size_t trimCount)
    : path_(std::move(path)), maxEvents_(maxEvents), trimCount_(trimCount) {
    foundation::MutexLock lock(mutex_);
    ready();
}

KeenEventStore::~KeenEventStore() {
    foundation::MutexLock lock(mutex_);
    closeDatabase();
}

bool KeenEventStore::ready() {
    if (db_) return true;
    std::string reason;
    const int result = openDatabase(reason);
    if (result == SQLITE_OK || recoverFrom(result)) return true;
    if (!isDamage(result))
        OVLogError("The analytics event queue at %@ cannot be opened now (%@); its events are kept for a later try",
                   path_, reason);
    return false;
}

// db_ is set once SQLite has opened the file and cleared again if a later step fails, so it is
// non-null on return only with SQLITE_OK. The first failure makes the remaining set-up steps be
// skipped and decides the result.
int KeenEventStore::openDatabase(std::string& reason) {
    const auto directory = std::filesystem::path(path_).parent_path().string();
    if (!directory.empty()) foundation::Container::createDirectories(directory);
    // Created 0600 before SQLite opens it, so that the queue is never
    // readable by others, even for a moment.
    if (FILE* file = std::fopen(path_.c_str(), "ab")) {
        std::fclose(file);
        ::chmod(path_.c_str(), 0600);
    }
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
    if (result != SQLITE_OK) {
        reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
        sqlite3_close(db);
        return result;
    }
    sqlite3_busy_timeout(db, 2000);
    db_ = db;
    // The integrity check reads every page and holds each index against its
    // table (about 0.1 s for a full queue), so that damage is found now
    // rather than by later statements failing or missing rows. It and the
    // schema come before the journal mode, which writes to the file: a file
    // that is set aside is left as it was found.
    {
        // A sound database gives the single row "ok"; another text describes a fault and counts as
        // SQLITE_CORRUPT. The block finalizes the statement before the journal mode changes or the
        // connection closes.
        Statement check(db_, "PRAGMA integrity_check(1);");
        result = check.step();
        if (result == SQLITE_ROW) result = check.text(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
    }
    if (result == SQLITE_OK) result = exec(kSchema);
    if (result == SQLITE_OK) result = exec(kColumns);
    // A database whose tables lack the queue's columns (an SQL error on the
    // schema) is of no more use than a damaged one.
    if (result == SQLITE_ERROR) result = SQLITE_NOTADB;
    if (result == SQLITE_OK) result = exec("PRAGMA journal_mode=WAL;");
    // With WAL, NORMAL does not sync at each commit: a committed event survives the death of the
    // process, but a power loss may undo the latest commits without damaging the file. The setting
    // belongs to the connection, so it is made at every opening.
    if (result == SQLITE_OK) result = exec("PRAGMA synchronous=NORMAL;");
    // A file that can be written, yet SQLite will not write: its header
    // names a file format that no SQLite writes, which is damage too.
    if (result == SQLITE_READONLY && ::access(path_.c_str(), W_OK) == 0) result = SQLITE_NOTADB;
    if (result != SQLITE_OK) {
        reason = sqlite3_errmsg(db_);
        closeDatabase();
    }
    return result;
}

void KeenEventStore::closeDatabase() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool KeenEventStore::recoverFrom(int result) { return isDamage(result) && startAfresh(); }

// The connection is closed first so that it no longer uses the files being moved. If the move
// fails, db_ stays null and the next operation tries again through ready().
bool KeenEventStore::startAfresh() {
    closeDatabase();
    const auto aside = foundation::moveUnreadableFileAside(path_);
    if (!aside) {
        OVLogError("The analytics event queue at %@ is damaged and could not be moved aside: %@", path_,
                   std::strerror(errno));
        return false;
    }
    // Its journal goes with it: left here, it would be played into the new
    // database.
    for (const char* journal : {"-wal", "-journal"})
        foundation::renameWithoutReplacing(path_ + journal, *aside + journal);
    ::unlink((path_ + "-shm").c_str());
    OVLogError("The analytics event queue at %@ is damaged: moved it to %@ and started a new one", path_, *aside);
    std::string reason;
    // Calls openDatabase() rather than ready(), so that a failure with the new file is not
    // answered by setting that one aside as well.
    if (openDatabase(reason) == SQLITE_OK) return true;
    OVLogError("The new analytics event queue at %@ cannot be opened (%@)", path_, reason);
    return false;
}

int KeenEventStore::exec(const char* sql) const { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

long KeenEventStore::add(const std::string& project, const std::string& collection, const std::string& collector,
                         const std::string& event) {
    foundation::MutexLock lock(mutex_);
    if (!ready()) return -1;
    long trimmed = 0;
    int result = insert(project, collection, collector, event, trimmed);
    // The new database that replaces a damaged one takes the event.
    if (recoverFrom(result)) result = insert(project, collection, collector, event, trimmed);
    return result == SQLITE_OK ? trimmed : -1;
}

// With the default limits, a project holding 10000 events loses its oldest 100 and gains one: 9901
// remain and trimmed is 100. The next 99 events then fit before another trim. The limit counts one
// project's events across its collectors.
int KeenEventStore::insert(const std::string& project, const std::string& collection, const std::string& collector,
                           const std::string& event, long& trimmed) {
    // IMMEDIATE takes the write lock now, so no other connection can write between the count, the
    // trim and the insert.
    int result = exec("BEGIN IMMEDIATE;");
    if (result != SQLITE_OK) return result;
    trimmed = 0;
    Statement count(db_, "SELECT COUNT(*) FROM events WHERE project = ?1;");
    result = count.bind(1, project).step();
    if (result == SQLITE_ROW && count.integer(0) >= static_cast<std::int64_t>(maxEvents_)) {
        Statement trim(db_, "DELETE FROM events WHERE id IN (SELECT id FROM events WHERE project = ?1 "
                            "ORDER BY id LIMIT ?2);");
        result = trim.bind(1, project).bind(2, static_cast<std::int64_t>(trimCount_)).step();
        // Read before the INSERT, which would replace the value with its own row count.
        trimmed = sqlite3_changes(db_);
    }
    if (result == SQLITE_ROW || result == SQLITE_DONE) {
        Statement insert(db_, "INSERT INTO events (project, collection, collector, event) VALUES (?1, ?2, ?3, ?4);");
        result = done(insert.bind(1, project).bind(2, collection).bind(3, collector).bind(4, event).step());
    }
    if (result == SQLITE_OK) result = exec("COMMIT;");
    // A COMMIT that fails can leave the transaction open, and the next BEGIN would then fail. The
    // result of ROLLBACK is dropped so that the caller sees the original failure.
    if (result != SQLITE_OK) exec("ROLLBACK;");
    return result;
}

std::vector<KeenEventStore::Stored> KeenEventStore::takeForUpload(const std::string& project,
                                                                  const std::string& collector, int maxAttempts) {
    foundation::MutexLock lock(mutex_);
    std::vector<Stored> taken;
    if (!ready()) return taken;
    if (const int result = take(project, collector, maxAttempts, taken); result != SQLITE_OK) {
        taken.clear();
        recoverFrom(result);
    }
    return taken;
}

// The new attempt count is committed before the caller gets the events, so an upload cut short
// still counts. With maxAttempts 5, a fresh event comes back with attempts 1 to 5 over five calls;
// its row then says 5 and the sixth call deletes it.
int KeenEventStore::take(const std::string& project, const std::string& collector, int maxAttempts,
                         std::vector<Stored>& taken) {
    int result = exec("BEGIN IMMEDIATE;");
    if (result != SQLITE_OK) return result;
    // Not limited to `collector`: used-up events of the project's other collectors go too.
    Statement spent(db_, "DELETE FROM events WHERE project = ?1 AND attempts >= ?2;");
    result = done(spent.bind(1, project).bind(2, static_cast<std::int64_t>(maxAttempts)).step());
    if (result == SQLITE_OK) {
        Statement select(db_, "SELECT id, collection, event, attempts FROM events WHERE project = ?1 AND "
                              "collector = ?2 ORDER BY id;");
        select.bind(1, project).bind(2, collector);
        while ((result = select.step()) == SQLITE_ROW)
            taken.push_back(
                {select.integer(0), select.text(1), select.text(2), static_cast<int>(select.integer(3)) + 1});
        result = done(result);
    }
    if (result == SQLITE_OK) {
        Statement count(db_, "UPDATE events SET attempts = attempts + 1 WHERE project = ?1 AND collector = ?2;");
        result = done(count.bind(1, project).bind(2, collector).step());
    }
    if (result == SQLITE_OK) result = exec("COMMIT;");
    if (result != SQLITE_OK) exec("ROLLBACK;");
    return result;
}

// Deletes the whole list or, on failure, none of it. An id with no row is no error, since a DELETE
// that matches nothing still ends in SQLITE_DONE.
void KeenEventStore::remove(const std::vector<std::int64_t>& ids) {
    foundation::MutexLock lock(mutex_);
    if (ids.empty() || !ready()) return;
    int result = exec("BEGIN IMMEDIATE;");
    if (result == SQLITE_OK) {
        Statement erase(db_, "DELETE FROM events WHERE id = ?1;");
        for (auto id = ids.begin(); result == SQLITE_OK && id != ids.end(); ++id) {
            result = done(erase.bind(1, *id).step());
            // A statement that has been stepped must be reset before it can be bound again.
            erase.reset();
        }
    }
    if (result == SQLITE_OK) result = exec("COMMIT;");
    if (result != SQLITE_OK) {
        exec("ROLLBACK;");
        recoverFrom(result);
    }
}

void KeenEventStore::removeAll(const std::string& project) {
    foundation::MutexLock lock(mutex_);
    if (!ready()) return;
    int result;
    {
        // A single statement is its own transaction, so no BEGIN is needed. It is finalized at the
        // end of the block, before recoverFrom() may close the connection.
        Statement erase(db_, "DELETE FROM events WHERE project = ?1;");
        result = erase.bind(1, project).step();
    }
    if (result != SQLITE_DONE) recoverFrom(result);
}

// An answer of 0 can also mean that the queue could not be opened or read.
std::size_t KeenEventStore::count(const std::string& project) {
    foundation::MutexLock lock(mutex_);
    if (!ready()) return 0;
    std::int64_t count = 0;
    int result;
    {
        Statement select(db_, "SELECT COUNT(*) FROM events WHERE project = ?1;");
        result = select.bind(1, project).step();
        if (result == SQLITE_ROW) count = select.integer(0);
    }
    if (result != SQLITE_ROW) recoverFrom(result);
    return static_cast<std::size_t>(count);
}

std::vector<KeenEventStore::Stored> KeenEventStore::all(const std::string& project) {
    foundation::MutexLock lock(mutex_);
    std::vector<Stored> events;
    if (!ready()) return events;
    int result;
    {
        Statement select(db_, "SELECT id, collection, event, attempts FROM events WHERE project = ?1 ORDER BY id;");
        select.bind(1, project);
        while ((result = select.step()) == SQLITE_ROW)
            events.push_back({select.integer(0), select.text(1), select.text(2), static_cast<int>(select.integer(3))});
    }
    // The loop also ends on an error, perhaps after some rows; only SQLITE_DONE shows that the
    // list is complete.
    if (result != SQLITE_DONE) {
        events.clear();
        recoverFrom(result);
    }
    return events;
}
