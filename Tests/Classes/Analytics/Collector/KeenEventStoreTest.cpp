#include "Classes/Analytics/Collector/KeenEventStore.h"
#include "Platform/Foundation/Data.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr long kPageSize = 4096;

// The database files that damaged queues were moved to (without their
// journals), by name.
std::vector<std::string> setAside(const testsupport::TemporaryDirectory& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        auto name = entry.path().filename().string();
        if (name.rfind("events.unreadable-", 0) == 0 && entry.path().extension() == ".sqlite")
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A closed queue of `count` events of project "p", over many pages.
void fill(const std::string& path, int count) {
    KeenEventStore store(path);
    for (int i = 0; i < count; ++i) ASSERT_EQ(store.add("p", "c", "u", std::string(500, 'x') + std::to_string(i)), 0);
}

void overwrite(const std::string& path, long offset, long length) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file << std::string(static_cast<std::size_t>(length), '\xa5');
}

long fileSize(const std::string& path) { return static_cast<long>(std::filesystem::file_size(path)); }

// A second connection to the queue, as another process would hold.
class Connection {
public:
    explicit Connection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

TEST(AnalyticsEventStore, AFullQueueMakesRoomByRemovingTheOldest) {
    testsupport::TemporaryDirectory directory;
    KeenEventStore store(directory.file("events.sqlite"), 10, 3);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(store.add("p", "c", "u", std::to_string(i)), 0);
    EXPECT_EQ(store.add("p", "c", "u", "10"), 3);
    auto events = store.all("p");
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events.front().event, "3");
    EXPECT_EQ(events.back().event, "10");
}

TEST(AnalyticsEventStore, KeepsEventsPerCollectorAndCountsAttempts) {
    testsupport::TemporaryDirectory directory;
    KeenEventStore store(directory.file("events.sqlite"));
    store.add("p", "c", "https://one", "a");
    store.add("p", "c", "https://two", "b");
    auto taken = store.takeForUpload("p", "https://one", 2);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].event, "a");
    EXPECT_EQ(store.takeForUpload("p", "https://one", 2).size(), 1u);
    EXPECT_TRUE(store.takeForUpload("p", "https://one", 2).empty()); // spent, and removed
    EXPECT_EQ(store.count("p"), 1u);
    EXPECT_EQ(store.takeForUpload("p", "https://two", 2).size(), 1u);
}

// Each file that is not a database goes to a name of its own: a second one
// never replaces the first.
TEST(AnalyticsEventStore, FilesThatAreNotADatabaseAreEachSetAsideAndTheQueueStartsAfresh) {
    testsupport::TemporaryDirectory directory;
    const auto path = directory.file("events.sqlite");
    const std::vector<std::string> garbage = {
        "this is not a database, but it is long enough to be read as a header......",
        "nor is this one, a second text that is long enough to be read as a header.."};
    for (const auto& text : garbage) {
        std::filesystem::remove(path);
        std::ofstream(path) << text;
        KeenEventStore store(path);
        ASSERT_TRUE(store.isOpen());
        EXPECT_GE(store.add("p", "c", "u", "{}"), 0);
        EXPECT_EQ(store.count("p"), 1u);
    }
    std::vector<std::string> kept;
    for (const auto& name : setAside(directory))
        kept.push_back(foundation::Data::contentsOfFile(directory.file(name))->toString());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{garbage[1], garbage[0]}));
}

// Damaged pages behind an intact first page: the queue opens, but would
// refuse every event for good.
TEST(AnalyticsEventStore, AQueueWithDamagedPagesIsSetAsideWhenOpened) {
    struct Damage {
        const char* name;
        void (*apply)(const std::string& path);
    };
    const Damage damages[] = {
        {"an overwritten page", [](const std::string& path) { overwrite(path, 4 * kPageSize, kPageSize); }},
        {"a truncated file",
         [](const std::string& path) {
             std::filesystem::resize_file(path, static_cast<std::uintmax_t>(fileSize(path) / 2));
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        testsupport::TemporaryDirectory directory;
        const auto path = directory.file("events.sqlite");
        fill(path, 200);
        ASSERT_GT(fileSize(path), 20 * kPageSize);
        damage.apply(path);
        const auto damaged = foundation::Data::contentsOfFile(path);

        KeenEventStore store(path);
        ASSERT_TRUE(store.isOpen());
        EXPECT_EQ(store.add("p", "c", "u", "after"), 0);
        EXPECT_EQ(store.count("p"), 1u);
        const auto aside = setAside(directory);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(foundation::Data::contentsOfFile(directory.file(aside[0])), damaged);
    }
}

// Damage that reaches the file while the queue is open is found by the
// next statement: the queue is set aside and the new one takes the event.
TEST(AnalyticsEventStore, DamageFoundByAWriteSetsTheQueueAsideAndKeepsTheEvent) {
    testsupport::TemporaryDirectory directory;
    const auto path = directory.file("events.sqlite");
    KeenEventStore store(path);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(store.add("p", "c", "u", std::string(500, 'x') + std::to_string(i)), 0);
    {
        Connection other(path);
        ASSERT_EQ(other.exec("PRAGMA wal_checkpoint(TRUNCATE);"), SQLITE_OK);
        overwrite(path, kPageSize, fileSize(path) - kPageSize); // every page after the first
        // A write of the other connection makes the queue read the file again.
        ASSERT_EQ(other.exec("PRAGMA user_version = 1;"), SQLITE_OK);
    }
    EXPECT_EQ(store.add("p", "c", "u", "after"), 0);
    ASSERT_EQ(store.all("p").size(), 1u);
    EXPECT_EQ(store.all("p")[0].event, "after");
    EXPECT_EQ(setAside(directory).size(), 1u);
}

// Another connection holds the file longer than the busy wait: the queue is
// not damaged, so it stays where it is with its events, and opens once free.
TEST(AnalyticsEventStore, AQueueLockedByAnotherConnectionKeepsItsEventsAndOpensLater) {
    testsupport::TemporaryDirectory directory;
    const auto path = directory.file("events.sqlite");
    fill(path, 3);
    auto holder = std::make_unique<Connection>(path);
    ASSERT_EQ(holder->exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"), SQLITE_OK);

    KeenEventStore store(path); // waits out the 2 s busy wait
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(setAside(directory).empty());
    holder.reset();

    EXPECT_EQ(store.count("p"), 3u);
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(store.add("p", "c", "u", "later"), 0);
    EXPECT_EQ(store.count("p"), 4u);
}

// What opening a queue of 3 events finds in a process that has no file
// descriptor left; 0 when the queue was left alone and opened once the
// descriptors were back.
int openWithoutFileDescriptors() {
    testsupport::TemporaryDirectory directory;
    const auto path = directory.file("events.sqlite");
    fill(path, 3);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 64);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
    std::vector<int> spent;
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) spent.push_back(fd);
    KeenEventStore store(path);
    const bool opened = store.isOpen();
    for (int fd : spent) ::close(fd);
    if (opened) return 11;
    if (!setAside(directory).empty()) return 12;
    if (store.count("p") != 3) return 13;
    return 0;
}

TEST(AnalyticsEventStore, RunningOutOfFileDescriptorsKeepsTheQueue) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime needs descriptors of its own (checking a
    // pointer, writing a report), so with every one spent it reports
    // errors that are not there.
    GTEST_SKIP() << "spends every file descriptor, which the sanitizers need";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(openWithoutFileDescriptors()), ::testing::ExitedWithCode(0), "");
}

} // namespace
