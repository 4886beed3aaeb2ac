// The marker kinds: base view, placemark pin and its enlarged form, the
// cluster badge, the user dot and the path point, each also as drawn.
#include "AnnotationFixture.h"

#include "Classes/Annotations/OVAnnotationImpl.h"
#include "Classes/Annotations/OVDClusteredAnnotationView.h"
#include "Classes/Annotations/OVMarkerImages.h"
#include "Classes/Annotations/OVPathAnnotationView.h"
#include "Classes/Annotations/OVPlacemarkInflatedAnnotationView.h"
#include "Classes/Annotations/OVUserAnnotationView.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Location/OVUserLocation.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace annotationtests;

namespace {

// The key is built from name and type alone, so two placemarks alike in both get the same key: two
// gates of type atm would both be "Gateatm". A test that needs such twins in one manager has to
// give them keys of its own. Collisions are not switched on here; tests that need them call
// setCollides(true).
OVPlacemarkPtr placemark(const std::string& name, const std::string& type, graphics::Point point = {0, 0}) {
    auto mapKey = OVEditorKey::keyForMap("map-1", "venue");
    auto result = std::make_shared<OVPlacemark>(mapKey, point);
    result->setKey(OVEditorKey::keyForPlacemark(name + type, mapKey));
    result->setName(name);
    result->setType(type);
    return result;
}

// Tests built on this fixture go one of two ways: they make a marker view by hand and place it
// with place() on a host(), or they give the inherited manager a delegate and let layout() make,
// place and hide the markers.
class MarkerViews : public ManagerFixture {
protected:
    // The resources scope is a member, so it already stands when this runs and useKitResources()
    // fills it. The main screen is set to 2 pixels a point, the scale at which the tests render,
    // so that markers are drawn and rendered at one scale.
    void SetUp() override {
        ManagerFixture::SetUp();
        testsupport::useKitResources();
        graphics::Screen::main()->setScale(2);
    }
    // A white host with the marker's anchor point at `at`.
    // As the manager places a marker: its name part with it, above it.
    static void place(const ui::ViewPtr& host, const OVAnnotationViewPtr& marker, graphics::Point at) {
        marker->setCenter(at);
        host->addSubview(marker);
        // A marker for which namePartOf() finds no part is simply added alone. Otherwise the name
        // is added after its marker, since later subviews are drawn over earlier ones.
        if (const ui::ViewPtr name = namePartOf(marker)) {
            // Bounds, anchor and centre must all match the marker's. The centre is where the
            // anchor point lies, and a pin with an icon is anchored near its top, so a name left
            // at the default middle anchor would be shifted upwards against its pin.
            name->setBounds(marker->bounds());
            name->layer()->setAnchorPoint(marker->layer()->anchorPoint());
            name->setCenter(at);
            host->addSubview(name);
        }
    }
    // The white ground makes the whole canvas opaque. Tests that look for ink by its alpha
    // therefore render a name part or the viewport itself and not a view made here.
    static ui::ViewPtr host(double width, double height) {
        auto view = std::make_shared<ui::View>(graphics::Rect{0, 0, width, height});
        view->setBackgroundColor(graphics::Color::white());
        return view;
    }
    // Held as a member so that it lasts from before SetUp until after the test body; every drawing
    // a test makes falls within it.
    OVResources::Library::Scope resources;
};

TEST_F(MarkerViews, TheBaseViewTakesItsAnnotationsDefaults) {
    auto plain = std::make_shared<OVAnnotationImpl>(graphics::Point{1, 2});
    auto view = std::make_shared<OVAnnotationView>(plain, "plain");
    EXPECT_EQ(view->frame(), (graphics::Rect{0, 0, 0, 0}));
    EXPECT_TRUE(view->animates());
    EXPECT_EQ(view->preferredOpacity(), 1.0);
    EXPECT_EQ(view->accessibilityLabel(), "");
    EXPECT_FALSE(view->isDraggable());

    // An opacity of 0 counts as not given, and the view prefers 1; 0.5 is taken as it stands.
    for (const auto& [given, expected] : {std::pair{0.0, 1.0}, std::pair{0.5, 0.5}}) {
        auto annotation = annotationAt(0, 0, "t");
        annotation->opacity = given;
        EXPECT_EQ(std::make_shared<OVAnnotationView>(annotation, "x")->preferredOpacity(), expected);
    }

    view->setAnnotationDelegate(geometry);
    // The view is in state None already, so setting None again is no change and the delegate hears
    // nothing. The step to Starting is reported once, with both the new state and the one it
    // replaces.
    view->setDragState(OVAnnotationViewDragStateNone, false);
    EXPECT_TRUE(geometry->drags.empty());
    view->setDragState(OVAnnotationViewDragStateStarting, true);
    ASSERT_EQ(geometry->drags.size(), 1u);
    EXPECT_EQ(geometry->drags[0].newState, OVAnnotationViewDragStateStarting);
    EXPECT_EQ(geometry->drags[0].oldState, OVAnnotationViewDragStateNone);
}

TEST_F(MarkerViews, BounceEndsAtFullSizeUpAndAtSevenTenthsDown) {
    auto view = std::make_shared<OVAnnotationView>(annotationAt(0, 0), "x");
    const struct {
        bool up;
        double scale;
    } cases[] = {{true, 1.0}, {false, 0.7}};
    for (const auto& test : cases) {
        // Both cases run on the same view, so the second also shows that a bounce down works from
        // the full size the first one left.
        OVAnnotationView::bounceView(*view, test.up, false);
        clock->advance(0.02);
        // The presentation layer gives what is on screen, with animations applied. With false as
        // the last argument the end scale is expected there after 0.02 s already; a is the
        // horizontal scale of the transform.
        auto shown = view->layer()->presentationLayer()->transform().affineTransform();
        EXPECT_NEAR(shown.a, test.scale, 1e-9) << "up " << test.up;
    }
}

TEST_F(MarkerViews, EntriesReadTheAnnotationOnceAndCompareByPointAndTitle) {
    auto plain = std::make_shared<OVAnnotationImpl>(graphics::Point{10, 20});
    auto entry = OVAnnotationEntry::entryWithAnnotation(plain);
    // A plain annotation states no zoom range and no collision wish, so these are the defaults:
    // visible from level 0 up to OVZoomLevelAtom, and no part in collisions.
    EXPECT_EQ(entry->minimumZoomLevel(), 0);
    EXPECT_EQ(entry->maximumZoomLevel(), OVZoomLevelAtom);
    EXPECT_EQ(entry->collisionMode(), OVAnnotationCollisionModeNone);
    EXPECT_FALSE(entry->respondsToDisplayPriority());
    EXPECT_EQ(entry->previousCenter(), (graphics::Point{-1, -1}));
    EXPECT_TRUE(entry->visibleAtZoomLevel(0));
    entry->setCollisionMode(OVAnnotationCollisionModeHighlight);
    EXPECT_EQ(entry->collisionMode(), OVAnnotationCollisionModeNone) << "None is for life";

    auto ranked = annotationAt(10, 20, "x");
    // Switching this flag off does not by itself put an entry in mode None: with a priority of 2
    // as well, the entry starts in Collide. Unlike None, that mode gives way to Highlight, and
    // revertCollisionMode() brings back the mode the entry started with.
    ranked->collidesFlag = false;
    ranked->priority = 2;
    auto rankedEntry = OVAnnotationEntry::entryWithAnnotation(ranked);
    EXPECT_EQ(rankedEntry->collisionMode(), OVAnnotationCollisionModeCollide);
    rankedEntry->setCollisionMode(OVAnnotationCollisionModeHighlight);
    EXPECT_EQ(rankedEntry->collisionMode(), OVAnnotationCollisionModeHighlight);
    rankedEntry->revertCollisionMode();
    EXPECT_EQ(rankedEntry->collisionMode(), OVAnnotationCollisionModeCollide);

    // Equality looks at the exact point and the title and ignores priority, so the ranked entry
    // equals this one. The hash uses floored coordinates: 20.5 becomes 20, and the nearby entry
    // shares the hash without being equal. Equal entries must share a hash; the reverse does not
    // hold.
    auto same = OVAnnotationEntry::entryWithAnnotation(annotationAt(10, 20, "x"));
    auto nearby = OVAnnotationEntry::entryWithAnnotation(annotationAt(10, 20.5, "x"));
    EXPECT_TRUE(rankedEntry->isEqual(*same));
    EXPECT_EQ(rankedEntry->hash(), same->hash());
    EXPECT_FALSE(rankedEntry->isEqual(*nearby));
    EXPECT_EQ(rankedEntry->hash(), nearby->hash()) << "floored coordinates";
    // A cluster never equals one of its own members, and two clusters are equal when they hold the
    // same members in whatever order. This lets a new computation recognise a cluster it already
    // has.
    auto cluster = OVDClusteredAnnotationEntry::entryWithEntries({same, nearby});
    EXPECT_FALSE(same->isEqual(*cluster));
    EXPECT_TRUE(cluster->isEqual(*OVDClusteredAnnotationEntry::entryWithEntries({nearby, same})));
    // No entries make no cluster: callers get a null pointer and must check for it. Likewise a
    // collision mode without a name gives nullopt and not an empty string.
    EXPECT_EQ(OVDClusteredAnnotationEntry::entryWithEntries({}), nullptr);
    EXPECT_EQ(OVAnnotationEntry::stringForCollisionMode(3), "cluster");
    EXPECT_EQ(OVAnnotationEntry::stringForCollisionMode(4), std::nullopt);

    auto copy = cluster->copy();
    EXPECT_EQ(copy->collisionMode(), OVAnnotationCollisionModeCluster);
    // The mean of each coordinate: (0 + 10) / 2 = 5 and (0 + 4) / 2 = 2.
    EXPECT_EQ(OVDClusteredAnnotation::averagePointWith({annotationAt(0, 0), annotationAt(10, 4)}),
              (graphics::Point{5, 2}));
}

TEST_F(MarkerViews, PlacemarkMarkersMeasureTheirLabel) {
    // A label_building placemark is text only: it has no icon, its name is set in capitals, and
    // since there is no icon to put on the map point, the marker is anchored in its middle.
    auto label = std::make_shared<OVPlacemarkAnnotationView>(placemark("Hall", "label_building"), "OVPlacemark");
    EXPECT_EQ(label->icon(), nullptr);
    EXPECT_EQ(label->text(), "HALL");
    EXPECT_EQ(label->textColor(), graphics::Color::rgba(0.4, 0.4, 0.4, 1));
    label->sizeToFit();
    // The expected size is measured here with the marker's own text and font, not written down, so
    // it holds whatever the font's metrics are. The text wraps at 120 points, and 8 points are
    // added each way before rounding up; that gives the limit of 128 that the long shop name is
    // held to below.
    const auto measured = label->attributedText()->boundingRect({120, label->font().lineHeight() * 6}, 3);
    EXPECT_EQ(label->bounds().size,
              (graphics::Size{std::ceil(measured.size.width + 8), std::ceil(measured.size.height + 8)}));
    EXPECT_EQ(label->layer()->anchorPoint(), (graphics::Point{0.5, 0.5}));

    // With an empty name only the icon is left, which shows its size: 22 by 22 points.
    auto nameless = std::make_shared<OVPlacemarkAnnotationView>(placemark("", "atm"), "OVPlacemark");
    nameless->sizeToFit();
    EXPECT_EQ(nameless->bounds().size, (graphics::Size{22, 22}));
    EXPECT_EQ(nameless->iconBackgroundColor(), graphics::Color::rgba(212 / 255.0, 76 / 255.0, 76 / 255.0, 1));

    auto shop = std::make_shared<OVPlacemarkAnnotationView>(
        placemark("A shop with a very long name that needs several lines of its label", "atm"), "OVPlacemark");
    shop->sizeToFit();
    EXPECT_LE(shop->bounds().size.width, 128);
    // The anchor is 11 points below the top, the middle of the 22-point icon, as a fraction of the
    // height. In a marker 44 points high that is 0.25. The icon thus stays on the map point
    // however many lines the name takes.
    EXPECT_EQ(shop->layer()->anchorPoint(), (graphics::Point{0.5, 11 / shop->bounds().size.height}));
    EXPECT_EQ(shop->textColor(), graphics::Color::rgba(0.18, 0.18, 0.18, 1));

    auto inflated =
        std::make_shared<OVPlacemarkInflatedAnnotationView>(placemark("Café", "atm"), "OVPlacemarkInflated");
    inflated->sizeToFit();
    EXPECT_NEAR(inflated->bounds().size.height, 610.0 / 9 + 6, 1e-9);
    EXPECT_EQ(inflated->bounds().size.width, 58);
    EXPECT_NEAR(inflated->centerOffset().y, -54, 1e-9);
    ASSERT_TRUE(inflated->icon());
    EXPECT_EQ(inflated->icon()->size(), (graphics::Size{48, 48})) << "drawn at the size it is shown at, not resampled";
    // Both setters resize the marker themselves, as sizeToFit() is not called again. Highlighting
    // adds more than 6 points to the height of about 73.8, and a collision within the highlight
    // takes the whole addition back.
    inflated->setHighlighted(true);
    EXPECT_GT(inflated->bounds().size.height, 610.0 / 9 + 12);
    inflated->setHighlightCollision(true);
    EXPECT_NEAR(inflated->bounds().size.height, 610.0 / 9 + 6, 1e-9);

    // Null and an annotation that is no placemark are refused alike, both when a view is made and
    // when an existing view is given another annotation.
    for (const auto& wrong : std::vector<OVAnnotationPtr>{nullptr, annotationAt(0, 0)}) {
        EXPECT_THROW(std::make_shared<OVPlacemarkAnnotationView>(wrong, "OVPlacemark"), foundation::Exception);
        EXPECT_THROW(shop->setAnnotation(wrong), foundation::Exception);
    }
}

// A marker's name stands in the middle of the marker, under its icon, its
// outline whole: the ink's middle is within 1.5 pt of the marker's (letters
// stand a little apart from their own edges, each by its own amount).
TEST_F(MarkerViews, ANameStandsInTheMiddleOfItsMarker) {
    for (const auto& [name, type] : {std::pair{"Office A", "office"}, {"Main Hall", "label_building"}}) {
        SCOPED_TRACE(name);
        auto marker = std::make_shared<OVPlacemarkAnnotationView>(placemark(name, type), "OVPlacemark");
        marker->sizeToFit();
        // The name is drawn in the marker's name part, of the marker's bounds.
        const ui::ViewPtr part = namePartOf(marker);
        ASSERT_NE(part, nullptr);
        // No manager places this marker, so the part gets its bounds by hand; the free columns on
        // either side can then be compared as the marker's own.
        part->setBounds(marker->bounds());
        const auto image = ui::Renderer(2).renderView(*part);
        ASSERT_NE(image, nullptr);
        // Columns of the name's ink, below the icon's disc.
        const int top = marker->icon() ? 2 * 22 : 0;
        // The two start crossed over, so that a picture without ink leaves right below left and
        // fails the assertion after the loop, before the margins are compared.
        int left = image->pixelWidth(), right = -1;
        for (int y = top; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x)
                if (image->pixelAt(x, y).alpha > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left) << "no name was drawn";
        EXPECT_GT(left, 0) << "the name's outline is cut at the left";
        EXPECT_LT(right, image->pixelWidth() - 1) << "the name's outline is cut at the right";
        // The 6 pixels are the difference between the two margins; the middle moves by half of it.
        // With 10 columns free on the left and 16 on the right it is off by 3 pixels, which at 2
        // pixels a point is the 1.5 points allowed.
        EXPECT_NEAR(left, image->pixelWidth() - 1 - right, 6) << "pixels free left and right of the name";
    }
}

// Regular and enlarged placemark markers and cluster badges, as a map
// supplies them; clusters only when asked for.
class PlacemarkMarkers : public OVAnnotationManagerDelegate {
public:
    OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager&,
                                                           const OVAnnotationPtr& annotation) override {
        // Clusters are picked out first, because both placemark views throw when given an
        // annotation that is not a placemark.
        if (std::dynamic_pointer_cast<OVDClusteredAnnotation>(annotation)) {
            return std::make_shared<OVDClusteredAnnotationView>(annotation);
        }
        if (annotation->isInflated().value_or(false)) {
            return std::make_shared<OVPlacemarkInflatedAnnotationView>(annotation, "OVPlacemarkInflated");
        }
        return std::make_shared<OVPlacemarkAnnotationView>(annotation, "OVPlacemark");
    }
    bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager&) override { return clusters; }

    // Off, overlapping highlighted pins stay separate and are marked as colliding; on, they merge
    // into a badge. Tests choose by setting it before the layout.
    bool clusters = false;
};

