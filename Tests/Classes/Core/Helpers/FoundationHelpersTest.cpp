/*
 * Checks the small helpers the kit builds on: editor timestamps, relative times, list functions,
 * typed reads from JSON, weak pointer lists, HTML text and image URLs. Most are free functions
 * that take a value and return one, so the tests are largely tables of input and expected result.
 * Three depend on their surroundings: relative times read the clock and image sizes the screen
 * scale, both fixed here by scope objects, and HTML conversion depends on the calling thread.
 * Unusable input mostly yields an empty optional, a null pointer or an empty text rather than an
 * exception.
 */
#include "Classes/Core/Helpers/ArrayLinqish.h"
#include "Classes/Core/Helpers/DateOrvaneHelpers.h"
#include "Classes/Core/Helpers/DatePrettyString.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Helpers/OperationQueueOrvane.h"
#include "Classes/Core/Helpers/PointerArrayOVHelpers.h"
#include "Classes/Core/Helpers/StringHTML.h"
#include "Classes/Core/Helpers/URLOrvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/Screen.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include <thread>

using foundation::Date;
using foundation::JSON;

namespace {

// 2018-03-01 10:20:30 UTC
constexpr double kMarchFirst = 1'519'899'630;

TEST(EditorTimestamps, FormatsAreTriedInOrder) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Text without a zone is read as UTC. An offset is taken off to reach UTC: 10:20:30+0100 is
    // 09:20:30 UTC, so 3600 seconds less, and -0200 adds 7200. Fractions may have differing
    // numbers of digits. A space in place of the T gives no date.
    const Case cases[] = {
        {"2018-03-01T10:20:30", kMarchFirst},
        {"2018-03-01T10:20:30+0100", kMarchFirst - 3600},
        {"2018-03-01T10:20:30.25", kMarchFirst + 0.25},
        {"2018-03-01T10:20:30.1234", kMarchFirst + 0.1234},
        {"2018-03-01T10:20:30.5-0200", kMarchFirst + 7200.5},
        {"2018-03-01T10:20:30Z", kMarchFirst},
        {"2018-03-01T10:20:30+01:00", kMarchFirst - 3600},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2018-03-01 10:20:30", std::nullopt},
    };
    for (const auto& c : cases) {
        auto date = ov_dateFromEditorTimestampString(c.text);
        // Stops on a mismatch, because the expected value is read below whenever a date came back.
        ASSERT_EQ(date.has_value(), c.expected.has_value()) << c.text;
        if (date) {
            // Fractions such as 0.1234 have no exact binary form, hence the small tolerance.
            EXPECT_NEAR(date->timeIntervalSince1970(), *c.expected, 1e-6) << c.text;
        }
    }
    // Dates are written in UTC with a numeric offset, although Z is accepted when reading.
    EXPECT_EQ(ov_editorStringFromDate(Date(kMarchFirst)), "2018-03-01T10:20:30+0000");
    EXPECT_TRUE(ov_isBefore(Date(1), Date(2)));
    // The comparison is strict: a date is not before itself.
    EXPECT_FALSE(ov_isBefore(Date(2), Date(2)));
}

TEST(RelativeTime, UnitsRoundDownAndTheFutureCountsLikeThePast) {
    // Stops the clock at a known moment, so the ages below do not depend on how fast the test
    // runs.
    foundation::ManualClock::Scope time(0, Date(kMarchFirst));
    Date now(kMarchFirst);
    EXPECT_EQ(ov_secondsAgo(now.dateByAddingTimeInterval(-119.9)), 119);
    EXPECT_EQ(ov_minutesAgo(now.dateByAddingTimeInterval(-119)), 1);
    // 3599 seconds are 59 full minutes, and on the next line no full hour yet.
    EXPECT_EQ(ov_minutesAgo(now.dateByAddingTimeInterval(-3599)), 59);
    EXPECT_EQ(ov_hoursAgo(now.dateByAddingTimeInterval(-3599)), 0);
    EXPECT_EQ(ov_daysAgo(now.dateByAddingTimeInterval(-86400 * 2 - 5)), 2);
    // A date 120 seconds ahead gives 120, not -120.
    EXPECT_EQ(ov_secondsAgo(now.dateByAddingTimeInterval(120)), 120);
    EXPECT_EQ(ov_toTimeAgoString(now.dateByAddingTimeInterval(-119)), "1m");
}

