/*
 * Pins down the text that three formatters build from a log record, the packing of a major and a
 * minor number into 32 bits, and what the in-memory ring logger keeps and returns. Records come
 * from one helper with a fixed time and call site, so the expected strings can be written out in
 * full. Most ring tests hand records straight to a logger and read them back with logs(), which
 * filters by the levels held in OVLog. The fixture therefore gives each test a fresh facility, and
 * a test sets a level before it reads.
 */
#include "Classes/Core/Logging/OVEmailLogFormatter.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLogger.h"
#include "Classes/Core/Logging/OVTTYLogFormatter.h"
#include "Classes/Core/Model/OVMajorMinor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using foundation::Date;
using foundation::JSON;

namespace {

// 2023-11-14 22:13:20 UTC
constexpr double kTime = 1'700'000'000;

// The fixed path, function and line show up in the expected strings as "Map.cpp", "load" and "12";
// changing them here changes those strings too.
OVLogMessagePtr record(std::string text, OVLogLevel level = OVLogLevelWarn,
                       std::optional<std::string> domain = std::string("D"), const JSON* userInfo = nullptr,
                       double time = kTime) {
    return std::make_shared<OVLogMessage>(std::move(text), level, Date(time), std::move(domain), userInfo,
                                          "/src/Map.cpp", "load", 12);
}

TEST(LogFormatters, FormsWithAndWithoutUserInfo) {
    JSON empty = JSON::object();
    // 1 * 65536 + 2 = 65538, the number the console form prints; the email form turns it back into
    // 1/2.
    JSON packed = {{OVCampaignLoggerMajorMinorKey, OVPackMajorMinor(1, 2)}};
    OVLogFormatter plain;
    OVTTYLogFormatter console;
    OVEmailLogFormatter email;
    struct Case {
        // A reference, so that the derived formatter's override runs; a member held by value would
        // slice it to the base class.
        const OVLogFormatter& formatter;
        OVLogMessagePtr message;
        std::string expected;
    };
    // An empty userInfo still prints as braces in the plain form, while a null one adds nothing.
    // Level 9 has no name and prints as its number, and an absent domain leaves two spaces after
    // the level. The email form adds a suffix just for the packed key, so an empty object changes
    // nothing there.
    const Case cases[] = {
        {plain, record("hi"), "2023-11-14 22:13:20 +0000 [WARN] D Map.cpp load:12\n\thi"},
        {plain, record("hi", 2, "D", &empty), "2023-11-14 22:13:20 +0000 [WARN] D Map.cpp load:12\n\thi\n\t{\n}"},
        {console, record("hi"), "[WARN] D Map.cpp:12 load\n\thi"},
        {console, record("hi", 1, std::nullopt), "[ERROR]  Map.cpp:12 load\n\thi"},
        {console, record("hi", 9, "D", &packed),
         "[9] D Map.cpp:12 load\n\thi\n\t{\n    OVCampaignLoggerMajorMinorKey = 65538;\n}"},
        {email, record("Entered region"), "2023-11-14 22:13:20 +0000 D Entered region"},
        {email, record("Entered region", 3, "D", &empty), "2023-11-14 22:13:20 +0000 D Entered region"},
        {email, record("Entered region", 3, "D", &packed), "2023-11-14 22:13:20 +0000 D Entered region 1/2"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.formatter.formatLogMessage(*c.message), c.expected);
}

TEST(LogFormatters, ListFormEndsEveryRecordWithALineFeed) {
    OVEmailLogFormatter email;
    std::vector<OVLogMessagePtr> records{record("a"), record("b"), record("c")};
    EXPECT_EQ(email.formatLogMessages(records), "2023-11-14 22:13:20 +0000 D a\n"
                                                "2023-11-14 22:13:20 +0000 D b\n"
                                                "2023-11-14 22:13:20 +0000 D c\n");
    // No records means no line feed either.
    EXPECT_EQ(email.formatLogMessages({}), "");
}

TEST(MajorMinor, PacksMajorHighAndMinorLow) {
    EXPECT_EQ(OVPackMajorMinor(1, 2), 65538u);
    EXPECT_EQ(OVPackMajorMinor(65535, 65535), 0xFFFFFFFFu);
    // 12 * 65536 + 345 = 786777 is split back into its two halves.
    EXPECT_EQ(OVMajorMinorString(OVPackMajorMinor(12, 345)), "12/345");
    EXPECT_EQ(OVMajorMinorString(0xFFFFFFFFu), "65535/65535");
    EXPECT_EQ(OVMajorMinorString(std::nullopt), "0/0");
}

class InMemoryLogger : public ::testing::Test {
protected:
    OVLog::Scope logFacility; // a fresh facility for each test
    // Declared after the facility's scope, so it is destroyed before it.
    OVLogger::Scope sharedLogger;
    std::shared_ptr<OVLogger> logger = std::make_shared<OVLogger>();
};

TEST_F(InMemoryLogger, RingKeepsTheMostRecentRecords) {
    OVLog::setLogLevel(OVLogLevelVerbose);
    // With room for 2000 records, the 2001st pushes out "0", which leaves "2000" down to "1".
    for (int i = 0; i < 2001; ++i) logger->logMessage(record(std::to_string(i), 3, "D", nullptr, kTime + i));
    auto logs = logger->logs();
    ASSERT_EQ(logs.size(), 2000u);
    EXPECT_EQ(logs.front()->message(), "2000");
    EXPECT_EQ(logs.back()->message(), "1");

    logger->setMaxLogMessages(10);
    EXPECT_EQ(logger->logs().size(), 2000u) << "a new capacity applies from the next record";
    // Stamped later than kTime + 2000, the newest record so far, so it must come first once the
    // ring has shrunk to 10.
    logger->logMessage(record("next", 3, "D", nullptr, kTime + 5000));
    logs = logger->logs();
    ASSERT_EQ(logs.size(), 10u);
    EXPECT_EQ(logs.front()->message(), "next");
}

// A full ring gives up its most detailed records first: a flood of debug
// records, hidden at the level the viewer shows, leaves the warning and the
// error that came before it in place, and the ring stays at its capacity.
TEST_F(InMemoryLogger, AFloodOfDetailedRecordsLeavesTheWarningsInPlace) {
    OVLog::setLogLevel(OVLogLevelWarn);
    logger->logMessage(record("error", OVLogLevelError, "D", nullptr, kTime));
    logger->logMessage(record("warn", OVLogLevelWarn, "D", nullptr, kTime));
    logger->logMessage(record("info", OVLogLevelInfo, "D", nullptr, kTime));
    // Even numbers are verbose and odd ones debug, 1500 of each. With the three earlier records
    // that makes 3003, so 1003 must go; the verbose records alone can cover that, which is why "1"
    // stays and "0" does not.
    for (int i = 0; i < 3000; ++i)
        logger->logMessage(record(std::to_string(i), i % 2 ? OVLogLevelDebug : OVLogLevelVerbose, "D", nullptr, kTime));

    auto logs = logger->logs();
    ASSERT_EQ(logs.size(), 2u) << "the warning and the error are held";
    EXPECT_EQ(logs[0]->message(), "warn") << "records of one time, newest first";
    EXPECT_EQ(logs[1]->message(), "error");

    // The level limits what is read, not what is held, so raising it brings the hidden records
    // back into view.
    OVLog::setLogLevel(OVLogLevelVerbose);
    logs = logger->logs();
    ASSERT_EQ(logs.size(), 2000u);
    EXPECT_EQ(logs.front()->message(), "2999");
    const auto held = [&](const std::string& text) {
        return std::any_of(logs.begin(), logs.end(), [&](const OVLogMessagePtr& m) { return m->message() == text; });
    };
    EXPECT_TRUE(held("info"));
    EXPECT_TRUE(held("1")) << "the debug records outlive the verbose ones";
    EXPECT_FALSE(held("0")) << "the oldest verbose records are given up first";
    EXPECT_TRUE(held("2998"));
}

TEST_F(InMemoryLogger, ReadingFiltersByTheLevelsAsTheyAreNow) {
    OVLog::setLogLevel(OVLogLevelWarn);
    logger->logMessage(record("debug", OVLogLevelDebug, "Memory"));
    logger->logMessage(record("warn", OVLogLevelWarn, "Memory"));
    ASSERT_EQ(logger->logs().size(), 1u);
    // The debug record was logged while the level hid it; a level for its domain alone is enough
    // to make it readable.
    OVLog::setLogLevel(OVLogLevelDebug, "Memory");
    EXPECT_EQ(logger->logs().size(), 2u);
}

TEST_F(InMemoryLogger, NewestFirstByTimestampNotByArrival) {
    OVLog::setLogLevel(OVLogLevelVerbose);
    logger->logMessage(record("middle", 3, "D", nullptr, kTime + 1));
    logger->logMessage(record("oldest", 3, "D", nullptr, kTime));
    logger->logMessage(record("newest", 3, "D", nullptr, kTime + 2));
    auto logs = logger->logs();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0]->message(), "newest");
    EXPECT_EQ(logs[1]->message(), "middle");
    EXPECT_EQ(logs[2]->message(), "oldest");
}

TEST_F(InMemoryLogger, InstalledThroughTheFacility) {
    auto shared = OVLogger::shared();
    EXPECT_EQ(shared, OVLogger::shared());
    OVLog::addLogger(shared);
    // Set before the call, because a fresh facility starts with logging off.
    OVLog::setLogLevel(OVLogLevelInfo);
    OVLogInfo("kept");
    OVLog::removeLogger(shared);
    auto logs = shared->logs();
    ASSERT_EQ(logs.size(), 1u) << "records stay readable after removal";
    EXPECT_EQ(logs[0]->message(), "kept");
}

} // namespace