TEST_F(MarkerViews, TheManagerDrawsTheEnlargedMarkersOfAHighlightHighlightedUntilItEnds) {
    auto markers = std::make_shared<PlacemarkMarkers>();
    manager->setDelegate(markers);
    auto cafe = placemark("Café", "atm", {100, 100});
    auto bank = placemark("Bank", "atm", {110, 100}); // its pin overlaps the café's
    auto shop = placemark("Shop", "atm", {300, 300});
    for (const auto& placemark : {cafe, bank, shop}) placemark->setCollides(true);
    manager->addAnnotations({cafe, bank, shop});
    // Null when the entry has no enlarged view, or one of another class, so a test checks for null
    // before asking for its state.
    const auto enlarged = [&](const OVPlacemarkPtr& placemark) {
        return std::dynamic_pointer_cast<OVPlacemarkInflatedAnnotationView>(entryOf(placemark)->inflatedView());
    };

    // The bank lies only 10 units from the café but is not highlighted yet, so the café's enlarged
    // pin meets no other highlighted pin and stays free of the colliding state.
    manager->setHighlightedAnnotations({cafe, shop}, false);
    layout();
    ASSERT_NE(enlarged(cafe), nullptr);
    EXPECT_TRUE(enlarged(cafe)->isHighlighted());
    EXPECT_FALSE(enlarged(cafe)->isHighlightColliding());

    manager->setHighlightedAnnotations({cafe, bank, shop}, false);
    layout();
    // Kept in a variable so that the same view can be asked after the highlight has ended.
    const auto view = enlarged(cafe);
    EXPECT_TRUE(view->isHighlighted());
    EXPECT_TRUE(view->isHighlightColliding()) << "its pin overlaps another highlighted pin";
    EXPECT_FALSE(enlarged(shop)->isHighlightColliding());

    // No layout follows: ending the highlight has to clear both states at once on the views it had
    // enlarged.
    manager->setHighlightedAnnotations({}, false);
    EXPECT_FALSE(view->isHighlighted());
    EXPECT_FALSE(view->isHighlightColliding());
}

