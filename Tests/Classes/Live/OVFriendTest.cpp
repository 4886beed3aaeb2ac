/*
 * Builds friends from JSON records and checks what a map shows for them: the monogram, the age
 * text of the shared position, the picture address and the position itself. The tests go through
 * friendWithJSON and read the result back through accessors. A manual clock fixes the current
 * date, because the status text comes from the difference between now and the record's timestamp.
 * The last test hands a friend to its annotation view, so the name in the JSON ends up as the
 * letters on the marker's label.
 */
#include "Classes/Live/OVFriend.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Live/OVFriendAnnotationView.h"
#include "Classes/Live/OVSharingSession.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using foundation::Date;
using foundation::JSON;

// Carries no map, coordinates or timestamp, so the status test can also use it as a friend without
// a position.
OVFriendPtr named(const std::string& name) { return OVFriend::friendWithJSON({{"id", "f"}, {"full_name", name}}); }

// Words are split on runs of spaces and tabs, and a third word adds nothing: "grace brewster
// hopper" gives "GB". The ß stays as written instead of becoming "SS", which would make a monogram
// of two words three letters long.
TEST(FriendMonogram, TakesWholeCharactersOfTheFirstTwoWords) {
    const struct {
        const char* name;
        // A name without a word in it gives no monogram at all, which is distinct from an empty
        // string.
        std::optional<std::string> monogram;
    } cases[] = {
        {"Ada Lovelace", "AL"},
        {"grace brewster hopper", "GB"},
        {"  ada  ", "A"},
        {"grace \t  hopper", "GH"},
        {" \t ", std::nullopt},
        {"", std::nullopt},
        {"élodie ßa", "Éß"},
        {"Ωmega λambda", "ΩΛ"},
        {"жанна дарк", "ЖД"},
        {"\xF0\x9D\x93\x90lan \xF0\x9D\x93\x91ob", "\xF0\x9D\x93\x90\xF0\x9D\x93\x91"}, // letters beyond 16 bits
        {"\xF0\x9F\x98\x80 smile", "\xF0\x9F\x98\x80S"},                                // an emoji, whole
        {"e\xCC\x81mile zola", "E\xCC\x81Z"},                                           // e + combining acute
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB dev", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"
                                                             "D"}, // joined
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(named(c.name)->monogram(), c.monogram);
    }
}

