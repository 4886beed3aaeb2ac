/*
 * Checks the conversion of dates to text and back by pattern, by ISO 8601 and by locale template,
 * and the writing of durations in units. Most tests run a table through one formatter call, with
 * instants given as seconds since 1970. Parsing is strict and yields an empty optional on a
 * mismatch, while a malformed pattern throws on construction. Formatters work in UTC unless given
 * an offset, and printing cuts what does not fit instead of rounding it.
 */
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/DateComponentsFormatter.h"
#include "Platform/Foundation/ISO8601DateFormatter.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace foundation;

namespace {

constexpr double kMarch1st2018 = 1519899630; // 2018-03-01 10:20:30 UTC, a Thursday

// The printed text is kept apart from the parsed one because they can differ: output uses the
// formatter's own offset and exactly as many fraction digits as the pattern has S letters.
struct RoundTripCase {
    const char* pattern;
    const char* text;
    double seconds;
    const char* printed; // how the parsed date prints back
};

struct RefusedCase {
    const char* pattern;
    const char* text;
};

} // namespace

TEST(DateFormatterTest, ParsesAndPrintsPatterns) {
    // 12:20:30+0200 is 10:20:30 in UTC and prints so. The S count limits printing but not parsing:
    // ".S" reads .987654 in full and prints .9, while ".SSSS" pads .1 to .1000. Day and month
    // names and AM match in either case. In the "o'clock" row, 10 at +01 on the default date is
    // 09:00 UTC, hence "9 Z". An instant before 1970 still has a positive fraction: -0.25 is
    // 23:59:59.750.
    const RoundTripCase cases[] = {
        {"yyyy-MM-dd'T'HH:mm:ss", "2018-03-01T10:20:30", kMarch1st2018, "2018-03-01T10:20:30"},
        {"yyyy-MM-dd'T'HH:mm:ssZ", "2018-03-01T10:20:30+0000", kMarch1st2018, "2018-03-01T10:20:30+0000"},
        {"yyyy-MM-dd'T'HH:mm:ssZ", "2018-03-01T12:20:30+0200", kMarch1st2018, "2018-03-01T10:20:30+0000"},
        {"yyyy-MM-dd'T'HH:mm:ssZ", "2018-03-01T05:50:30-04:30", kMarch1st2018, "2018-03-01T10:20:30+0000"},
        {"yyyy-MM-dd'T'HH:mm:ssZ", "2018-03-01T10:20:30Z", kMarch1st2018, "2018-03-01T10:20:30+0000"},
        {"yyyy-MM-dd'T'HH:mm:ss.S", "2018-03-01T10:20:30.5", kMarch1st2018 + 0.5, "2018-03-01T10:20:30.5"},
        {"yyyy-MM-dd'T'HH:mm:ss.S", "2018-03-01T10:20:30.987654", kMarch1st2018 + 0.987654, "2018-03-01T10:20:30.9"},
        {"yyyy-MM-dd'T'HH:mm:ss.SZ", "2018-03-01T11:20:30.25+01:00", kMarch1st2018 + 0.25,
         "2018-03-01T10:20:30.2+0000"},
        {"yyyy-MM-dd'T'HH:mm:ss.SZ", "2018-03-01T10:20:30.123456789Z", kMarch1st2018 + 0.123456789,
         "2018-03-01T10:20:30.1+0000"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSSS", "2018-03-01T10:20:30.1", kMarch1st2018 + 0.1, "2018-03-01T10:20:30.1000"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSSS", "2018-03-01T10:20:30.123", kMarch1st2018 + 0.123, "2018-03-01T10:20:30.1230"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSSS", "2018-03-01T10:20:30.98765", kMarch1st2018 + 0.98765,
         "2018-03-01T10:20:30.9876"},
        {"yyyy-MM-dd HH:mm:ss.SSS", "1969-12-31 23:59:59.750", -0.25, "1969-12-31 23:59:59.750"},
        {"EEE, dd MMM yyyy HH:mm:ss ZZZZ", "Thu, 01 Mar 2018 11:20:30 GMT+01:00", kMarch1st2018,
         "Thu, 01 Mar 2018 10:20:30 GMT"},
        {"EEEE d MMMM y hh:mm a xxx", "thursday 1 march 2018 10:20 am +00:00", kMarch1st2018 - 30,
         "Thursday 1 March 2018 10:20 AM +00:00"},
        {"yyyyMMddHHmmssXX", "20180301102030Z", kMarch1st2018, "20180301102030Z"},
        {"'o''clock' K X", "o'clock 10 +01", 946717200, "o'clock 9 Z"},
        {"yyyy-MM-dd", "2016-02-29", 1456704000, "2016-02-29"},
        {"yyyy-MM-dd", "2000-02-29", 951782400, "2000-02-29"},
        {"yyyy-MM-dd", "0001-01-01", -62135596800, "0001-01-01"},
        {"HH:mm", "13:05", 946731900, "13:05"}, // missing fields come from 2000-01-01
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " | " + c.text);
        DateFormatter formatter(c.pattern);
        auto date = formatter.dateFromString(c.text);
        // Stops the test at an empty result, which the lines below would otherwise dereference.
        ASSERT_TRUE(date.has_value());
        // At this size a double resolves only about 2.4e-7 s, so fractions such as 0.987654 are
        // not held exactly.
        EXPECT_NEAR(date->timeIntervalSince1970(), c.seconds, 1e-6);
        EXPECT_EQ(formatter.stringFromDate(*date), c.printed);
    }
}