TEST(Linqish, SelectAggregateAndCollect) {
    std::vector<int> numbers{1, 2, 3, 4};
    // The block both chooses and converts: 1 and 3 return nothing and drop out, 2 and 4 become 1
    // and 2.
    auto evensHalved =
        selectUsingBlock(numbers, [](int n) { return n % 2 ? std::nullopt : std::optional<int>(n / 2); });
    EXPECT_EQ(evensHalved, (std::vector<int>{1, 2}));
    // The first element is the starting value and the rest are folded in from the left: 1, 12,
    // 123, 1234.
    EXPECT_EQ(aggregateUsingBlock(numbers, [](int a, int b) { return a * 10 + b; }), 1234);
    int calls = 0;
    // A single element is returned as it is, without calling the block.
    EXPECT_EQ(aggregateUsingBlock(std::vector<int>{7},
                                  [&](int a, int) {
                                      ++calls;
                                      return a;
                                  }),
              7);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(aggregateUsingBlock(std::vector<int>{}, [](int a, int) { return a; }), std::nullopt);
    EXPECT_EQ(firstObject(std::vector<int>{}), std::nullopt);

    // Each call gets the same parent text, and a null result is left out. Of four numbers, 3 is
    // dropped, so the result of 4 moves up to index 2.
    auto built = collect(
        numbers,
        [](int n, const std::string& parent) -> std::shared_ptr<std::string> {
            if (n == 3) return nullptr;
            return std::make_shared<std::string>(parent + std::to_string(n));
        },
        std::string("app/"));
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(*built[2], "app/4");
}

TEST(Linqish, FilterReadsResultsAsTheyAre) {
    std::vector<int> numbers{0, 1, 2, 3};
    // A plain number is judged by its value, not by whether there is a result.
    EXPECT_EQ(filter(numbers, [](int n) { return n; }), (std::vector<int>{1, 2, 3})) << "zero drops";
    EXPECT_EQ(filter(numbers, [](int n) { return n == 2 ? std::optional<std::string>("x") : std::nullopt; }),
              (std::vector<int>{2}))
        << "a string keeps, none drops";
    // An optional that holds false drops the element as well; having a value is not enough.
    EXPECT_EQ(filter(numbers, [](int n) { return std::optional<bool>(n > 1); }), (std::vector<int>{2, 3}));
}

TEST(Linqish, IndexGroupAndFindByValue) {
    struct Item {
        std::optional<std::string> group;
        int id;
    };
    // Two items share group "a" and one has no group, which covers duplicates and missing keys in
    // the calls below.
    std::vector<Item> items{{"a", 1}, {std::nullopt, 2}, {"b", 3}, {"a", 4}};
    auto groupOf = [](const Item& item) { return item.group; };
    auto index = indexedWithKey(items, groupOf);
    // The item without a group is left out of the index, so only "a" and "b" remain.
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at("a").id, 4) << "the last wins";
    auto groups = groupedWithKey(items, groupOf);
    EXPECT_EQ(groups.at("a").size(), 2u);
    // Unlike the index, grouping keeps both items, in their original order.
    EXPECT_EQ(groups.at("a")[1].id, 4);
    // An empty optional is a value to look for like any other and finds the item without a group.
    EXPECT_EQ(firstObjectWithValue(items, std::optional<std::string>(), groupOf)->id, 2);
    EXPECT_EQ(firstObjectWithValue(items, std::optional<std::string>("b"), groupOf)->id, 3);
    EXPECT_FALSE(firstObjectWithValue(items, std::optional<std::string>("z"), groupOf));
}

TEST(TypedValues, CastsGettersAndTextTests) {
    JSON object = {{"n", 2.5},
                   {"flag", true},
                   {"s", "x"},
                   {"empty", ""},
                   {"list", {1}},
                   {"dict", {{"k", 1}}},
                   {"when", "2018-03-01T10:20:30Z"}};
    // A boolean reads as a number, whereas text does not.
    EXPECT_EQ(ov_asNumber(object["flag"]), 1.0);
    EXPECT_EQ(ov_asNumber(object["s"]), std::nullopt);
    EXPECT_EQ(ov_asString(object["empty"]), "");
    // ov_asFullString differs from ov_asString only here: the empty text counts as none.
    EXPECT_EQ(ov_asFullString(object["empty"]), std::nullopt);
    // Containers come back as pointers, null when the type does not fit.
    EXPECT_EQ(ov_asArray(object["dict"]), nullptr);
    EXPECT_EQ(ovd_numberForKey(object, "n"), 2.5);
    EXPECT_EQ(ovd_stringForKey(object, "n"), std::nullopt);
    EXPECT_EQ(ovd_stringForKey(object, "missing"), std::nullopt);
    EXPECT_NE(ovd_arrayForKey(object, "list"), nullptr);
    EXPECT_NE(ovd_dictionaryForKey(object, "dict"), nullptr);
    EXPECT_EQ(ovd_dateForKey(object, "when"), Date(kMarchFirst));
    EXPECT_EQ(ovd_stringForKey(JSON::array(), "n"), std::nullopt) << "not a dictionary";

    // Coercing does not format: the number 5 gives an empty text, not "5".
    EXPECT_EQ(ov_coerceString(JSON(5)), "");
    EXPECT_EQ(ov_coerceString(JSON("")), "");
    EXPECT_EQ(ov_coerceString(JSON("tok")), "tok");
    struct TextCase {
        JSON value;
        bool anyText;
    };
    // Spaces, tabs and line breaks alone do not count as text, but text with spaces around it
    // does.
    for (const auto& c : {TextCase{nullptr, false}, TextCase{3, false}, TextCase{"", false}, TextCase{" \n\t ", false},
                          TextCase{" a ", true}})
        EXPECT_EQ(ov_isStringWithAnyText(c.value), c.anyText) << c.value.dump();
    EXPECT_FALSE(ov_isArrayWithAnyItems(JSON::array()));
    EXPECT_TRUE(ov_isArrayWithAnyItems(object["list"]));
}

