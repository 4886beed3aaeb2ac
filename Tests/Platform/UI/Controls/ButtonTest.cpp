/*
 * Checks how a button picks, measures, places and draws its title and image. A typical test sets
 * content per control state, then compares what the button reports with what its title label and
 * image view hold, so that answer and display can't drift apart. Expected layouts are worked out
 * from the title's measured size, because that depends on the font. The tap test runs real touches
 * through a window, and the last test compares a rendered picture with a stored snapshot.
 */
#include "Platform/UI/Controls/Button.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using graphics::Color;
using graphics::Image;
using graphics::ImagePtr;
using graphics::Rect;
using graphics::Size;
using ui::Button;
using ui::ButtonType;

namespace {

// Makes a new image object on each call, even for equal arguments. Tests compare the pointers, so
// a match means the very same image, not just equal pixels. A 20 × 10 image gets a vector of 200
// copies of `pixel`.
ImagePtr solidImage(int width, int height, std::uint32_t pixel) {
    return std::make_shared<Image>(width, height, std::vector<std::uint32_t>(std::size_t(width * height), pixel));
}

constexpr unsigned kSelectedHighlighted = ui::ControlStateSelected | ui::ControlStateHighlighted;

// Puts the button into the given state.
void enterState(Button& button, unsigned state) {
    // All three flags are set on each call, also to false, so nothing is left over from the state
    // entered before.
    button.setHighlighted(state & ui::ControlStateHighlighted);
    button.setSelected(state & ui::ControlStateSelected);
    button.setEnabled(!(state & ui::ControlStateDisabled));
}

} // namespace

TEST(ButtonTest, StatesWithoutTheirOwnContentFallBackToNormal) {
    const auto normalImage = solidImage(1, 1, 0xFF000001u), selectedImage = solidImage(1, 1, 0xFF000002u);
    const auto button = Button::buttonWithType(ButtonType::Custom);
    button->setTitle("Normal", ui::ControlStateNormal);
    button->setTitle("Selected", ui::ControlStateSelected);
    button->setTitle("Pressed", ui::ControlStateHighlighted);
    button->setImage(normalImage, ui::ControlStateNormal);
    button->setImage(selectedImage, ui::ControlStateSelected);
    // The image view shows the images as they are.
    button->setAdjustsImageWhenHighlighted(false);
    // With an adjustment on, the view could hold a changed copy, and comparing its pointer with
    // the case's image would fail.
    button->setAdjustsImageWhenDisabled(false);

    // Title and image fall back separately: highlighted has a title but no image of its own, so it
    // gives "Pressed" with the normal image.
    const struct {
        unsigned state;
        std::string title;
        ImagePtr image;
    } cases[] = {
        {ui::ControlStateNormal, "Normal", normalImage},
        {ui::ControlStateHighlighted, "Pressed", normalImage},
        {ui::ControlStateSelected, "Selected", selectedImage},
        {ui::ControlStateDisabled, "Normal", normalImage},
        // Combined states fall back to normal, not to one of their parts.
        {kSelectedHighlighted, "Normal", normalImage},
    };
    for (const auto& c : cases) {
        // These two lookups name the state and run before the button enters it, so they mustn't
        // depend on its present state.
        EXPECT_EQ(button->titleForState(c.state), c.title) << "state " << c.state;
        EXPECT_EQ(button->imageForState(c.state), c.image) << "state " << c.state;
        enterState(*button, c.state);
        EXPECT_EQ(button->currentTitle(), c.title) << "state " << c.state;
        EXPECT_EQ(button->titleLabel()->text(), c.title) << "state " << c.state;
        EXPECT_EQ(button->imageView()->image(), c.image) << "state " << c.state;
    }
    // No background image was set for any state, so the fallback to normal finds nothing either
    // and the result is null.
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStateSelected), nullptr);
}

TEST(ButtonTest, AnAttributedTitleWinsOverThePlainOne) {
    const auto button = Button::buttonWithType(ButtonType::System);
    button->setTitle("Plain", ui::ControlStateNormal);
    button->setAttributedTitle(graphics::AttributedText("Fancy", {}), ui::ControlStateNormal);
    EXPECT_EQ(button->currentTitle(), "Fancy");
    EXPECT_EQ(button->titleLabel()->text(), "Fancy");
    // An empty optional takes the attributed title away. The plain title isn't set again, so it
    // must have been kept underneath.
    button->setAttributedTitle(std::nullopt, ui::ControlStateNormal);
    EXPECT_EQ(button->titleLabel()->text(), "Plain");
}