// A host's subclass of the room marker draws what its drawRect draws and
// nothing else, the layer adding no name of its own: one that draws its
// own look (a square badge) shows no name at all, one that draws as the
// room marker does shows the room's name in its own layer, drawn with it.
TEST_F(MarkerViews, AHostsSubclassOfTheRoomMarkerDrawsWhatItDraws) {
    // The badge: a 10-point square at the marker's top left, nothing else.
    class Badge : public OVPlacemarkAnnotationView {
    public:
        using OVPlacemarkAnnotationView::OVPlacemarkAnnotationView;
        void drawRect(const graphics::Rect&) override {
            const auto context = graphics::Context::current();
            context->setFillColor(graphics::Color::rgba(0, 0, 1, 1));
            context->fill({0, 0, 10, 10});
        }
    };
    // Drawn as the room marker is, its name in another colour.
    class Tinted : public OVPlacemarkAnnotationView {
    public:
        using OVPlacemarkAnnotationView::OVPlacemarkAnnotationView;
        // Changing no more than a colour still makes this a host's class, and the test expects
        // what it expects of the badge: no name part beside the marker. Here the inherited drawing
        // puts the name into the marker's own layer.
        graphics::Color textColorForPlacemark(const OVPlacemark*) const override {
            return graphics::Color::rgba(0.8, 0, 0, 1);
        }
    };
    class HostMarkers : public OVAnnotationManagerDelegate {
    public:
        OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager&,
                                                               const OVAnnotationPtr& annotation) override {
            if (badges) return std::make_shared<Badge>(annotation, "Badge");
            return std::make_shared<Tinted>(annotation, "Tinted");
        }
        bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager&) override { return false; }
        bool badges = true;
    };
    const auto markers = std::make_shared<HostMarkers>();
    manager->setDelegate(markers);
    for (const bool badges : {true, false}) {
        SCOPED_TRACE(badges ? "a badge of its own" : "drawn as the room marker");
        markers->badges = badges;
        auto room = placemark("Meeting room", "office", {100, 100});
        manager->addAnnotation(room);
        layout();
        // One second lets the fade-in run out, and the second pass then works on a marker that is
        // fully shown before the picture is taken.
        clock->advance(1.0);
        layout();
        const auto marker = manager->viewForAnnotation(room);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(manager->subviews().size(), 1u) << "the marker alone, no name part beside it";
        EXPECT_FALSE(namePartOf(marker)) << "a name part of the room marker's";
        const auto image = ui::Renderer(2).renderView(*geometry->viewport);
        ASSERT_NE(image, nullptr);
        // The ink below the icon's disc, where the room marker's name goes.
        const graphics::Rect frame = marker->frame();
        // The first pixel row under the disc. A frame with its top at 89 gives 2 × (89 + 22) =
        // 222; rounding up keeps a row that the disc only partly covers out of the count.
        const int below = static_cast<int>(std::ceil(2 * (frame.minY() + 22)));
        int nameInk = 0, squareInk = 0;
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                if (image->pixelAt(x, y).alpha == 0) continue;
                nameInk += y >= below;
                // Nothing else stands on the viewport, so limits to the right and below are
                // enough. The 10-point square covers 20 × 20 = 400 pixels; asking for more than
                // 300 leaves room for edges that fall between pixels.
                squareInk += x < 2 * (frame.minX() + 10) && y < 2 * (frame.minY() + 10);
            }
        if (badges) {
            EXPECT_EQ(nameInk, 0) << "a name drawn under the badge";
            EXPECT_GT(squareInk, 300) << "the badge's square";
        } else {
            EXPECT_GT(nameInk, 100) << "the room's name under its icon";
        }
        // Both rounds use a placemark with the same key and count the manager's subviews, so the
        // first one has to go before the second is added.
        manager->removeAnnotation(room);
    }
}