TEST(DateFormatterTest, RefusesTextThatDoesNotMatchExactly) {
    const char* iso = "yyyy-MM-dd'T'HH:mm:ss";
    const char* zoned = "yyyy-MM-dd'T'HH:mm:ssZ";
    // The whole text must be used up, and each field must be in range. 1900 was no leap year,
    // unlike 2000 in the table above. The Z field needs offset minutes, so "+01" fails here
    // although X accepts it; offset hours stop below 24 and minutes below 60. An S field needs at
    // least one digit, and h runs from 1 to 12, so "0:10 AM" fails.
    const RefusedCase cases[] = {
        {iso, ""},
        {iso, "2018-03-01T10:20:30Z"}, // trailing text
        {iso, "2018-03-01T10:20:30 "},
        {iso, "2018-03-01t10:20:30"}, // literal case
        {iso, "2018-3-01T10:20:30"},  // MM takes two digits
        {iso, "18-03-01T10:20:30"},
        {iso, "2018-03-01T10:20"},
        {iso, "2018-13-01T10:20:30"},
        {iso, "2018-00-01T10:20:30"},
        {iso, "2018-04-31T10:20:30"},
        {iso, "2018-02-29T10:20:30"}, // not a leap year
        {iso, "1900-02-29T10:20:30"},
        {iso, "2018-03-00T10:20:30"},
        {iso, "2018-03-01T24:00:00"},
        {iso, "2018-03-01T10:60:30"},
        {iso, "2018-03-01T10:20:60"},
        {iso, "2018-03-01T-1:20:30"},
        {zoned, "2018-03-01T10:20:30"},
        {zoned, "2018-03-01T10:20:30+01"},
        {zoned, "2018-03-01T10:20:30+2400"},
        {zoned, "2018-03-01T10:20:30+01:60"},
        {zoned, "2018-03-01T10:20:30+01:0"},
        {zoned, "2018-03-01T10:20:30z"},
        {zoned, "2018-03-01T10:20:30UTC"},
        {"yyyy-MM-dd'T'HH:mm:ss.S", "2018-03-01T10:20:30."},
        {"yyyy-MM-dd'T'HH:mm:ss.S", "2018-03-01T10:20:30"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSS", "2018-03-01T10:20:30.12x"},
        {"h:mm a", "0:10 AM"},
        {"h:mm a", "1:10 XM"},
        {"d MMM yyyy", "1 Mrz 2018"},
        {"EEE d", "Thx 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateFormatter(c.pattern).dateFromString(c.text), std::nullopt) << c.pattern << " | " << c.text;
}

TEST(DateFormatterTest, ReadsAndWritesAtTheFormattersOffset) {
    // The offset is in seconds east of UTC, here -05:30, so 10:20 in UTC prints as 04:50.
    DateFormatter plain("yyyy-MM-dd HH:mm", -5 * 3600 - 1800);
    EXPECT_EQ(plain.stringFromDate(Date(kMarch1st2018)), "2018-03-01 04:50");
    // The pattern has no seconds, so the 30 of the constant is lost and the date reads back 30 s
    // earlier.
    EXPECT_EQ(plain.dateFromString("2018-03-01 04:50"), Date(kMarch1st2018 - 30));

    DateFormatter zoned("yyyy-MM-dd HH:mm Z|ZZZZZ|XXX|X|x", 3600);
    EXPECT_EQ(zoned.stringFromDate(Date(kMarch1st2018)), "2018-03-01 11:20 +0100|+01:00|+01:00|+01|+01");
    // An offset in the text wins over the formatter's.
    DateFormatter withZone("yyyy-MM-dd HH:mm XXX", 3600);
    EXPECT_EQ(withZone.dateFromString("2018-03-01 10:20 Z"), Date(kMarch1st2018 - 30));

    // At offset zero ZZZZZ and X shorten to "Z", while the lower-case x forms keep the digits.
    DateFormatter utc("ZZZZZ X xx");
    EXPECT_EQ(utc.stringFromDate(Date(0)), "Z Z +0000");
}

TEST(DateFormatterTest, FractionsPrintCutNotRoundedAndSurviveFloatingPoint) {
    DateFormatter formatter("HH:mm:ss.SSS");
    // The nearest double to this sum has a fraction of about 0.1229999, so plain cutting would
    // print .122. The formatter has to absorb that error and still cut a real .9999 to .999.
    EXPECT_EQ(formatter.stringFromDate(Date(kMarch1st2018 + 0.123)), "10:20:30.123");
    EXPECT_EQ(formatter.stringFromDate(Date(kMarch1st2018 + 0.9999)), "10:20:30.999");
    EXPECT_EQ(formatter.stringFromDate(Date(-0.001)), "23:59:59.999");
    EXPECT_EQ(DateFormatter("ss.SSSSSSSS").stringFromDate(Date(1.5)), "01.50000000");
}

TEST(DateFormatterTest, TwoDigitYearsFallWithinEightyYearsBeforeAndTwentyAfterNow) {
    // The century depends on the current date, so the clock is fixed before the formatters are
    // made; otherwise the expected years would drift.
    ManualClock::Scope clock(1000, Date(1781285343)); // 2026-06-12
    DateFormatter formatter("yy-MM-dd");
    DateFormatter full("yyyy");
    // The window goes by year number, from 2026 - 80 = 1946 to 2045. That is why 46 becomes 1946
    // and 45 becomes 2045.
    const std::pair<const char*, const char*> cases[] = {
        {"18-03-01", "2018"}, {"46-01-01", "1946"}, {"45-12-31", "2045"}, {"00-01-01", "2000"}, {"99-01-01", "1999"}};
    for (const auto& [text, year] : cases) {
        auto date = formatter.dateFromString(text);
        ASSERT_TRUE(date.has_value()) << text;
        // The two-digit pattern prints the same text for either century, so a four-digit one shows
        // which was chosen.
        EXPECT_EQ(full.stringFromDate(*date), year) << text;
        EXPECT_EQ(formatter.stringFromDate(*date), text);
    }
}

TEST(DateFormatterTest, StylesUseTwelveHourClockInUtc) {
    EXPECT_EQ(DateFormatter::mediumTime().stringFromDate(Date(kMarch1st2018)), "10:20:30 AM");
    EXPECT_EQ(DateFormatter::mediumTime().stringFromDate(Date(0)), "12:00:00 AM");
    // 43,265 s is 12:01:05 after midnight: the hour after noon is written as 12, not 0, and so is
    // the hour after midnight.
    EXPECT_EQ(DateFormatter::mediumTime().stringFromDate(Date(12 * 3600 + 65)), "12:01:05 PM");
    EXPECT_EQ(DateFormatter::shortDateTime().stringFromDate(Date(kMarch1st2018 + 3 * 3600)), "3/1/18, 1:20 PM");
    // Without a date in the text the day is 2000-01-01, which starts at 946684800; 13:05 adds
    // 47,100 s.
    EXPECT_EQ(DateFormatter::mediumTime().dateFromString("1:05:00 PM"), Date(946731900));
    EXPECT_EQ(DateFormatter::mediumTime().dateFromString("12:05:00 AM"), Date(946684800 + 300));
    // Each call returns the same object, so callers share one instance, and it has to work from
    // several threads at once.
    EXPECT_EQ(&DateFormatter::mediumTime(), &DateFormatter::mediumTime());
}

TEST(DateFormatterTest, MalformedPatternsAreRefused) {
    // These fail for an unsupported letter, an unclosed quote, or a letter repeated more often
    // than its field allows.
    for (const char* pattern : {"yyyy G", "'open", "ddd", "HHH", "MMMMM", "ZZZZZZ", "XXXX", "Q"})
        EXPECT_THROW(DateFormatter{pattern}, Exception) << pattern;
    // A doubled quote stands for one quote character, both inside a quoted stretch and on its own.
    EXPECT_EQ(DateFormatter("'at' h 'o''clock' ''").stringFromDate(Date(kMarch1st2018)), "at 10 o'clock '");
    EXPECT_EQ(DateFormatter("yyyy").stringFromDate(Date(NAN)), "");
}

TEST(DateFormatterTest, SharedFormatterWorksFromManyThreads) {
    const DateFormatter& formatter = DateFormatter::shortDateTime();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&formatter, t] {
            for (int i = 0; i < 500; ++i) {
                // Taking off 30 s puts the date on a whole minute, since the short style drops
                // seconds and the round trip would otherwise fail. Thread t covers minutes t *
                // 1000 to t * 1000 + 499, so no two threads share a date and mixed-up state shows
                // as a wrong one.
                Date date(kMarch1st2018 - 30 + 60.0 * (t * 1000 + i));
                EXPECT_EQ(formatter.dateFromString(formatter.stringFromDate(date)), date);
            }
        });
    }
    // Destroying a thread that is still joinable ends the program, so each is joined before the
    // vector goes.
    for (auto& thread : threads) thread.join();
}

