#pragma once

#include "Platform/Foundation/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

// The durable queue of the analytics event client: one SQLite file, events
// stored as JSON text with their project, collection, collector (the URL
// they are meant for) and the number of upload attempts. Every call is one
// transaction, committed before it returns, so an event that add() accepted
// survives the process being killed. Safe from any thread.
class KeenEventStore {
public:
    struct Stored {
        std::int64_t id = 0;
        std::string collection;
        std::string event;
        int attempts = 0;
    };

    // The most events a project keeps; adding past it first removes the
    // oldest kTrimCount.
    static constexpr std::size_t kMaxEvents = 10000;
    static constexpr std::size_t kTrimCount = 100;

    // Opens (creating when missing, mode 0600) the database at `path`. A
    // database that SQLite finds damaged, when it is opened (an integrity
    // check) or by any later statement, or whose tables are not the queue's,
    // is moved aside under a name of its own
    // (foundation::moveUnreadableFileAside) with an error logged, and a new
    // one is started. Any other failure to open (the file locked by another
    // connection for longer than the 2 s busy wait, no file descriptor left)
    // is logged and leaves the file as it is: the next call tries again.
    // isOpen() tells whether the queue is open now.
    // `maxEvents` and `trimCount` replace the limits (for tests).
    explicit KeenEventStore(std::string path, std::size_t maxEvents = kMaxEvents, std::size_t trimCount = kTrimCount);
    ~KeenEventStore();
    KeenEventStore(const KeenEventStore&) = delete;
    KeenEventStore& operator=(const KeenEventStore&) = delete;

    bool isOpen() const {
        foundation::MutexLock lock(mutex_);
        return db_ != nullptr;
    }
    const std::string& path() const { return path_; }

    // Stores one event with 0 attempts; answers the number of old events
    // removed to make room, or -1 when it could not be stored.
    long add(const std::string& project, const std::string& collection, const std::string& collector,
             const std::string& event);
    // The events of `project` for `collector` that have been tried fewer
    // than `maxAttempts` times, oldest first, each counted as tried once
    // more. Events whose attempts are used up are deleted.
    std::vector<Stored> takeForUpload(const std::string& project, const std::string& collector, int maxAttempts);
    void remove(const std::vector<std::int64_t>& ids);
    void removeAll(const std::string& project);
    std::size_t count(const std::string& project);
    // Every event of the project, oldest first, untouched.
    std::vector<Stored> all(const std::string& project);

private:
    // Whether the database is open, opening it when it is not.
    bool ready() REQUIRES(mutex_);
    // SQLITE_OK, or the result code of the failure with its `reason`.
    int openDatabase(std::string& reason) REQUIRES(mutex_);
    void closeDatabase() REQUIRES(mutex_);
    // Moves the damaged database aside and opens a new one; whether that
    // worked.
    bool startAfresh() REQUIRES(mutex_);
    // Starts afresh when `result` reports a damaged database; whether it did.
    bool recoverFrom(int result) REQUIRES(mutex_);
    int insert(const std::string& project, const std::string& collection, const std::string& collector,
               const std::string& event, long& trimmed) REQUIRES(mutex_);
    int take(const std::string& project, const std::string& collector, int maxAttempts, std::vector<Stored>& taken)
        REQUIRES(mutex_);
    int exec(const char* sql) const REQUIRES(mutex_);

    std::string path_;
    const std::size_t maxEvents_;
    const std::size_t trimCount_;
    mutable foundation::Mutex mutex_; // Also serialises opening the file and setting it aside.
    sqlite3* db_ GUARDED_BY(mutex_) = nullptr;
};
