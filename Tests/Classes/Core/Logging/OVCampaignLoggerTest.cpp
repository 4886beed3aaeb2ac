/*
 * Runs the campaign logger against real files in a temporary container and a clock that moves only
 * when a test advances it. Records reach a logger through logMessage or through an archive written
 * directly, and are read back with messagesForMajorMinors. A second logger created on the same
 * container plays the next run of the application, which shows what was really written to disk.
 * Other tests make writes fail or kill the writer part-way, to check that the previous file
 * survives and leftovers are removed.
 */
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/KilledWriter.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using foundation::Date;
using foundation::JSON;

namespace {

// 2025-06-15 15:06:40 UTC; the formatted times expected further down are this moment less 60 and
// 30 seconds.
constexpr double kNow = 1'750'000'000;
constexpr double kDay = 86'400;

// Without a packed value the record gets no userInfo at all, which makes it a general record that
// belongs to no beacon. The JSON object is a local, so the pointer handed over is good only while
// the record is being constructed.
OVLogMessagePtr campaignRecord(const std::string& text, double time, std::optional<std::uint32_t> packed = {},
                               const char* domain = OVCampaignLoggerDomain, OVLogLevel level = OVLogLevelInfo) {
    JSON userInfo = JSON::object();
    if (packed) userInfo[OVCampaignLoggerMajorMinorKey] = *packed;
    return std::make_shared<OVLogMessage>(text, level, Date(time), domain, packed ? &userInfo : nullptr, "C.cpp", "f",
                                          1);
}

// While it lives, files of this process cannot grow past `bytes`: a write
// beyond fails part-way (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The struct keyword is required, because a function of the same name hides the type.
        struct sigaction ignore {};
        // The signal is ignored before the limit is lowered, since its default action would end
        // the test process. The destructor goes the other way round and lifts the limit first.
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &savedAction_);
        ::getrlimit(RLIMIT_FSIZE, &savedLimit_);
        rlimit limit = savedLimit_;
        // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged
        // process can raise the soft one again afterwards.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
        ::sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    // A copy would restore the saved state a second time, possibly in the middle of another
    // limit's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct sigaction savedAction_ {};
    rlimit savedLimit_{};
};

// A missing file reads as "(none)", so a comparison tells it apart from a file that exists but is
// empty.
std::string contentsOf(const std::string& path) {
    auto data = foundation::Data::contentsOfFile(path);
    return data ? data->toString() : std::string("(none)");
}

// Hidden files are listed too, so a leftover temporary would show. The order of a directory
// listing is unspecified, so compare the whole result only where a single name is expected.
std::vector<std::string> fileNamesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> texts(const std::vector<OVLogMessagePtr>& records) {
    std::vector<std::string> result;
    for (const auto& r : records) result.push_back(r->message());
    return result;
}

class CampaignLog : public ::testing::Test {
protected:
    void SetUp() override {
        OVLog::loggers(); // the facility and its own campaign logger exist before ours
        // The root must be set before the logger is created, because a starting logger already
        // clears leftover temporaries from the container.
        foundation::Container::setRootPath(container.path());
        logger = OVCampaignLogger::create();
    }
    void TearDown() override { foundation::Container::setRootPath(""); }

    // An empty set selects the general records, those without a major and minor number.
    std::vector<OVLogMessagePtr> kept() { return logger->messagesForMajorMinors({}); }
    // Covers the general records and the beacons 1/0 to 1/7; a record with another number would
    // not be returned.
    std::vector<OVLogMessagePtr> all() {
        std::set<std::uint32_t> every;
        for (std::uint32_t i = 0; i < 8; ++i) every.insert(OVPackMajorMinor(1, i));
        return logger->messagesForMajorMinors(every);
    }
    void writeArchive(const std::vector<OVLogMessagePtr>& records) {
        // A failed ASSERT here returns from the helper, not from the test that called it.
        ASSERT_TRUE(foundation::KeyedArchiver::archiveRootObject(records, OVCampaignLogsArchivePath()));
    }

    testsupport::TemporaryDirectory container;
    // Members are destroyed in reverse order, so the logger goes before the clock and the
    // directory it works with.
    foundation::ManualClock::Scope time{500, Date(kNow)};
    std::shared_ptr<OVCampaignLogger> logger;
};

