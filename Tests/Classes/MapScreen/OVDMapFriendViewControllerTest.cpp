// The friend details sheet: how long ago the friend was heard, its
// Directions button and delegate, and how it looks.

#include "Classes/MapScreen/Details/OVDMapFriendViewController.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Clock.h"
#include "Tests/Classes/MapScreen/SheetPicture.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Stands in for the owner of the sheet and keeps the friends it was called with, so a test can
// count the calls. The tests hold it in a local variable while the sheet uses it.
struct Directions : OVDMapFriendDelegate {
    void directionsStartedForFriend(const OVFriendPtr& person) override { started.push_back(person); }
    std::vector<OVFriendPtr> started;
};

class FriendSheetTest : public uitests::AnimationTestFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        testsupport::useKitResources();
    }
    // A friend last heard `secondsAgo` ago (a location without a time when
    // nullopt; no location at all when `located` is false).
    static OVFriendPtr friendHeard(std::optional<double> secondsAgo, bool located = true) {
        auto person = std::make_shared<OVFriend>();
        person->setName("Ada Lovelace");
        // The name is set before this return, so a friend without a location still fills the name
        // label.
        if (!located) return person;
        auto location = std::make_shared<OVLocation>();
        // The interval is negated to lie in the past: 45 gives a time 45 seconds before now.
        location->setTimestamp(
            secondsAgo ? std::optional<foundation::Date>(foundation::Date::now().dateByAddingTimeInterval(-*secondsAgo))
                       : std::nullopt);
        person->setLocation(location);
        return person;
    }
};

TEST_F(FriendSheetTest, TheTimeSinceTheFriendWasHeard) {
    struct Case {
        const char* name;
        OVFriendPtr person;
        std::optional<std::string> shown;
    };
    // One and a half minutes reads as 1 and two and a half as 3, so the text is neither simply cut
    // off nor simply rounded. At 31 minutes the age is no longer told. A location without a time
    // gets the same text as one too old, while a friend without a location leaves the label
    // without text.
    const std::vector<Case> cases{
        {"45 s", friendHeard(45), "Now"},
        {"90 s", friendHeard(90), "1 minute ago"},
        {"150 s", friendHeard(150), "3 minutes ago"},
        {"31 min", friendHeard(31 * 60), "Location not available"},
        {"a location without a time", friendHeard(std::nullopt), "Location not available"},
        {"no location", friendHeard(0, false), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = std::make_shared<OVDMapFriendViewController>(c.person);
        sheet->loadViewIfNeeded();
        EXPECT_EQ(sheet->timeLabel()->text(), c.shown);
        EXPECT_EQ(sheet->lastHeardLabel()->text(), "LAST HEARD");
        EXPECT_EQ(sheet->friendNameLabel()->text(), "Ada Lovelace");
    }
}

// The order matters: the sheet is tried before it has had a delegate, then with one, then with it
// taken away. The button is hidden only in the last state, not in the first.
TEST_F(FriendSheetTest, DirectionsGoToTheDelegateWithTheSheetDimmedUntilItCloses) {
    const auto sheet = std::make_shared<OVDMapFriendViewController>(friendHeard(30));
    sheet->loadViewIfNeeded();
    EXPECT_FALSE(sheet->directionsButton()->isHidden()) << "never given a delegate";
    sheet->directions();
    EXPECT_FALSE(sheet->isLoading()) << "a tap without a delegate does nothing";

    auto delegate = std::make_shared<Directions>();
    sheet->setDelegate(delegate);
    EXPECT_FALSE(sheet->directionsButton()->isHidden());
    // The tap goes through the button's control event and not through directions(), so the link
    // from the button to the delegate is covered too.
    sheet->directionsButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(delegate->started.size(), 1u);
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_DOUBLE_EQ(sheet->timeLabel()->alpha(), 0.1);
    // Nothing reports back that the directions are ready; the sheet's disappearance is what ends
    // the loading state and brings the label from 0.1 back to full opacity.
    sheet->viewWillDisappear(false);
    EXPECT_FALSE(sheet->isLoading());
    EXPECT_DOUBLE_EQ(sheet->timeLabel()->alpha(), 1);

    sheet->setDelegate({});
    EXPECT_TRUE(sheet->directionsButton()->isHidden());
}

TEST_F(FriendSheetTest, Snapshot) {
    const auto delegate = std::make_shared<Directions>();
    // With 150 seconds the picture shows "3 minutes ago", a text with a number in it.
    const auto content = std::make_shared<OVDMapFriendViewController>(friendHeard(150));
    content->setDelegate(delegate);
    EXPECT_SNAPSHOT(*mapscreentests::sheetPicture(content, {390, 360}, [this](double s) { advance(s); }),
                    "friend-sheet", 8);
}

} // namespace