// Pins of one look (kind, name, state, scale) show one drawn image, and
// their names another; a pin that shows nothing, hidden by a pin of higher
// rank or scrolled away, holds no image at all.
TEST_F(MarkerViews, PinsThatLookAlikeShareOneImageAndHiddenPinsHoldNone) {
    // Gives the test a set of marker images to count. The count is expected to fall as well as
    // rise, since a hidden pin lets go of its images.
    const OVMarkerImages::Scope images;
    auto markers = std::make_shared<PlacemarkMarkers>();
    manager->setDelegate(markers);
    const auto pin = [](const char* name, graphics::Point at, const char* key) {
        auto shown = placemark(name, "atm", at);
        // The helper's key would be the same for all three gates, so each pin gets one of its own.
        shown->setKey(OVEditorKey::keyForPlacemark(key, OVEditorKey::keyForMap("map-1", "venue")));
        shown->setCollides(true);
        return shown;
    };
    auto west = pin("Gate", {50, 100}, "west"), east = pin("Gate", {250, 100}, "east");
    auto exit = pin("Exit", {150, 300}, "exit"), south = pin("Gate", {150, 900}, "south");
    const auto layerOf = [&](const OVPlacemarkPtr& placemark) {
        const auto entry = entryOf(placemark);
        // A marker that leaves the screen keeps its view as the entry's cached view, so both
        // places are looked at. The result is null for a pin that has had no view yet, as the
        // south gate at first.
        const auto view = entry->view() ? entry->view() : entry->cachedView();
        return view ? view->layer() : nullptr;
    };
    // A layer must exist: a pin that has never been shown does not pass for one that has given up
    // its image.
    const auto holdsNothing = [&](const OVPlacemarkPtr& placemark) {
        const auto layer = layerOf(placemark);
        return layer && !layer->contents() && !layer->drawnContents();
    };
    // A layout pass, a frame, the fades run out and the frame after.
    const auto show = [&] {
        layout();
        ui::Renderer(2).renderView(*geometry->viewport);
        clock->advance(1.0);
        layout();
        ui::Renderer(2).renderView(*geometry->viewport);
    };
    manager->addAnnotations({west, east, exit, south});
    show();
    ASSERT_TRUE(layerOf(west) && layerOf(east) && layerOf(exit));
    ASSERT_NE(layerOf(west)->contents(), nullptr);
    EXPECT_EQ(layerOf(west)->contents(), layerOf(east)->contents()) << "one image for the two gates";
    ASSERT_NE(layerOf(exit)->contents(), nullptr);
    EXPECT_NE(layerOf(exit)->contents(), layerOf(west)->contents());
    // Two looks are on screen, Gate and Exit, with a pin image and a name image each: 2 × 2 = 4.
    // The second gate adds none.
    EXPECT_EQ(images->count(), 4u) << "a pin's image and a name's for each look";

    auto cafe = pin("Café", {52, 102}, "cafe");
    cafe->setZPosition(1); // ranks above the west gate, whose pin it covers
    manager->addAnnotation(cafe);
    show();
    EXPECT_EQ(layerOf(west)->opacity(), 0);
    EXPECT_TRUE(holdsNothing(west)) << "hidden by the café's pin";
    EXPECT_NE(layerOf(cafe)->contents(), nullptr);

    // The pins at y 100 and 300 are left well above the viewport, and the south gate at 900, until
    // now without a view, comes into it.
    geometry->scrollTo({0, 600});
    show();
    ASSERT_NE(entryOf(east)->cachedView(), nullptr);
    EXPECT_TRUE(holdsNothing(east)) << "scrolled away";
    EXPECT_TRUE(holdsNothing(exit)) << "scrolled away";
    ASSERT_NE(layerOf(south)->contents(), nullptr);
    EXPECT_EQ(images->count(), 2u) << "only the images of the gate on screen are left";
}

