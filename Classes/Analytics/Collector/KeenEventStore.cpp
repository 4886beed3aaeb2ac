#include "Classes/Analytics/Collector/KeenEventStore.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Container.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace {

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    Statement& bind(int index, const std::string& text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    int step() { return sqlite3_step(statement_); }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : "";
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS events ("
                                "id INTEGER PRIMARY KEY AUTOINCREMENT, project TEXT NOT NULL, "
                                "collection TEXT NOT NULL, collector TEXT NOT NULL, event TEXT NOT NULL, "
                                "attempts INTEGER NOT NULL DEFAULT 0);"
                                "CREATE INDEX IF NOT EXISTS events_project ON events(project, collector);";

} // namespace

KeenEventStore::KeenEventStore(std::string path, std::size_t maxEvents, std::size_t trimCount)
    : path_(std::move(path)), maxEvents_(maxEvents), trimCount_(trimCount) {
    if (openDatabase()) return;
    // Not a database we can use: keep it aside for a look and start afresh.
    std::error_code ignored;
    std::filesystem::rename(path_, path_ + ".corrupt", ignored);
    OVLogError("The analytics event queue at %@ could not be opened; a new one is started", path_);
    openDatabase();
}

KeenEventStore::~KeenEventStore() {
    if (db_) sqlite3_close(db_);
}

bool KeenEventStore::openDatabase() {
    const auto directory = std::filesystem::path(path_).parent_path().string();
    if (!directory.empty()) foundation::Container::createDirectories(directory);
    // Created 0600 before SQLite opens it, so that the queue is never
    // readable by others, even for a moment.
    if (FILE* file = std::fopen(path_.c_str(), "ab")) {
        std::fclose(file);
        ::chmod(path_.c_str(), 0600);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    db_ = db;
    if (!exec("PRAGMA journal_mode=WAL;") || !exec("PRAGMA synchronous=NORMAL;") || !exec(kSchema)) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool KeenEventStore::exec(const char* sql) const {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

long KeenEventStore::add(const std::string& project, const std::string& collection, const std::string& collector,
                         const std::string& event) {
    foundation::MutexLock lock(mutex_);
    if (!db_ || !exec("BEGIN IMMEDIATE;")) return -1;
    long trimmed = 0;
    Statement count(db_, "SELECT COUNT(*) FROM events WHERE project = ?1;");
    if (count.ok() && count.bind(1, project).step() == SQLITE_ROW &&
        count.integer(0) >= static_cast<std::int64_t>(maxEvents_)) {
        Statement trim(db_, "DELETE FROM events WHERE id IN (SELECT id FROM events WHERE project = ?1 "
                            "ORDER BY id LIMIT ?2);");
        trim.bind(1, project).bind(2, static_cast<std::int64_t>(trimCount_)).step();
        trimmed = sqlite3_changes(db_);
    }
    Statement insert(db_, "INSERT INTO events (project, collection, collector, event) VALUES (?1, ?2, ?3, ?4);");
    if (!insert.ok() ||
        insert.bind(1, project).bind(2, collection).bind(3, collector).bind(4, event).step() != SQLITE_DONE) {
        exec("ROLLBACK;");
        return -1;
    }
    return exec("COMMIT;") ? trimmed : -1;
}

std::vector<KeenEventStore::Stored> KeenEventStore::takeForUpload(const std::string& project,
                                                                  const std::string& collector, int maxAttempts) {
    foundation::MutexLock lock(mutex_);
    std::vector<Stored> taken;
    if (!db_ || !exec("BEGIN IMMEDIATE;")) return taken;
    Statement spent(db_, "DELETE FROM events WHERE project = ?1 AND attempts >= ?2;");
    spent.bind(1, project).bind(2, static_cast<std::int64_t>(maxAttempts)).step();
    Statement select(db_, "SELECT id, collection, event, attempts FROM events WHERE project = ?1 AND collector = ?2 "
                          "ORDER BY id;");
    select.bind(1, project).bind(2, collector);
    while (select.step() == SQLITE_ROW)
        taken.push_back({select.integer(0), select.text(1), select.text(2), static_cast<int>(select.integer(3)) + 1});
    Statement count(db_, "UPDATE events SET attempts = attempts + 1 WHERE project = ?1 AND collector = ?2;");
    count.bind(1, project).bind(2, collector).step();
    if (!exec("COMMIT;")) {
        exec("ROLLBACK;");
        taken.clear();
    }
    return taken;
}

void KeenEventStore::remove(const std::vector<std::int64_t>& ids) {
    foundation::MutexLock lock(mutex_);
    if (!db_ || ids.empty() || !exec("BEGIN IMMEDIATE;")) return;
    for (auto id : ids) {
        Statement erase(db_, "DELETE FROM events WHERE id = ?1;");
        erase.bind(1, id).step();
    }
    exec("COMMIT;");
}

void KeenEventStore::removeAll(const std::string& project) {
    foundation::MutexLock lock(mutex_);
    if (!db_) return;
    Statement erase(db_, "DELETE FROM events WHERE project = ?1;");
    erase.bind(1, project).step();
}

std::size_t KeenEventStore::count(const std::string& project) const {
    foundation::MutexLock lock(mutex_);
    if (!db_) return 0;
    Statement count(db_, "SELECT COUNT(*) FROM events WHERE project = ?1;");
    if (!count.ok() || count.bind(1, project).step() != SQLITE_ROW) return 0;
    return static_cast<std::size_t>(count.integer(0));
}

std::vector<KeenEventStore::Stored> KeenEventStore::all(const std::string& project) const {
    foundation::MutexLock lock(mutex_);
    std::vector<Stored> events;
    if (!db_) return events;
    Statement select(db_, "SELECT id, collection, event, attempts FROM events WHERE project = ?1 ORDER BY id;");
    select.bind(1, project);
    while (select.step() == SQLITE_ROW)
        events.push_back({select.integer(0), select.text(1), select.text(2), static_cast<int>(select.integer(3))});
    return events;
}