// Single precision rounds what it can hold; what lies beyond its range would
// turn infinite and reads as no number.
TEST(TypedValues, FloatsBeyondSinglePrecisionReadAsNone) {
    const JSON object = {{"pi", 3.14159265358979},
                         {"largest", 3.4028234e38},
                         {"huge", 1e300},
                         {"negativeHuge", -1e39},
                         {"tiny", 1e-300}};
    // The result is a double that has passed through a float, so it must equal the rounded value
    // and not the original digits.
    EXPECT_EQ(ovd_floatForKey(object, "pi"), static_cast<double>(3.14159265358979f));
    // This value lies slightly below the largest float and rounds to it, so it is still in range.
    EXPECT_EQ(ovd_floatForKey(object, "largest"), static_cast<double>(std::numeric_limits<float>::max()));
    EXPECT_EQ(ovd_floatForKey(object, "huge"), std::nullopt);
    EXPECT_EQ(ovd_floatForKey(object, "negativeHuge"), std::nullopt);
    // Too small is treated differently from too large: it rounds to zero and is still a number.
    EXPECT_EQ(ovd_floatForKey(object, "tiny"), 0.0);
}

TEST(ObjectsAndPointers, EqualityAndWeakLists) {
    struct Thing : foundation::Object {};
    auto a = std::make_shared<Thing>();
    EXPECT_TRUE(OV_NSEqualObjects(nullptr, nullptr));
    EXPECT_FALSE(OV_NSEqualObjects(a, nullptr));
    EXPECT_FALSE(OV_NSEqualObjects(nullptr, a));
    EXPECT_TRUE(OV_NSEqualObjects(a, a));

    auto kept = std::make_shared<int>(1);
    auto stranger = std::make_shared<int>(3);
    OVWeakPointerArray<int> list;
    {
        auto gone = std::make_shared<int>(2);
        list = ov_arrayByAddingPointer(ov_arrayByAddingPointer(list, kept), gone);
        EXPECT_EQ(list.size(), 2u);
    }
    // The pointer to remove is not in the list. The copy still shrinks from 2 to 1, because the
    // dead entry is dropped on the way.
    auto copy = ov_arrayByRemovingPointer(list, stranger.get());
    EXPECT_EQ(list.size(), 2u) << "the original list never changes";
    ASSERT_EQ(copy.size(), 1u) << "a compacted copy";
    EXPECT_TRUE(ov_arrayByRemovingPointer(copy, kept.get()).empty());
    // The same queue is handed out on each call.
    EXPECT_EQ(OVBackgroundQueue(), OVBackgroundQueue());
}

TEST(HTMLText, ConvertsOnTheMainThreadOnly) {
    EXPECT_EQ(stringByConvertingHTML("<p>Level <b>2</b></p>"), "Level 2");
    auto styled = attributedStringByConvertingHTML("<b>Open</b> daily");
    EXPECT_EQ(styled.string(), "Open daily");
    // The first run is read next, which needs at least one to exist.
    ASSERT_FALSE(styled.runs().empty());
    EXPECT_TRUE(styled.runs()[0].attributes.bold);

    std::string fromBackground;
    // Off the main thread the input comes back with its tags. The join makes sure the result is
    // written before it is read.
    std::thread([&] { fromBackground = stringByConvertingHTML("<b>raw</b>"); }).join();
    EXPECT_EQ(fromBackground, "<b>raw</b>");
}

} // namespace

namespace {

TEST(ImageURLs, SizeSuffixFollowsTheScreenScale) {
    struct Case {
        double scale;
        std::int32_t size;
        bool crop;
        const char* suffix;
    };
    graphics::Screen::Scope screen;
    // The suffix is the size times the scale: 40 at scale 2 gives 80, with "-c" for cropping, and
    // 40 at scale 3 gives 120.
    for (const auto& c : {Case{2, 40, true, "=s80-c"}, Case{3, 40, false, "=s120"}, Case{1, 17, false, "=s17"}}) {
        screen->setScale(c.scale);
        auto url = GAEImageURLWithString("https://img.example/abc", c.size, c.crop);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), std::string("https://img.example/abc") + c.suffix);
    }
    screen->setScale(2);
    // No text, or text that is not a valid URL, gives no URL instead of one with only a suffix.
    EXPECT_FALSE(GAEImageURLWithString(std::nullopt, 40));
    EXPECT_FALSE(GAEImageURLWithString("not a url with spaces", 40));
}

} // namespace
