/*
 * Follows a log call from the macro to the loggers: whether it is formatted, what the record
 * carries, which loggers receive it and what the console prints. The fixture installs a console
 * logger that writes into a list and a capture logger that takes every record. Records are
 * delivered through a queue, so the helpers call OVLog::loggers() to wait for it before they read.
 * The remaining tests cover level names, archiving a record and reading it back, and the bounds on
 * long texts and JSON arguments.
 */
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVLogger.h"
#include "Classes/Core/Logging/OVTTYLogger.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

using foundation::Date;
using foundation::JSON;

namespace {

// Keeps every record it receives.
class CaptureLogger : public foundation::Object, public OVLoggerProtocol {
public:
    // Delivery may happen on another thread than the one reading the list, hence the lock.
    void logMessage(const OVLogMessagePtr& message) override {
        std::lock_guard lock(mutex);
        received.push_back(message);
    }
    OVLogLevel logLevel() const override { return level; }
    void setLogLevel(OVLogLevel l) override { level = l; }
    std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
    void setFormatter(std::shared_ptr<OVLogFormatter>) override {}

    std::vector<OVLogMessagePtr> messages() {
        // Must come before the lock: a waiting delivery needs the same mutex in logMessage, so
        // holding it while waiting would deadlock.
        OVLog::loggers(); // waits for the records queued so far
        std::lock_guard lock(mutex);
        return received;
    }

    std::mutex mutex;
    std::vector<OVLogMessagePtr> received;
    // Lies outside the named levels 0 to 5, so a level handed over by the facility shows up as a
    // change.
    std::atomic<OVLogLevel> level = 99;
};

class OVLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        console = std::make_shared<OVTTYLogger>();
        console->setOutput([this](std::string_view entry) {
            std::lock_guard lock(printedMutex);
            printed.emplace_back(entry);
        });
        // Replaces the loggers a facility starts with, once the console's output has been
        // redirected.
        OVLog::setLoggers({console, capture});
    }
    std::vector<std::string> printedLines() {
        // As in CaptureLogger::messages, the wait comes before the lock, because printing takes
        // the same mutex.
        OVLog::loggers();
        std::lock_guard lock(printedMutex);
        return printed;
    }

    OVLog::Scope logFacility; // a fresh facility for each test
    std::shared_ptr<OVTTYLogger> console;
    std::shared_ptr<CaptureLogger> capture = std::make_shared<CaptureLogger>();
    std::mutex printedMutex;
    std::vector<std::string> printed;
};

TEST_F(OVLogTest, RecordCarriesTheCallSiteAndTheExpandedText) {
    OVLogError("loaded %d maps of %@", 3, std::string("Mall"));
    auto messages = capture->messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto& m = *messages[0];
    EXPECT_EQ(m.message(), "loaded 3 maps of Mall");
    EXPECT_EQ(m.level(), OVLogLevelError);
    EXPECT_EQ(m.domain(), std::optional<std::string>(OVDefaultLoggerDomain));
    EXPECT_EQ(m.file(), std::optional<std::string>("OVLogTest.cpp"));
    // GoogleTest turns the body of a TEST_F into a method named TestBody, which is what the call
    // site reports.
    EXPECT_EQ(m.function(), std::optional<std::string>("TestBody"));
    EXPECT_GT(m.line(), 0);
}

TEST_F(OVLogTest, AbsentTextDeliversNothingAndTimestampsAreKeptOrTaken) {
    foundation::ManualClock::Scope time(10, Date(5000));
    // The absent text, not the absent date or domain, is what stops this call; the next one
    // differs in its text alone and is delivered.
    OVLog::logText(OVLogLevelError, std::nullopt, std::nullopt, nullptr, "/a/b/c.cpp", "f", 1, std::nullopt);
    OVLog::logText(OVLogLevelError, std::nullopt, std::nullopt, nullptr, "/a/b/c.cpp", "f", 1, "now");
    OVLog::logText(OVLogLevelError, Date(12), std::nullopt, nullptr, "c.cpp", "f", 1, "past");
    auto messages = capture->messages();
    ASSERT_EQ(messages.size(), 2u);
    // No date was given, so the record takes the manual clock's time, while the explicit 12 of the
    // next record is kept.
    EXPECT_EQ(messages[0]->timestamp(), Date(5000));
    EXPECT_EQ(messages[0]->file(), std::optional<std::string>("c.cpp"));
    EXPECT_EQ(messages[1]->timestamp(), Date(12));
}

