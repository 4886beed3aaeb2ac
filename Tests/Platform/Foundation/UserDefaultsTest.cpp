/*
 * Tests a key-value store kept in a JSON file: how values convert, when they are saved, and what
 * becomes of the file when reading or writing goes wrong. Most tests fill a store, let it go out
 * of scope, which saves pending changes, and open a second one on the same path to see what
 * reached the disk. Where saving by timer matters, a manual clock stands in for real time.
 * Captured standard error shows which problems the store reports.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/KilledWriter.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

using namespace foundation;

namespace {

// Gives 0 when the file cannot be examined, which matches none of the modes expected here. The
// mask drops the file type and the special bits.
unsigned permissions(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// A missing file becomes a visible marker, so a failed comparison says so instead of throwing.
std::string contentsOf(const std::string& path) {
    auto data = Data::contentsOfFile(path);
    return data ? data->toString() : "(no file)";
}

// A stored value with what each typed getter must make of it; an empty string result means that
// the value has no text form.
struct ConversionCase {
    const char* key;
    JSON stored;
    bool asBool;
    long asInteger;
    double asDouble;
    std::optional<std::string> asString;
};

} // namespace

TEST(UserDefaultsTest, TypedGettersConvertLikeThePlatformAndSurviveAReopen) {
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("prefs.json");
    // Integers drop the fraction, so 2.75 gives 2 and -0.5 gives 0, though -0.5 is still true
    // because it is not zero. 1e30 is clamped to LONG_MAX. Text is read up to where the number
    // ends, so " -3.5kg" gives -3.5 and -3, while YES is true yet has no numeric value.
    const ConversionCase cases[] = {
        {"true", true, true, 1, 1, "1"},
        {"false", false, false, 0, 0, "0"},
        {"integer", 42, true, 42, 42, "42"},
        {"negative", -7, true, -7, -7, "-7"},
        {"double", 2.75, true, 2, 2.75, "2.75"},
        {"small", -0.5, true, 0, -0.5, "-0.5"},
        {"huge", 1e30, true, LONG_MAX, 1e30, "1e+30"},
        {"numeric text", "12", true, 12, 12, "12"},
        {"number prefix", " -3.5kg", true, -3, -3.5, " -3.5kg"},
        {"yes", "YES", true, 0, 0, "YES"},
        {"no", "no", false, 0, 0, "no"},
        {"word", "abc", false, 0, 0, "abc"},
        {"array", JSON::array({1, 2}), false, 0, 0, std::nullopt},
        {"dictionary", JSON{{"a", 1}}, false, 0, 0, std::nullopt},
    };
    {
        // Closed before the next store opens, so the getters below work on what was read from the
        // file, not on the values in memory.
        UserDefaults store("test", path);
        for (const auto& c : cases) store.setObject(c.stored, c.key);
        ASSERT_TRUE(store.synchronize());
    }
    UserDefaults reopened("test", path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reopened.objectForKey(c.key), c.stored);
        EXPECT_EQ(reopened.boolForKey(c.key), c.asBool);
        EXPECT_EQ(reopened.integerForKey(c.key), c.asInteger);
        EXPECT_DOUBLE_EQ(reopened.doubleForKey(c.key), c.asDouble);
        EXPECT_EQ(reopened.stringForKey(c.key), c.asString);
        // None of the rows was stored as data, so the data getter must turn down every one, text
        // included.
        EXPECT_EQ(reopened.dataForKey(c.key), std::nullopt);
    }

    EXPECT_FALSE(reopened.boolForKey("missing"));
    EXPECT_EQ(reopened.integerForKey("missing"), 0);
    EXPECT_EQ(reopened.doubleForKey("missing"), 0);
    EXPECT_EQ(reopened.stringForKey("missing"), std::nullopt);
    EXPECT_EQ(reopened.objectForKey("missing"), std::nullopt);
    EXPECT_EQ(reopened.arrayForKey("missing"), std::nullopt);

    EXPECT_EQ(reopened.arrayForKey("array"), JSON::array({1, 2}));
    EXPECT_EQ(reopened.arrayForKey("dictionary"), std::nullopt);
    EXPECT_EQ(reopened.dictionaryForKey("dictionary"), (JSON{{"a", 1}}));
    EXPECT_EQ(reopened.dictionaryForKey("array"), std::nullopt);
}

TEST(UserDefaultsTest, DataAndStringsStayApart) {
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("prefs.json");
    // A zero byte and bytes that are not UTF-8 could not be stored as plain text.
    const std::uint8_t raw[] = {0, 0xff, 'h', 'i', 0x80};
    Data bytes(raw, sizeof raw);
    {
        UserDefaults store("test", path);
        store.setData(bytes, "data");
        // Stores as text the very characters that encode the same bytes, to show that the reader
        // does not guess data from content.
        store.setString(bytes.base64EncodedString(), "base64 text");
        // Looks like a wrapper for data, but its text is not Base64, so it has to stay an ordinary
        // dictionary.
        store.setObject(JSON{{"$data", "not base64!"}}, "lookalike");
    }
    UserDefaults store("test", path);
    EXPECT_EQ(store.dataForKey("data"), bytes);
    EXPECT_EQ(store.stringForKey("data"), std::nullopt);
    EXPECT_EQ(store.dictionaryForKey("data"), std::nullopt);
    EXPECT_FALSE(store.boolForKey("data"));

    EXPECT_EQ(store.dataForKey("base64 text"), std::nullopt);
    EXPECT_EQ(store.stringForKey("base64 text"), bytes.base64EncodedString());
    EXPECT_EQ(store.dataForKey("lookalike"), std::nullopt);
    EXPECT_NE(store.dictionaryForKey("lookalike"), std::nullopt);
}

TEST(UserDefaultsTest, RemovingAndNullValuesDeleteKeysForGood) {
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("prefs.json");
    {
        UserDefaults store("test", path);
        store.setInteger(1, "a");
        store.setString("x", "b");
        store.setBool(true, "c");
        // Puts all three keys on disk first, so the removals that follow have to be carried to the
        // file by a later save.
        ASSERT_TRUE(store.synchronize());
        store.removeObjectForKey("a");
        // Storing a JSON null deletes the key just as removal does.
        store.setObject(JSON(nullptr), "b");
        EXPECT_EQ(store.objectForKey("a"), std::nullopt);
        EXPECT_EQ(store.objectForKey("b"), std::nullopt);
    }
    UserDefaults reopened("test", path);
    EXPECT_EQ(reopened.objectForKey("a"), std::nullopt);
    EXPECT_EQ(reopened.objectForKey("b"), std::nullopt);
    EXPECT_TRUE(reopened.boolForKey("c"));
}

TEST(UserDefaultsTest, SuitesLiveInTheContainersPreferencesAsPrivateFiles) {
    testsupport::TemporaryDirectory directory;
    // Must come before the first suite is asked for, so that its file is placed under the
    // temporary directory.
    Container::Scope root(std::make_shared<Container>(directory.path()));
    auto suite = UserDefaults::suite("net.example.kit");
    // Asking again for the same name gives the same object, so its users share one set of values.
    EXPECT_EQ(UserDefaults::suite("net.example.kit"), suite);
    EXPECT_NE(UserDefaults::standardUserDefaults(), suite);
    EXPECT_EQ(UserDefaults::standardUserDefaults(), UserDefaults::standardUserDefaults());

    suite->setString("v1", "version");
    ASSERT_TRUE(suite->synchronize());
    std::string preferences = directory.path() + "/Library/Preferences";
    std::string file = preferences + "/net.example.kit.json";
    EXPECT_EQ(suite->filePath(), file);
    // The directory and the file are open to their owner alone.
    EXPECT_EQ(permissions(preferences), 0700u);
    EXPECT_EQ(permissions(file), 0600u);
    // A separate store on the same path reads the value from disk rather than from the shared
    // object.
    EXPECT_EQ(UserDefaults("net.example.kit", file).stringForKey("version"), "v1");

    // The name becomes a file name in the preferences directory, so an empty name, a parent
    // reference and a slash are all refused.
    for (const char* invalid : {"", "..", "a/b"}) EXPECT_THROW(UserDefaults::suite(invalid), Exception) << invalid;
}

TEST(UserDefaultsTest, AFileThatDoesNotLoadIsMovedAsideAndTheSuiteStartsEmpty) {
    // A fixed time makes the name of the file moved aside predictable.
    ManualClock::Scope clock(1000, Date(1'750'000'000)); // 2025-06-15 15:06:40 UTC
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("prefs.json");
    // Well-formed JSON that fails only because it nests too deeply.
    const std::string tooDeep = std::string(600, '[') + std::string(600, ']');
    // In turn: cut off, the wrong kind of root twice, invalid bytes, a number JSON does not have,
    // and too much nesting.
    const char* damaged[] = {"{\"a\": 1", "[1, 2]", "\"text\"", "\xff\xfe", "{\"a\": NaN}", tooDeep.c_str()};
    // Raised while the expected name is built: the first file has no number, the second ends in -2
    // and the sixth in -6, because the clock stands still.
    int moved = 0;
    for (const char* contents : damaged) {
        SCOPED_TRACE(std::string(contents).substr(0, 20));
        ASSERT_TRUE(Data::fromString(contents).writeToFile(path, true));
        // Files set aside in the same second get numbered names.
        std::string aside = directory.file("prefs.unreadable-20250615T150640Z" +
                                           (++moved > 1 ? "-" + std::to_string(moved) : std::string()) + ".json");

        // Started before the store is opened, so the report is caught whether the file is loaded
        // on opening or on the first read.
        testing::internal::CaptureStderr();
        UserDefaults store("test", path);
        EXPECT_EQ(store.objectForKey("a"), std::nullopt);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("UserDefaults error: could not load " + path), std::string::npos) << log;
        EXPECT_NE(log.find("moved it to " + aside), std::string::npos) << log;
        // The damaged bytes must survive unchanged under the new name, and the original path must
        // be free.
        EXPECT_EQ(contentsOf(aside), contents);
        EXPECT_FALSE(std::filesystem::exists(path));

        store.setInteger(2, "b");
        EXPECT_TRUE(store.synchronize());
        // The new file holds only what was set since, with nothing carried over from the damaged
        // one.
        EXPECT_EQ(parseJSON(contentsOf(path)), (JSON{{"b", 2}}));
        EXPECT_EQ(contentsOf(aside), contents);
    }

    // An empty file holds nothing to keep.
    ASSERT_TRUE(Data::fromString("").writeToFile(path, true));
    // Spans opening, changing and saving, so the empty log below covers the whole use.
    testing::internal::CaptureStderr();
    UserDefaults store("test", path);
    store.setInteger(3, "c");
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(parseJSON(contentsOf(path)), (JSON{{"c", 3}}));
}

TEST(UserDefaultsTest, AnUnloadableFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    testsupport::TemporaryDirectory directory;
    // Too long a name to take the aside name's additions.
    std::string path = directory.file(std::string(240, 'p') + ".json");
    ASSERT_TRUE(Data::fromString("{\"a\": ").writeToFile(path, true));
    testing::internal::CaptureStderr();
    {
        UserDefaults store("test", path);
        store.setInteger(1, "a");
        // Saving would destroy the only copy of the unreadable contents, so it has to fail.
        EXPECT_FALSE(store.synchronize());
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("nor move it aside (File name too long)"), std::string::npos) << log;
    // Looked at after the store is gone, so a save on its way out would show as well.
    EXPECT_EQ(contentsOf(path), "{\"a\": ");
}

// What a store of a healthy file does in a process that has no file
// descriptor left, then once it has them back; 0 when the file was left as
// it was, and its values and the changes made meanwhile both stay.
int useWithoutFileDescriptors() {
    // Time does not move by itself here, so no timed save can come between the steps. Each failure
    // has its own exit code, which tells the step that went wrong.
    ManualClock::Scope clock;
    testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("prefs.json");
    if (!Data::fromString(R"({"a": 1, "gone": 2})").writeToFile(path, true)) return 10;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Lowered to 64 at most, so the loop below runs out of descriptors quickly.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 64);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 11;
    std::vector<int> spent;
    // Duplicates standard error until the system refuses, which leaves no descriptor free for the
    // store.
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) spent.push_back(fd);
    // The store has to start without its file: the read gives 0, and the two changes are only held
    // in memory.
    UserDefaults store("test", path);
    const long readWithout = store.integerForKey("a");
    store.setInteger(3, "b");
    store.removeObjectForKey("gone");
    const bool savedWithout = store.synchronize();
    // Released before the checks below, which need descriptors themselves to list the directory
    // and read the file.
    for (int fd : spent) ::close(fd);
    if (readWithout != 0 || savedWithout) return 12;
    // A single entry means that nothing was moved aside and no temporary was left behind.
    if (std::distance(std::filesystem::directory_iterator(directory.path()), {}) != 1) return 13;
    if (contentsOf(path) != R"({"a": 1, "gone": 2})") return 14;
    // The file can be read now and the changes made meanwhile are laid over it: a comes from the
    // file, b from memory, and gone stays deleted although it was removed before the file had been
    // read.
    if (store.integerForKey("a") != 1 || store.integerForKey("b") != 3 || store.objectForKey("gone")) return 15;
    if (!store.synchronize() || parseJSON(contentsOf(path)) != (JSON{{"a", 1}, {"b", 3}})) return 16;
    return 0;
}

TEST(UserDefaultsTest, AFileThatCannotBeReadNowIsLeftInPlaceAndReadOnceItCan) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime needs descriptors of its own (checking a
    // pointer, writing a report), so with every one spent it reports
    // errors that are not there.
    GTEST_SKIP() << "spends every file descriptor, which the sanitizers need";
#endif
    // This style starts the test program afresh for the child instead of continuing from a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function runs in a child process, so the lowered limit ends with it. _Exit passes the
    // code on without running exit handlers, and the pattern is matched against the child's
    // standard error.
    EXPECT_EXIT(std::_Exit(useWithoutFileDescriptors()), ::testing::ExitedWithCode(0), "cannot read .*prefs.json now");
}

TEST(UserDefaultsTest, ValuesThatWouldNotReadBackAreRefusedAndEveryKeyKeepsItsValue) {
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> set;
        // The key a row tries to set. Only the row with a malformed key overrides it.
        std::string key = "k";
    };
    // The file's dictionary is one level, so a value may nest one level less
    // than the reader reads.
    auto nested = [](int levels) {
        // Builds from the inside out: two levels give a dictionary holding a dictionary holding
        // the string.
        JSON value = "bottom";
        for (int i = 0; i < levels; ++i) value = JSON{{"next", std::move(value)}};
        return value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), infinity = std::numeric_limits<double>::infinity();
    // JSON has no NaN or infinity and its text must be UTF-8, so such values would not read back.
    // Each kind is tried directly or buried inside a container, to show that the check goes all
    // the way down, and keys are held to the same rule.
    const Case cases[] = {
        {"too deep", [&](UserDefaults& s) { s.setObject(nested(maximumJSONDepth), "k"); }},
        {"NaN", [&](UserDefaults& s) { s.setDouble(nan, "k"); }},
        {"infinity", [&](UserDefaults& s) { s.setDouble(infinity, "k"); }},
        {"minus infinity in a list",
         [&](UserDefaults& s) {
             s.setObject(JSON::array({1, -infinity}), "k");
         }},
        {"text that is not UTF-8", [](UserDefaults& s) { s.setString("caf\xe9", "k"); }},
        {"bad text deep inside",
         [](UserDefaults& s) {
             s.setObject({{"a", {{"b", JSON::array({"\xc0\x80"})}}}}, "k");
         }},
        {"a bad key inside",
         [](UserDefaults& s) {
             s.setObject({{"ok", {{"\xed\xa0\x80", 1}}}}, "k");
         }},
        {"a bad key of the store", [](UserDefaults& s) { s.setInteger(1, "k\xff"); }, "k\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TemporaryDirectory directory;
        std::string path = directory.file("prefs.json");
        {
            UserDefaults store("test", path);
            store.setString("before", "k");
            store.setInteger(1, "other");
            testing::internal::CaptureStderr();
            // Refusing means a logged error and no change: the earlier value stays, and the store
            // can still be saved.
            c.set(store);
            std::string log = testing::internal::GetCapturedStderr();
            EXPECT_NE(log.find("UserDefaults error: not storing the value for key"), std::string::npos) << log;
            EXPECT_EQ(store.stringForKey("k"), "before");
            EXPECT_TRUE(store.synchronize());
        }
        UserDefaults reopened("test", path);
        EXPECT_EQ(reopened.stringForKey("k"), "before");
        EXPECT_EQ(reopened.integerForKey("other"), 1);
        // The other rows use a key that already holds a value, which was checked above. Here the
        // key itself was refused, so nothing may be stored under it.
        if (c.key != "k") {
            EXPECT_EQ(reopened.objectForKey(c.key), std::nullopt);
        }
    }

    // The deepest value the file can hold comes back whole.
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("prefs.json");
    // The temporary store is destroyed at the end of the statement, which writes the file that the
    // next line opens.
    UserDefaults("test", path).setObject(nested(maximumJSONDepth - 1), "deep");
    EXPECT_EQ(UserDefaults("test", path).objectForKey("deep"), nested(maximumJSONDepth - 1));
}

TEST(UserDefaultsTest, AWriterKilledBeforeTheRenameLeavesNoTemporaryAfterTheNextOpen) {
    ManualClock::Scope clock;
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("prefs.json");
    {
        // Leaves a complete file behind, which the interrupted writer must not damage.
        UserDefaults store("test", path);
        store.setInteger(1, "a");
        store.setString("two", "b");
    }
    // Returns the signal that ended the writer.
    int signal = testsupport::killWhileWriting([&] {
        UserDefaults store("test", path);
        store.setString(std::string(100, 'c'), "c");
        store.synchronize();
    });
    ASSERT_EQ(signal, SIGKILL);
    // Makes sure that the killed writer did leave its temporary, or the last check of this test
    // would prove nothing.
    ASSERT_EQ(testsupport::hiddenFilesIn(directory.path()).size(), 1u);

    UserDefaults reopened("test", path);
    EXPECT_EQ(reopened.integerForKey("a"), 1);
    EXPECT_EQ(reopened.stringForKey("b"), "two");
    // The new value was only in the temporary, so it is lost, while the two older values are still
    // in the original file.
    EXPECT_EQ(reopened.objectForKey("c"), std::nullopt);
    // Opening the store is enough to clear the leftover away.
    EXPECT_EQ(testsupport::hiddenFilesIn(directory.path()), std::vector<std::string>{});
}

TEST(UserDefaultsTest, FailedWriteReportsFalseAndKeepsChangesPending) {
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("prefs.json");
    std::filesystem::create_directories(path + "/blocker"); // a directory where the file should be
    UserDefaults store("test", path);
    store.setInteger(3, "a");
    EXPECT_FALSE(store.synchronize());
    std::filesystem::remove_all(path);
    // Nothing is set between the two calls, so the value can reach the file only if the failed
    // save kept the change pending.
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(UserDefaults("test", path).integerForKey("a"), 3);
}

TEST(UserDefaultsTest, ConcurrentWritersAllReachTheFile) {
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("prefs.json");
    // Eight threads with 200 keys each make 1600 entries.
    constexpr int threadCount = 8, keysPerThread = 200;
    {
        UserDefaults store("test", path);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            // The thread number is captured by value because the loop variable moves on. It also
            // starts each key, so no two threads write the same one and each can expect to read
            // back its own value.
            threads.emplace_back([&store, t] {
                for (int i = 0; i < keysPerThread; ++i) {
                    std::string key = std::to_string(t) + "." + std::to_string(i);
                    store.setInteger(i, key);
                    EXPECT_EQ(store.integerForKey(key), i);
                    // Saves at 0, 50, 100 and 150, so each thread writes the file four times while
                    // others are changing the store.
                    if (i % 50 == 0) store.synchronize();
                }
            });
        }
        // The threads use the store by reference, so they have to end before it goes out of scope.
        for (auto& thread : threads) thread.join();
    }
    UserDefaults reopened("test", path);
    for (int t = 0; t < threadCount; ++t) {
        for (int i = 0; i < keysPerThread; ++i)
            ASSERT_EQ(reopened.integerForKey(std::to_string(t) + "." + std::to_string(i)), i) << t << "." << i;
    }
}

TEST(UserDefaultsTest, ChangesAreSavedOneSecondAfterTheFirstUnsavedChange) {
    // Created before the store, so that the store's save timer runs on this clock.
    ManualClock::Scope clock;
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("prefs.json");
    UserDefaults store("test", path);
    store.setInteger(5, "a");
    clock->advance(0.5);
    store.setString("later", "b");
    // The second change joins the save already scheduled instead of adding another or pushing it
    // back.
    EXPECT_EQ(clock->pendingAlarmCount(), 1u);

    clock->advance(0.25);
    // Only 0.75 seconds have passed since the first change. The next quarter makes it one second,
    // though only half a second after the second change.
    EXPECT_FALSE(std::filesystem::exists(path));
    clock->advance(0.25);
    // Waits for the file rather than expecting it at once, since the save may complete after
    // advance() has returned.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return std::filesystem::exists(path); }));
    UserDefaults reopened("test", path);
    EXPECT_EQ(reopened.integerForKey("a"), 5);
    EXPECT_EQ(reopened.stringForKey("b"), "later");

    // The next change schedules a new save.
    store.setInteger(6, "a");
    EXPECT_EQ(clock->pendingAlarmCount(), 1u);
    clock->advance(1.0);
    // Each poll opens a fresh store, so it sees the value on disk and not the one in memory.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return UserDefaults("test", path).integerForKey("a") == 6; }));
}
