/*
 * Exercises a vertical strip of image or title buttons with thin separators between them. The
 * tests build a strip, lay it out, and then tap, remove, replace or load segments while checking
 * views, selection, events and actions together. Theme, image caches, accessibility settings and
 * the resource path are shared by the whole process, so the fixture gives each test its own state
 * and puts the path back afterwards. Two small icons drawn in code stand for segment images, and
 * single pixels of them show which colour was applied.
 */
#include "controls/Controls/OVDVerticalSegmentedControl/OVDVerticalSegmentedControl.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/FontTextStyle.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/Text/FontMetrics.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/AccessibilitySettings.h"
#include "Platform/UI/Views/ImageView.h"
#include "Tests/Platform/UI/ControlsTestFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "controls/Helpers/OVDResources.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using graphics::Color;
using graphics::Rect;
using Pixel = graphics::Image::Pixel;

namespace {

// A location arrow: a triangle pointing up and to the right, in black.
graphics::ImagePtr arrowIcon() {
    // Scale 2 makes 40 by 40 pixels out of 20 by 20 points.
    graphics::Context context({20, 20}, 2);
    graphics::Path path;
    path.moveTo({18, 2});
    path.lineTo({2, 9});
    path.lineTo({10, 10});
    path.lineTo({11, 18});
    path.closeSubpath();
    context.setFillColor(Color::black());
    context.fill(path);
    return context.makeImage();
}

// Floors: three stacked bars, in black.
graphics::ImagePtr floorsIcon() {
    graphics::Context context({20, 20}, 2);
    context.setFillColor(Color::black());
    // The bars start at 3, 9 and 15 and are 3 high, so the last one ends at 18, inside the
    // 20-point image.
    for (int bar = 0; bar < 3; ++bar) context.fill(Rect{3, 3 + bar * 6.0, 14, 3});
    return context.makeImage();
}

// The pixel at a point well inside the arrow's shape.
Pixel insideArrow(const graphics::ImagePtr& image) {
    // The point (12, 8) is multiplied by the image's scale, so at scale 2 pixel (24, 16) is read
    // and the check holds for other scales too.
    return image->pixelAt(int(12 * image->scale()), int(8 * image->scale()));
}

// Rounds to the nearest of 0 to 255, so 0.5 gives 128. Alpha is fixed at 255, so this suits
// colours without transparency.
Pixel opaque(const Color& color) {
    const auto channel = [](double c) { return std::uint8_t(std::lround(c * 255)); };
    return {channel(color.r), channel(color.g), channel(color.b), 255};
}

// The reason of the exception `call` throws; "" when it throws none.
std::string failure(const std::function<void()>& call) {
    // Only the foundation exception is caught; another type passes through and fails the test.
    // Callers compare the result with a message, so a call that throws nothing fails as well.
    try {
        call();
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.name(), foundation::InternalInconsistencyException);
        return e.reason();
    }
    return "";
}

class OVDVerticalSegmentedControlTest : public uitests::ControlsTestFixture {
protected:
    // This body runs after the scopes below have been set up, and the destructor's body runs
    // before they end, so both clear the caches while the test's own ones are in place.
    OVDVerticalSegmentedControlTest() { useResources(testsupport::kitResourcesPath()); }
    ~OVDVerticalSegmentedControlTest() override { useResources(testsupport::kitResourcesPath()); }

    // The controls library's images are cached by name, misses included.
    static void useResources(const std::string& bundlePath) {
        // The path changes and the caches are emptied together, because a name already looked up
        // in the old bundle would otherwise keep its old result.
        foundation::Bundle::setKitResourcesPath(bundlePath);
        OVDResources::didReceiveMemoryWarning();
    }

    // The strip at (20, 20) of the window, laid out.
    std::shared_ptr<OVDVerticalSegmentedControl> show(const std::vector<OVDVerticalSegment>& segments) {
        // Just the left and top edges are pinned below, so the width and height that the tests
        // measure come from the strip itself.
        auto strip = OVDVerticalSegmentedControl::create(segments);
        window->addSubview(strip);
        ui::LayoutConstraint::activateConstraints({
            strip->leftAnchor()->constraintEqualToAnchor(window->leftAnchor(), 20),
            strip->topAnchor()->constraintEqualToAnchor(window->topAnchor(), 20),
        });
        window->layoutIfNeeded();
        return strip;
    }

    // Taps the middle of the view, converted to window coordinates.
    void tap(const ui::View& view) {
        touches.tap(view.convertPointToView({view.bounds().midX(), view.bounds().midY()}, nullptr));
    }