TEST_F(OVLogTest, ConsoleFollowsTheEffectiveLevelOfEachDomain) {
    struct Case {
        OVLogLevel level;
        const char* domain;
        bool printed;
    };
    // A domain's own level replaces the global one in both directions: "Chatty" lets more through
    // than Warn and "Quiet" less. "Other" and an absent domain fall back to Warn.
    OVLog::setLogLevel(OVLogLevelWarn);
    OVLog::setLogLevel(OVLogLevelDebug, "Chatty");
    OVLog::setLogLevel(OVLogLevelError, "Quiet");
    const Case cases[] = {
        {OVLogLevelInfo, "Chatty", true}, {OVLogLevelDebug, "Chatty", true}, {OVLogLevelVerbose, "Chatty", false},
        {OVLogLevelInfo, "Other", false}, {OVLogLevelWarn, "Other", true},   {OVLogLevelWarn, "Quiet", false},
        {OVLogLevelError, "Quiet", true}, {OVLogLevelWarn, nullptr, true},   {OVLogLevelInfo, nullptr, false},
    };
    for (const auto& c : cases) {
        // The count waits for the queue, so the difference after the call belongs to this case
        // alone.
        std::size_t before = printedLines().size();
        std::optional<std::string> domain = c.domain ? std::optional<std::string>(c.domain) : std::nullopt;
        OVLOG_WITH(c.level, domain, nullptr, "x");
        EXPECT_EQ(printedLines().size() - before, c.printed ? 1u : 0u)
            << "level " << c.level << " domain " << (c.domain ? c.domain : "none");
    }
    EXPECT_EQ(capture->messages().size(), std::size(cases)) << "a logger that keeps every record gets every record";
}

TEST_F(OVLogTest, NothingIsPrintedBeforeALevelIsSet) {
    OVLogError("quiet");
    EXPECT_TRUE(printedLines().empty());
    EXPECT_EQ(capture->messages().size(), 1u);
}

TEST_F(OVLogTest, LoggerListChangesAndLevelPropagation) {
    // The fixture has already installed this logger, so it is now listed twice and receives each
    // record twice.
    OVLog::addLogger(capture);
    OVLogWarn("twice");
    EXPECT_EQ(capture->messages().size(), 2u);
    OVLog::removeLogger(capture);
    OVLogWarn("once");
    // Two records from before plus one: removing the logger took out one of its two entries, not
    // both.
    EXPECT_EQ(capture->messages().size(), 3u);

    auto stranger = std::make_shared<CaptureLogger>();
    OVLog::removeLogger(stranger);
    // Removing a logger that was never added changes nothing; the console and one capture entry
    // remain.
    EXPECT_EQ(OVLog::loggers().size(), 2u);

    OVLog::setLogLevel(OVLogLevelDebug);
    for (const auto& logger : OVLog::loggers()) EXPECT_EQ(logger->logLevel(), OVLogLevelDebug);
    OVLog::addLogger(stranger);
    EXPECT_EQ(stranger->logLevel(), OVLogLevelDebug) << "a new logger takes the global level";
    EXPECT_EQ(OVLog::loggersOfClass<CaptureLogger>().size(), 2u);
    EXPECT_EQ(OVLog::loggersOfClass<OVTTYLogger>().front(), console);
}

TEST_F(OVLogTest, RecordsOfOneThreadArriveInCallOrder) {
    std::thread other([] {
        for (int i = 0; i < 200; ++i) OVLogVerbose("%d", i);
    });
    // After the join all 200 calls have been made, so the wait inside messages() covers every one
    // of them.
    other.join();
    auto messages = capture->messages();
    ASSERT_EQ(messages.size(), 200u);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(messages[i]->message(), std::to_string(i));
}

// Counts how often its text is made.
struct CountedDescription {
    std::string description() const {
        ++*made;
        return "counted";
    }
    // Shared, so that a const object can still count and copies made while formatting add to the
    // same number.
    std::shared_ptr<int> made = std::make_shared<int>(0);
};

