// Registry, selection, highlighting, reuse queues, hit testing and moving
// annotations of the annotation manager, seen through a recording delegate.
#include "AnnotationFixture.h"

#include "Classes/Annotations/AnnotationManagerConvenience.h"
#include "Classes/Annotations/OVAnnotationImpl.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Platform/Foundation/Exception.h"

#include <thread>

using namespace annotationtests;

namespace {

// Reads the titles in display order, so that a test can check the whole order in one comparison.
// The title is an optional inside an optional; an annotation that lacks it at either level shows
// up as "-" and still takes its place in the list.
std::vector<std::string> sortedTitles(const OVAnnotationManager& manager) {
    std::vector<std::string> titles;
    for (const auto& entry : manager.sortedEntries()) {
        titles.push_back(entry->annotation()->title().value_or(std::nullopt).value_or("-"));
    }
    return titles;
}

// Turns a raised foundation::Exception into "name: reason", so that a test can compare both at
// once. An action that returns normally gives "no exception", which makes a missing raise fail
// with readable text. Exceptions of other types pass through to the test.
std::string reasonOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const foundation::Exception& exception) {
        return exception.name() + ": " + exception.reason();
    }
    return "no exception";
}

class AnnotationRegistry : public ManagerFixture {};

// Six additions leave four annotations: beta comes twice in one batch and alpha again on its own.
// Gamma is added before Alpha with the same z of 5, so the expected order, Alpha first, can't come
// from the order of adding. Beta keeps the fixture's z, which has to stay below 5 for the expected
// order to hold.
TEST_F(AnnotationRegistry, AddsEachAnnotationOnceAndOrdersTheEntriesForDisplay) {
    auto beta = annotationAt(10, 10, "Beta");
    auto gamma = annotationAt(20, 10, "Gamma");
    auto alpha = annotationAt(30, 10, "Alpha");
    gamma->z = 5;
    alpha->z = 5;
    auto ranked = annotationAt(40, 10, "Ranked");
    ranked->priority = 1;
    ranked->z = 99; // display priority puts it last whatever its z position
    manager->addAnnotations({ranked, beta, gamma, alpha, beta});
    manager->addAnnotation(alpha);

    EXPECT_EQ(manager->annotations().size(), 4u);
    EXPECT_EQ(sortedTitles(*manager), (std::vector<std::string>{"Alpha", "Gamma", "Beta", "Ranked"}));
    std::vector<double> z;
    // The calculated z position is the entry's rank counted down from 0, so the first entry lies
    // on top. The annotations' own z values, 5 and 99, decide at most the order and don't reappear
    // here.
    for (const auto& entry : manager->sortedEntries()) z.push_back(entry->calculatedZPosition());
    EXPECT_EQ(z, (std::vector<double>{0, -1, -2, -3}));
    EXPECT_TRUE(manager->needsLayout());
}

// An annotation with a display priority comes after those without one, as the test above shows,
// but among those that have one the larger number leads: 7 before 1. The lower one is added first,
// so keeping the order of adding would fail.
TEST_F(AnnotationRegistry, HigherDisplayPriorityComesFirst) {
    auto low = annotationAt(1, 1, "low");
    auto high = annotationAt(2, 2, "high");
    low->priority = 1;
    high->priority = 7;
    manager->addAnnotations({low, high});
    EXPECT_EQ(sortedTitles(*manager), (std::vector<std::string>{"high", "low"}));
}

// Removal has to find the entry by its annotation object. A search by entry equality could take
// out the second entry, or both, and leave the wrong marker on screen.
TEST_F(AnnotationRegistry, RemovingOneOfTwoEqualEntriesKeepsTheOtherLaidOut) {
    // Distinct annotations at one point with one title have equal entries.
    auto first = annotationAt(100, 100, "Desk");
    auto second = annotationAt(100, 100, "Desk");
    // Both markers stand on the same point, so with collisions on one could hide the other and the
    // check of what is visible would prove nothing.
    first->collidesFlag = second->collidesFlag = false;
    manager->addAnnotations({first, second});
    layout();
    manager->removeAnnotation(first);
    layout();

    ASSERT_EQ(manager->sortedEntries().size(), 1u);
    // This compares pointers, the one thing that tells the two annotations apart.
    EXPECT_EQ(manager->sortedEntries().front()->annotation(), second);
    EXPECT_EQ(visible(), (std::vector<OVAnnotationPtr>{second}));
}

