#include "Platform/UI/Views/VisualEffectView.h"
#include "Platform/UI/Layers/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>

using graphics::Color;
using graphics::Rect;
using ui::BlurEffectStyle;
using ui::VisualEffectView;

TEST(VisualEffectViewTest, TheContentViewCoversTheBoundsAndFollowsThem) {
    const auto view = std::make_shared<VisualEffectView>(BlurEffectStyle::Light);
    view->setFrame({0, 0, 100, 40});
    const auto label = std::make_shared<ui::View>(Rect{10, 10, 20, 20});
    view->contentView()->addSubview(label);
    EXPECT_EQ(view->contentView()->superview(), view);
    EXPECT_EQ(view->contentView()->frame(), (Rect{0, 0, 100, 40}));

    view->setFrame({0, 0, 200, 80});
    EXPECT_EQ(view->contentView()->frame(), (Rect{0, 0, 200, 80}));
    EXPECT_EQ(view->subviews().back(), view->contentView()) << "the content is in front of the fill";
}

TEST(VisualEffectViewTest, FillsWithTheStylesTranslucentColourInsideTheRoundedCorners) {
    const auto ground = std::make_shared<ui::View>(Rect{0, 0, 40, 40});
    ground->setBackgroundColor(Color::black());
    const auto view = std::make_shared<VisualEffectView>(BlurEffectStyle::ExtraLight);
    view->setFrame({0, 0, 40, 40});
    view->layer()->setCornerRadius(10);
    view->setClipsToBounds(true);
    ground->addSubview(view);

    const auto render = [&] { return ui::Renderer(1).renderView(*ground); };
    const Color fill = VisualEffectView::fillColorForStyle(BlurEffectStyle::ExtraLight);
    // Over black the fill shows as its colour times its alpha.
    const int expected = int(std::lround(fill.r * fill.a * 255));
    EXPECT_NEAR(render()->pixelAt(20, 20).red, expected, 1);
    EXPECT_EQ(render()->pixelAt(0, 0).red, 0) << "outside the rounded corner";

    view->setEffect(std::nullopt);
    EXPECT_EQ(render()->pixelAt(20, 20).red, 0) << "no effect, no fill";
}

TEST(VisualEffectViewTest, EveryStyleIsTranslucent) {
    for (const auto style : {BlurEffectStyle::ExtraLight, BlurEffectStyle::Light, BlurEffectStyle::Dark,
                             BlurEffectStyle::Regular, BlurEffectStyle::Prominent}) {
        const Color fill = VisualEffectView::fillColorForStyle(style);
        EXPECT_GT(fill.a, 0) << int(style);
        EXPECT_LT(fill.a, 1) << int(style);
    }
    EXPECT_LT(VisualEffectView::fillColorForStyle(BlurEffectStyle::Dark).r, 0.5);
}
