// An amenity shortcut: a circle with its title under it, a highlight while
// touched, taps reported once recognised, and the invisible padding.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchTitledRoundView.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Keeps plain pointers for comparing identity. They do not keep a view alive, so the test must
// hold the view while it uses them.
struct TapRecorder : OVDSheetSearchTitledRoundViewDelegate {
    void roundViewTapped(OVDSheetSearchTitledRoundView& view) override { tapped.push_back(&view); }
    std::vector<OVDSheetSearchTitledRoundView*> tapped;
};

class TitledRoundView : public mapscreentests::AmenityFixture {
protected:
    // The delegate is set before the view is shown, so no touch can come before there is someone
    // to report it to.
    std::shared_ptr<OVDSheetSearchTitledRoundView> shown(const OVDSheetSearchAmenityItemPtr& item) {
        auto view = OVDSheetSearchTitledRoundView::create(*item);
        view->setDelegate(recorder);
        showCentred(view);
        return view;
    }
    // The fixture owns the recorder for the whole test, so it stays valid whether or not a view
    // keeps its delegate alive.
    std::shared_ptr<TapRecorder> recorder = std::make_shared<TapRecorder>();
};

TEST_F(TitledRoundView, TheCircleSitsOnTopWithTheTitleCentredUnderIt) {
    const auto view = shown(mapscreentests::sampleAmenities({"water_fountain"}).front());
    const auto circle = view->roundedView();
    const auto title = view->titleLabel();
    ASSERT_TRUE(circle && title);
    EXPECT_EQ(title->text(), "Water fountain");
    EXPECT_EQ(circle->frame().size, (graphics::Size{55, 55}));
    EXPECT_EQ(circle->frame().minY(), 0);
    EXPECT_DOUBLE_EQ(circle->frame().midX(), view->bounds().midX());
    // The circle's 55 points and a gap of 10 put the top of the title at 65.
    EXPECT_DOUBLE_EQ(title->frame().minY(), 65);
    EXPECT_DOUBLE_EQ(title->frame().midX(), circle->frame().midX());
    EXPECT_DOUBLE_EQ(title->frame().maxY(), view->bounds().maxY());
    EXPECT_LE(title->frame().width(), 70);
    const graphics::Size intrinsic = view->intrinsicContentSize();
    EXPECT_DOUBLE_EQ(intrinsic.height, 55 + 10 + title->intrinsicContentSize().height);
    // The wider of the two parts decides: a short title leaves the width at the circle's 55, a
    // longer one widens it.
    EXPECT_DOUBLE_EQ(intrinsic.width, std::max(55.0, title->intrinsicContentSize().width));
    EXPECT_TRUE(circle->customHighlightBehavior());
}

TEST_F(TitledRoundView, ALongTitleWrapsToAtMostThreeLinesWithin70Points) {
    auto placemark = mapscreentests::samplePlacemark("information");
    // The name is changed before the item is made, because the title is expected to come from the
    // placemark's type name.
    placemark->setTypeName("Visitor information and lost property desk of the main building");
    const auto view = shown(OVDSheetSearchAmenityItem::withPlacemark(*placemark));
    const auto title = view->titleLabel();
    const double line = title->font().lineHeight();
    EXPECT_LE(title->frame().width(), 70);
    // Half a line of slack on either side of three lines allows for rounding: two lines stay below
    // 2.5 and four go above 3.5.
    EXPECT_GT(title->frame().height(), 2.5 * line) << "wrapped";
    EXPECT_LT(title->frame().height(), 3.5 * line) << "but to three lines";
}

TEST_F(TitledRoundView, ATapIsReportedOnceRecognised) {
    const auto view = shown(mapscreentests::sampleAmenities({"elevator"}).front());
    const graphics::Point circle = middleOf(*view->roundedView());
    touches.tap(circle);
    // The title must count as part of the shortcut, so a tap there reports the same view as one on
    // the circle.
    touches.tap(middleOf(*view->titleLabel()));
    ASSERT_EQ(recorder->tapped.size(), 2u) << "once per tap, on the circle or on the title";
    EXPECT_EQ(recorder->tapped.front(), view.get());

    // The phases are sent one by one here, so the count can be read while the finger is still
    // down.
    touch(1, ui::TouchPhase::Began, circle);
    EXPECT_EQ(recorder->tapped.size(), 2u) << "not on touching down";
    // The circle's radius is 27.5, so 30 points sideways from its middle puts the finger just
    // outside it.
    touch(1, ui::TouchPhase::Moved, {circle.x + 30, circle.y});
    touch(1, ui::TouchPhase::Ended, {circle.x + 30, circle.y});
    EXPECT_EQ(recorder->tapped.size(), 2u) << "a finger that moved away made no tap";
}

TEST_F(TitledRoundView, TheCircleIsHighlightedWhileTouched) {
    const auto view = shown(mapscreentests::sampleAmenities({"first_aid"}).front());
    const auto circle = view->roundedView();
    const graphics::Point middle = middleOf(*circle);
    // Both endings run on one view, so the first has to clear the highlight completely for the
    // second to start from a plain circle.
    for (const auto lift : {ui::TouchPhase::Ended, ui::TouchPhase::Cancelled}) {
        SCOPED_TRACE(lift == ui::TouchPhase::Ended ? "lifted" : "cancelled");
        touch(1, ui::TouchPhase::Began, middle);
        EXPECT_TRUE(circle->isHighlighted());
        EXPECT_EQ(circle->overlay()->superview(), circle);
        advance(0.05);
        touch(1, lift, middle);
        EXPECT_FALSE(circle->isHighlighted());
        EXPECT_EQ(circle->overlay()->superview(), nullptr);
        // Sets the two touches a second apart, so that they are separate in time.
        advance(1);
    }
}

TEST_F(TitledRoundView, PaddingKeepsItsPlaceInvisiblyAndTakesNoTouches) {
    const auto view = shown(OVDSheetSearchAmenityItem::asPadding());
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
    EXPECT_FALSE(view->isUserInteractionEnabled());
    // Zero alpha hides the view but leaves its layout alone: the circle still takes 55 by 55,
    // while the image view, having no icon, shrinks to nothing.
    EXPECT_EQ(view->roundedView()->frame().size, (graphics::Size{55, 55}));
    EXPECT_EQ(view->roundedView()->imageView()->frame().size, (graphics::Size{0, 0}));
    // The tap lands where a visible shortcut would react, so both the report and the highlight
    // have to be absent.
    touches.tap(middleOf(*view->roundedView()));
    EXPECT_TRUE(recorder->tapped.empty());
    EXPECT_FALSE(view->roundedView()->isHighlighted());
}

TEST_F(TitledRoundView, Snapshot) {
    window->setFrame({0, 0, 100, 110});
    // The returned pointer is dropped, so the picture depends on showCentred() keeping the view on
    // screen.
    shown(mapscreentests::sampleAmenities({"water_fountain"}).front());
    EXPECT_SNAPSHOT(*picture(), "titled-round-view", 8);
}

} // namespace