// Of 52 views given back at once the queue keeps 51. The view of the first annotation is still at
// the front afterwards, so a full queue turns away the newcomer and doesn't push out its oldest
// view.
TEST_F(AnnotationRegistry, RemovedViewsAreQueuedForReuseUpToFiftyOne) {
    std::vector<OVAnnotationPtr> annotations;
    for (int i = 0; i < 52; ++i) {
        auto annotation = annotationAt(10 + i, 10, "m" + std::to_string(i));
        // The markers are one point apart. Without this, collisions could hide some of them, and
        // fewer than 52 views would reach the queue.
        annotation->collidesFlag = false;
        annotations.push_back(annotation);
    }
    manager->addAnnotations(annotations);
    layout();
    // The view is fetched while the annotation is still held, because its entry goes with the
    // removal.
    const OVAnnotationViewPtr firstView = entryOf(annotations[0])->view();
    manager->removeAnnotations(annotations);

    EXPECT_EQ(manager->reuseQueues().at("marker").size(), 51u);
    EXPECT_TRUE(manager->subviews().empty());
    auto reused = manager->dequeueReusableAnnotationViewWithIdentifier("marker");
    EXPECT_EQ(reused, firstView) << "oldest first";
    // A view is prepared once on its way through the queue and back. Preparing it twice, or not at
    // all, would change this count.
    EXPECT_EQ(std::static_pointer_cast<TestMarker>(reused)->prepareCount, 1);
    // An identifier that no view was queued under is an ordinary miss and gives null, so that the
    // caller makes a new view. An empty identifier is a caller's mistake and raises.
    EXPECT_EQ(manager->dequeueReusableAnnotationViewWithIdentifier("never used"), nullptr);
    EXPECT_EQ(reasonOf([&] { manager->dequeueReusableAnnotationViewWithIdentifier(""); }),
              "NSInvalidArgumentException: Must call -dequeueReusableAnnotationViewWithIdentifier with a non-empty "
              "identifier.");
}

// Scrolling to (500, 500) brings the marker at (600, 600) on screen and gives it a view; scrolling
// back moves that view into the entry's own cache. Removal has to look there as well as at the
// installed view, or the view would be lost to reuse along with the entry.
TEST_F(AnnotationRegistry, ACachedViewIsQueuedWhenItsAnnotationGoes) {
    auto far = annotationAt(600, 600, "far");
    manager->addAnnotation(far);
    geometry->scrollTo({500, 500});
    layout();
    geometry->scrollTo({0, 0});
    layout();
    const OVAnnotationViewPtr cached = entryOf(far)->cachedView();
    ASSERT_NE(cached, nullptr);
    manager->removeAnnotation(far);
    EXPECT_EQ(manager->dequeueReusableAnnotationViewWithIdentifier("marker"), cached);
}

// The two mistakes surface at different times. A null view raises in the layout pass that asks for
// it. An empty reuse identifier gets through layout and raises only on removal, when the view is
// due to be queued under it.
TEST_F(AnnotationRegistry, MisbehavingViewSuppliersRaise) {
    auto annotation = annotationAt(10, 10, "x");
    manager->addAnnotation(annotation);
    delegate->returnsNil = true;
    EXPECT_EQ(reasonOf([&] { layout(); }), "NSInvalidArgumentException: Result of -viewForAnnotation must be non-nil.");

    delegate->returnsNil = false;
    delegate->reuseIdentifier = "";
    // The pass that raised must leave the manager usable: this one asks the delegate again and
    // installs a view, which the removal below then tries to queue.
    layout();
    EXPECT_NE(reasonOf([&] { manager->removeAnnotation(annotation); }).find("must have a non-empty reuse identifier."),
              std::string::npos);
}

class AnnotationSelection : public ManagerFixture {};

