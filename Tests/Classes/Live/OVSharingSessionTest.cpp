/*
 * Checks the one date formatter that the live features share: its pattern, its zero offset, and
 * that text and dates convert both ways. The cases use fixed instants, so the expected strings can
 * be written out in full. One test changes the process's time zone and locale and has to put both
 * back, and another compares the formatter with the timestamps that locations write and read.
 */
#include "Classes/Live/OVSharingSession.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <locale>
#include <stdexcept>
#include <string>

namespace {

using foundation::Date;

TEST(SharingSessionDateFormatter, IsOneSharedUTCFormatterWithTheServerPattern) {
    const auto& formatter = OVSharingSession::dateFormatter();
    EXPECT_EQ(&formatter, &OVSharingSession::dateFormatter());
    EXPECT_EQ(formatter.dateFormat(), "yyyy-MM-dd'T'HH:mm:ss.SSSS");
    EXPECT_EQ(formatter.timeZoneOffsetSeconds(), 0);
}

TEST(SharingSessionDateFormatter, WritesAndReadsServerTimestamps) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.0000"},
        {1'750'000'000.25, "2025-06-15T15:06:40.2500"},
        {951'782'400.12345, "2000-02-29T00:00:00.1234"}, // cut, not rounded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OVSharingSession::dateFormatter().stringFromDate(Date(c.seconds)), c.text);
        const auto read = OVSharingSession::dateFormatter().dateFromString(c.text);
        ASSERT_TRUE(read);
        // The text keeps four decimals, so .12345 comes back as .1234, which is 0.00005 off and
        // within the tolerance.
        EXPECT_NEAR(read->timeIntervalSince1970(), c.seconds, 1e-4);
    }
    // A space in place of the T and a missing fraction make the text unreadable to this pattern,
    // and the result is empty.
    EXPECT_FALSE(OVSharingSession::dateFormatter().dateFromString("2025-06-15 15:06:40"));
}

// The machine's zone and locale have no say in server timestamps.
TEST(SharingSessionDateFormatter, IgnoresTheMachinesZoneAndLocale) {
    const char* oldZone = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid after setenv.
    const std::string savedZone = oldZone ? oldZone : "";
    ::setenv("TZ", "Asia/Kathmandu", 1);
    ::tzset();
    const auto savedLocale = std::locale();
    // The named locale may not be installed, in which case its constructor throws and the test
    // goes on with the changed zone alone.
    try {
        std::locale::global(std::locale("C.UTF-8"));
    } catch (const std::runtime_error&) {}
    const auto text = OVSharingSession::dateFormatter().stringFromDate(Date(1'750'000'000.25));
    const auto read = OVSharingSession::dateFormatter().dateFromString("2025-06-15T15:06:40.2500");
    // Zone and locale are restored before the checks, because a failing ASSERT_TRUE returns at
    // once and would leave them changed for later tests.
    std::locale::global(savedLocale);
    if (oldZone) ::setenv("TZ", savedZone.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(text, "2025-06-15T15:06:40.2500");
    ASSERT_TRUE(read);
    // A quarter second has an exact binary form and fits in four decimals, so this can ask for
    // equality where the table above needs a tolerance.
    EXPECT_DOUBLE_EQ(read->timeIntervalSince1970(), 1'750'000'000.25);
}

// Locations write and read their "timestamp" in the sharing service's form.
TEST(SharingSessionDateFormatter, MatchesTheLocationJSONTimestamps) {
    // A new location takes its timestamp from the manual clock, so the expected text is known in
    // advance.
    foundation::ManualClock::Scope time(1000.0, Date(1'750'000'000.5));
    OVLocation location;
    EXPECT_EQ(location.JSON()["timestamp"], OVSharingSession::dateFormatter().stringFromDate(Date(1'750'000'000.5)));
    const auto parsed = OVLocation::locationWithJSON({{"timestamp", "2001-02-03T04:05:06.7000"}});
    EXPECT_EQ(parsed->timestamp(), OVSharingSession::dateFormatter().dateFromString("2001-02-03T04:05:06.7000"));
}

} // namespace