TEST(ButtonTest, TitleColourByTypeAndHighlight) {
    const Color tint = Color::red();
    // A system button shows its tint, faded to alpha 0.2 while highlighted; a custom one stays
    // white and ignores the tint. A colour set for the highlighted state wins for both types and
    // is shown unfaded.
    const struct {
        ButtonType type;
        std::optional<Color> highlightedColour;
        bool highlighted;
        Color expected;
    } cases[] = {
        {ButtonType::System, std::nullopt, false, tint},
        {ButtonType::System, std::nullopt, true, tint.withAlpha(0.2)},
        {ButtonType::System, Color::green(), true, Color::green()},
        {ButtonType::Custom, std::nullopt, false, Color::white()},
        {ButtonType::Custom, std::nullopt, true, Color::white()},
        {ButtonType::Custom, Color::green(), true, Color::green()},
    };
    for (const auto& c : cases) {
        const auto button = Button::buttonWithType(c.type);
        button->setTintColor(tint);
        button->setTitle("Go", ui::ControlStateNormal);
        button->setTitleColor(c.highlightedColour, ui::ControlStateHighlighted);
        button->setHighlighted(c.highlighted);
        EXPECT_EQ(button->currentTitleColor(), c.expected) << "type " << int(c.type) << " " << c.highlighted;
        EXPECT_EQ(button->titleLabel()->textColor(), c.expected) << "type " << int(c.type) << " " << c.highlighted;
    }
}

TEST(ButtonTest, ASystemButtonsTitleFollowsTheInheritedTint) {
    const auto container = std::make_shared<ui::View>(Rect{0, 0, 100, 100});
    const auto button = Button::buttonWithType(ButtonType::System);
    button->setTitle("Go", ui::ControlStateNormal);
    container->addSubview(button);
    // The tint is set after the button has joined the container, and the button has none of its
    // own. The label must follow a later change further up, not just the tint found on joining.
    container->setTintColor(Color::orange());
    EXPECT_EQ(button->titleLabel()->textColor(), Color::orange());
}

TEST(ButtonTest, IntrinsicSizeAddsImageTitleAndContentInsets) {
    const auto image = solidImage(20, 10, 0xFF000000u);
    const auto titleSize = [](const Button& button) { return button.titleLabel()->sizeThatFits({0, 0}); };

    const auto empty = Button::buttonWithType(ButtonType::System);
    EXPECT_EQ(empty->intrinsicContentSize(), (Size{30, 34}));

    const auto imageOnly = Button::buttonWithType(ButtonType::Custom);
    imageOnly->setImage(image, ui::ControlStateNormal);
    imageOnly->setContentEdgeInsets({1, 2, 3, 4});
    // Insets are given as top, left, bottom, right: the width is 20 + 2 + 4 = 26 and the height 10
    // + 1 + 3 = 14.
    EXPECT_EQ(imageOnly->intrinsicContentSize(), (Size{26, 14}));
    imageOnly->setImageEdgeInsets({5, 5, 5, 5});
    EXPECT_EQ(imageOnly->intrinsicContentSize(), (Size{26, 14})) << "image insets do not count";

    const auto both = Button::buttonWithType(ButtonType::Custom);
    both->setImage(image, ui::ControlStateNormal);
    both->setTitle("Save", ui::ControlStateNormal);
    const Size title = titleSize(*both);
    // A title measured as zero wide would let the sum below pass without the title counting at
    // all.
    ASSERT_GT(title.width, 0);
    EXPECT_EQ(both->intrinsicContentSize(), (Size{20 + title.width, std::max(10.0, title.height)}));
    EXPECT_EQ(both->sizeThatFits({1, 1}), both->intrinsicContentSize());

    const auto system = Button::buttonWithType(ButtonType::System);
    system->setTitle("Save", ui::ControlStateNormal);
    // The minimum height shows only if the title alone is lower than 30, so this has to hold for
    // the next check to mean anything.
    ASSERT_LT(titleSize(*system).height, 30);
    EXPECT_EQ(system->intrinsicContentSize(), (Size{title.width, 30})) << "a system button is at least 30 high";
}

