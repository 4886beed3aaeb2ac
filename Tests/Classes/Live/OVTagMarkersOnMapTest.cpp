// Streamed tags as markers on a floor map: they appear with the service's
// batch, follow its moves and leave with its removals. The test plays the
// map view's part: one tag object per MAC, updated in place, so its marker
// moves instead of being replaced.
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Live/OVDMapTagSubscription.h"
#include "Classes/Live/OVTagAnnotationView.h"
#include "Classes/Live/OVTagManager.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TagServerProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using testsupport::TagServerProcess;

// Keeps one tag per MAC on the annotation layer, as the map view does.
class TagsOnMap : public OVTagManagerDelegate, public OVAnnotationManagerDelegate {
public:
    // The annotation manager is shared with the fixture, which also registers this object as that
    // manager's delegate, so both sides work on the same set of annotations.
    explicit TagsOnMap(OVAnnotationManagerPtr annotations) : annotations_(std::move(annotations)) {}

    // A whole batch counts as one event however many tags it carries. The test can therefore wait
    // for exact totals: one after the first batch, four after three later messages.
    void tagManagerDidLoadTags(OVTagManager&, const std::vector<OVTagPtr>& tags) override {
        for (const auto& tag : tags) show(tag);
        ++events;
    }
    // Updates take the same path as batches: a MAC that is already kept is changed in place, and
    // one first heard of through an update gets its own marker.
    void tagManagerDidUpdateTag(OVTagManager&, const OVTagPtr& tag) override {
        show(tag);
        ++events;
    }
    // The annotation taken off the map is the kept object, not the one delivered here, because the
    // kept one was handed to addAnnotation(). A removal for an unknown MAC changes nothing on the
    // map but still counts as an event, so a wait on the count does not depend on what was shown.
    void tagManagerDidRemoveTag(OVTagManager&, const OVTagPtr& tag) override {
        if (auto it = shown.find(tag->mac().value_or("")); it != shown.end()) {
            annotations_->removeAnnotation(it->second);
            shown.erase(it);
        }
        ++events;
    }

    OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager& manager,
                                                           const OVAnnotationPtr& annotation) override {
        // A view from the reuse queue still belongs to its earlier tag until setAnnotation() ties
        // it to this one. New views are created under the same identifier, "OVTag", so they can be
        // found by this lookup later.
        if (auto view = manager.dequeueReusableAnnotationViewWithIdentifier("OVTag")) {
            view->setAnnotation(annotation);
            return view;
        }
        return OVTagAnnotationView::create(annotation, "OVTag");
    }
    bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager&) override { return false; }

    // Maps a MAC to the tag object that was first added for it. Later deliveries for that MAC
    // never replace the pointer, so markerCenter() can use it to look up the view.
    std::map<std::string, OVTagPtr> shown;
    // Counts delegate callbacks, not tags.
    int events = 0;

private:
    // Adds a tag on its first sighting and otherwise copies the new values into the kept object.
    // emplace() leaves an existing entry alone and reports added as false. After "move
    // AC233F000001 60 150" the delivered tag is dropped once its name, picture, location and point
    // are copied, and the marker moves because its annotation is still the same object.
    void show(const OVTagPtr& tag) {
        // A tag without a MAC has no key to be found by later, so it is not shown at all.
        if (!tag->mac()) return;
        auto [it, added] = shown.emplace(*tag->mac(), tag);
        if (added) return annotations_->addAnnotation(tag);
        const OVTagPtr& kept = it->second;
        kept->setName(tag->name());
        kept->setImageURL(tag->imageURL());
        kept->setLocation(tag->location());
        // Location and point are separate properties of a tag, so both are carried over.
        kept->setPoint(tag->point());
    }

    OVAnnotationManagerPtr annotations_;
};

class TagMarkersOnMap : public uitests::AnimationTestFixture {
protected:
    void SetUp() override {
        // The skip returns before anything is set up and leaves tagServer empty. GoogleTest still
        // calls TearDown() after a skip, and the empty optional tells it that there is nothing to
        // undo.
        if (!TagServerProcess::nodeIsAvailable()) GTEST_SKIP() << "node is not installed";
        AnimationTestFixture::SetUp();
        tagServer.emplace();
        testsupport::useKitResources();
        Orvane::resetForTesting();
        auto config = std::make_shared<OVConfig>();
        config->setApplicationToken("sample-token");
        Orvane::configure(config);
        // Two services are in play: REST requests go to the sample editor service inside this
        // process, while the tags come from the separate node process behind tagServer.
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
    }
    void TearDown() override {
        if (!tagServer) return;
        // The stream is still null when the test ended before creating it. It is stopped first, so
        // that no more tags are delivered while the tile queue and the kit's configuration are
        // taken down. The base fixture, set up first, goes last.
        if (stream) stream->stopUpdatingTags();
        ui::TiledLayer::drainTileQueue();
        Orvane::resetForTesting();
        AnimationTestFixture::TearDown();
    }

