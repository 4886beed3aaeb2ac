// The layout pass on small hand-drawn fixtures: a few 20-point markers (40
// while highlighted) whose overlaps are plain from their coordinates, at
// several zoom scales. At scale s a marker covers 20 / s map units.
#include "AnnotationFixture.h"

#include "Classes/Annotations/OVUserAnnotationView.h"
#include "Classes/Location/OVUserLocation.h"
#include "Platform/Foundation/Date.h"

#include <algorithm>

using namespace annotationtests;

namespace {

class AnnotationLayout : public ManagerFixture {
protected:
    // The z position of a room's marker of the plan.
    static constexpr double kRoomZPosition = -200;

    // Three markers in a row: A–B overlap below scale 2, B–C below about
    // 1.3, A–C below about 0.8.
    void addRow() { manager->addAnnotations({a, b, c}); }
    std::vector<std::string> shownTitles() const {
        std::vector<std::string> titles;
        for (const auto& annotation : visible()) {
            titles.push_back(annotation->title().value_or(std::nullopt).value_or("-"));
        }
        return titles;
    }

    TestAnnotationPtr a = annotationAt(100, 100, "A");
    TestAnnotationPtr b = annotationAt(110, 100, "B");
    TestAnnotationPtr c = annotationAt(125, 100, "C");
};

TEST_F(AnnotationLayout, CollisionsHideLowerRankedMarkersAtEachZoom) {
    addRow();
    const struct {
        double scale;
        std::vector<std::string> shown;
        std::vector<double> opacities; // of A, B, C
    } cases[] = {
        {2, {"A", "B", "C"}, {1, 1, 1}}, // 10 units: A and B only touch
        {1, {"A", "C"}, {1, 0, 1}},      // B is hidden by A and is no obstacle to C
        {0.5, {"A"}, {1, 0, 0}},         // 40 units: A hides both
    };
    for (const auto& test : cases) {
        geometry->setScale(test.scale);
        geometry->zoomLevel = 18 + std::log2(test.scale);
        layout();
        EXPECT_EQ(shownTitles(), test.shown) << "scale " << test.scale;
        EXPECT_EQ((std::vector<double>{opacityOf(a), opacityOf(b), opacityOf(c)}), test.opacities)
            << "scale " << test.scale;
        EXPECT_EQ(entryOf(a)->frame().size, (graphics::Size{20 / test.scale, 20 / test.scale}));
    }
}

TEST_F(AnnotationLayout, DetectionChargesEachHiddenEntryToTheFirstKeptOneItMeets) {
    addRow();
    geometry->setScale(0.5);
    layout();
    const auto entries = manager->sortedEntries();
    auto collisions = manager->collisionDetectionWithOnScreenVisible({}, entries, {});
    ASSERT_EQ(collisions.collisionMap().size(), 1u);
    EXPECT_EQ(collisions.collisionMap()[0].first, entryOf(a));
    EXPECT_EQ(collisions.collisionMap()[0].second, (std::vector<OVAnnotationEntryPtr>{entryOf(b), entryOf(c)}));

    geometry->setScale(1);
    layout();
    collisions = manager->collisionDetectionWithOnScreenVisible({}, manager->sortedEntries(), {});
    EXPECT_EQ(collisions.visible(), (std::vector<OVAnnotationEntryPtr>{entryOf(a), entryOf(c)}));
    EXPECT_EQ(collisions.hidden(), (std::vector<OVAnnotationEntryPtr>{entryOf(b)}));
}

TEST_F(AnnotationLayout, SelectionUserLocationAndNonCollidingMarkersAreNeverHidden) {
    addRow();
    auto user = std::make_shared<OVUserLocation>();
    user->setPoint({105, 100});
    user->setTitle("me");
    manager->addAnnotation(user);
    b->collidesFlag = false; // read when added: no effect now
    manager->setSelectedAnnotation(c, false);
    geometry->setScale(0.5);
    layout();
    auto shown = shownTitles();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "C", "me"}));
    EXPECT_EQ(entryOf(c)->view()->transform(),
              graphics::AffineTransform::concat(graphics::AffineTransform::makeScale(2, 2),
                                                graphics::AffineTransform::makeScale(2, 2)))
        << "a selected marker without an enlarged view is drawn at double size";
    EXPECT_EQ(entryOf(c)->view()->layer()->zPosition(), OVAnnotationManager::FrontZPosition);
}