// A pin's image is drawn for the scale of the display it is on: pins of one
// look on displays of two scales (a window moved to another display) hold
// two images, each of its display's pixel size.
TEST_F(MarkerViews, PinsThatLookAlikeOnTwoScalesHoldAnImageForEach) {
    const OVMarkerImages::Scope images;
    // Each pin is gone at the end of its round, so the vector is what keeps the images alive. The
    // third round can then find the first one's image, and different pointers really mean
    // different images.
    std::vector<graphics::ImagePtr> drawn;
    for (const double scale : {2.0, 1.0, 2.0}) {
        auto pin = std::make_shared<OVPlacemarkAnnotationView>(placemark("Gate", "atm"), "OVPlacemark");
        pin->sizeToFit();
        // Set on the layer directly, this stands for the display the pin is on; displayIfNeeded()
        // then draws the contents without any renderer.
        pin->layer()->setContentsScale(scale);
        pin->layer()->displayIfNeeded();
        const graphics::ImagePtr image = pin->layer()->contents();
        ASSERT_NE(image, nullptr) << scale;
        EXPECT_EQ(image->scale(), scale);
        EXPECT_EQ(image->pixelWidth(), static_cast<int>(std::ceil(pin->bounds().size.width * scale))) << scale;
        EXPECT_EQ(image->pixelHeight(), static_cast<int>(std::ceil(pin->bounds().size.height * scale))) << scale;
        drawn.push_back(image);
    }
    EXPECT_NE(drawn[0], drawn[1]) << "each scale draws its own image";
    EXPECT_EQ(drawn[0], drawn[2]) << "the same scale shares one";
    EXPECT_EQ(images->count(), 2u);
}