// The two halves of a selection change happen at different times. The old view is deselected and
// reported inside the setter, while the new one waits for a layout pass, since its view may not
// exist yet. That is the case for A here, which is selected before the first pass.
TEST_F(AnnotationSelection, DeselectsAtOnceAndSelectsInTheNextLayoutPass) {
    auto a = annotationAt(50, 50, "A");
    auto b = annotationAt(150, 50, "B");
    manager->addAnnotations({a, b});
    manager->setSelectedAnnotation(a, false);
    layout();
    ASSERT_EQ(delegate->selected.size(), 1u);
    const auto viewA = delegate->selected[0];
    EXPECT_TRUE(viewA->isSelected());

    manager->setSelectedAnnotation(b, true);
    ASSERT_EQ(delegate->deselected.size(), 1u);
    EXPECT_EQ(delegate->deselected[0], viewA);
    EXPECT_FALSE(viewA->isSelected());
    EXPECT_EQ(delegate->selected.size(), 1u) << "B is announced by the layout pass";
    layout();
    ASSERT_EQ(delegate->selected.size(), 2u);
    EXPECT_EQ(delegate->selected[1]->annotation(), b);

    // Selecting an annotation the manager doesn't hold is ignored: B stays selected and isn't
    // deselected on the way. The count of 2 below covers A and B only, so it would show a stray
    // deselection.
    manager->setSelectedAnnotation(annotationAt(1, 1, "not held"), true);
    EXPECT_EQ(manager->selectedAnnotation(), b);
    manager->setSelectedAnnotation(nullptr, true);
    EXPECT_EQ(delegate->deselected.size(), 2u);
    // With nothing selected, a pass has nobody to announce.
    layout();
    EXPECT_EQ(delegate->selected.size(), 2u);
}

TEST_F(AnnotationSelection, RemovingTheSelectedAnnotationClearsTheSelection) {
    auto a = annotationAt(50, 50, "A");
    manager->addAnnotation(a);
    manager->setSelectedAnnotation(a, false);
    layout();
    // Kept from before the removal, since the entry can't be asked for its view afterwards. The
    // view itself must lose its selected look, as it may be handed out again for another
    // annotation.
    const auto view = entryOf(a)->view();
    manager->removeAnnotation(a);

    EXPECT_EQ(manager->selectedEntry(), nullptr);
    EXPECT_EQ(manager->selectedAnnotation(), nullptr);
    ASSERT_EQ(delegate->deselected.size(), 1u);
    EXPECT_EQ(delegate->deselected[0], view);
    EXPECT_FALSE(view->isSelected());
    // An annotation that comes back at the same place is not selected by the old entry.
    manager->addAnnotation(annotationAt(50, 50, "A"));
    layout();
    EXPECT_EQ(delegate->selected.size(), 1u);
}

class AnnotationHighlight : public ManagerFixture {};

TEST_F(AnnotationHighlight, ReplacesTheHighlightAndTellsTheDelegateWhatLeftAndWhatCame) {
    auto a = annotationAt(50, 50, "A");
    auto b = annotationAt(150, 50, "B");
    manager->addAnnotations({a, b});
    layout(); // without a key, an annotation is matched through its installed view
    manager->setHighlightedAnnotations({a}, false);
    layout();
    ASSERT_EQ(delegate->highlighted.size(), 1u);
    EXPECT_EQ(delegate->highlightedSeenInCallback, 1u) << "recorded before the delegate hears of it";

    // Going from {A} to {A, B}, the delegate hears of departures and arrivals differently. What
    // left is the difference, here nothing, so no call is made. What came is the full new set, A
    // included, and not just B.
    manager->setHighlightedAnnotations({a, b}, false);
    EXPECT_TRUE(delegate->unhighlighted.empty()) << "A stays highlighted on screen";
    ASSERT_EQ(delegate->highlighted.size(), 2u);
    EXPECT_EQ(delegate->highlighted[1], (std::vector<OVAnnotationPtr>{a, b}));
    EXPECT_EQ(manager->highlightedAnnotations(), (std::vector<OVAnnotationPtr>{a, b}));
    // Being highlighted switches the entry's collision mode, and ending the highlight must switch
    // it back, as checked at the end. An entry left in highlight mode would go on being treated as
    // highlighted in collisions.
    EXPECT_EQ(entryOf(a)->collisionMode(), OVAnnotationCollisionModeHighlight);

    manager->setHighlightedAnnotations({}, false);
    ASSERT_EQ(delegate->unhighlighted.size(), 1u);
    EXPECT_EQ(delegate->unhighlighted[0], (std::vector<OVAnnotationPtr>{a, b}));
    // An empty highlight reports what left but makes no call for an empty arrival, so the count
    // stays at 2.
    EXPECT_EQ(delegate->highlighted.size(), 2u);
    EXPECT_EQ(entryOf(a)->collisionMode(), OVAnnotationCollisionModeCollide);
}