TEST(ButtonTest, ANewTitleFontResizesAndPlacesTheTitleAgain) {
    const auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({0, 0, 200, 50});
    button->setTitle("Save", ui::ControlStateNormal);
    // Clears the layout left pending by the setup. Otherwise `needsLayout` below could be true
    // whatever the font change did.
    button->layoutIfNeeded();
    const Size before = button->intrinsicContentSize();

    button->titleLabel()->setFont(graphics::Font::boldSystemFont(30));
    EXPECT_TRUE(button->needsLayout());
    button->layoutIfNeeded();
    const Size title = button->titleLabel()->sizeThatFits({0, 0});
    EXPECT_GT(title.width, before.width);
    EXPECT_EQ(button->intrinsicContentSize(), title);
    EXPECT_EQ(button->titleLabel()->frame().size, title);
}

// A 20 × 10 image and a title in a 200 × 50 button.
TEST(ButtonTest, LaysOutImageAndTitleSideBySide) {
    using H = ui::ControlContentHorizontalAlignment;
    using V = ui::ControlContentVerticalAlignment;
    // Expected x positions are functions because the title's width is known only after measuring;
    // lambdas without captures convert to plain function pointers. With w = 40 the centred row is
    // 60 wide, so the image starts at (200 - 60) / 2 = 70 and the title at 90.
    const struct {
        H horizontal;
        V vertical;
        bool rightToLeft;
        graphics::EdgeInsets imageInsets;
        // Image x, image y and title x, with `w` the title's width (row = 20 + w).
        double (*imageX)(double w);
        // The image is 10 high in a button of 50, so y is 20 when centred, 0 at the top and 40 at
        // the bottom. In the last case insets of 4 above and 0 below move the centred image down
        // by half of 4, to 22.
        double imageY;
        // Image insets leave the title alone: in the last case the image moves 5 to the left, yet
        // the title keeps the x of the first case. From right to left the image takes the right
        // edge and the title ends where the image begins.
        double (*titleX)(double w);
    } cases[] = {
        {H::Center,
         V::Center,
         false,
         {},
         [](double w) { return (200 - 20 - w) / 2; },
         20,
         [](double w) { return (200 - 20 - w) / 2 + 20; }},
        {H::Left, V::Top, false, {}, [](double) { return 0.0; }, 0, [](double) { return 20.0; }},
        {H::Right, V::Bottom, false, {}, [](double w) { return 180 - w; }, 40, [](double w) { return 200 - w; }},
        {H::Leading, V::Center, true, {}, [](double) { return 180.0; }, 20, [](double w) { return 180 - w; }},
        {H::Center,
         V::Center,
         false,
         {4, -5, 0, 5},
         [](double w) { return (200 - 20 - w) / 2 - 5; },
         22,
         [](double w) { return (200 - 20 - w) / 2 + 20; }},
    };
    for (const auto& c : cases) {
        const auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({0, 0, 200, 50});
        button->setImage(solidImage(20, 10, 0xFF000000u), ui::ControlStateNormal);
        button->setTitle("Title", ui::ControlStateNormal);
        button->setContentHorizontalAlignment(c.horizontal);
        button->setContentVerticalAlignment(c.vertical);
        button->setImageEdgeInsets(c.imageInsets);
        if (c.rightToLeft) button->setSemanticContentAttribute(ui::SemanticContentAttribute::ForceRightToLeft);
        button->layoutIfNeeded();

        const Size title = button->titleLabel()->sizeThatFits({0, 0});
        // The title is aligned by its own height, not the row's, so image and title need not share
        // a top edge.
        const double titleY = c.vertical == V::Top      ? 0
                              : c.vertical == V::Bottom ? 50 - title.height
                                                        : (50 - title.height) / 2;
        const Rect imageFrame{c.imageX(title.width), c.imageY, 20, 10};
        const Rect titleFrame{c.titleX(title.width), titleY, title.width, title.height};
        EXPECT_EQ(button->imageView()->frame(), imageFrame) << "case " << (&c - cases);
        EXPECT_EQ(button->titleLabel()->frame(), titleFrame) << "case " << (&c - cases);
        // The rect methods are asked apart from layout and must give the same frames that layout
        // assigned.
        const Rect content = button->contentRectForBounds(button->bounds());
        EXPECT_EQ(button->imageRectForContentRect(content), imageFrame);
        EXPECT_EQ(button->titleRectForContentRect(content), titleFrame);
    }
}

