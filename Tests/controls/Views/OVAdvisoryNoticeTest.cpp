/*
 * Checks a notice band with a label and a dismiss button: its layout, colours, text fitting and
 * the way it goes away. Icons come from a resource bundle whose path is shared by the whole
 * process, so the fixture points it at the kit's bundle, lets a test swap in another, and resets
 * it at the end. A tap on the button starts a fade; only when that ends is the text cleared and
 * the owner told. Tests therefore step the clock into the fade and then past it, and lay the
 * notice out before touching it.
 */
#include "controls/Views/OVAdvisoryNotice.h"

#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/ContrastRatio.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using graphics::Color;
using graphics::EdgeInsets;
using graphics::Rect;

namespace {

class OVAdvisoryNoticeTest : public uitests::AnimationTestFixture {
protected:
    OVAdvisoryNoticeTest() {
        window->makeKeyAndVisible();
        useResources(testsupport::kitResourcesPath());
    }
    // The path outlives the fixture, so it is reset here to keep this bundle from reaching other
    // tests.
    ~OVAdvisoryNoticeTest() override { foundation::Bundle::setKitResourcesPath(""); }

    // The path changes first and the memory warning follows, so that images cached from the
    // earlier bundle are dropped and the next lookup reads the new one.
    static void useResources(const std::string& path) {
        foundation::Bundle::setKitResourcesPath(path);
        OVResources::didReceiveMemoryWarning();
    }

    // A resource bundle whose "IconX" is a black square of `points` at scale 2.
    void useSquareIcon(int points) {
        const std::string bundle = directory.file("OrvaneResources.bundle");
        std::filesystem::create_directories(bundle);
        // Scale 2 needs two pixels a point: a 16-point icon is 32 x 32 pixels, and the @2x in the
        // file name below states the same scale.
        const int pixels = points * 2;
        const graphics::Image icon(pixels, pixels,
                                   std::vector<std::uint32_t>(std::size_t(pixels * pixels), 0xFF000000u), 2);
        // A failed assertion returns from this helper only, so the test would go on with the
        // resources it had before.
        ASSERT_TRUE(icon.pngData()->writeToFile(bundle + "/IconX@2x.png", true));
        useResources(bundle);
    }

    std::shared_ptr<OVAdvisoryNotice> showNotice(const Rect& frame) {
        auto notice = OVAdvisoryNotice::create(frame);
        notice->setText("Turn towards the blue line");
        window->addSubview(notice);
        // Puts the button in its final place, which buttonCenter relies on; until the first layout
        // its frame starts at -15, -15.
        notice->layoutIfNeeded();
        return notice;
    }

    // The centre of the notice's button, in the window.
    static graphics::Point buttonCenter(const OVAdvisoryNotice& notice) {
        const Rect frame = notice.dismissButton()->frame();
        return notice.convertPointToView({frame.midX(), frame.midY()}, nullptr);
    }

    ui::Application::Scope application;
    OVResources::Library::Scope resources; // fresh image caches; the ones before come back after
    testsupport::TemporaryDirectory directory;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 375, 667});
    ui::TouchSynthesis touches{window};
};

} // namespace