// ---- ISO 8601

TEST(ISO8601DateFormatterTest, PrintsUtcWithOrWithoutMilliseconds) {
    ISO8601DateFormatter formatter;
    // The 0.7 s is dropped, not rounded up to 31.
    EXPECT_EQ(formatter.stringFromDate(Date(kMarch1st2018 + 0.7)), "2018-03-01T10:20:30Z");
    formatter.setWithFractionalSeconds(true);
    EXPECT_EQ(formatter.stringFromDate(Date(kMarch1st2018 + 0.7)), "2018-03-01T10:20:30.700Z");
    // Whole seconds, .5 and .125 are exact in binary and fit in three decimals, so the round trip
    // can be compared for equality. The values include one before 1970 and the leap day of 2000.
    for (double seconds : {0.0, -86400.5, 951782400.125, 4107456000.0}) {
        EXPECT_EQ(formatter.dateFromString(formatter.stringFromDate(Date(seconds))), Date(seconds)) << seconds;
    }
}

TEST(ISO8601DateFormatterTest, ParsesInternetDateTimesOnly) {
    const std::pair<const char*, double> accepted[] = {
        {"2018-03-01T10:20:30Z", kMarch1st2018},
        {"2018-03-01T11:20:30+01:00", kMarch1st2018},
        {"2018-03-01T11:20:30+0100", kMarch1st2018},
        {"2018-03-01T04:50:30-05:30", kMarch1st2018},
    };
    const char* refused[] = {
        "2018-03-01T10:20:30",    "2018-03-01 10:20:30Z",  "2018-03-01t10:20:30z", "18-03-01T10:20:30Z",
        "2018-03-01T10:20:30+01", "2018-03-01T10:20:30Z ", "2018-02-30T10:20:30Z", "2018-03-01T10:20Z",
    };
    ISO8601DateFormatter formatter;
    // Allowing fractions does not require them: texts without one parse in both modes, and the
    // same malformed texts fail in both.
    for (bool fractional : {false, true}) {
        formatter.setWithFractionalSeconds(fractional);
        for (const auto& [text, seconds] : accepted) EXPECT_EQ(formatter.dateFromString(text), Date(seconds)) << text;
        for (const char* text : refused) EXPECT_EQ(formatter.dateFromString(text), std::nullopt) << text;
    }

    formatter.setWithFractionalSeconds(false);
    EXPECT_EQ(formatter.dateFromString("2018-03-01T10:20:30.123Z"), std::nullopt);
    formatter.setWithFractionalSeconds(true);
    // With fractions on, the digit count is free, from one to seven here, though printing always
    // gives three. A dot without digits is still refused.
    for (const char* text : {"2018-03-01T10:20:30.1Z", "2018-03-01T10:20:30.1000000+00:00"})
        EXPECT_NEAR(formatter.dateFromString(text)->timeIntervalSince1970(), kMarch1st2018 + 0.1, 1e-6) << text;
    EXPECT_EQ(formatter.dateFromString("2018-03-01T10:20:30.Z"), std::nullopt);
}