    // Lets the layout pass place and fade in the markers.
    void settle() {
        // Work queued on the run loop comes first so that the layout sees its results. Advancing
        // the clock lets animations begun by that layout run, and the second round handles
        // whatever they leave behind.
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
        advance(1);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    bool eventually(const std::function<bool()>& condition) {
        return foundation::RunLoop::main().runUntil(condition, std::chrono::seconds(5));
    }
    // The marker's centre in map points; none when the tag shows no marker.
    std::optional<graphics::Point> markerCenter(const std::string& mac) {
        // There are two ways to get no centre: the MAC is not kept, or its tag is kept but has no
        // view at the moment. The second is possible because shown holds tags whether or not they
        // have a marker.
        auto it = tags->shown.find(mac);
        if (it == tags->shown.end()) return std::nullopt;
        auto view = annotations->viewForAnnotation(it->second);
        if (!view) return std::nullopt;
        return view->center();
    }

    OVEditorRequestManager::Scope clientScope;
    // Members are built in the order they stand here, and several take an earlier one: service
    // takes floor, annotations takes mapKey, and tags takes annotations. Moving one above the
    // member it depends on would hand it an object that is not built yet.
    samples::SampleFloor floor = samples::SampleFloor::standard();
    samples::SampleEditorService service{floor};
    std::optional<TagServerProcess> tagServer;
    OVEditorKeyPtr mapKey = OVEditorKey::keyForMap("floor-1", "venue-1");
    OVAnnotationManagerPtr annotations = std::make_shared<OVAnnotationManager>(mapKey);
    std::shared_ptr<TagsOnMap> tags = std::make_shared<TagsOnMap>(annotations);
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 400, 220});
    // Created inside the test and declared last, so it is released before the delegate and the
    // annotation manager.
    OVTagManagerPtr stream;
};

TEST_F(TagMarkersOnMap, TagsAppearMoveAndLeave) {
    window->setBackgroundColor(graphics::Color::white());
    window->makeKeyAndVisible();
    // The delegate supplies the marker views, so it is in place before the content view gets the
    // annotation manager.
    annotations->setDelegate(tags);
    struct Loaded : OVMapContentViewDelegate {
        void mapContentViewDidLoadSurface(OVMapContentView&, const foundation::ErrorPtr&) override { loaded = true; }
        bool loaded = false;
    };
    const auto loaded = std::make_shared<Loaded>();
    const auto content = OVMapContentView::create(mapKey, window->bounds());
    content->setDelegate(loaded);
    content->setAnnotationManager(annotations);
    window->addSubview(content);
    ASSERT_TRUE(eventually([&] { return loaded->loaded; }));
    content->scrollToOverview();
    advance(1.5);

    stream = OVTagManager::tagManagerForLocationID("venue-1", tags);
    stream->setStreamURL(tagServer->streamURL());
    // No separate start call follows: the first batch arrives after the subscriptions are set. The
    // stream URL is therefore set beforehand.
    stream->setTagSubscriptions(
        OVTagManager::Subscriptions{OVDMapTagSubscription::subscriptionWithIdentifier("floor-1")});
    // The first batch is the single event expected here, as nothing has been sent to the server
    // yet.
    ASSERT_TRUE(eventually([&] { return tags->events == 1; }));
    settle();
    // This counts kept tags, not markers. Just the first two are checked for a marker at this
    // stage; the third is checked after it has been moved onto the floor.
    ASSERT_EQ(tags->shown.size(), 3u);
    for (const char* mac : {"AC233F000001", "AC233F000002"}) EXPECT_TRUE(markerCenter(mac)) << mac;
    const auto before = *markerCenter("AC233F000001");
    EXPECT_NEAR(before.x, 120, 1);
    EXPECT_NEAR(before.y, 80, 1);

    // The pump comes onto the floor, the first wheelchair moves, the second leaves.
    tagServer->send("move AC233F000003 250 120");
    tagServer->send("move AC233F000001 60 150");
    tagServer->send("delete AC233F000002");
    // One batch, two moves and one removal make 1 + 2 + 1 = 4 events.
    ASSERT_TRUE(eventually([&] { return tags->events == 4; }));
    settle();
    EXPECT_EQ(tags->shown.size(), 2u);
    // Three annotations less the removed one leave two. A move that added a new annotation instead
    // of updating the kept one would raise this number.
    EXPECT_EQ(annotations->annotations().size(), 2u);
    const auto moved = markerCenter("AC233F000001");
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->x, 60, 1);
    EXPECT_NEAR(moved->y, 150, 1);
    EXPECT_FALSE(markerCenter("AC233F000002"));
    EXPECT_TRUE(markerCenter("AC233F000003"));

    const ui::Renderer renderer(2);
    // The first rendering is made for its effect and its image is dropped: it asks for the tiles,
    // the drain lets them finish, and the second rendering draws them into the image that is
    // compared.
    renderer.renderView(*window);
    ui::TiledLayer::drainTileQueue();
    const auto image = renderer.renderView(*window);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "tag_markers_on_map", 8);
}

} // namespace