// A call that no installed logger would keep is not even formatted: with the
// console alone only what its levels let through is; the campaign logger
// wants every record of its domain, whatever the level.
TEST_F(OVLogTest, OnlyCallsThatSomeLoggerKeepsAreFormatted) {
    OVLog::setLogLevel(OVLogLevelWarn);
    OVLog::setLogLevel(OVLogLevelDebug, "Chatty");
    // The verbose record of the campaign domain appears twice: the console alone refuses it at
    // Warn, and adding the campaign logger gets it formatted. That logger does nothing for the
    // verbose record of "Other".
    const struct {
        OVLogLevel level;
        const char* domain;
        bool withCampaignLogger;
        bool formatted;
    } cases[] = {
        {OVLogLevelInfo, "Other", false, false},
        {OVLogLevelWarn, "Other", false, true},
        {OVLogLevelDebug, "Chatty", false, true},
        {OVLogLevelVerbose, "Chatty", false, false},
        {OVLogLevelVerbose, OVCampaignLoggerDomain, false, false},
        {OVLogLevelVerbose, OVCampaignLoggerDomain, true, true},
        {OVLogLevelVerbose, "Other", true, false},
    };
    const auto campaign = OVCampaignLogger::create();
    const CountedDescription counted;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.level));
        if (c.withCampaignLogger) OVLog::setLoggers({console, campaign});
        else OVLog::setLoggers({console});
        const int before = *counted.made;
        // Formatting %@ calls description(), so the counter tells whether the text was made, even
        // when nothing is printed.
        OVLOG_WITH(c.level, std::optional<std::string>(c.domain), nullptr, "%@", counted);
        EXPECT_EQ(*counted.made - before, c.formatted ? 1 : 0);
        // The question asked without logging must give the same answer as the call itself.
        EXPECT_EQ(OVLog::isKept(c.level, std::string(c.domain)), c.formatted);
    }
    // The loop replaced the logger list, so the capture logger has to be put back.
    OVLog::setLoggers({console, capture});
    OVLogVerbose("%@", counted);
    EXPECT_EQ(capture->messages().back()->message(), "counted") << "a logger that keeps everything gets everything";
}

// A JSON argument, often a server's answer or an event's arguments, is
// described within bounds however deep or large it is; a small one reads as
// it always did.
TEST_F(OVLogTest, JSONArgumentsAreDescribedWithinBounds) {
    // 500 open brackets, 10,001 zeros in the innermost array and 500 closing brackets: valid JSON
    // that is both deep and long.
    std::string nested(500, '[');
    for (int i = 0; i < 10000; ++i) nested += "0,";
    nested += "0" + std::string(500, ']');
    const std::string longText(1 << 20, 'x');
    const struct {
        const char* what;
        JSON value;
    } large[] = {
        {"nested 500 deep", *foundation::parseJSON(nested)},
        {"100,000 elements", JSON(std::vector<int>(100000, 7))},
        {"a text of 1 MiB", JSON{{"name", longText}}},
    };
    for (const auto& c : large) {
        SCOPED_TRACE(c.what);
        OVLogError("%@", c.value);
        const std::string text = capture->messages().back()->message();
        // The bound holds for the whole text, which here consists of the description alone.
        EXPECT_LE(text.size(), OVLogJSONDescriptionLength);
        EXPECT_NE(text.find("\u2026"), std::string::npos) << "what is left out shows as an ellipsis";
    }

    // The inner braces start with a number, so "b" holds an array and not a key with its value.
    const JSON small = {{"a", 1}, {"b", {1, "two"}}};
    // An empty optional reads as (null), and a shared pointer is described like the value it
    // points to.
    OVLogError("%@ %@ %@", small, std::optional<JSON>(), std::make_shared<const JSON>(small));
    EXPECT_EQ(capture->messages().back()->message(),
              foundation::describeJSON(small) + " (null) " + foundation::describeJSON(small));
}

// Levels double as indexes into the table of names; 6 is the first number past it and has no name.
TEST(OVLogLevels, NamesAndDefaults) {
    const char* names[] = {"OFF", "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"};
    for (OVLogLevel level = 0; level < 6; ++level) EXPECT_EQ(NSStringFromOVLogLevel(level), names[level]);
    EXPECT_EQ(NSStringFromOVLogLevel(6), std::nullopt);
    EXPECT_EQ(OVLog::logLevel(), OVLogLevelOff);
    EXPECT_EQ(OVLog::logLevelForDomain(std::string("never set")), OVLogLevelOff);
    ASSERT_EQ(OVLog::loggersOfClass<OVTTYLogger>().size(), 1u);
}