    // The counted runs of an action.
    OVDVerticalSegmentItem item(const graphics::ImagePtr& image, int& runs) {
        // The action keeps a reference to the caller's counter, so the counter must live as long
        // as the strip can run the action.
        return {image, [&runs] { ++runs; }, std::nullopt};
    }

    // The background test ends with reduce motion still on and relies on this scope to keep that
    // from later tests.
    ui::AccessibilitySettings::Scope accessibility;
    // A fresh shared theme and image caches; the ones before come back after.
    OVDTheme::Scope theme;
    OVDResources::Library::Scope resources;
    graphics::ImagePtr arrow = arrowIcon();
    graphics::ImagePtr floors = floorsIcon();
};

} // namespace

TEST_F(OVDVerticalSegmentedControlTest, StacksButtonsWithSeparatorsBetween) {
    auto strip = show({arrow, floors});
    ASSERT_EQ(strip->numberOfSegments(), 2);
    EXPECT_EQ(OVDVerticalSegmentedControlWidth, 48);
    EXPECT_EQ(OVDVerticalSegmentedControlRadius, 11);
    EXPECT_EQ(OVDVerticalSegmentedDropShadow, 5.5);
    const auto& buttons = strip->segmentButtons();
    const auto& arranged = strip->stackView()->arrangedSubviews();
    ASSERT_EQ(arranged.size(), 3u);
    EXPECT_EQ(arranged[0], buttons[0]);
    EXPECT_EQ(arranged[2], buttons[1]);
    EXPECT_EQ(arranged[1]->tag(), 1002);
    EXPECT_EQ(*arranged[1]->backgroundColor(), Color::white(0.85f));
    EXPECT_EQ(arranged[1]->frame().size, (graphics::Size{48, 1}));

    // The first button covers 5 to 45 and the second 54 to 94. The 9 points between them hold the
    // separator, and 5 more below give 99.
    EXPECT_EQ(strip->frame(), (Rect{20, 20, 48, 99}));
    EXPECT_EQ(buttons[0]->frame(), (Rect{0, 5, 48, 40}));
    EXPECT_EQ(buttons[1]->frame(), (Rect{0, 54, 48, 40}));
    // The tag comes from the address of the image object and not from its pixels, so one image
    // used twice gives two equal tags.
    EXPECT_EQ(buttons[0]->tag(), int(std::hash<const graphics::Image*>{}(arrow.get())));
    EXPECT_EQ(buttons[1]->tag(), int(std::hash<const graphics::Image*>{}(floors.get())));
    EXPECT_EQ(buttons[0]->contentEdgeInsets(), (graphics::EdgeInsets{6, 8, 6, 8}));

    // Images keep their size, drawn in the theme's colour and dark grey while pressed.
    const auto normal = buttons[0]->imageForState(ui::ControlStateNormal);
    EXPECT_EQ(normal->size(), arrow->size());
    EXPECT_EQ(insideArrow(normal), opaque(Color::black()));
    // The source icon is black, so dark grey here proves that the image was drawn anew in another
    // colour.
    EXPECT_EQ(insideArrow(buttons[0]->imageForState(ui::ControlStateHighlighted)), opaque(Color::darkGray()));
}

TEST_F(OVDVerticalSegmentedControlTest, HeightGrowsBy49PointsASegment) {
    for (std::size_t n : {1u, 3u}) {
        SCOPED_TRACE(n);
        auto strip = show(std::vector<OVDVerticalSegment>(n, OVDVerticalSegment{std::string("1")}));
        // 50 for one segment and 148 for three, in line with the 99 measured for two.
        EXPECT_EQ(strip->frame().size, (graphics::Size{48, 49.0 * double(n) + 1}));
        strip->removeFromSuperview();
    }
}

TEST_F(OVDVerticalSegmentedControlTest, TitleSegmentsUseTheCaptionFontAndTheThemeColour) {
    // The empty element takes up no index, so the title after it becomes segment 0.
    auto strip = show({std::monostate{}, std::string("2")});
    ASSERT_EQ(strip->numberOfSegments(), 1) << "an element of another kind is skipped";
    const auto& button = strip->segmentButtons()[0];
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "2");
    EXPECT_EQ(button->titleLabel()->font(), ui::preferredFontForTextStyle(graphics::FontTextStyle::Caption1));
    EXPECT_EQ(button->titleColorForState(ui::ControlStateNormal), Color::black());
    EXPECT_EQ(button->titleColorForState(ui::ControlStateHighlighted), Color::darkGray());
    EXPECT_EQ(button->tag(), int(std::hash<std::string>{}("2")));

    auto nothing = OVDVerticalSegmentedControl::create({std::monostate{}});
    // The list is not empty, so create accepts it, but its one element is skipped and the count
    // stays at -1. A strip emptied later reports 0 instead.
    EXPECT_EQ(nothing->numberOfSegments(), -1) << "no segment was ever added";
}