// The user's dot learns everything a location update brings from the one
// update of its user location: the manager moves it to the new point and
// the view sizes its accuracy halo and colours it, no one else telling it.
TEST_F(AnnotationLayout, OneLocationUpdateMovesTheUsersDotAndSizesItsHaloTogether) {
    struct UserDots : RecordingDelegate {
        OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager& manager,
                                                               const OVAnnotationPtr& annotation) override {
            if (const auto user = std::dynamic_pointer_cast<OVUserLocation>(annotation))
                return std::make_shared<OVUserAnnotationView>(user, "OVUserLocation");
            return RecordingDelegate::annotationManagerViewForAnnotation(manager, annotation);
        }
    };
    const auto dots = std::make_shared<UserDots>();
    manager->setDelegate(dots);
    auto user = std::make_shared<OVUserLocation>();
    user->setPoint({100, 100});
    manager->addAnnotation(user);
    layout();
    const auto view = std::dynamic_pointer_cast<OVUserAnnotationView>(manager->viewForAnnotation(user));
    ASSERT_NE(view, nullptr) << "the manager made no view for the user's dot";
    view->setMapZoomScale(2);
    const graphics::Point before = view->center();
    EXPECT_EQ(view->haloWidth(), 0);

    auto location = std::make_shared<OVLocation>();
    location->setProviderType(OVLocationProviderTypeBeacon);
    location->setAccuracy(30);
    location->setExpiration(foundation::Date::now().dateByAddingTimeInterval(60));
    user->show(location, {200, 150});
    layout();
    EXPECT_EQ(view->center(), (graphics::Point{before.x + 100, before.y + 50})) << "the dot moved with the update";
    EXPECT_EQ(view->haloWidth(), 60) << "30 units of accuracy at 2 points a unit";
    EXPECT_EQ(view->location(), location);
    EXPECT_EQ(view->annotationColor(), OVUserAnnotationView::colorBeacon());
}

// A live marker (an asset tag, a friend) and a host's plain point take no
// part in the competition: lying on A and B they hide neither (A hides B
// as before), so that room names stay put while tags move. Each marker
// stands in display order: the rooms, ranked low as the plan's are, below
// the live markers and the host's annotations, the user's dot above those;
// the rooms' names stand above the highest of the live markers, so that a
// live marker shows over an icon and a name over the live marker. A live
// marker is hit where it shows over an icon, and a selected one stands in
// front of everything.
TEST_F(AnnotationLayout, LiveMarkersStandAboveIconsBelowNamesAndHideNothing) {
    delegate->namedMarkers = true;
    for (const auto& room : {a, b, c}) room->z = kRoomZPosition;
    addRow();
    auto tag = std::make_shared<LiveTestAnnotation>(graphics::Point{105, 100}, "T");
    auto other = std::make_shared<LiveTestAnnotation>(graphics::Point{102, 101}, "U");
    auto walker = std::make_shared<MovingTestAnnotation>(graphics::Point{103, 99}, "P");
    auto point = annotationAt(108, 101, "0");
    point->collidesFlag = false;
    auto user = std::make_shared<OVUserLocation>();
    user->setPoint({104, 102});
    user->setTitle("me");
    manager->addAnnotations({tag, other, walker, point, user});
    layout();
    auto shown = shownTitles();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "A", "C", "P", "T", "U", "me"}));

    const auto view = [&](const OVAnnotationPtr& annotation) { return entryOf(annotation)->view(); };
    const auto z = [&](const OVAnnotationPtr& annotation) { return view(annotation)->layer()->zPosition(); };
    const auto nameZ = [&](const OVAnnotationPtr& annotation) {
        return namePartOf(view(annotation))->layer()->zPosition();
    };
    for (const OVAnnotationPtr& moving : std::vector<OVAnnotationPtr>{tag, other, user}) {
        for (const OVAnnotationPtr& room : std::vector<OVAnnotationPtr>{a, c}) {
            const std::string names =
                *moving->title().value_or(std::nullopt) + " over " + room->title().value_or(std::nullopt).value_or("?");
            EXPECT_GT(z(moving), z(room)) << names << "'s icon";
            EXPECT_LT(z(moving), nameZ(room)) << names << "'s name";
        }
    }
    EXPECT_GT(z(point), z(a)) << "the plain point keeps its place in the display order, above the rooms";
    EXPECT_GT(z(user), z(tag)) << "the user's dot keeps its rank among the moving markers";
    EXPECT_GT(z(walker), z(tag)) << "a host's moving annotation, ranked before T, stands above it";
    // The name parts go with their markers: placed with them, hidden with them.
    EXPECT_EQ(namePartOf(view(a))->center(), view(a)->center());
    EXPECT_EQ(namePartOf(view(a))->superview(), manager);
    EXPECT_EQ(namePartOf(view(b))->layer()->opacity(), 0) << "B is hidden by A, its name with it";
    EXPECT_EQ(namePartOf(view(a))->layer()->opacity(), 1);

    // Nearer the centre of A, but on U, which shows over it.
    EXPECT_EQ(manager->annotationAtPoint({101, 100}, false)->annotation(), other);

    manager->setSelectedAnnotation(tag, false);
    layout();
    EXPECT_EQ(z(tag), OVAnnotationManager::FrontZPosition) << "selected: in front of every marker and name";
    EXPECT_GT(z(tag), nameZ(a));
    shown = shownTitles();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "A", "C", "P", "T", "U", "me"}));

    const auto aView = view(a);
    manager->removeAnnotation(a);
    EXPECT_EQ(namePartOf(aView)->superview(), nullptr) << "a removed marker's name leaves with it";
}