TEST_F(CampaignLog, KeepsAndAnnouncesOnlyCampaignRecordsWhateverTheirLevel) {
    OVLog::Scope logFacility;
    OVLog::setLogLevel(OVLogLevelError);
    std::vector<OVLogMessagePtr> announced;
    // Filtered by the sender, so announcements of the facility's own campaign logger do not reach
    // the list.
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        OVCampaignLoggerMessageLoggedNotification, logger.get(), nullptr, [&](const foundation::Notification& n) {
            announced.push_back(std::any_cast<OVLogMessagePtr>(n.userInfo.at("message")));
        });
    logger->logMessage(campaignRecord("general", kNow, {}, OVDefaultLoggerDomain));
    logger->logMessage(campaignRecord("verbose", kNow, {}, OVCampaignLoggerDomain, OVLogLevelVerbose));
    EXPECT_EQ(texts(kept()), std::vector<std::string>{"verbose"});
    // The announcement arrives through the main run loop, so the loop has to run before the list
    // can be checked.
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return !announced.empty(); }));
    EXPECT_EQ(texts(announced), std::vector<std::string>{"verbose"});
    // The observer refers to the local list and must be gone before the list is.
    foundation::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(CampaignLog, QueryByBeaconKeepsGeneralRecordsAndStoredOrder) {
    logger->logMessage(campaignRecord("a", kNow, OVPackMajorMinor(1, 1)));
    logger->logMessage(campaignRecord("general", kNow));
    logger->logMessage(campaignRecord("b", kNow, OVPackMajorMinor(1, 2)));
    logger->logMessage(campaignRecord("c", kNow, OVPackMajorMinor(1, 1)));
    EXPECT_EQ(texts(logger->messagesForMajorMinors({})), std::vector<std::string>{"general"});
    // "b" belongs to 1/2 and is left out, while the general record keeps its place between the two
    // that match.
    EXPECT_EQ(texts(logger->messagesForMajorMinors({OVPackMajorMinor(1, 1)})),
              (std::vector<std::string>{"a", "general", "c"}));
}

TEST_F(CampaignLog, LoadKeepsTheLastDayAndTrimsLargeArchives) {
    struct Case {
        std::size_t stored;
        std::size_t expected;
    };
    // 1000 records are kept whole; one more trims the archive to its newest 750, so 1001 stored
    // leaves "251" to "1000". Both rounds share one logger, but the records of the first end at
    // kNow - 90.01 and the second archive at kNow - 90, so nothing old is merged in.
    for (Case c : {Case{1000, 1000}, Case{1001, 750}}) {
        std::vector<OVLogMessagePtr> records;
        for (std::size_t i = 0; i < c.stored; ++i)
            records.push_back(campaignRecord(std::to_string(i), kNow - 100 + i * 0.01));
        writeArchive(records);
        ASSERT_TRUE(logger->loadLogsFromDisk());
        auto loaded = all();
        ASSERT_EQ(loaded.size(), c.expected);
        EXPECT_EQ(loaded.back()->message(), std::to_string(c.stored - 1));
        EXPECT_EQ(loaded.front()->message(), std::to_string(c.stored - c.expected));
    }
}

TEST_F(CampaignLog, LoadDropsRecordsOfADayAgoOrOlder) {
    // The limit is strict: a record aged exactly one day is dropped, and one a second younger
    // stays.
    writeArchive({campaignRecord("old", kNow - kDay - 1), campaignRecord("exactly a day", kNow - kDay),
                  campaignRecord("recent", kNow - kDay + 1)});
    ASSERT_TRUE(logger->loadLogsFromDisk());
    EXPECT_EQ(texts(all()), std::vector<std::string>{"recent"});
}

TEST_F(CampaignLog, FailedLoadsLeaveTheKeptRecords) {
    // Held in memory only, so it would be lost if a failed load cleared the records before
    // reading.
    logger->logMessage(campaignRecord("kept", kNow));
    EXPECT_FALSE(logger->loadLogsFromDisk()) << "no archive";
    ASSERT_TRUE(foundation::Data::fromString("not an archive").writeToFile(OVCampaignLogsArchivePath(), true));
    EXPECT_FALSE(logger->loadLogsFromDisk()) << "damaged archive";
    EXPECT_EQ(texts(kept()), std::vector<std::string>{"kept"});
}