TEST_F(OVDVerticalSegmentedControlTest, WithoutASecondaryColourEverythingIsDarkGrey) {
    // Changes the shared theme before the strip is built. The fixture's theme scope keeps the
    // change inside this test.
    OVDTheme::sharedTheme()->setSecondaryColor(std::nullopt);
    auto strip = show({std::string("2"), arrow});
    EXPECT_EQ(strip->themeColor(), Color::darkGray());
    EXPECT_EQ(strip->segmentButtons()[0]->titleColorForState(ui::ControlStateNormal), Color::darkGray());
    EXPECT_EQ(insideArrow(strip->segmentButtons()[1]->imageForState(ui::ControlStateNormal)),
              opaque(Color::darkGray()));
}

TEST_F(OVDVerticalSegmentedControlTest, ATapSelectsOnceAndRunsTheActionEveryTime) {
    int arrowRuns = 0, floorsRuns = 0;
    auto strip = show({item(arrow, arrowRuns), item(floors, floorsRuns)});
    auto changes = countEvents(*strip);

    tap(*strip->segmentButtons()[1]);
    EXPECT_EQ(strip->selectedSegmentIndex(), 1);
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(floorsRuns, 1);

    // The second tap finds the segment already selected, so no event is sent, yet the action runs
    // again.
    tap(*strip->segmentButtons()[1]);
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(floorsRuns, 2);
    EXPECT_EQ(arrowRuns, 0);

    strip->setSelectedSegmentIndex(0);
    EXPECT_EQ(*changes, 1) << "setting the index sends nothing";
}

// Equal tags (here: the same image twice) must not make one segment run
// the other's action.
TEST_F(OVDVerticalSegmentedControlTest, ActionsBelongToTheirButtonsEvenWithEqualTags) {
    int firstRuns = 0, secondRuns = 0;
    // Two segments with one image have equal tags, so a lookup by tag would find the same action
    // for both.
    auto strip = show({item(arrow, firstRuns), item(arrow, secondRuns)});
    const auto first = strip->segmentButtons()[0], second = strip->segmentButtons()[1];
    ASSERT_EQ(first->tag(), second->tag());

    tap(*first);
    tap(*second);
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);

    strip->addAction([&secondRuns] { secondRuns += 10; }, second);
    tap(*second);
    // 1 + 10 = 11; it would be 12 if the old action still ran as well.
    EXPECT_EQ(secondRuns, 11) << "a new action replaces the button's own";

    strip->removeSegmentAtIndex(0);
    // Removing the first segment drops its action alone. The second one, despite its equal tag,
    // still adds 10 and reaches 21.
    EXPECT_FALSE(strip->actionForButton(*first));
    tap(*second);
    EXPECT_EQ(secondRuns, 21);
    EXPECT_EQ(firstRuns, 1);
}