// A host's own marker keeps its place by z position among the kit's: above
// a room (ranked as the plan's rooms are) from any z above the room's,
// above a tag from a z above the tag's 0 or level with it and titled before
// it, above the user's dot from a z above the dot's 100. The room's name is
// read over the tag and the dot whatever the host's z, and so over a host's
// marker ranked below the dot; one ranked above the dot stands over it. A
// tap where the host's marker shows over the tag takes it, and where the
// tag shows over it takes the tag.
TEST_F(AnnotationLayout, AHostsMarkersKeepTheirPlaceByZPositionAmongTheKitsMarkers) {
    delegate->namedMarkers = true;
    auto room = annotationAt(100, 300, "Room");
    room->z = kRoomZPosition;
    auto tag = std::make_shared<LiveTestAnnotation>(graphics::Point{200, 100}, "T");
    auto user = std::make_shared<OVUserLocation>();
    user->setPoint({100, 100});
    user->setTitle("me");
    manager->addAnnotations({room, tag, user});
    const struct {
        double z;
        const char* title;
        bool overRoom, overTag, overDot, overRoomsName;
    } cases[] = {
        {-300, "Low", false, false, false, false},
        {-150, "Between", true, false, false, false},
        {0, "Vans, level with the tag and titled after it", true, false, false, false},
        {0, "Alcove, level with the tag and titled before it", true, true, false, false},
        {50, "Mid", true, true, false, false},
        {150, "High", true, true, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.title) + " at z " + std::to_string(test.z));
        auto host = annotationAt(204, 100, test.title);
        host->z = test.z;
        host->collidesFlag = false;
        manager->addAnnotation(host);
        layout();
        clock->advance(1.0);
        layout();
        for (const OVAnnotationPtr& shown : std::vector<OVAnnotationPtr>{room, tag, user, host})
            ASSERT_TRUE(manager->viewForAnnotation(shown)) << *shown->title().value_or(std::nullopt) << " shows";
        ASSERT_TRUE(namePartOf(manager->viewForAnnotation(room)));
        const auto z = [&](const OVAnnotationPtr& annotation) {
            return manager->viewForAnnotation(annotation)->layer()->zPosition();
        };
        const double roomsName = namePartOf(manager->viewForAnnotation(room))->layer()->zPosition();
        EXPECT_EQ(z(host) > z(room), test.overRoom) << "over the room's icon";
        EXPECT_EQ(z(host) > z(tag), test.overTag) << "over the tag";
        EXPECT_EQ(z(host) > z(user), test.overDot) << "over the user's dot";
        EXPECT_EQ(z(host) > roomsName, test.overRoomsName) << "over the room's name";
        EXPECT_GT(roomsName, z(tag)) << "the room's name over the tag";
        EXPECT_GT(roomsName, z(user)) << "the room's name over the user's dot";
        EXPECT_GT(z(tag), z(room)) << "the tag over the room's icon";
        // Nearer the host's centre, on both.
        const auto hit = manager->annotationAtPoint({203, 100}, false);
        ASSERT_TRUE(hit);
        EXPECT_EQ(*hit->annotation()->title().value_or(std::nullopt), test.overTag ? test.title : "T")
            << "the marker a tap takes";
        manager->removeAnnotation(host);
    }
}