TEST_F(MarkerViews, ClusterBadgeCountsItsMembers) {
    std::vector<OVAnnotationPtr> members;
    for (int i = 0; i < 12; ++i) members.push_back(annotationAt(i, i));
    auto badge = std::make_shared<OVDClusteredAnnotationView>(std::make_shared<OVDClusteredAnnotation>(members));
    EXPECT_EQ(badge->reuseIdentifier(), "cluster");
    EXPECT_EQ(badge->text(), "12");
    EXPECT_EQ(badge->centerOffset(), (graphics::Point{0, -1}));
    auto empty = std::make_shared<OVDClusteredAnnotationView>(
        std::make_shared<OVDClusteredAnnotation>(std::vector<OVAnnotationPtr>{}));
    // A cluster without members shows no text rather than a 0.
    EXPECT_EQ(empty->text(), "");

    // Unlike the placemark views, the badge does not throw for an annotation of the wrong kind: it
    // counts it as one and logs two messages. Each is expected once, so the two proper clusters
    // above have logged neither.
    auto stray = std::make_shared<OVDClusteredAnnotationView>(placemark("Lone", "atm"));
    EXPECT_EQ(stray->text(), "1");
    EXPECT_EQ(logs.countContaining("clustered annotations are the only thing expected here"), 1u);
    EXPECT_EQ(logs.countContaining("unexpected backing annotation for a clustered annotation view"), 1u);
}

TEST_F(MarkerViews, UserMarkerColoursByProviderAndAgesAtExpiry) {
    auto user = std::make_shared<OVUserLocation>();
    auto view = std::make_shared<OVUserAnnotationView>(user, "OVUserLocation");
    EXPECT_EQ(view->bounds(), (graphics::Rect{0, 0, 22, 22}));
    EXPECT_TRUE(view->showsCompass());
    EXPECT_EQ(view->haloWidth(), 0);

    auto location = std::make_shared<OVLocation>();
    location->setProviderType(OVLocationProviderTypeBeacon);
    location->setAccuracy(10);
    location->setExpiration(foundation::Date::now().dateByAddingTimeInterval(10));
    view->setMapZoomScale(3);
    view->setLocation(location);
    EXPECT_EQ(view->annotationColor(), OVUserAnnotationView::colorBeacon());
    EXPECT_EQ(view->haloWidth(), 0) << "30 points is below 40";
    // The zoom scale alone is enough to size the halo anew for the location already set: 10 units
    // × 5 = 50 points, now above the lower limit of 40.
    view->setMapZoomScale(5);
    EXPECT_EQ(view->haloWidth(), 50);

    // Half a second past the 10-second expiry. Moving the clock is not enough: the change of
    // colour arrives as a task of the main run loop, which has to be run.
    clock->advance(10.5);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(view->annotationColor(), OVUserAnnotationView::colorInactive());

    user->setColorSystemCustom(graphics::Color::rgba(0.2, 0.3, 0.4, 1));
    // The same location object, already expired, is changed and handed over again, so the view
    // must read it afresh even though the pointer is the one it has. This is also when the custom
    // colour set on the user location shows.
    location->setProviderType(OVLocationProviderTypeSystem);
    location->setExpiration(foundation::Date::now().dateByAddingTimeInterval(5));
    view->setLocation(location);
    EXPECT_EQ(view->annotationColor(), graphics::Color::rgba(0.2, 0.3, 0.4, 1));

    view->setRotationAngle(0.25);
    view->setHeading(0.5);
    // The cone turns by the rotation and the heading together: 0.25 + 0.5 = 0.75.
    EXPECT_EQ(view->headingLayer()->angle(), 0.75);
}