TEST_F(OVAdvisoryNoticeTest, ButtonAndLabelTakeTheSafeBoundsSizeFromTheNoticesOrigin) {
    const struct {
        const char* name;
        int iconPoints; // 0: the kit's own "IconX" (24 points)
        EdgeInsets deviceInsets;
        Rect frame;
        Rect button, label;
    } cases[] = {
        {"16-point icon", 16, {}, {0, 0, 375, 60}, {0, 7, 46, 46}, {48, 0, 321, 60}},
        // Safe bounds (0, 44, 375, 60): only their size counts.
        {"below a notch", 16, {44, 0, 0, 0}, {0, 0, 375, 104}, {0, 7, 46, 46}, {48, 0, 321, 60}},
        {"kit icon", 0, {}, {0, 0, 320, 60}, {0, 3, 54, 54}, {56, 0, 258, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the notice is created, because the button already has the icon's size
        // before any layout.
        if (c.iconPoints) useSquareIcon(c.iconPoints);
        window->setDeviceSafeAreaInsets(c.deviceInsets);
        const auto notice = OVAdvisoryNotice::create(c.frame);
        const double side = c.button.size.width;
        // Grown by 15 around the icon until the first layout.
        EXPECT_EQ(notice->dismissButton()->frame(), (Rect{-15, -15, side, side}));
        window->addSubview(notice);
        notice->layoutIfNeeded();
        EXPECT_EQ(notice->dismissButton()->frame(), c.button);
        EXPECT_EQ(notice->label()->frame(), c.label);
        // The notice, the insets and the icon are all undone here, since the next case starts from
        // the same window and a case with 0 icon points expects the kit's bundle.
        notice->removeFromSuperview();
        window->setDeviceSafeAreaInsets({});
        useResources(testsupport::kitResourcesPath());
    }
}

TEST_F(OVAdvisoryNoticeTest, WhiteTextAndAWhiteCrossOnThePrimaryColour) {
    const auto notice = showNotice({0, 0, 375, 60});
    EXPECT_EQ(notice->backgroundColor(), Color::rgba(0.18, 0.48, 0.74, 1));
    EXPECT_EQ(notice->label()->textColor(), Color::white());
    EXPECT_TRUE(notice->label()->adjustsFontSizeToFitWidth());
    EXPECT_EQ(notice->dismissButton()->buttonType(), ui::ButtonType::Custom);

    const auto image = notice->dismissButton()->imageForState(ui::ControlStateNormal);
    ASSERT_NE(image, nullptr);
    // With this mode the button's tint cannot recolour the image, so the white has to be in the
    // pixels themselves, as checked below.
    EXPECT_EQ(image->renderingMode(), graphics::ImageRenderingMode::AlwaysOriginal);
    const auto kitIcon = OVResources::imageNamed("IconX");
    ASSERT_NE(kitIcon, nullptr);
    EXPECT_EQ(image->size(), kitIcon->size());
    int covered = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            const auto pixel = image->pixelAt(x, y);
            // Passes over the faint pixels at the edges of the strokes and the empty ones between
            // them.
            if (pixel.alpha < 128) continue;
            ++covered;
            // Each channel is at most 255, so the sum reaches 765 only when all three are full.
            EXPECT_EQ(pixel.red + pixel.green + pixel.blue, 3 * 255) << x << ", " << y;
        }
    }
    // Without this, a fully transparent image would pass the loop above with nothing compared.
    EXPECT_GT(covered, 0);
}