TEST_F(AnnotationLayout, ZoomRangeHidesAMarkerThatHasNeverBeenShown) {
    a->minimumZoom = 19;
    a->collidesFlag = false;
    manager->addAnnotation(a);
    layout();
    EXPECT_TRUE(visible().empty());
    EXPECT_EQ(entryOf(a)->view(), nullptr);
    EXPECT_EQ(logs.countContaining("when fading to opacity 0.000000"), 1u);
    geometry->zoomLevel = 19;
    layout();
    EXPECT_EQ(visible(), (std::vector<OVAnnotationPtr>{a}));
}

TEST_F(AnnotationLayout, MarkersJustOutsideTheViewportStayOffScreenOnesAreCached) {
    auto inside = annotationAt(320 + 99, 100, "inside");
    auto outside = annotationAt(320 + 101, 100, "outside");
    auto selectedFar = annotationAt(900, 900, "selected");
    manager->addAnnotations({inside, outside, selectedFar});
    manager->setSelectedAnnotation(selectedFar, false);
    layout();
    EXPECT_NE(entryOf(inside)->view(), nullptr);
    EXPECT_EQ(entryOf(outside)->view(), nullptr);
    EXPECT_NE(entryOf(selectedFar)->view(), nullptr) << "a selection is shown wherever it is";

    geometry->scrollTo({200, 0});
    layout();
    ASSERT_NE(entryOf(outside)->view(), nullptr);
    const auto restored = entryOf(outside)->view();
    geometry->scrollTo({0, 300});
    layout();
    EXPECT_EQ(entryOf(outside)->view(), nullptr);
    EXPECT_EQ(entryOf(outside)->cachedView(), restored);
    EXPECT_EQ(restored->layer()->opacity(), 0);
    EXPECT_EQ(restored->superview(), manager) << "kept, invisible";
}

TEST_F(AnnotationLayout, ZoomChangesAccumulateIntoJumps) {
    layout(); // from -1 to 18: a jump
    EXPECT_EQ(manager->zoomDeltaAcc(), 0);
    geometry->zoomLevel = 18.5;
    layout();
    geometry->zoomLevel = 19;
    layout();
    EXPECT_EQ(manager->zoomDeltaAcc(), 1.0) << "exactly one level is no jump";
    geometry->zoomLevel = 19.5;
    layout();
    EXPECT_EQ(manager->zoomDeltaAcc(), 0);
}

TEST_F(AnnotationLayout, PositioningIsSkippedWithinTwoHundredthsOfAZoomLevel) {
    a->collidesFlag = false;
    manager->addAnnotation(a);
    geometry->zoomLevel = 17;
    layout();
    layout(); // the transform is now the previous one
    auto view = entryOf(a)->view();
    view->setCenter({0, 0});
    manager->positionViewForAnnotation(entryOf(a), 17.02);
    EXPECT_EQ(view->center(), (graphics::Point{0, 0}));
    manager->positionViewForAnnotation(entryOf(a), 17.03);
    EXPECT_EQ(view->center(), (graphics::Point{100, 100}));
}

