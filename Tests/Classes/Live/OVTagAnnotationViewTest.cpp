/*
 * Follows a tag's map marker from the small pin to the round picture and back, with a test server
 * supplying the picture files. A marker is created from a tag, fetches the tag's image through the
 * run loop and changes its size in a later layout pass, so the tests wait for the image, run the
 * pending tasks and then lay out, in that order. The fixture sets the screen scale to 2 and
 * provides the animation clock and the server. Selection, a change of tag, the kept image size,
 * the drawn result and the refusal of other annotations each have a test.
 */
#include "Classes/Live/OVTagAnnotationView.h"

#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using testsupport::Reply;

namespace {

// Gives the server a real, decodable picture of one colour, so the tests need no image files on
// disk.
std::string pngOf(graphics::Size size, graphics::Color colour) {
    const auto image = graphics::ImageContext::render(
        size,
        [&](graphics::Context& c) {
            c.setFillColor(colour);
            c.fill(graphics::Rect{{0, 0}, size});
        },
        false, 1);
    return image->pngData()->toString();
}

class TagMarker : public uitests::AnimationTestFixture, protected testsupport::EditorServiceFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        testsupport::useKitResources();
        // Pixel figures depend on this scale: a border of 4 pixels is 2 points wide, and a picture
        // needs twice its side in pixels.
        graphics::Screen::main()->setScale(2);
        server.reply("GET", "/pump.png",
                     Reply{.body = pngOf({80, 80}, graphics::Color::blue()), .contentType = "image/png"});
    }

    // The path is appended to the base URL as it stands, so it is given without the leading slash
    // that the server's reply paths have. Without a path the tag has no image_url and its marker
    // stays a pin.
    OVTagPtr tag(std::optional<std::string> picturePath) {
        foundation::JSON json = {{"mac", "AABBCCDDEEFF"}};
        if (picturePath) json["image_url"] = server.baseURL() + *picturePath;
        return OVTag::tagWithJSON(json);
    }
    // A marker whose picture has arrived and been laid out.
    OVTagAnnotationViewPtr markerWithPicture() {
        auto marker = OVTagAnnotationView::create(tag("pump.png"), "OVTag");
        // The picture arrives through the main run loop, so the loop has to turn until the view
        // holds it.
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return marker->imageView()->image() != nullptr; }));
        // Layout must come after the pending tasks, since the request to grow is made there;
        // laying out earlier would leave the marker at the pin's size.
        foundation::RunLoop::main().runPendingTasks();
        marker->layoutIfNeeded();
        return marker;
    }
    // Reads the presentation layer, which holds the animated value at the current moment, and
    // takes the horizontal scale factor from its transform.
    static double shownScale(const ui::View& view) {
        return view.layer()->presentationLayer()->transform().affineTransform().a;
    }

    // Built with the fixture, so it is already in place when SetUp loads the kit resources.
    OVResources::Library::Scope resources;
};

TEST_F(TagMarker, ShowsThePinUntilThePictureLoadsThenTheRoundPicture) {
    auto marker = OVTagAnnotationView::create(tag("pump.png"), "OVTag");
    marker->layoutSubviews();
    // The pin's layout applies as long as no image is there, even though the tag names one.
    EXPECT_EQ(marker->bounds(), (graphics::Rect{0, 0, 36, 36}));
    EXPECT_EQ(marker->sizeThatFits({}), (graphics::Size{36, 36}));
    EXPECT_EQ(marker->centerOffset(), (graphics::Point{0, 0}));
    EXPECT_FALSE(marker->iconView()->isHidden());
    EXPECT_TRUE(marker->iconView()->image());
    EXPECT_TRUE(marker->imageView()->isHidden());
    EXPECT_TRUE(marker->badgeLayer()->isHidden());

    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return marker->imageView()->image() != nullptr; }));
    // The picture view keeps the marker's size, and the marker grows on the
    // next turn of the run loop.
    foundation::RunLoop::main().runPendingTasks();
    // The new size is not applied yet at this point: the marker has only been marked for layout,
    // and layoutIfNeeded does the work.
    EXPECT_TRUE(marker->needsLayout());
    marker->layoutIfNeeded();
    EXPECT_EQ(marker->bounds(), (graphics::Rect{0, 0, 60, 60}));
    EXPECT_EQ(marker->imageView()->frame(), (graphics::Rect{0, 0, 60, 60}));
    EXPECT_TRUE(marker->iconView()->isHidden());
    EXPECT_FALSE(marker->imageView()->isHidden());
    // Half of the 60-point side, which makes the square view a circle.
    EXPECT_EQ(marker->imageView()->layer()->cornerRadius(), 30);
    EXPECT_EQ(marker->imageView()->layer()->borderWidth(), 2) << "4 pixels at scale 2";
    // Eight points in from the top right corner of the 60-point marker: 60 - 8 = 52 across and 8
    // down.
    EXPECT_EQ(marker->badgeLayer()->position(), (graphics::Point{52, 8}));
}