TEST(ButtonTest, ACustomButtonDarkensItsImageWhileHighlighted) {
    const auto image = solidImage(1, 1, 0xFFFFFFFFu);
    const auto button = Button::buttonWithType(ButtonType::Custom);
    button->setImage(image, ui::ControlStateNormal);
    button->setHighlighted(true);
    // Highlighting brings white down from 255 to 179, about 70 percent, and leaves alpha as it
    // was.
    EXPECT_EQ(button->imageView()->image()->pixelAt(0, 0), (Image::Pixel{179, 179, 179, 255}));

    // Switching the adjustment off during the highlight must bring back the original image object,
    // not a copy of it.
    button->setAdjustsImageWhenHighlighted(false);
    EXPECT_EQ(button->imageView()->image(), image);

    button->setHighlighted(false);
    button->setAdjustsImageWhenHighlighted(true);
    EXPECT_EQ(button->imageView()->image(), image);
}

TEST(ButtonTest, TheAccessibilityLabelIsTheTitleUntilSetOtherwise) {
    const auto button = Button::buttonWithType(ButtonType::System);
    button->setTitle("Share", ui::ControlStateNormal);
    EXPECT_EQ(button->accessibilityLabel(), "Share");
    EXPECT_TRUE(button->accessibilityTraits() & ui::AccessibilityTraitButton);
    button->setAccessibilityLabel("Share the map");
    button->setTitle("Send", ui::ControlStateNormal);
    EXPECT_EQ(button->accessibilityLabel(), "Share the map");
}

TEST(ButtonTest, ATapSendsTouchUpInsideAndRestoresTheTitle) {
    // Both scopes are declared before the window, so they exist when it is made and end after it
    // is released.
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    const auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    const auto button = Button::buttonWithType(ButtonType::System);
    button->setFrame({100, 100, 120, 44});
    button->setTitle("Go", ui::ControlStateNormal);
    button->setTitle("Going", ui::ControlStateHighlighted);
    window->addSubview(button);

    std::vector<std::string> log;
    // The title is read while the action runs, which shows that the highlight, and with it
    // "Going", is applied before touch-down is sent.
    button->addTarget(nullptr, ui::Selector::block([&](const auto&, const auto&) {
                          log.push_back("down showing " + button->titleLabel()->text().value_or(""));
                      }),
                      ui::ControlEventTouchDown);
    button->addTarget(nullptr, ui::Selector::block([&](const auto&, const auto&) { log.push_back("up inside"); }),
                      ui::ControlEventTouchUpInside);
    ui::TouchSynthesis(window).tap({160, 122});

    EXPECT_EQ(log, (std::vector<std::string>{"down showing Going", "up inside"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->titleLabel()->text(), "Go");
}

// A custom subclass that sets its title while being made.
class TitledButton : public Button {
public:
    // While a constructor runs, no shared_ptr owns the object yet, so it can't hand out one to
    // itself. The title has to be kept now and its label attached to the button later.
    TitledButton() { setTitle("Ready", ui::ControlStateNormal); }
};

TEST(ButtonTest, ContentSetDuringConstructionJoinsTheButtonLater) {
    const auto container = std::make_shared<ui::View>(Rect{0, 0, 100, 100});
    const auto button = std::make_shared<TitledButton>();
    EXPECT_EQ(button->buttonType(), ButtonType::Custom);
    container->addSubview(button);
    EXPECT_EQ(button->titleLabel()->superview(), button);
    EXPECT_EQ(button->titleLabel()->text(), "Ready");
}

TEST(ButtonTest, RendersImageAndTitle) {
    const auto ground = std::make_shared<ui::View>(Rect{0, 0, 140, 50});
    ground->setBackgroundColor(Color::white());
    const auto button = Button::buttonWithType(ButtonType::System);
    // Leaves a margin of white ground on all sides: 10 + 120 + 10 = 140 and 3 + 44 + 3 = 50.
    button->setFrame({10, 3, 120, 44});
    button->setImage(solidImage(16, 16, 0xFF000000u), ui::ControlStateNormal);
    button->setTitle("Directions", ui::ControlStateNormal);
    button->setTitleEdgeInsets({0, 6, 0, 0});
    ground->addSubview(button);

    const auto image = ui::Renderer(2).renderView(*ground);
    ASSERT_TRUE(image);
    // Text antialiasing differs slightly between font library builds.
    EXPECT_SNAPSHOT(*image, "button_image_and_title", 16);
}