TEST_F(OVAdvisoryNoticeTest, TheCrossFadesTheNoticeOutThenClearsItsTextAndTellsTheOwner) {
    const struct {
        const char* name;
        std::function<void(ui::TouchSynthesis&, OVAdvisoryNotice&)> act;
    } cases[] = {
        {"one tap", [](ui::TouchSynthesis& t, OVAdvisoryNotice& n) { t.tap(buttonCenter(n)); }},
        {"two taps", [](ui::TouchSynthesis& t, OVAdvisoryNotice& n) { t.doubleTap(buttonCenter(n)); }},
        {"a text during the fade",
         [](ui::TouchSynthesis& t, OVAdvisoryNotice& n) {
             // The new text arrives 0.2 seconds into the fade. It neither stops the fade nor
             // survives it: the checks below expect the text gone and one call, as in the other
             // cases.
             t.tap(buttonCenter(n));
             t.wait(0.2);
             n.setText("Another notice");
             EXPECT_EQ(n.text(), "Another notice");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notice = showNotice({0, 0, 375, 60});
        int told = 0;
        // Captures by reference, so the handler does not keep its own notice alive; the notice and
        // the counter both outlast the clock steps below.
        notice->setDismissalHandler([&] {
            EXPECT_EQ(notice->text(), std::nullopt) << "told once the text is gone";
            ++told;
        });
        c.act(touches, *notice);
        advance(0.1);
        // Read from the presentation layer, which shows the fade under way rather than the value
        // it is heading for.
        const double opacity = notice->layer()->presentationLayer()->opacity();
        EXPECT_GT(opacity, 0);
        EXPECT_LT(opacity, 1);
        EXPECT_TRUE(notice->text().has_value());
        EXPECT_EQ(told, 0) << "the owner is told once the fade ends";
        advance(0.4);
        // Runs whatever the end of the fade has left queued on the main loop before the results
        // are read.
        foundation::RunLoop::main().runPendingTasks();
        EXPECT_EQ(notice->alpha(), 0);
        EXPECT_EQ(notice->text(), std::nullopt);
        // The notice only becomes invisible; it stays in the window until its owner removes it.
        EXPECT_EQ(notice->superview(), window);
        EXPECT_EQ(told, 1) << "the owner is told, once";
        notice->removeFromSuperview();
    }
}

// Text shrinks to fit one line only as far as it stays readable at a
// glance (14 points); beyond that it wraps onto a second line of the band,
// and only what does not fit two lines at that size is cut.
TEST_F(OVAdvisoryNoticeTest, LongTextsShrinkToAReadableSizeThenWrap) {
    const struct {
        const char* name;
        const char* text;
        int lines;
        bool shrinks, cut;
    } cases[] = {
        {"fits", "Reorient yourself to the directions line", 1, false, false},
        {"a little long", "Reorient yourself to the blue directions line", 1, true, false},
        {"long", "Turn around and face the blue line on the map before you go on", 2, false, false},
        {"longer", "Turn around and face the blue line on the map before you follow the next step", 2, true, false},
        {"too long",
         "Turn around and face the blue line on the map before you follow the next step of your route, then walk on "
         "along the corridor until the line turns left at the lifts beside the main entrance",
         2, true, true},
    };
    const auto notice = showNotice({0, 0, 375, 60});
    const auto& label = *notice->label();
    // One notice takes all the texts in turn, so each must also undo the last one's fitting: the
    // third is back at full size, on two lines, after the second was shrunk.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notice->setText(c.text);
        notice->layoutIfNeeded();
        EXPECT_EQ(label.numberOfLines(), c.lines);
        // The label's font keeps its nominal size; the size drawn is that multiplied by the scale
        // factor.
        const double fontSize = label.font().pointSize() * label.actualScaleFactor();
        EXPECT_GE(fontSize, 14 - 1e-9);
        EXPECT_EQ(fontSize < label.font().pointSize(), c.shrinks) << fontSize;
        // The text as the label sets it: at that size, in its bounds.
        graphics::TextAttributes attributes;
        attributes.font = label.font().withSize(fontSize);
        // Sets the text again, independently of the label, to learn how many lines it really fills
        // and whether its tail is cut, which numberOfLines alone does not tell.
        const graphics::TextLayout drawn(graphics::AttributedText(c.text, attributes), label.bounds().size,
                                         label.numberOfLines(), true);
        EXPECT_EQ(drawn.lines().size(), std::size_t(c.lines));
        EXPECT_EQ(drawn.isTruncated(), c.cut);
        EXPECT_LE(drawn.size().width, label.bounds().size.width);
    }
}

// A short, a long and a too long notice across the top of a white map, 60
// points high as the map view makes them: one line, two lines, two lines
// cut at the tail. The white text must stay readable over any map: the band
// is opaque (at 0.8 alpha over white it measured 3.2:1).
TEST_F(OVAdvisoryNoticeTest, AsDrawnOverALightMap) {
    const auto map = std::make_shared<ui::View>(Rect{0, 0, 375, 220});
    map->setBackgroundColor(Color::white());
    window->addSubview(map);
    const char* texts[] = {
        "Reorient yourself to the directions line",
        "Turn around and face the blue line on the map before you follow the next step",
        ("Turn around and face the blue line on the map before you follow the next step of your route, then walk on "
         "along the corridor until the line turns left at the lifts"),
    };
    double top = 0;
    for (const char* text : texts) {
        const auto notice = OVAdvisoryNotice::create({0, top, 375, 60});
        notice->setText(text);
        map->addSubview(notice);
        // Leaves 20 points of map between the bands: they start at 0, 80 and 160, and the last
        // ends at 220, the map's height.
        top += 80;
    }
    map->layoutIfNeeded();
    const auto image = ui::Renderer(2).renderView(*map);
    EXPECT_SNAPSHOT(*image, "advisory_notices", 8);

    // Point (370, 2) in pixels at scale 2. It lies just past the label, which ends 6 short of the
    // right end at 369, so the sample is band colour without any text.
    const auto band = image->pixelAt(2 * 370, 2 * 2);
    const Color drawn = Color::rgba(band.red / 255.0, band.green / 255.0, band.blue / 255.0, 1);
    // 4.5:1 is the WCAG AA minimum for text of normal size.
    EXPECT_GE(testsupport::contrastRatio(Color::white(), drawn), 4.5);
}