// The logger's own writes, killed between writing and renaming.
TEST_F(CampaignLog, WritersKilledBeforeTheRenameLeaveNoTemporaryAfterTheNextLoadOrStart) {
    writeArchive({campaignRecord("archived", kNow - 10)});
    const std::vector<OVLogMessagePtr> newer = {campaignRecord("never archived", kNow - 5)};
    const auto shareText = foundation::Data::fromString(std::string(100, 's'));
    // Each killed write leaves one hidden file beside its destination: the archive's in the
    // library directory, the share text's in the temporary one.
    ASSERT_EQ(testsupport::killWhileWriting(
                  [&] { foundation::KeyedArchiver::archiveRootObject(newer, OVCampaignLogsArchivePath()); }),
              SIGKILL);
    ASSERT_EQ(testsupport::killWhileWriting([&] { shareText.writeToFile(OVCampaignLogsTempPath(), true); }), SIGKILL);
    const std::string library = foundation::Container::libraryPath(), tmp = foundation::Container::temporaryPath();
    ASSERT_EQ(testsupport::hiddenFilesIn(library).size(), 1u);
    ASSERT_EQ(testsupport::hiddenFilesIn(tmp).size(), 1u);

    ASSERT_TRUE(logger->loadLogsFromDisk());
    // The newer record got no further than the temporary file, so the archive still holds the
    // earlier one.
    EXPECT_EQ(texts(kept()), std::vector<std::string>{"archived"});
    EXPECT_EQ(testsupport::hiddenFilesIn(library), std::vector<std::string>{});
    EXPECT_EQ(testsupport::hiddenFilesIn(tmp), std::vector<std::string>{});

    // A logger of the next run removes them when it starts, loaded or not.
    ASSERT_EQ(testsupport::killWhileWriting(
                  [&] { foundation::KeyedArchiver::archiveRootObject(newer, OVCampaignLogsArchivePath()); }),
              SIGKILL);
    ASSERT_EQ(testsupport::killWhileWriting([&] { shareText.writeToFile(OVCampaignLogsTempPath(), true); }), SIGKILL);
    ASSERT_EQ(testsupport::hiddenFilesIn(library).size() + testsupport::hiddenFilesIn(tmp).size(), 2u);
    const auto nextRun = OVCampaignLogger::create();
    EXPECT_EQ(testsupport::hiddenFilesIn(library), std::vector<std::string>{});
    EXPECT_EQ(testsupport::hiddenFilesIn(tmp), std::vector<std::string>{});
}

TEST_F(CampaignLog, LoadMergesRecordsNewerThanTheArchive) {
    writeArchive({campaignRecord("archived 1", kNow - 20), campaignRecord("archived 2", kNow - 10)});
    // Its time equals that of the last archived record, so it counts as already archived. Only
    // "since the archive", five seconds later, is added behind the loaded ones.
    logger->logMessage(campaignRecord("already archived", kNow - 10));
    logger->logMessage(campaignRecord("since the archive", kNow - 5));
    ASSERT_TRUE(logger->loadLogsFromDisk());
    EXPECT_EQ(texts(kept()), (std::vector<std::string>{"archived 1", "archived 2", "since the archive"}));
}

TEST_F(CampaignLog, ArchiveOfOneRunIsTheRecordsOfTheNext) {
    logger->logMessage(campaignRecord("Entered region", kNow - 60, OVPackMajorMinor(1, 2)));
    logger->logMessage(campaignRecord("Application did launch", kNow - 30));
    ASSERT_TRUE(logger->archiveLogsToDisk());

    auto nextRun = OVCampaignLogger::create();
    ASSERT_TRUE(nextRun->loadLogsFromDisk());
    auto reloaded = nextRun->messagesForMajorMinors({OVPackMajorMinor(1, 2)});
    ASSERT_EQ(texts(reloaded), (std::vector<std::string>{"Entered region", "Application did launch"}));
    EXPECT_EQ(reloaded[0]->timestamp(), Date(kNow - 60));
    EXPECT_EQ(reloaded[0]->userInfo()->at(OVCampaignLoggerMajorMinorKey), OVPackMajorMinor(1, 2));

    auto path = nextRun->writeFormattedLogsToTempFile();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, container.path() + "/tmp/CampaignLogs.txt");
    // Oldest first, and just the beacon record ends in its numbers.
    EXPECT_EQ(foundation::Data::contentsOfFile(*path)->toString(),
              "2025-06-15 15:05:40 +0000 OVCampaignLoggerDomain Entered region 1/2\n"
              "2025-06-15 15:06:10 +0000 OVCampaignLoggerDomain Application did launch\n");
    struct stat info {};
    ASSERT_EQ(::stat((container.path() + "/tmp").c_str(), &info), 0);
    // The mask drops the file type bits; what remains gives access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The share text is replaced whole or not at all: a write that fails