// The selected annotation leaving the highlight stays selected: its view
// keeps its selected look and the next passes announce it no more.
TEST_F(AnnotationHighlight, EndingTheHighlightKeepsTheSelection) {
    auto a = annotationAt(50, 50, "A");
    auto b = annotationAt(150, 50, "B");
    manager->addAnnotations({a, b});
    layout();
    manager->setHighlightedAnnotations({a, b}, false);
    manager->setSelectedAnnotation(a, true);
    layout();
    ASSERT_EQ(delegate->selected.size(), 1u);

    manager->setHighlightedAnnotations({}, true);
    // Two passes run because a selection wrongly marked as pending could be announced again in
    // either of them.
    layout();
    layout();
    EXPECT_EQ(delegate->selected.size(), 1u) << "the selection is announced once";
    EXPECT_TRUE(delegate->deselected.empty());
    EXPECT_TRUE(entryOf(a)->view()->isSelected());
    EXPECT_EQ(manager->selectedAnnotation(), a);
}

// However the selection and the highlight end, in either order, on screen
// or off it, with another annotation selected meanwhile: once nothing is
// selected no view of the annotation looks selected, shown, cached or
// highlighted again.
TEST_F(AnnotationHighlight, NoViewLooksSelectedOnceNothingIs) {
    const struct {
        const char* name;
        bool offScreen;        // the selection ends while the marker is off screen
        bool unhighlightFirst; // the highlight ends before the selection does
        bool selectOther;      // another annotation is selected meanwhile
        bool clustered;        // the two highlighted stand in one cluster
    } cases[] = {
        {"highlight, then selection", false, true, false, false},
        {"selection, then highlight", false, false, false, false},
        {"highlight, then selection, off screen", true, true, false, false},
        {"selection, then highlight, off screen", true, false, false, false},
        {"another selected meanwhile", false, true, true, false},
        {"another selected meanwhile, off screen", true, true, true, false},
        {"clustered", false, true, false, true},
        {"clustered, another selected meanwhile", false, true, true, true},
    };
    // Traced for "another selected meanwhile, off screen": A is selected and highlighted, scrolled
    // away, the highlight ends, B is selected, then nothing is. After that A is scrolled back and
    // highlighted once more, and its views are checked. The cases share one manager, so each must
    // clean up after itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = annotationAt(50, 50, "A");
        // Two points apart, at 50 and 52, the highlighted markers fall into one cluster; at 50 and
        // 150 they stay separate. The assertion on clusteredEntries below confirms that each case
        // really sets up what its row says.
        auto b = annotationAt(c.clustered ? 52 : 150, 50, "B");
        // An inflatable annotation gets a second, inflated view while highlighted. The selected
        // look then sits on two views, and ending the selection has to reach both, wherever they
        // are at that moment.
        a->inflatable = b->inflatable = true;
        manager->addAnnotations({a, b});
        geometry->scrollTo({0, 0});
        layout();
        manager->setSelectedAnnotation(a, false);
        layout();
        manager->setHighlightedAnnotations({a, b}, false);
        layout();
        ASSERT_EQ(manager->clusteredEntries().empty(), !c.clustered);
        ASSERT_NE(entryOf(a)->inflatedView(), nullptr);
        // Checked before anything ends: had the inflated view not taken on the selected look, the
        // final check would pass without proving anything.
        ASSERT_TRUE(entryOf(a)->inflatedView()->isSelected());
        if (c.offScreen) {
            geometry->scrollTo({600, 600});
            layout();
            ASSERT_EQ(entryOf(a)->inflatedView(), nullptr) << "A's marker still up off screen";
        }
        // Ends the selection directly or by way of B. With B in between, A is deselected by the
        // choice of another annotation, and the later null selection concerns B alone, so A's
        // views must already be cleared by the first step.
        const auto endSelection = [&] {
            if (c.selectOther) {
                manager->setSelectedAnnotation(b, false);
                layout();
            }
            manager->setSelectedAnnotation(nullptr, false);
            layout();
        };
        if (c.unhighlightFirst) {
            manager->setHighlightedAnnotations({}, false);
            layout();
            endSelection();
        } else {
            endSelection();
            manager->setHighlightedAnnotations({}, false);
            layout();
        }
        geometry->scrollTo({0, 0});
        layout();
        // Highlighting A again brings back an inflated view that was cached earlier. A view put
        // away while it still looked selected would show that here.
        manager->setHighlightedAnnotations({a}, false);
        layout();
        const auto entry = entryOf(a);
        // An entry can hold a view in four places: normal and inflated, each installed or cached.
        // Empty places are null and are skipped in the check.
        for (const auto& view :
             {entry->view(), entry->inflatedView(), entry->cachedView(), entry->cachedInflatedView()})
            EXPECT_FALSE(view && view->isSelected()) << "a view of A looks selected with nothing selected";
        manager->setHighlightedAnnotations({}, false);
        // A and B leave the manager before the next case adds its own pair at the same points, so
        // that no entry carries over.
        manager->removeAnnotations({a, b});
        layout();
    }
}