TEST(OVLogMessageCoding, RoundTripKeepsEveryField) {
    JSON userInfo = {{OVCampaignLoggerMajorMinorKey, 65538}, {"note", "x"}};
    auto full =
        std::make_shared<OVLogMessage>("full", 4, Date(1'700'000'000.123456), "D", &userInfo, "/x/y.cpp", "fn", 42);
    // Has no domain, userInfo, file or function, and a time before 1970, to check that absent
    // fields come back absent and a negative time survives.
    auto bare = std::make_shared<OVLogMessage>("bare", 1, Date(-5.5), std::nullopt, nullptr, nullptr, nullptr, 7);
    std::vector<std::shared_ptr<OVLogMessage>> records{full, bare};
    auto data = foundation::KeyedArchiver::archivedDataWithRootObject(records);
    ASSERT_TRUE(data);
    auto decoded = foundation::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<OVLogMessage>(*data);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);

    const auto& a = *(*decoded)[0];
    EXPECT_EQ(a.message(), "full");
    EXPECT_EQ(a.level(), 4u);
    EXPECT_EQ(a.timestamp(), full->timestamp());
    EXPECT_EQ(a.domain(), std::optional<std::string>("D"));
    ASSERT_NE(a.userInfo(), nullptr);
    EXPECT_EQ(*a.userInfo(), userInfo);
    EXPECT_EQ(a.file(), std::optional<std::string>("y.cpp"));
    EXPECT_EQ(a.function(), std::optional<std::string>("fn"));
    EXPECT_EQ(a.line(), 42);

    const auto& b = *(*decoded)[1];
    EXPECT_EQ(b.timestamp(), Date(-5.5));
    EXPECT_EQ(b.domain(), std::nullopt);
    EXPECT_EQ(b.userInfo(), nullptr);
    EXPECT_EQ(b.file(), std::nullopt);
    EXPECT_EQ(b.function(), std::nullopt);
    // The first and last places of the key are the same, so it occurs once, for the full record;
    // the bare one leaves it out rather than storing a null.
    EXPECT_EQ(data->toString().find("\"file\""), data->toString().rfind("\"file\"")) << "bare record writes no file";
}

// Outside text reaches the log through a call's arguments (a link or a name
// from a server, a frame of a stream): whatever they hold, every logger gets
// a record of at most OVLogMessageLength bytes, cut at a character boundary
// and ending in an ellipsis; a text that fits is kept whole.
TEST_F(OVLogTest, EveryRecordIsBoundedHoweverLargeItsArguments) {
    OVLog::setLogLevel(OVLogLevelError);
    // 10 * 2^20 = 10,485,760 bytes.
    const std::string huge(10 << 20, 'a');
    // Each pair takes five bytes, so a cut at a plain byte count could land inside a character.
    std::string wide; // two- and three-byte characters
    while (wide.size() < 3 * OVLogMessageLength) wide += "\u00e9\u6f22";
    const std::string fits(OVLogMessageLength, 'x');
    const struct {
        const char* what;
        // Wrapped in a function so that the call is made inside the loop, where its record is the
        // latest one captured.
        std::function<void()> log;
        std::string text; // the text in full
    } cases[] = {
        {"%@ of a text of 10 MiB", [&] { OVLogError("Refusing to fetch %@: not a page", huge); },
         "Refusing to fetch " + huge + ": not a page"},
        {"%s of a C text of 10 MiB", [&] { OVLogError("%s.", huge.c_str()); }, huge + "."},
        {"%@ of an optional text of 10 MiB", [&] { OVLogError("%@", std::optional<std::string>(huge)); }, huge},
        {"%@ of a text view", [&] { OVLogError("at %@", std::string_view(huge)); }, "at " + huge},
        {"%@ of wide characters", [&] { OVLogError("%@", wide); }, wide},
        {"a text that just fits", [&] { OVLogError("%@", fits); }, fits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.log();
        const std::string kept = capture->messages().back()->message();
        EXPECT_LE(kept.size(), OVLogMessageLength);
        // Compared with the full text cut once at the end, so the words around an argument count
        // towards the bound as well.
        EXPECT_EQ(kept, foundation::truncatedText(c.text, OVLogMessageLength));
        const auto printed = printedLines();
        ASSERT_FALSE(printed.empty());
        // The extra 200 bytes leave room for the level, domain and call site that the console puts
        // before the text.
        EXPECT_LE(printed.back().size(), OVLogMessageLength + 200) << "the console prints the record";
    }
    // Relies on the text that just fits being the last case in the table.
    EXPECT_EQ(capture->messages().back()->message(), fits) << "kept whole";

    // A record built by hand, and one read back from an archive written
    // with a longer text, are held to the same bound.
    const auto built = std::make_shared<OVLogMessage>(huge, 1, std::nullopt, "D", nullptr, "f.cpp", "fn", 1);
    EXPECT_EQ(built->message(), foundation::truncatedText(huge, OVLogMessageLength));
    const auto marked = std::make_shared<OVLogMessage>("MARKER", 1, std::nullopt, "D", nullptr, "f.cpp", "fn", 1);
    std::string archive = foundation::KeyedArchiver::archivedDataWithRootObject(*marked)->toString();
    // The archive is readable text, so a longer message can be put in place of the marker. The run
    // of "a" needs no escaping, and the result still decodes.
    archive.replace(archive.find("MARKER"), 6, huge);
    const auto read =
        foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVLogMessage>(foundation::Data::fromString(archive));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->message(), foundation::truncatedText(huge, OVLogMessageLength));
}

} // namespace
