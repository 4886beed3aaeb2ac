// Friends from the sample sharing endpoint on the map view: Grace's map
// shows Ada, who shares her place in the café upstairs.

#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Classes/Live/SharingServiceFixture.h"

#include <gtest/gtest.h>

namespace {

// Carries one friend's position from a posting session through the sharing service to a listening
// session, then into a map view in a window. The delegate records the size of each friend list the
// view hands it, so the test can check that call as well as the map and annotation that result.
struct FriendsHost : OVMapViewDelegate {
    void mapPickerDidPickMap(const OVMapPtr&) override {}
    bool mapViewDidLoadFriends(OVMapView&, const std::vector<OVFriendPtr>& friends) override {
        handed.push_back(friends.size());
        return true;
    }
    std::vector<std::size_t> handed;
};

using MapViewFriends = livetests::SharingServiceFixture;

TEST_F(MapViewFriends, AFriendUpstairsShowsOnTheFirstFloorMap) {
    signUpBoth();
    const auto invite = createInvite(*ada);
    ASSERT_TRUE(invite && invite->shareURL());
    ASSERT_FALSE(acceptByURL(*invite->shareURL(), *grace).second);
    grace->startListeningForUpdates();
    ada->startListeningForUpdates();
    walkTo({36, 4}, "floor-2"); // the café
    ada->startPostingLocationUpdates();
    settle();
    const std::string adaID = ada->key()->identifier();
    // Waits at most four post intervals, stopping once the service holds a position for Ada, so
    // Grace's poll below has something to fetch.
    for (int tick = 0; tick < 4 && !service.sharing().positionOf(adaID).is_object(); ++tick)
        advance(OVSharingSession::PostInterval);
    advance(grace->pollInterval());
    // Stops here when no list was heard, since back() on an empty vector is undefined.
    ASSERT_FALSE(graceHears->lists.empty());
    const std::vector<OVFriendPtr> friends = graceHears->lists.back();
    ASSERT_EQ(friends.size(), 1u);

    const auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 300});
    window->makeKeyAndVisible();
    const auto mapView = OVMapView::create(window->bounds());
    const auto host = std::make_shared<FriendsHost>();
    mapView->setDelegate(host);
    window->addSubview(mapView);
    // The key comes from the friend received, so the floor checked next has travelled through the
    // service.
    mapView->setMapKey(friends[0]->mapKey());
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2");
    mapView->setFriends(friends);
    // Exactly one call with one friend; a second call would leave {1, 1}.
    EXPECT_EQ(host->handed, (std::vector<std::size_t>{1}));
    mapView->addAnnotations({friends.begin(), friends.end()});
    const auto all = mapView->annotationManager()->annotations();
    ASSERT_NE(std::find(all.begin(), all.end(), friends[0]), all.end());
    // The walk to x 36 comes back as 360, ten map points to each unit walked.
    EXPECT_NEAR(friends[0]->point().x, 360, 0.01);
    EXPECT_EQ(mapView->defaultViewForAnnotation(friends[0])->reuseIdentifier(), "OVFriend");
    mapView->removeFromSuperview();
    settle();
}

} // namespace