// The two placemarks are different objects at different points, (40, 40) and (400, 400), and share
// only their key. No layout pass has run, so the match can't come through a view. The manager
// reports the object it holds and not the one passed in, which lets a caller highlight from
// freshly loaded data.
TEST_F(AnnotationHighlight, APlacemarkIsHighlightedByAnotherObjectWithItsKey) {
    auto mapKey = OVEditorKey::keyForMap("map-1", "venue");
    auto held = std::make_shared<OVPlacemark>(mapKey, graphics::Point{40, 40});
    held->setKey(OVEditorKey::keyForPlacemark("shop-7", mapKey));
    auto reloaded = std::make_shared<OVPlacemark>(mapKey, graphics::Point{400, 400});
    reloaded->setKey(OVEditorKey::keyForPlacemark("shop-7", mapKey));
    manager->addAnnotation(held);
    manager->setHighlightedAnnotations({reloaded}, false);
    EXPECT_EQ(manager->highlightedAnnotations(), (std::vector<OVAnnotationPtr>{held}));
}

TEST_F(AnnotationHighlight, AllHighlightedVisibleFollowsTheLastPass) {
    // Placemarks are matched by key, also off screen.
    auto mapKey = OVEditorKey::keyForMap("map-1", "venue");
    auto near = std::make_shared<OVPlacemark>(mapKey, graphics::Point{50, 50});
    near->setKey(OVEditorKey::keyForPlacemark("near", mapKey));
    auto far = std::make_shared<OVPlacemark>(mapKey, graphics::Point{900, 900});
    far->setKey(OVEditorKey::keyForPlacemark("far", mapKey));
    manager->addAnnotations({near, far});
    EXPECT_TRUE(allHighlightedAnnotationsVisible(*manager)) << "nothing highlighted";
    manager->setHighlightedAnnotations({near}, false);
    layout();
    EXPECT_TRUE(allHighlightedAnnotationsVisible(*manager));
    manager->setHighlightedAnnotations({near, far}, false);
    // The far placemark counts as highlighted although it is off screen and has no view.
    // Highlighted and visible are separate facts, and the pass below settles the second one.
    EXPECT_EQ(manager->highlightedAnnotations().size(), 2u);
    layout();
    EXPECT_FALSE(allHighlightedAnnotationsVisible(*manager));
}

class AnnotationHitTest : public ManagerFixture {};