TEST_F(OVDVerticalSegmentedControlTest, RemovalTakesTheSeparatorNextToTheSegment) {
    struct Case {
        std::size_t removed;
        std::size_t kept;
    };
    // The first case takes the separator after the segment, the second the one before it, so
    // neither end is left with a stray line.
    for (const Case c : {Case{0, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.removed);
        auto strip = show({arrow, floors});
        auto changes = countEvents(*strip);
        // Index 1 is the kept segment in the first case and the removed one in the second. Both
        // must end with no selection, and silently.
        strip->setSelectedSegmentIndex(1);
        const auto kept = strip->segmentButtons()[c.kept];
        const auto removed = strip->segmentButtons()[c.removed];
        // Fetched before the removal, since the separator can no longer be reached through the
        // stack afterwards.
        const auto separator = strip->stackView()->arrangedSubviews()[1];

        strip->removeSegmentAtIndex(c.removed);
        EXPECT_EQ(strip->stackView()->arrangedSubviews(), (std::vector<ui::ViewPtr>{kept}));
        EXPECT_EQ(strip->segmentButtons(), (std::vector<std::shared_ptr<OVDVerticalButton>>{kept}));
        EXPECT_EQ(separator->superview(), nullptr);
        EXPECT_EQ(removed->superview(), nullptr);
        EXPECT_EQ(strip->selectedSegmentIndex(), -1);
        EXPECT_EQ(*changes, 0);
        // One segment is left, so index 1 is now just past the end.
        EXPECT_EQ(failure([&] { strip->removeSegmentAtIndex(1); }), "Out of bounds segment request");
        strip->removeFromSuperview();
    }
}

TEST_F(OVDVerticalSegmentedControlTest, UpdatingReplacesEverySegment) {
    auto strip = show({std::string("1"), std::string("2"), std::string("3")});
    // A copy of the list, which keeps the old buttons alive so that their missing superview can be
    // checked after the update.
    const auto old = strip->segmentButtons();
    tap(*old[2]);
    ASSERT_EQ(strip->selectedSegmentIndex(), 2);

    strip->updateSegments({arrow, floors});
    window->layoutIfNeeded();
    const auto& arranged = strip->stackView()->arrangedSubviews();
    ASSERT_EQ(arranged.size(), 3u);
    EXPECT_EQ(arranged[0], strip->segmentButtons()[0]);
    EXPECT_EQ(arranged[1]->tag(), 1002);
    EXPECT_EQ(arranged[2], strip->segmentButtons()[1]);
    EXPECT_EQ(strip->selectedSegmentIndex(), -1);
    for (const auto& button : old) EXPECT_EQ(button->superview(), nullptr);
    EXPECT_EQ(strip->frame().size.height, 99);

    // An empty list is allowed here and clears the strip, although create refuses one.
    strip->updateSegments({});
    EXPECT_EQ(strip->numberOfSegments(), 0);
    EXPECT_TRUE(strip->stackView()->arrangedSubviews().empty());
}

TEST_F(OVDVerticalSegmentedControlTest, SpinningHidesTheContentAndStoppingRestoresIt) {
    auto strip = show({std::string("1"), arrow});
    // Starting twice must not save the already hidden title and image as the content to bring
    // back; one stop has to restore the originals in both cases.
    for (int starts : {1, 2}) {
        for (long index : {0L, 1L}) {
            SCOPED_TRACE(std::to_string(starts) + " starts, segment " + std::to_string(index));
            const auto& button = strip->segmentButtons()[std::size_t(index)];
            // Null for the title segment, which is why the image checks below split into two
            // branches.
            const auto image = button->imageForState(ui::ControlStateNormal);
            const auto color = button->titleColorForState(ui::ControlStateNormal);

            for (int i = 0; i < starts; ++i) strip->animateLoading(true, index);
            EXPECT_TRUE(button->spinnerView()->isAnimating());
            EXPECT_FALSE(button->spinnerView()->isHidden());
            // Centred in the 48 by 40 button: (48 - 20) / 2 = 14 and (40 - 20) / 2 = 10.
            EXPECT_EQ(button->spinnerView()->frame(), (Rect{14, 10, 20, 20}));
            EXPECT_EQ(button->titleColorForState(ui::ControlStateNormal), Color::clear());
            if (image) {
                // A see-through image of equal size and scale stands in while loading, so the
                // button's content keeps its dimensions.
                const auto hidden = button->imageForState(ui::ControlStateNormal);
                EXPECT_EQ(hidden->size(), image->size());
                EXPECT_EQ(hidden->scale(), image->scale());
                EXPECT_EQ(insideArrow(hidden).alpha, 0);
            } else {
                EXPECT_EQ(button->imageForState(ui::ControlStateNormal), nullptr);
            }

            strip->animateLoading(false, index);
            EXPECT_FALSE(button->spinnerView()->isAnimating());
            EXPECT_TRUE(button->spinnerView()->isHidden());
            EXPECT_EQ(button->imageForState(ui::ControlStateNormal), image);
            EXPECT_EQ(button->titleColorForState(ui::ControlStateNormal), color);
            // The saved image is let go after the stop, so the next start saves the current one
            // afresh.
            EXPECT_EQ(button->imageReference(), nullptr);
        }
    }

    // The count is one past the last index. Both calls are ignored without an exception, unlike a
    // removal that is out of bounds.
    strip->animateLoading(true, strip->numberOfSegments());
    strip->animateLoading(true, -1);
    for (const auto& button : strip->segmentButtons()) EXPECT_FALSE(button->spinnerView()->isAnimating());
}

TEST_F(OVDVerticalSegmentedControlTest, AccessibilitySettingsShapeTheBackground) {
    auto strip = show({arrow});
    EXPECT_TRUE(strip->isBlurEnabled());
    EXPECT_EQ(strip->backgroundColor(), Color::clear());
    // The shadow reaches outside the strip, so the strip must not clip. The blur view rounds and
    // clips its own corners instead.
    EXPECT_FALSE(strip->clipsToBounds());
    const auto& blur = strip->blurryView();
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->effect(), ui::BlurEffectStyle::ExtraLight);
    EXPECT_EQ(blur->frame(), strip->bounds());
    EXPECT_EQ(blur->layer()->cornerRadius(), 11);
    EXPECT_TRUE(blur->clipsToBounds());
    ASSERT_EQ(strip->subviews().size(), 3u) << "blur, shadow and stack";
    const auto shadow = std::dynamic_pointer_cast<ui::ImageView>(strip->subviews()[1]);
    ASSERT_TRUE(shadow && shadow->image());
    EXPECT_EQ(shadow->image()->capInsets(), (graphics::EdgeInsets{18, 18, 18, 18}));
    // The strip with one segment is 48 by 50, and 5.5 more on each side gives 59 by 61, starting
    // at -5.5.
    EXPECT_EQ(shadow->frame(), (Rect{-5.5, -5.5, 59, 61}));

    ui::AccessibilitySettings::setReduceTransparencyEnabled(true);
    EXPECT_FALSE(show({arrow})->isBlurEnabled());
    // The strip was built with its blur on, but while transparency is reduced even an explicit
    // request leaves it off.
    strip->setBlurEnabled(true);
    EXPECT_FALSE(strip->isBlurEnabled());
    // Switched off again so that the part below shows the effect of reduced motion alone.
    ui::AccessibilitySettings::setReduceTransparencyEnabled(false);

    ui::AccessibilitySettings::setReduceMotionEnabled(true);
    auto plain = show({arrow});
    EXPECT_EQ(plain->backgroundColor(), Color::white());
    EXPECT_EQ(plain->blurryView(), nullptr);
    EXPECT_EQ(plain->subviews(), (std::vector<ui::ViewPtr>{plain->stackView()})) << "no shadow";
}

