// Rows that edit a setting through a pushed page: a choice page and a
// slider page on a live navigation stack, tapped and dragged, handing the
// new value over once when they go.

#include "Classes/Diagnostics/OVEnumPage.h"
#include "Classes/Diagnostics/OVSettingListSections.h"
#include "Classes/Diagnostics/OVSliderPage.h"
#include "Classes/Diagnostics/OVSliderSection.h"
#include "Classes/Diagnostics/OVSliderSectionCell.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Tests/EmbeddedLibs/LYPageLayout/PageScene.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using foundation::JSON;
using lypagetests::ScriptedPage;

class SettingPages : public lypagetests::PageScene {
protected:
    void SetUp() override { navigation = show(LYPageViewController::create(page)); }

    std::shared_ptr<LYPageViewController> top() const {
        return std::dynamic_pointer_cast<LYPageViewController>(navigation->topViewController());
    }
    // Moves time on past a push or a pop.
    void animate() {
        for (int i = 0; i < 30; ++i) {
            clock->advance(1.0 / 30);
            settle();
        }
    }
    std::vector<std::string> rowTexts(const LYPageViewController& shown) const {
        std::vector<std::string> texts;
        for (const auto& section : shown.page()->sections())
            if (const auto row = std::dynamic_pointer_cast<OVListSection>(section))
                texts.push_back(row->title() + " | " + row->detailTitle());
        return texts;
    }
    void tapRow(int index) {
        touches.tap(middleOfSection(*top(), index));
        animate();
    }
    void goBack() {
        navigation->popViewControllerAnimated(true);
        animate();
    }
    graphics::ImagePtr picture() const {
        const ui::Renderer renderer(2);
        return renderer.renderView(*window);
    }

    std::shared_ptr<ScriptedPage> page = std::make_shared<ScriptedPage>();
    std::shared_ptr<ui::NavigationController> navigation;
};

// The row shows the current name without " (Default)"; the choice page
// lists every name with a check on the current one. Three taps move the
// check; going back hands over the last choice, once.
TEST_F(SettingPages, AChoicePageHandsOverTheLastChoiceOnce) {
    std::vector<JSON> chosen;
    const std::vector<std::string> names{"Strongest (Default)", "Nearest", "Average"};
    const std::vector<JSON> values{0, 1, 2};
    page->rows = {
        OVEnumListSection(page, "Beacon signal", names, values, 0, [&](const JSON& v) { chosen.push_back(v); }),
        OVEnumListSection(page, "Mode", names, values, 9, [&](const JSON& v) { chosen.push_back(v); })};
    page->update();
    settle();
    EXPECT_EQ(rowTexts(*top()), (std::vector<std::string>{"Beacon signal | Strongest", "Mode | "}));

    tapRow(0);
    ASSERT_NE(top()->page(), page);
    EXPECT_EQ(top()->navigationItem()->title(), "Beacon signal");
    EXPECT_EQ(rowTexts(*top()), (std::vector<std::string>{"Strongest (Default) | \u2713", "Nearest | ", "Average | "}));
    tapRow(2);
    tapRow(1);
    tapRow(2);
    EXPECT_EQ(rowTexts(*top())[2], "Average | \u2713");
    EXPECT_SNAPSHOT(*picture(), "diagnostics-choice-page", 8);
    EXPECT_TRUE(chosen.empty()) << "nothing before the page goes";
    goBack();
    EXPECT_EQ(chosen, (std::vector<JSON>{2}));

    // A value not in the list: no check, and nothing handed over unchanged.
    tapRow(1);
    EXPECT_EQ(rowTexts(*top()), (std::vector<std::string>{"Strongest (Default) | ", "Nearest | ", "Average | "}));
    goBack();
    EXPECT_EQ(chosen.size(), 1u);
}

// The slider page shows the formatted value over the slider; dragging it
// to the right end shows the maximum at once and hands it over on leaving.
TEST_F(SettingPages, ASliderPageShowsTheValueAsItMovesAndHandsItOver) {
    std::vector<double> set;
    page->rows = {OVSliderListSection(
        page, "Distance", "%.1f m", [&](double v) { set.push_back(v); }, 0, 5, 2.5)};
    page->update();
    settle();
    EXPECT_EQ(rowTexts(*top()), (std::vector<std::string>{"Distance | 2.5 m"}));
    tapRow(0);
    EXPECT_EQ(rowTexts(*top()), (std::vector<std::string>{"Distance | 2.5 m"}));
    EXPECT_SNAPSHOT(*picture(), "diagnostics-slider-page", 8);

    const auto cell = std::dynamic_pointer_cast<OVSliderSectionCell>(
        top()->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 1)));
    ASSERT_TRUE(cell);
    const auto& slider = cell->slider();
    const graphics::Point from = slider->convertPointToView(slider->bounds().center(), nullptr);
    const graphics::Point to = slider->convertPointToView({slider->bounds().maxX() + 40, 0}, nullptr);
    // The list holds a touch back while it may yet start a scroll: the
    // finger rests on the thumb before it drags.
    window->sendTouches({{1, ui::TouchPhase::Began, from}});
    clock->advance(ui::ScrollView::ContentTouchDelay);
    constexpr int steps = 30;
    for (int step = 1; step <= steps; ++step) {
        clock->advance(1.0 / 60);
        window->sendTouches({{1, ui::TouchPhase::Moved, {from.x + (to.x - from.x) * step / steps, from.y}}});
    }
    window->sendTouches({{1, ui::TouchPhase::Ended, {to.x, from.y}}});
    settle();
    EXPECT_EQ(rowTexts(*top()), (std::vector<std::string>{"Distance | 5.0 m"}));
    EXPECT_EQ(cell, std::dynamic_pointer_cast<OVSliderSectionCell>(
                        top()->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 1))))
        << "the slider row stays in place";
    goBack();
    EXPECT_EQ(set, (std::vector<double>{5.0}));

    // Unmoved, the starting value comes back exactly.
    tapRow(0);
    goBack();
    EXPECT_EQ(set.back(), 2.5);
}

TEST(SettingValueFormat, OneDoubleConversionOrThePlainNumber) {
    struct Case {
        const char* format;
        double value;
        const char* shown;
    };
    for (const Case& c :
         {Case{"%.1f s", 2.25, "2.2 s"}, Case{"%.1f m", 5, "5.0 m"}, Case{"%.1f", 0.04, "0.0"},
          Case{"100%% at %.0f", 3, "100% at 3"}, Case{"%s", 1.5, "1.5"}, Case{"%.1f %.1f", 2, "2"}, Case{"%n", 1, "1"},
          Case{"plain", 7, "7"}, Case{"%%%.0f", 2, "%2"}, Case{"%+.1e", 1234, "+1.2e+03"}, Case{"%5.1f|", 2, "  2.0|"},
          Case{"%.f", 2.5, "2.5"}, Case{"%.1f %", 1.5, "1.5"}, Case{"50%", 3, "3"}, Case{"%ld", 4, "4"},
          Case{"%-#08.3G", 0.5, "0.500   "}}) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formattedSettingValue(c.format, c.value), c.shown);
    }
}

// A reused slider cell reports to no section it showed before.
TEST(SliderCell, AReusedCellForgetsItsSection) {
    OVSliderSectionCell cell({0, 0, 320, 50});
    int reports = 0;
    auto section = std::make_shared<OVSliderSection>();
    section->setValueDidChangeBlock([&](double) { ++reports; });
    section->configureCell(cell);
    cell.slider()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(reports, 1);
    cell.prepareForReuse();
    cell.slider()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(reports, 1);
}

} // namespace