// A stamp from the future (age -30) reads "Now", like anything under 60 seconds. At 100 seconds
// the two forms differ: 100/60 is about 1.67, which the short form rounds to 2 while the long form
// still says 1 minute. At 150 seconds both turn 2.5 into 3. An age of 1800 seconds is still shown,
// 1801 is not.
TEST(FriendStatus, FollowsTheAgeOfTheSharedPosition) {
    // Fixes "now" at the date the ages are subtracted from, so a slow run cannot push 59 or 1800
    // over its limit.
    foundation::ManualClock::Scope clock(100, Date(1'750'000'000));
    const struct {
        double age;
        const char* full;
        const char* abbreviated;
        bool available;
    } cases[] = {
        {-30, "Now", "Now", true},
        {59, "Now", "Now", true},
        {60, "1 minute ago", "1m ago", true},
        {100, "1 minute ago", "2m ago", true},
        {150, "3 minutes ago", "3m ago", true},
        {1800, "30 minutes ago", "30m ago", true},
        {1801, "Location not available", "Location not available", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        // The stamp is written in the text form that the record is read from; whole seconds
        // survive that trip without loss.
        const auto stamp = OVSharingSession::dateFormatter().stringFromDate(Date(1'750'000'000 - c.age));
        const auto person = OVFriend::friendWithJSON(
            {{"id", "f"}, {"map_id", "m"}, {"app_id", "a"}, {"x", 1}, {"y", 2}, {"timestamp", stamp}});
        EXPECT_EQ(person->statusAbbreviated(false), c.full);
        EXPECT_EQ(person->statusAbbreviated(true), c.abbreviated);
        EXPECT_EQ(person->subtitle(), c.abbreviated);
        EXPECT_EQ(person->locationAvailable(), c.available);
    }
    // A friend who has no position reads the same as one whose position is too old.
    EXPECT_EQ(named("No Position")->statusAbbreviated(false), "Location not available");
}

TEST(FriendJSON, ReadsTheUserRecordAndKeepsOnlyWebPictures) {
    foundation::ManualClock::Scope clock;
    const auto person = OVFriend::friendWithJSON({{"id", "u-7"},
                                                  {"full_name", "Ada"},
                                                  {"image_url", "https://pictures.example/ada.png"},
                                                  {"map_id", "floor-1"},
                                                  {"app_id", "venue-1"},
                                                  {"x", 12.5},
                                                  {"y", 40},
                                                  {"travel", {{"time", 30}, {"distance", 42}}},
                                                  {"sharing", true}});
    EXPECT_EQ(person->key()->identifier(), "u-7");
    EXPECT_EQ(person->title(), std::optional<std::string>("Ada"));
    ASSERT_TRUE(person->imageURL());
    EXPECT_EQ(person->imageURL()->absoluteString(), "https://pictures.example/ada.png");
    ASSERT_TRUE(person->mapKey());
    EXPECT_EQ(person->mapKey()->identifier(), "floor-1");
    // The venue from app_id is the parent of the floor's key, so both are reached through mapKey.
    EXPECT_EQ(person->mapKey()->parent()->identifier(), "venue-1");
    EXPECT_EQ(person->point(), (graphics::Point{12.5, 40}));
    EXPECT_EQ(person->travelTime(), 30.0);
    EXPECT_EQ(person->travelDistance(), 42.0);
    EXPECT_TRUE(person->sharing());

    // A refused picture address does not refuse the record: the friend is still created, without
    // an image URL.
    for (const char* picture : {"file:///etc/passwd", "javascript:alert(1)", ""}) {
        EXPECT_FALSE(OVFriend::friendWithJSON({{"image_url", picture}})->imageURL()) << picture;
    }
    // With an empty map_id and no y there is no location, so the lone x of 3 is dropped and point
    // falls back to the origin.
    const auto nowhere = OVFriend::friendWithJSON({{"id", "u"}, {"map_id", ""}, {"x", 3}});
    EXPECT_FALSE(nowhere->location());
    EXPECT_FALSE(nowhere->mapKey());
    EXPECT_EQ(nowhere->point(), (graphics::Point{0, 0}));
    EXPECT_FALSE(nowhere->sharing());
}

TEST(FriendMarker, ShowsFriendsOnlyAtOneSize) {
    foundation::ManualClock::Scope clock;
    // This record has no image_url, so the marker shows the monogram and keeps its picture view
    // hidden.
    auto withPicture = OVFriend::friendWithJSON({{"id", "a"}, {"full_name", "ada lovelace"}});
    auto marker = OVFriendAnnotationView::create(withPicture, OVFriendAnnotationViewReuseIdentifier);
    // The proposed 200 by 10 has no influence on the answer.
    EXPECT_EQ(marker->sizeThatFits({200, 10}), (graphics::Size{56, 56}));
    EXPECT_EQ(marker->label()->text(), std::optional<std::string>("AL"));
    EXPECT_TRUE(marker->profileImageView()->isHidden());
    EXPECT_EQ(marker->color(), graphics::Color::orange());

    auto placemark = std::make_shared<OVPointAnnotation>(graphics::Point{1, 2});
    try {
        OVFriendAnnotationView::create(placemark, OVFriendAnnotationViewReuseIdentifier);
        ADD_FAILURE() << "a point annotation is no friend";
    } catch (const foundation::Exception& exception) {
        EXPECT_EQ(exception.name(), foundation::InternalInconsistencyException);
        EXPECT_NE(exception.reason().find("OVPointAnnotation"), std::string::npos) << exception.reason();
        EXPECT_NE(exception.reason().find("- should be OVFriend."), std::string::npos);
    }
    // Replacing the annotation of an existing marker makes the same class check as creating one.
    EXPECT_THROW(marker->setAnnotation(placemark), foundation::Exception);
    // Runs what is queued on the main loop while the marker and the manual clock still exist.
    foundation::RunLoop::main().runPendingTasks();
}

} // namespace