// The centres lie at x = 100 (ranked), 104 (other) and 112 (plain), close enough for their hit
// areas to overlap. Collisions are off so that all of them keep a view. A tap at 103 is 3 from
// ranked and 9 from plain, and still goes to plain: display priority is weighed before distance.
TEST_F(AnnotationHitTest, PrefersAnnotationsWithoutDisplayPriorityThenTheNearestCentre) {
    auto ranked = annotationAt(100, 100, "ranked");
    ranked->priority = 5;
    ranked->collidesFlag = false;
    auto plain = annotationAt(112, 100, "plain");
    plain->collidesFlag = false;
    auto other = annotationAt(104, 100, "other");
    other->collidesFlag = false;
    manager->addAnnotations({ranked, plain});
    layout();
    // Nearer the ranked centre, yet the plain marker wins.
    EXPECT_EQ(manager->annotationAtPoint({103, 100}, false)->annotation(), plain);

    manager->addAnnotation(other);
    layout();
    EXPECT_EQ(manager->annotationAtPoint({105, 100}, false)->annotation(), other) << "nearest centre";
    // The point 108 is 4 away from both 104 and 112. Plain, added in the earlier batch, wins, so a
    // later candidate has to be strictly nearer to replace it.
    EXPECT_EQ(manager->annotationAtPoint({108, 100}, false)->annotation(), plain) << "a tie keeps the earlier";
    EXPECT_EQ(manager->annotationAtPoint({103, 100}, true), nullptr) << "nothing draggable";
    // The second argument limits the search to views that are draggable, a property of the view
    // and not of the annotation. It has to be set after a layout pass has given the entry a view.
    entryOf(other)->view()->setDraggable(true);
    EXPECT_EQ(manager->annotationAtPoint({103, 100}, true)->annotation(), other);
    // A view that is as good as transparent can't be hit, though it is still installed. The tap at
    // 105 therefore passes over other, 1 away, and lands on plain, 7 away.
    entryOf(other)->view()->layer()->setOpacity(0.0005);
    EXPECT_EQ(manager->annotationAtPoint({105, 100}, false)->annotation(), plain);
    EXPECT_EQ(manager->annotationAtPoint({300, 300}, false), nullptr);
}

// A marker off screen (never shown, or shown and cached since), outside
// its zoom range or hidden by a collision has no view to hit, which is the
// normal path: a tap passes it over quietly. A marker the last pass showed
// that has no view is an error, and logged.
TEST_F(AnnotationHitTest, OnlyAShownMarkerWithoutAViewIsLogged) {
    auto unseen = annotationAt(900, 900, "unseen");
    auto outOfRange = annotationAt(150, 150, "range");
    // This has to lie above the zoom level the fixture lays out at, so that the marker is on
    // screen by position but out of its zoom range.
    outOfRange->minimumZoom = 19;
    auto winner = annotationAt(100, 100, "A");
    // Only 5 points from the winner, so the two collide and this one gets no view.
    auto loser = annotationAt(105, 100, "B");
    manager->addAnnotations({unseen, outOfRange, winner, loser});
    layout();
    const char* const message = "couldn't determine view to use for annotation entry:";
    EXPECT_EQ(manager->annotationAtPoint({900, 900}, false), nullptr);
    EXPECT_EQ(manager->annotationAtPoint({100, 100}, false)->annotation(), winner);
    EXPECT_EQ(logs.countContaining(message), 0u) << "off screen, out of range, hidden: nothing to log";

    geometry->scrollTo({0, 400});
    layout();
    ASSERT_EQ(entryOf(winner)->view(), nullptr) << "off screen now, its view cached";
    EXPECT_EQ(manager->annotationAtPoint({100, 100}, false), nullptr);
    EXPECT_EQ(logs.countContaining(message), 0u) << "cached off screen";

    geometry->scrollTo({0, 0});
    layout();
    // Takes the view away outside a layout pass. The entry still counts as shown by the last pass
    // but has no view, which is the one combination that should be logged.
    manager->removeAndCacheViewForAnnotation(entryOf(winner));
    EXPECT_EQ(manager->annotationAtPoint({100, 100}, false), nullptr);
    EXPECT_EQ(logs.countContaining(message), 1u) << "shown, yet without a view";
    // The line names the entry concerned. The space after "A" ends the match at the full title.
    EXPECT_EQ(logs.countContaining("name: A "), 1u);
}