// part-way leaves the previous text as it was and no partial file beside it.
TEST_F(CampaignLog, AFailedShareTextWriteLeavesThePreviousTextAndNoPartialFile) {
    logger->logMessage(campaignRecord("Entered region", kNow - 60, OVPackMajorMinor(1, 2)));
    const auto path = logger->writeFormattedLogsToTempFile();
    ASSERT_TRUE(path);
    const std::string previous = contentsOf(*path);
    ASSERT_FALSE(previous.empty());

    constexpr std::size_t kRoom = 4096;
    // Each text has at least 77 characters, so 200 of them need over 15,400 bytes and cannot fit
    // into the 4096 bytes of room.
    for (int i = 0; i < 200; ++i)
        logger->logMessage(campaignRecord("Campaign record " + std::to_string(i) + std::string(60, '.'), kNow));
    {
        // The inner scope ends the limit before the files are read and the write is tried again.
        FileSizeLimit limit(previous.size() + kRoom);
        EXPECT_EQ(logger->writeFormattedLogsToTempFile(), std::nullopt);
    }
    EXPECT_EQ(contentsOf(*path), previous);
    EXPECT_EQ(fileNamesIn(container.path() + "/tmp"), std::vector<std::string>{"CampaignLogs.txt"});

    ASSERT_EQ(logger->writeFormattedLogsToTempFile(), path) << "with room, the new text replaces it";
    // Shows that the new text really exceeds the limit, so the earlier failure came from running
    // out of room.
    EXPECT_GT(contentsOf(*path).size(), previous.size() + kRoom);
}

TEST_F(CampaignLog, TimerArchivesEveryMinuteEvenWhenEmpty) {
    const auto archive = OVCampaignLogsArchivePath();
    time->advance(59);
    EXPECT_FALSE(foundation::Data::contentsOfFile(archive));
    // The 60th second triggers the first write, although nothing has been logged yet.
    time->advance(1);
    auto first = foundation::Data::contentsOfFile(archive);
    ASSERT_TRUE(first);
    {
        auto reader = OVCampaignLogger::create(); // released before its own timer could write
        EXPECT_TRUE(reader->loadLogsFromDisk());
        EXPECT_TRUE(reader->messagesForMajorMinors({}).empty());
    }

    logger->logMessage(campaignRecord("later", kNow + 70));
    // The result is not needed; the query makes sure the record has been taken in before the clock
    // reaches the next write.
    kept();
    time->advance(60);
    auto secondReader = OVCampaignLogger::create();
    ASSERT_TRUE(secondReader->loadLogsFromDisk());
    EXPECT_EQ(texts(secondReader->messagesForMajorMinors({})), std::vector<std::string>{"later"});
}

TEST_F(CampaignLog, ResigningActiveArchivesAndAReleasedLoggerStops) {
    logger->logMessage(campaignRecord("before resign", kNow));
    kept();
    foundation::Application::Scope application;
    // The clock has not moved, so an archive found now cannot come from the timer.
    application->resignActive();
    auto reader = OVCampaignLogger::create();
    ASSERT_TRUE(reader->loadLogsFromDisk());
    EXPECT_EQ(texts(reader->messagesForMajorMinors({})), std::vector<std::string>{"before resign"});
    application->becomeActive();

    // Neither the timer nor the observers keep a logger alive (the pending
    // announcement does, until the main queue runs it).
    foundation::RunLoop::main().runPendingTasks();
    // The fixture's pointer should be the last owner; if a timer or an observer held another, the
    // weak pointer would not expire.
    std::weak_ptr<OVCampaignLogger> released = logger;
    logger.reset();
    EXPECT_TRUE(released.expired());
}

} // namespace