TEST_F(TagMarker, OnlyAMarkerShowingAPictureBounces) {
    auto pin = OVTagAnnotationView::create(tag(std::nullopt), "OVTag");
    // Selection itself still works on a pin, although the animation was asked for.
    pin->setSelected(true, true);
    EXPECT_TRUE(pin->isSelected());
    EXPECT_FALSE(pin->container()->layer()->animationForKey("bounce"));

    auto picture = markerWithPicture();
    // The order matters: the marker has to be selected before deselecting it can shrink it to 0.7.
    const struct {
        bool selected;
        double scale;
    } steps[] = {{true, 1.0}, {false, 0.7}};
    for (const auto& step : steps) {
        picture->setSelected(step.selected, true);
        EXPECT_TRUE(picture->container()->layer()->animationForKey("bounce"));
        // Moves the animation clock on by 0.3 seconds, by which time the shown scale has to have
        // reached its end value.
        advance(0.3);
        EXPECT_NEAR(shownScale(*picture->container()), step.scale, 1e-9) << "selected " << step.selected;
    }
}

TEST_F(TagMarker, AnotherTagClearsThePictureAtOnceAndShowsThePinUntilItsOwnLoads) {
    // Holds back the second picture's reply, so it cannot arrive while the checks look at the
    // marker without one.
    auto gate = std::make_shared<samples::Gate>();
    server.reply("GET", "/cart.png",
                 Reply{.body = pngOf({40, 40}, graphics::Color::red()), .contentType = "image/png", .holdUntil = gate});
    auto marker = markerWithPicture();
    // Shown by hand, so that the later check proves the change of tag hides it.
    marker->badgeLayer()->setHidden(false);
    marker->setAnnotation(tag("cart.png"));
    // Checked before any layout or run loop turn: setAnnotation itself has to drop the old image,
    // or the new tag would appear for a while with another tag's picture.
    EXPECT_FALSE(marker->imageView()->image());
    EXPECT_TRUE(marker->badgeLayer()->isHidden());
    marker->layoutSubviews();
    EXPECT_EQ(marker->bounds(), (graphics::Rect{0, 0, 36, 36}));
    EXPECT_FALSE(marker->iconView()->isHidden());
    EXPECT_TRUE(marker->imageView()->isHidden());
    // Lets the held reply go out before the fixture is taken down.
    gate->open();
}

TEST_F(TagMarker, APictureIsKeptAtTheSizeTheMarkerShowsIt) {
    server.reply("GET", "/large.png",
                 Reply{.body = pngOf({1000, 1000}, graphics::Color::green()), .contentType = "image/png"});
    // The side in pixels at which the picture is drawn, the measure for both limits below.
    const double shown = OVTagAnnotationView::kPictureSide * graphics::Screen::main()->scale();
    // The picture arrives before the marker's first layout, or while it
    // shows the smaller pin.
    for (const bool laidOut : {false, true}) {
        auto marker = OVTagAnnotationView::create(tag("large.png"), "OVTag");
        if (laidOut) marker->layoutSubviews();
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return marker->imageView()->image() != nullptr; }));
        const graphics::ImagePtr picture = marker->imageView()->image();
        // The image must have enough pixels to look sharp but fewer than twice as many, so the
        // 1000-pixel original may not be kept at full size. Measuring against the pin's size
        // instead would fail the lower limit.
        EXPECT_GE(picture->pixelWidth(), shown) << "laid out " << laidOut;
        EXPECT_LT(picture->pixelWidth(), 2 * shown) << "laid out " << laidOut;
    }
}

TEST_F(TagMarker, PinAndPictureAsDrawn) {
    auto canvas = std::make_shared<ui::View>(graphics::Rect{0, 0, 140, 80});
    canvas->setBackgroundColor(graphics::Color{0.85, 0.87, 0.9, 1});
    auto pin = OVTagAnnotationView::create(tag(std::nullopt), "OVTag");
    auto picture = markerWithPicture();
    // The 36-point pin spans 17 to 53 and the 60-point picture 70 to 130, so they do not overlap
    // on the 140-point canvas. Each is laid out before it is placed, so it already has its final
    // size.
    for (const auto& [marker, x] : {std::pair{pin, 35.0}, std::pair{picture, 100.0}}) {
        marker->layoutSubviews();
        marker->setCenter({x, 40});
        canvas->addSubview(marker);
    }
    const auto image = ui::Renderer(2).renderView(*canvas);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "tag_markers", 12);
}

// The message names the class it was given, and a null annotation is reported as "nil" instead of
// being accepted as an empty marker.
TEST_F(TagMarker, RefusesAnnotationsThatAreNoTags) {
    const struct {
        OVAnnotationPtr annotation;
        const char* reason;
    } cases[] = {
        {std::make_shared<OVPointAnnotation>(),
         "OVTagAnnotationView was given an annotation of class OVPointAnnotation - should be OVTag."},
        {nullptr, "OVTagAnnotationView was given an annotation of class nil - should be OVTag."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        try {
            OVTagAnnotationView::create(c.annotation, "OVTag");
            // Reached when create returns without throwing, which would otherwise pass unnoticed.
            ADD_FAILURE() << "created";
        } catch (const foundation::Exception& e) {
            EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
            EXPECT_EQ(e.reason(), c.reason);
        }
        // A marker that began with a valid tag shows that the setter checks the class as well, not
        // just the creation.
        auto marker = OVTagAnnotationView::create(tag(std::nullopt), "OVTag");
        EXPECT_THROW(marker->setAnnotation(c.annotation), foundation::Exception);
    }
}

} // namespace