// ---- Patterns for a locale

// The template's fields in the locale's order and with its separators; the
// result is always a pattern the formatter reads.
TEST(DateFormatterTest, ArrangesATemplateForTheLocale) {
    // The language and region decide the order, an encoding suffix such as ".UTF-8" changes
    // nothing, and the parts may be joined by "_" or "-". "C" gives the US form. Literal words in
    // the result are quoted, or their letters would be read as fields.
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "MM/dd/yyyy, HH:mm:ss"},
        {"C", "MM/dd/yyyy, HH:mm:ss"},
        {"", "MM/dd/yyyy, HH:mm:ss"},
        {"de_DE.UTF-8", "dd.MM.yyyy, HH:mm:ss"},
        {"en_GB", "dd/MM/yyyy, HH:mm:ss"},
        {"fr-CA", "yyyy-MM-dd HH 'h' mm 'min' ss 's'"},
    };
    for (const auto& [locale, pattern] : cases) {
        EXPECT_EQ(DateFormatter::dateFormatFromTemplate("MM/dd/yyyy HH:mm:ss", locale), pattern) << locale;
        EXPECT_NO_THROW(DateFormatter(DateFormatter::dateFormatFromTemplate("MM/dd/yyyy HH:mm:ss", locale)));
    }
    const DateFormatter german(DateFormatter::dateFormatFromTemplate("MM/dd/yyyy HH:mm:ss", "de_DE"));
    // The instant is 3 June, so a swapped day and month would show as 06.03.
    EXPECT_EQ(german.stringFromDate(Date(1528000000)), "03.06.2018, 04:26:40");
}