// A pass leaves a marker that shows nothing where it was and places it
// when it fades in; what collisions compare, and what the user sees, is
// what placing every marker at every pass gives. The same crowded floor
// twice, turned and zoomed step by step: once colliding, most markers
// hidden, and once where nothing collides, so that every marker shows and
// every pass places each one.
TEST_F(AnnotationLayout, ATurnedCrowdedFloorIsPlacedAsWhenEveryMarkerShows) {
    delegate->namedMarkers = true;
    auto everyDelegate = std::make_shared<RecordingDelegate>();
    everyDelegate->namedMarkers = true;
    auto every = std::make_shared<OVAnnotationManager>(OVEditorKey::keyWithIdentifier("map-1"));
    geometry->content->addSubview(every);
    every->setFrame({0, 0, 1000, 1000});
    every->setDelegate(everyDelegate);
    every->setAnnotationViewDelegate(geometry);
    geometry->viewport->setBounds({-1000, -1000, 3000, 3000}); // all of the floor on screen

    // 16 × 16 markers of 20 points, 9 map units apart.
    std::vector<TestAnnotationPtr> crowded, shown;
    for (int i = 0; i < 256; ++i) {
        const graphics::Point at{300 + 9.0 * (i % 16), 300 + 9.0 * (i / 16)};
        const std::string name = "M" + std::to_string(1000 + i);
        crowded.push_back(annotationAt(at.x, at.y, name));
        shown.push_back(annotationAt(at.x, at.y, name));
        shown.back()->collidesFlag = false;
    }
    manager->addAnnotations({crowded.begin(), crowded.end()});
    every->addAnnotations({shown.begin(), shown.end()});

    const struct {
        double scale, angle;
    } steps[] = {{1.5, 0}, {1.5, 0.3}, {1.5, 0.7}, {1.7, 1.2}, {1.7, 1.25}, {1.3, -0.4}, {1.3, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE("scale " + std::to_string(step.scale) + ", turned " + std::to_string(step.angle));
        geometry->setTurn(step.scale, step.angle);
        geometry->zoomLevel = 18 + std::log2(step.scale);
        // A pass, the fades it starts run out, and the pass of the next frame.
        for (int pass = 0; pass < 2; ++pass) {
            layout();
            every->layoutSubviews();
            clock->advance(1);
            foundation::RunLoop::main().runPendingTasks();
        }
        const auto visibleNow = visible();
        ASSERT_EQ(every->visibleAnnotations().size(), shown.size());
        EXPECT_GT(visibleNow.size(), 10u);
        EXPECT_LT(visibleNow.size(), crowded.size() / 2) << "collisions hide most markers";

        const graphics::AffineTransform upright = geometry->transform().inverted();
        for (std::size_t i = 0; i < crowded.size(); ++i) {
            const auto entry = entryOf(crowded[i]);
            const auto whole = every->entryForAnnotation(shown[i]);
            ASSERT_TRUE(entry && whole && entry->view() && whole->view());
            EXPECT_EQ(entry->frame(), whole->frame()) << crowded[i]->title()->value_or("") << ": the frame compared";
            if (std::find(visibleNow.begin(), visibleNow.end(), crowded[i]) == visibleNow.end()) continue;
            const auto view = entry->view();
            EXPECT_EQ(view->layer()->opacity(), 1);
            EXPECT_EQ(view->transform(), upright) << "upright at its own size";
            EXPECT_EQ(view->center(), whole->view()->center());
            EXPECT_EQ(view->frame(), entry->frame()) << "drawn where collisions saw it";
            const auto name = namePartOf(view);
            ASSERT_TRUE(name);
            EXPECT_EQ(name->transform(), upright);
            EXPECT_EQ(name->center(), view->center());
            // On the screen: level, at its own size, on its point within a pixel.
            const graphics::Point left = view->convertPointToView({0, 0}, geometry->viewport.get());
            const graphics::Point right = view->convertPointToView({20, 0}, geometry->viewport.get());
            EXPECT_NEAR(right.y, left.y, 1e-9);
            EXPECT_NEAR(right.x - left.x, 20, 1e-9);
            const graphics::Point middle = view->convertPointToView({10, 10}, geometry->viewport.get());
            const graphics::Point point = manager->convertPointToView(crowded[i]->point(), geometry->viewport.get());
            EXPECT_NEAR(middle.x, point.x, 1);
            EXPECT_NEAR(middle.y, point.y, 1);
        }
    }
}

TEST_F(AnnotationLayout, FadesAnimateOnlyTowardsANewTarget) {
    a->collidesFlag = false;
    manager->addAnnotation(a);
    layout();
    auto layer = entryOf(a)->view()->layer();
    ASSERT_NE(layer->animationForKey("opacity"), nullptr) << "a new view fades in from 0";
    auto running = layer->animationForKey("opacity");
    layout();
    EXPECT_EQ(layer->animationForKey("opacity"), running) << "no second fade towards the same target";
    clock->advance(1);
    layer->removeAllAnimations();
    manager->fadeViewForAnnotation(entryOf(a), 1.0);
    EXPECT_EQ(layer->animationForKey("opacity"), nullptr);
    entryOf(a)->view()->setAnimates(false);
    manager->fadeViewForAnnotation(entryOf(a), 0);
    EXPECT_EQ(layer->animationForKey("opacity"), nullptr);
    EXPECT_EQ(layer->opacity(), 0);
}

class HighlightClusters : public ManagerFixture {
protected:
    // Highlighted markers are drawn at double size, 40 units at scale 1:
    // P overlaps Q and R, Q overlaps R; S stands apart.
    void SetUp() override {
        ManagerFixture::SetUp();
        manager->addAnnotations({p, q, r, s});
        layout(); // highlighting finds annotations without a key by their installed views
    }
    OVDClusteredAnnotationEntryPtr onlyCluster() const {
        return manager->clusteredEntries().size() == 1 ? manager->clusteredEntries()[0] : nullptr;
    }
    std::size_t clusterViewsInManager() const {
        return static_cast<std::size_t>(
            std::count_if(manager->subviews().begin(), manager->subviews().end(), [](const ui::ViewPtr& view) {
                return std::static_pointer_cast<OVAnnotationView>(view)->reuseIdentifier() == "cluster";
            }));
    }

    TestAnnotationPtr p = annotationAt(300, 300, "P");
    TestAnnotationPtr q = annotationAt(330, 300, "Q");
    TestAnnotationPtr r = annotationAt(320, 320, "R");
    TestAnnotationPtr s = annotationAt(100, 400, "S");
};

TEST_F(HighlightClusters, OverlappingHighlightsMergeIntoOneShownCluster) {
    manager->setHighlightedAnnotations({p, q, r, s}, false);
    layout();
    auto cluster = onlyCluster();
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster->entries(), (std::vector<OVAnnotationEntryPtr>{entryOf(q), entryOf(r), entryOf(p)}));
    EXPECT_EQ(cluster->annotation()->title().value_or(std::nullopt), "3");
    EXPECT_EQ(cluster->annotation()->point(), (graphics::Point{950.0 / 3, 920.0 / 3}));
    ASSERT_NE(cluster->view(), nullptr);
    EXPECT_EQ(cluster->view()->layer()->opacity(), 1) << "a cluster is shown at once";
    EXPECT_EQ(cluster->view()->layer()->animationForKey("opacity"), nullptr);
    EXPECT_EQ(opacityOf(p), 0);
    auto shown = visible();
    EXPECT_EQ(shown.size(), 4u) << "the members stand for the cluster";
    EXPECT_EQ(manager->annotationAtPoint(cluster->annotation()->point(), false), cluster->view());

    manager->setSelectedAnnotation(cluster->annotation(), false);
    EXPECT_EQ(manager->selectedEntry(), cluster);
}

