// The pieces of the floating map controls: the map button (states, loading,
// touch area), the control background and the map label (caption rules and
// the loading state without a flicker), drawn over a light map.

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/MapView/OVMapButton.h"
#include "Classes/MapView/OVMapControlBackgroundView.h"
#include "Classes/MapView/OVMapLabel.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/AccessibilitySettings.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Sets up single pieces directly, without a map view or a service, and checks their state or a
// drawn picture. The kit's resources are loaded first, as the buttons take their icons from them.
// Maps are built from small JSON records. Delayed changes happen only when a test moves the manual
// clock on and then runs the main loop's pending tasks, so a test decides how much of a delay has
// passed before it looks.
class MapControlPieces : public uitests::AnimationTestFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        testsupport::useKitResources();
    }
    // A nullopt leaves the field out of the record, while an empty string is written as such, so
    // tests can tell a missing name from an empty one.
    static OVMapPtr mapNamed(std::optional<std::string> group, std::optional<std::string> name) {
        foundation::JSON json = {{"id", "m"}};
        if (group) json["group_name"] = *group;
        if (name) json["name"] = *name;
        return OVMap::mapWithJSON(json, OVEditorKey::keyWithIdentifier(std::string("venue-1")));
    }
    void pump(double seconds) {
        advance(seconds);
        foundation::RunLoop::main().runPendingTasks();
    }
};

TEST_F(MapControlPieces, TheCaptionNamesBuildingAndFloorOrWhicheverIsThere) {
    const auto label = OVMapLabel::create({0, 0, 240, OVDMapLabelSize});
    const struct {
        std::optional<std::string> group, name;
        std::optional<std::string> caption;
    } cases[] = {
        {"Building A", "Level 2", "Building A - Level 2"},
        {"Building A", std::nullopt, "Building A"},
        {std::nullopt, "Level 2", "Level 2"},
        {"", "", std::nullopt},
    };
    // One label serves all cases, so each caption also has to replace the one before. Two empty
    // names give no text at all, not a lone " - ".
    for (const auto& c : cases) {
        label->setMap(mapNamed(c.group, c.name));
        EXPECT_EQ(label->buildingLabel()->text(), c.caption) << c.group.value_or("-") << "/" << c.name.value_or("-");
    }
}

TEST_F(MapControlPieces, ALoadingMessageSetAgainWithinAMomentKeepsTheIndicator) {
    const auto label = OVMapLabel::create({0, 0, 240, OVDMapLabelSize});
    label->setMap(mapNamed("Main building", "Ground floor"));
    label->setLoadingMessage("Loading map");
    EXPECT_EQ(label->buildingLabel()->alpha(), 0);
    EXPECT_TRUE(label->spinner()->isAnimating());
    // Clearing the message starts the wait of 0.3 s. The new message comes after 0.1 s, and the
    // 0.5 s that follow run well past the moment at which the indicator would have gone, so that
    // end has to be called off.
    label->setLoadingMessage(std::nullopt);
    pump(0.1);
    label->setLoadingMessage("Loading placemarks");
    pump(0.5);
    EXPECT_TRUE(label->spinner()->isAnimating()) << "no flicker: the message came back within 0.3 s";
    EXPECT_EQ(label->loadingLabel()->text(), std::optional<std::string>("Loading placemarks"));
    // An empty message ends the loading as nullopt does. After 0.2 s the wait still runs; after
    // 0.4 s it is over and the caption is back.
    label->setLoadingMessage("");
    pump(0.2);
    EXPECT_EQ(label->buildingLabel()->alpha(), 0) << "still loading 0.2 s on";
    pump(0.2);
    EXPECT_EQ(label->buildingLabel()->alpha(), 1);
    // The map was set once, before any message, and its caption outlasts the loading.
    EXPECT_EQ(label->buildingLabel()->text(), std::optional<std::string>("Main building - Ground floor"));
}

TEST_F(MapControlPieces, AButtonTakesTouchesAroundItsEdgeButNoneWhileTransparent) {
    const auto button = OVMapButton::buttonWithImage(OVResources::imageNamed("IconLocation"));
    EXPECT_EQ(button->bounds().size.width, OVDMapButtonSize);
    // Left of the button 15 points still count and 25 do not, so the edge of the touch area lies
    // between the two.
    EXPECT_TRUE(button->pointInside({-15, 24}, nullptr));
    EXPECT_FALSE(button->pointInside({-25, 24}, nullptr));
    // Almost, but not quite, zero. The point tested next is well inside the button, so only the
    // transparency can make it refuse.
    button->setAlpha(0.005);
    EXPECT_FALSE(button->pointInside({24, 24}, nullptr));
    button->setLoading(true);
    EXPECT_TRUE(button->spinner()->isAnimating());
    EXPECT_FALSE(button->imageForState(ui::ControlStateNormal)) << "the icon gives way to the spinner";
}

TEST_F(MapControlPieces, UnderReducedTransparencyTheBackgroundIsDimmedBlack) {
    ui::AccessibilitySettings::Scope settings;
    // Declared before the setting is changed, and the setting is changed before the background is
    // created, so the view finds it in force from the start.
    ui::AccessibilitySettings::setReduceTransparencyEnabled(true);
    const auto background = OVMapControlBackgroundView::create({0, 0, 48, 48});
    // The colour is optional: the test stops here if there is none, as the next line dereferences
    // it.
    ASSERT_TRUE(background->backgroundView()->backgroundColor());
    EXPECT_EQ(*background->backgroundView()->backgroundColor(), graphics::Color::black().withAlpha(0.35));
    EXPECT_EQ(background->backgroundView()->layer()->cornerRadius(), OVDMapButtonRadius);
}

// One picture holds a plain, a selected and a loading button in a row, with a caption and a
// loading label below them.
TEST_F(MapControlPieces, AsDrawnOverALightMap) {
    const auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 300, 160});
    window->setBackgroundColor(graphics::Color::rgba(0.93, 0.91, 0.86));
    window->makeKeyAndVisible();
    const auto location = OVMapButton::buttonWithImage(OVResources::imageNamed("IconLocation"));
    location->setFrame({20, 20, OVDMapButtonSize, OVDMapButtonSize});
    const auto levels = OVMapButton::buttonWithImage(OVResources::imageNamed("IconLevels"));
    levels->setFrame({88, 20, OVDMapButtonSize, OVDMapButtonSize});
    levels->setSelectedBackgroundColor(graphics::Color::rgba(0.18, 0.47, 0.80));
    levels->setSelected(true);
    const auto loading = OVMapButton::buttonWithImage(OVResources::imageNamed("IconLocation"));
    loading->setFrame({156, 20, OVDMapButtonSize, OVDMapButtonSize});
    loading->setLoading(true);
    const auto caption = OVMapLabel::create({20, 84, 260, OVDMapLabelSize});
    caption->setMap(mapNamed("Main building", "First floor"));
    const auto busy = OVMapLabel::create({20, 122, 260, OVDMapLabelSize});
    // This label has no map, so the picture shows the loading state without a caption behind it.
    busy->setLoadingMessage("Loading the floor plan");
    // The element type is spelled out because buttons and labels have different pointer types,
    // from which a bare braced list could not deduce one.
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>{location, levels, loading, caption, busy})
        window->addSubview(view);
    window->layoutIfNeeded();
    const ui::Renderer renderer(2);
    const auto image = renderer.renderView(*window);
    ASSERT_TRUE(image);
    EXPECT_SNAPSHOT(*image, "map_control_pieces", 8);
}

} // namespace