TEST_F(MarkerViews, PathPointsFloatAboveTheFingerWhileDragged) {
    auto view = std::make_shared<OVPathAnnotationView>(annotationAt(0, 0), "OVPathPoint");
    EXPECT_TRUE(view->isDraggable());
    view->setTransform(graphics::AffineTransform::makeScale(0.5, 0.5)); // the map zoomed in twice
    // The view moves on by itself: Starting becomes Dragging at once, and Ending becomes None. The
    // lift above the finger applies to centres set in between.
    view->setDragState(OVAnnotationViewDragStateStarting, false);
    EXPECT_EQ(view->dragState(), OVAnnotationViewDragStateDragging);
    view->setCenter({100, 100});
    EXPECT_EQ(view->center(), (graphics::Point{100, 75})) << "50 screen points are 25 map units";
    view->setDragState(OVAnnotationViewDragStateEnding, false);
    EXPECT_EQ(view->dragState(), OVAnnotationViewDragStateNone);
    view->setCenter({100, 100});
    EXPECT_EQ(view->center(), (graphics::Point{100, 100}));

    // A walked point can no longer be dragged; it shows its checkmark, and its container is drawn
    // half as large again.
    view->setWalked(true);
    EXPECT_FALSE(view->isDraggable());
    EXPECT_FALSE(view->checkmarkLayer()->isHidden());
    EXPECT_EQ(view->containerLayer()->transform().affineTransform(), graphics::AffineTransform::makeScale(1.5, 1.5));
}

// ---- As drawn

TEST_F(MarkerViews, PlacemarkPinsAsDrawn) {
    auto canvas = host(300, 120);
    auto shop = std::make_shared<OVPlacemarkAnnotationView>(placemark("Coffee Corner", "atm"), "OVPlacemark");
    auto hall = std::make_shared<OVPlacemarkAnnotationView>(placemark("Main Hall", "label_building"), "OVPlacemark");
    // Sizing has to come before place(), which copies the marker's bounds to its name part; sized
    // afterwards, the name would keep the old bounds.
    for (const auto& marker : {shop, hall}) marker->sizeToFit();
    place(canvas, shop, {70, 40});
    place(canvas, hall, {210, 40});
    auto image = ui::Renderer(2).renderView(*canvas);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "placemark_markers", 12);
}

TEST_F(MarkerViews, EnlargedPlacemarkAsDrawn) {
    auto canvas = host(200, 150);
    auto pin =
        std::make_shared<OVPlacemarkInflatedAnnotationView>(placemark("Coffee Corner", "atm"), "OVPlacemarkInflated");
    pin->setHighlighted(true);
    pin->sizeToFit();
    place(canvas, pin, {100, 25});
    auto image = ui::Renderer(2).renderView(*canvas);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "placemark_inflated_marker", 12);
}

TEST_F(MarkerViews, ClusterBadgeAsDrawn) {
    auto canvas = host(120, 130);
    std::vector<OVAnnotationPtr> members;
    for (int i = 0; i < 12; ++i) members.push_back(annotationAt(i, i));
    auto badge = std::make_shared<OVDClusteredAnnotationView>(std::make_shared<OVDClusteredAnnotation>(members));
    badge->sizeToFit();
    place(canvas, badge, {60, 65});
    auto image = ui::Renderer(2).renderView(*canvas);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "cluster_badge_marker", 12);
}

TEST_F(MarkerViews, UserMarkerAsDrawn) {
    auto canvas = host(120, 120);
    auto view = std::make_shared<OVUserAnnotationView>(std::make_shared<OVUserLocation>(), "OVUserLocation");
    auto location = std::make_shared<OVLocation>();
    location->setProviderType(OVLocationProviderTypeBeacon);
    // 20 units × 3 points a unit make a halo of 60, above the lower limit of 40, so that it is in
    // the picture. The 60-second lifetime outlasts the 3 seconds the clock is moved on, and the
    // dot keeps the beacon colour.
    location->setAccuracy(20);
    location->setExpiration(foundation::Date::now().dateByAddingTimeInterval(60));
    view->setMapZoomScale(3);
    view->setLocation(location);
    view->setHeadingAccuracy(0.5);
    view->setHeading(0.6);
    place(canvas, view, {60, 60});
    // The pulse arrives from a worker queue; let it attach, then let the
    // pop-in and the halo settle.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return view->colorDotLayer()->animationForKey("pulse") != nullptr; }, std::chrono::seconds(5)));
    clock->advance(3.0);
    auto image = ui::Renderer(2).renderView(*canvas);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "user_location_marker", 12);
}