TEST_F(OVDVerticalSegmentedControlTest, MisuseFailsWithItsMessage) {
    EXPECT_EQ(failure([] { OVDVerticalSegmentedControl::create({}); }),
              "Must provide segments for this control to work");
    // The list has an element, so the check for an empty list passes, and the item fails because
    // it holds no image.
    EXPECT_EQ(failure([] { OVDVerticalSegmentedControl::create({OVDVerticalSegmentItem{}}); }),
              "Must have at least an image key");
}

TEST_F(OVDVerticalSegmentedControlTest, AccessibilityLabelsAreLocalizedByTheControlsBundle) {
    testsupport::TemporaryDirectory directory;
    const std::string bundle = directory.file("OrvaneResources.bundle");
    std::filesystem::create_directories(bundle + "/en.lproj");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // bundle is read.
    std::ofstream(bundle + "/en.lproj/Localizable.strings") << "\"Floors\" = \"Levels\";\n";
    // Comes before the strip is created, because the labels are looked up while its segments are
    // built.
    useResources(bundle);

    auto strip = OVDVerticalSegmentedControl::create(
        {OVDVerticalSegmentItem{floors, {}, "Floors"}, OVDVerticalSegmentItem{arrow, {}, "Where am I"}});
    EXPECT_EQ(strip->segmentButtons()[0]->accessibilityLabel(), "Levels");
    // The strings file has no entry for this label, so the text itself is used.
    EXPECT_EQ(strip->segmentButtons()[1]->accessibilityLabel(), "Where am I");
    // An item with an empty function counts as having no action.
    EXPECT_FALSE(strip->actionForButton(*strip->segmentButtons()[0]));
}

TEST_F(OVDVerticalSegmentedControlTest, Snapshot) {
    auto host = std::make_shared<ui::View>(Rect{0, 0, 100, 150});
    host->setBackgroundColor(Color::rgba(0.80, 0.86, 0.80));
    window->addSubview(host);
    auto strip = OVDVerticalSegmentedControl::create({arrow, floors});
    host->addSubview(strip);
    // Leaves 26 points on either side, as 26 + 48 + 26 = 100, and room around the strip for the
    // shadow that spreads beyond it.
    ui::LayoutConstraint::activateConstraints({
        strip->leftAnchor()->constraintEqualToAnchor(host->leftAnchor(), 26),
        strip->topAnchor()->constraintEqualToAnchor(host->topAnchor(), 25),
    });
    // Stops here if the shadow image did not load, so a missing resource is named before a picture
    // comparison could fail for it.
    ASSERT_TRUE(std::dynamic_pointer_cast<ui::ImageView>(strip->subviews()[1])->image()) << "the drop shadow";
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*host), "vertical_strip", 8);
}