// ---- Durations

TEST(DateComponentsFormatterTest, AbbreviatesToTheLargestWholeUnit) {
    // Only the largest unit that fits is written, cut toward zero: 119 s is "1m" and 86399 s is
    // "23h". A negative value keeps its sign unless it cuts to nothing, so -0.5 gives "0s".
    const std::pair<double, const char*> cases[] = {
        {0, "0s"},    {0.9, "0s"},    {59.9, "59s"}, {60, "1m"},    {119, "1m"},  {3599, "59m"}, {3600, "1h"},
        {7200, "2h"}, {86399, "23h"}, {90000, "1d"}, {1e7, "115d"}, {-90, "-1m"}, {-0.5, "0s"},  {-7200, "-2h"},
    };
    DateComponentsFormatter formatter;
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatter.stringFromTimeInterval(seconds), text) << seconds;
    EXPECT_EQ(formatter.stringFromTimeInterval(INFINITY), std::nullopt);
    EXPECT_EQ(formatter.stringFromTimeInterval(NAN), std::nullopt);
}

// Days, hours and minutes, two at most: zero units are left out but still
// count, so a day and five minutes is "1d".
TEST(DateComponentsFormatterTest, WritesTheAllowedUnitsUpToTheCount) {
    using F = DateComponentsFormatter;
    const F formatter(F::Day | F::Hour | F::Minute, 2);
    // 100,259 s is 1 day, 3 hours, 50 minutes and 59 seconds; the limit of two drops the minutes
    // without rounding up to 4h. When no allowed unit is filled, the smallest is written as zero,
    // so 59 s gives "0m". One minus sign covers the whole text.
    const std::pair<double, const char*> cases[] = {
        {0, "0m"},        {59, "0m"},         {90, "1m"},        {5400, "1h 30m"},
        {5459, "1h 30m"}, {3600, "1h"},       {97200, "1d 3h"},  {97259 + 3000, "1d 3h"},
        {86700, "1d"},    {-5400, "-1h 30m"}, {1e7, "115d 17h"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatter.stringFromTimeInterval(seconds), text) << seconds;
    EXPECT_EQ(F(0, 2).stringFromTimeInterval(60), std::nullopt) << "no unit allowed";
    // A count of 0 lifts the limit: 90061 = 86400 + 3600 + 60 + 1, one of each unit.
    EXPECT_EQ(F(F::Day | F::Hour | F::Minute | F::Second, 0).stringFromTimeInterval(90061), "1d 1h 1m 1s")
        << "no limit";
}