// Left to right: system, simulated and unknown providers, then a beacon
// location that has expired, each with its halo and cone.
TEST_F(MarkerViews, UserMarkerStatesAsDrawn) {
    auto canvas = host(400, 100);
    const struct {
        OVLocationProviderType provider;
        // Seconds until expiry. The clock moves on by 3, so the last state is past its 1 second
        // while the other three are still valid.
        double lifetime;
    } states[] = {{OVLocationProviderTypeSystem, 60},
                  {OVLocationProviderTypeSimulated, 60},
                  {OVLocationProviderTypeNone, 60},
                  {OVLocationProviderTypeBeacon, 1}};
    std::vector<std::shared_ptr<OVUserAnnotationView>> views;
    for (const auto& state : states) {
        auto view = std::make_shared<OVUserAnnotationView>(std::make_shared<OVUserLocation>(), "OVUserLocation");
        auto location = std::make_shared<OVLocation>();
        location->setProviderType(state.provider);
        location->setAccuracy(20);
        location->setExpiration(foundation::Date::now().dateByAddingTimeInterval(state.lifetime));
        view->setMapZoomScale(3);
        view->setLocation(location);
        view->setHeadingAccuracy(0.5);
        view->setHeading(0.6);
        // The number of views made so far gives the place, as the view is added to the list
        // afterwards: x is 50, 150, 250 and 350 on a canvas 400 wide.
        place(canvas, view, {50 + 100.0 * static_cast<double>(views.size()), 50});
        views.push_back(view);
    }
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] {
            return std::all_of(views.begin(), views.end(),
                               [](const auto& view) { return view->colorDotLayer()->animationForKey("pulse"); });
        },
        std::chrono::seconds(5)));
    clock->advance(3.0);
    // The expiry reaches the last view through the main run loop, so its tasks run before the
    // colour is checked and the picture taken.
    foundation::RunLoop::main().runPendingTasks();
    ASSERT_EQ(views.back()->annotationColor(), OVUserAnnotationView::colorInactive());
    auto image = ui::Renderer(2).renderView(*canvas);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "user_location_marker_states", 12);
}

// Left: four pins crowd one spot; the two of lower rank give way. Right:
// three highlighted pins that meet become one badge, while a highlighted pin
// apart from them shows enlarged with its name.
TEST_F(MarkerViews, CollidingMarkersAsDrawn) {
    auto markers = std::make_shared<PlacemarkMarkers>();
    markers->clusters = true;
    manager->setDelegate(markers);
    geometry->viewport->setBounds({0, 0, 320, 220});
    geometry->viewport->setBackgroundColor(graphics::Color::white());
    const struct {
        const char* name;
        const char* type;
        graphics::Point point;
    } crowd[] = {{"Café", "cafe", {50, 60}},
                 {"Bank", "bank", {62, 72}},
                 {"Shop", "shop", {40, 84}},
                 {"Taxi", "taxi", {70, 170}}};
    const auto pin = [](const char* name, const char* type, graphics::Point point) {
        auto shown = placemark(name, type, point);
        shown->setCollides(true);
        return shown;
    };
    std::vector<OVAnnotationPtr> crowded;
    for (const auto& spot : crowd) {
        auto shown = pin(spot.name, spot.type, spot.point);
        // The size is read before the pin is added, so the z positions run 0, -1, -2, -3 in the
        // order of the table, and earlier pins win collisions.
        shown->setZPosition(-static_cast<double>(crowded.size())); // in front the first
        crowded.push_back(shown);
    }
    std::vector<OVAnnotationPtr> highlighted{pin("Gate A1", "gate", {220, 80}), pin("Gate A2", "gate", {236, 86}),
                                             pin("Gate A3", "gate", {226, 100}),
                                             pin("Information", "information", {250, 160})};
    manager->addAnnotations(crowded);
    manager->addAnnotations(highlighted);
    // The pins must be added before they are highlighted. They carry keys, so the manager can find
    // them although no layout has given them views yet.
    manager->setHighlightedAnnotations(highlighted, false);
    layout();
    clock->advance(1.0);
    layout();

    // Checked before the picture, so that a wrong grouping is reported as a number and not just as
    // a difference between images. The fourth highlighted pin, 60 units below the nearest gate,
    // must stay out of the cluster.
    ASSERT_EQ(manager->clusteredEntries().size(), 1u);
    EXPECT_EQ(manager->clusteredEntries()[0]->clusterMembers().size(), 3u);
    auto image = ui::Renderer(2).renderView(*geometry->viewport);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "colliding_markers", 12);
}

TEST_F(MarkerViews, PathMarkersAsDrawn) {
    auto canvas = host(100, 50);
    auto open = std::make_shared<OVPathAnnotationView>(annotationAt(0, 0), "OVPathPoint");
    auto walked = std::make_shared<OVPathAnnotationView>(annotationAt(0, 0), "OVPathPoint");
    // The two points differ in this state alone, so the picture sets an open point beside a walked
    // one.
    walked->setWalked(true);
    place(canvas, open, {30, 25});
    place(canvas, walked, {70, 25});
    auto image = ui::Renderer(2).renderView(*canvas);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "path_markers", 12);
}

} // namespace