class MovingAnnotation : public ManagerFixture {};

// No layout pass runs between setPoint and the checks: the manager observes the annotation and
// moves the view within the call. previousCenter has to move along with it, or the next pass would
// compare against a place the marker has already left.
TEST_F(MovingAnnotation, ItsViewFollowsThePointAtOnce) {
    auto walker = annotationAt(100, 100, "walker");
    manager->addAnnotation(walker);
    layout();
    walker->setPoint({140, 120});
    EXPECT_EQ(entryOf(walker)->view()->center(), (graphics::Point{140, 120}));
    EXPECT_EQ(entryOf(walker)->previousCenter(), (graphics::Point{140, 120}));
    manager->removeAnnotation(walker);
    // Nothing is checked after this call; it only has to return without touching the entry that
    // was removed.
    walker->setPoint({10, 10}); // no longer observed
}

// A pass culls by the point the annotation last reported: moved off screen,
// the marker gives up its view; moved back, it has it again.
TEST_F(MovingAnnotation, APassCullsItWhereItMovedTo) {
    auto walker = annotationAt(100, 100, "walker");
    manager->addAnnotation(walker);
    layout();
    const auto view = entryOf(walker)->view();
    ASSERT_TRUE(view);
    walker->setPoint({900, 900});
    layout();
    EXPECT_EQ(entryOf(walker)->view(), nullptr);
    EXPECT_EQ(entryOf(walker)->cachedView(), view);
    walker->setPoint({120, 100});
    layout();
    // The same view object comes back from the entry's cache, and it must stand at the new point
    // and not where it was when it was put away.
    EXPECT_EQ(entryOf(walker)->view(), view);
    EXPECT_EQ(view->center(), (graphics::Point{120, 100}));

    // Also once markers before it in the display order are gone.
    auto other = annotationAt(110, 100, "another");
    other->z = 1; // displayed first
    manager->addAnnotation(other);
    layout();
    // While "another" was held, the walker stood second in the display order; now it is first
    // again. The walker moves before any pass has run on the new order, so its reported point must
    // still reach the right entry. If it were filed under the old position, the next pass would
    // cull by a stale point and keep the view up.
    manager->removeAnnotation(other);
    walker->setPoint({900, 900});
    layout();
    EXPECT_EQ(entryOf(walker)->view(), nullptr);
    EXPECT_EQ(entryOf(walker)->cachedView(), view);
}

// A host's annotation may move without telling anyone: each pass asks it
// where it is.
TEST_F(MovingAnnotation, OneThatMovesSilentlyIsAskedOnEveryPass) {
    auto quiet = std::make_shared<OVAnnotationImpl>(graphics::Point{100, 100}, "quiet");
    manager->addAnnotation(quiet);
    layout();
    const auto view = entryOf(quiet)->view();
    ASSERT_TRUE(view);
    quiet->setPoint({900, 900});
    layout();
    EXPECT_EQ(entryOf(quiet)->view(), nullptr);
    // The view was last up at (100, 100), so taking it from the cache isn't enough: the pass also
    // has to place it at the point the annotation gives now.
    quiet->setPoint({130, 110});
    layout();
    EXPECT_EQ(entryOf(quiet)->view(), view);
    EXPECT_EQ(view->center(), (graphics::Point{130, 110})) << "placed where it is now";
    quiet->setPoint({140, 110});
    layout();
    EXPECT_EQ(view->center(), (graphics::Point{140, 110})) << "moved on screen";
}

TEST_F(MovingAnnotation, ALayoutRequestedOffTheMainThreadChangesNothing) {
    manager->addAnnotation(annotationAt(100, 100, "x"));
    // The thread is joined before the checks, so they read the manager after the call has ended.
    // No pass has run on the main thread either: a zoom level of -1 is the state before the first
    // pass, and zero view requests show that the delegate wasn't asked.
    std::thread([&] { manager->layoutSubviews(); }).join();
    EXPECT_EQ(manager->previousZoomLevel(), -1.0);
    EXPECT_EQ(delegate->viewRequests, 0);
}

} // namespace