TEST_F(HighlightClusters, ARecomputationKeepsAnEqualClusterAndItsView) {
    manager->setHighlightedAnnotations({p, q, r}, false);
    layout();
    auto cluster = onlyCluster();
    ASSERT_NE(cluster, nullptr);
    const auto view = cluster->view();
    geometry->zoomLevel = 20; // a jump: recomputed
    layout();
    EXPECT_EQ(onlyCluster(), cluster);
    EXPECT_EQ(cluster->view(), view);
    EXPECT_EQ(delegate->viewRequests, 5) << "four markers and one badge";
}

TEST_F(HighlightClusters, AllowingClustersAgainShowsThemAtOnce) {
    manager->setHighlightedAnnotations({p, q, r}, false);
    layout();
    ASSERT_NE(onlyCluster(), nullptr);
    delegate->clusters = false;
    layout();
    EXPECT_TRUE(manager->clusteredEntries().empty());
    delegate->clusters = true;
    layout(); // same highlight, same zoom
    EXPECT_NE(onlyCluster(), nullptr);
}

TEST_F(HighlightClusters, DiscardedClustersTakeTheirViewsWithThem) {
    for (int round = 0; round < 3; ++round) {
        manager->setHighlightedAnnotations({p, q, r}, false);
        layout();
        manager->setHighlightedAnnotations({p, s}, false);
        layout();
    }
    EXPECT_TRUE(manager->clusteredEntries().empty());
    EXPECT_EQ(clusterViewsInManager(), 0u);
}

TEST_F(HighlightClusters, TheHighlightHashCombinesEntryHashesInOrder) {
    EXPECT_EQ(manager->currentHighlightedEntriesHash(), 0u);
    manager->setHighlightedAnnotations({p, q}, false);
    const auto first = static_cast<std::uint64_t>(entryOf(p)->hash());
    const auto second = static_cast<std::uint64_t>(entryOf(q)->hash());
    EXPECT_EQ(manager->currentHighlightedEntriesHash(), first ^ (second << 32));
}

TEST_F(HighlightClusters, SeparateHighlightsStayShownEnlarged) {
    manager->setHighlightedAnnotations({p, s}, false);
    layout();
    EXPECT_TRUE(manager->clusteredEntries().empty());
    EXPECT_EQ(opacityOf(p), 1);
    EXPECT_EQ(opacityOf(s), 1);
    EXPECT_EQ(entryOf(s)->frame().size, (graphics::Size{40, 40}));
}

} // namespace
