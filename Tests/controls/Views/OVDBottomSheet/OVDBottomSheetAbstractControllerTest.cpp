/*
 * Checks the content half of a bottom sheet: the preferences and snap points it offers its
 * container, and what it does once a container holds it. The first two groups build an
 * OVDBottomSheetAbstractController by itself and read plain values. The others use SheetScene,
 * where add() puts the content into a sheet under a host, and heights, scroll permission and close
 * requests then pass between the two. Removal from the host shows after settle(), which runs
 * queued tasks and moves the manual clock on by one second.
 */
#include "Tests/controls/Views/OVDBottomSheet/SheetScene.h"

#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetConstants.h"
#include "controls/Views/OVDLoadingIndicator.h"

namespace {

using sheettests::SheetScene;

class SheetContent : public SheetScene {};

TEST(SheetContentDefaults, PreferencesTheContainerReads) {
    foundation::ManualClock::Scope clock;
    // The 120 is read back both from the controller and from its content view's override, so the
    // two must agree as soon as construction ends.
    const auto content = std::make_shared<OVDBottomSheetAbstractController>(true, 120, 50);
    EXPECT_TRUE(content->closeEnabled());
    EXPECT_EQ(content->minimumHeight(), 120);
    EXPECT_EQ(content->contentView()->overrideMinimumHeight(), 120);
    EXPECT_EQ(content->heightPercentage(), 50);
    EXPECT_TRUE(content->shouldShowBehindTabBar());
    EXPECT_TRUE(content->startsHidden());
    EXPECT_FALSE(content->shouldBeSticky());
    EXPECT_EQ(content->preferredInitialSelectionState(), 1);
    EXPECT_EQ(content->preferredStateAfterKeyboardAppears(), 4);
    EXPECT_EQ(content->preferredStateAfterKeyboardDisappears(), 1);
    EXPECT_EQ(content->contentViewBottomPadding(), 46);
    EXPECT_EQ(content->peekHeightOffset(), 30);
    EXPECT_EQ(content->currentState(), 0) << "outside a container";
    const auto fixed = OVDBottomSheetAbstractController::withFixedHeight(false, 300);
    EXPECT_TRUE(fixed->isFixedSize());
    fixed->setIsExpandable(true);
    EXPECT_FALSE(fixed->isExpandable()) << "a fixed height never expands";
    EXPECT_GT(OVDView().overrideMinimumHeight(), 0) << "a plain content view counts its override as set";
    EXPECT_EQ(OVDView(graphics::Rect{0, 0, 10, 10}).overrideMinimumHeight(), 0);
}

TEST(SheetContentSnapPoints, FromTheContainerBounds) {
    foundation::ManualClock::Scope clock;
    struct Case {
        double height, minimum;
        long percentage;
        double maximum, middle;
    };
    // A percentage of 0 falls back to the default ratio: 0.9 × 800 = 720. At 50 percent, 400.5
    // goes up to 401. The middle is the minimum plus half the span, and the half is rounded up
    // before it is added: (720 - 121.5) / 2 = 299.25 becomes 300, which gives 421.5.
    for (const Case c : {Case{800, 120, 0, 720, 420}, Case{801, 120, 50, 401, 261}, Case{800, 121.5, 0, 720, 421.5}}) {
        SCOPED_TRACE(c.height);
        const auto content = std::make_shared<OVDBottomSheetAbstractController>(false, c.minimum, c.percentage);
        const auto points = content->snapPointsForContainerBounds({0, 0, 375, c.height});
        ASSERT_TRUE(points);
        EXPECT_EQ(points->maximumHeight, c.maximum);
        EXPECT_EQ(points->middleHeight, c.middle);
        EXPECT_EQ(points->hiddenHeight, 0);
    }
    const auto content = std::make_shared<OVDBottomSheetAbstractController>();
    // Empty bounds and a fixed height both yield no points, so a caller has to test the result
    // before reading it.
    EXPECT_FALSE(content->snapPointsForContainerBounds({}));
    EXPECT_FALSE(
        OVDBottomSheetAbstractController::withFixedHeight(false, 300)->snapPointsForContainerBounds({0, 0, 375, 800}));
}

TEST_F(SheetContent, ItsViewDerivesTheMinimumHeightFromItsOwnHeight) {
    content = std::make_shared<sheettests::RecordingContent>(log, 0);
    window->setDeviceSafeAreaInsets({0, 0, 34, 0});
    content->contentView()->addSubview(std::make_shared<ui::View>(graphics::Rect{0, 0, 10, 10}));
    add(false);
    ASSERT_EQ(sheet->maximumHeight(), 720);
    // Laid out at the sheet's full height, the content view was capped
    // and made the sheet expandable.
    EXPECT_DOUBLE_EQ(sheet->minimumHeight(), 259.2);
    EXPECT_TRUE(sheet->dragGesture());
    struct Case {
        double frameHeight, minimum;
    };
    // 0.36 × 720 = 259.2 caps it; below, the bottom inset (34) is added.
    for (const Case c : {Case{200, 234}, Case{500, 259.2}}) {
        SCOPED_TRACE(c.frameHeight);
        const OVDViewPtr& view = content->contentView();
        view->setFrame({0, 0, 375, c.frameHeight});
        // Calling layout directly makes the view recompute its minimum at once. 200 + 34 = 234
        // stays under the cap, while 500 + 34 = 534 does not.
        view->layoutSubviews();
        EXPECT_DOUBLE_EQ(content->minimumHeight(), c.minimum);
        EXPECT_DOUBLE_EQ(sheet->minimumHeight(), c.minimum);
        EXPECT_TRUE(content->isExpandable()) << "nothing here sets it back";
    }
    // The view is still 500 high here, yet the override of 150 beats the derived height, and the
    // fixed height of 300 then beats the override.
    content->contentView()->setOverrideMinimumHeight(150);
    content->contentView()->layoutSubviews();
    EXPECT_EQ(sheet->minimumHeight(), 150);
    content->setFixedHeight(300);
    content->contentView()->layoutSubviews();
    EXPECT_EQ(sheet->minimumHeight(), 300);
}

TEST_F(SheetContent, ScrollViewsInsideScrollOnlyAtTheMaximum) {
    const auto scroll = std::make_shared<ui::ScrollView>();
    scroll->setFrame({0, 0, 375, 200});
    scroll->setContentSize({375, 2000});
    content->contentView()->addSubview(scroll);
    add(true);
    sheet->showAtState(1, false, nullptr);
    EXPECT_FALSE(scroll->isScrollEnabled());
    sheet->showAtState(4, false, nullptr);
    EXPECT_TRUE(scroll->isScrollEnabled());
    // Scrolled away from the top while scrolling is allowed, so that leaving the maximum has an
    // offset to reset.
    scroll->setContentOffset({0, 300});
    sheet->showAtState(3, false, nullptr);
    settle();
    EXPECT_FALSE(scroll->isScrollEnabled());
    EXPECT_EQ(scroll->contentOffset(), (graphics::Point{0, 0})) << "back to the top";
    // The keyboard flag outranks the state: state 1 switched scrolling off above, but with the
    // flag set it leaves the scroll view enabled.
    content->setAdjustingHeightForKeyboard(true);
    content->setScrollStateForScrollView(*scroll, 1);
    EXPECT_TRUE(scroll->isScrollEnabled());
}

TEST_F(SheetContent, LoadingShowsAnIndicatorUntilSwitchedOff) {
    add(true);
    content->setIsLoading(true);
    ASSERT_TRUE(content->loadingView());
    const auto indicator = std::dynamic_pointer_cast<OVDLoadingIndicator>(
        content->loadingView()->viewWithTag(static_cast<int>(OVDBottomSheetIndicatorTag)));
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(content->loadingView()->accessibilityIdentifier(), "loadingView");
    content->setIsLoading(false);
    // Switching off hides the loading view but does not drop it, so loadingView() still returns
    // it.
    EXPECT_TRUE(content->loadingView()->isHidden());
    EXPECT_FALSE(indicator->isAnimating());
}

TEST_F(SheetContent, ForwardsPansAndCloseRequestsToItsContainer) {
    add(true);
    const auto tap = std::make_shared<ui::TapGestureRecognizer>();
    content->forwardDragGesture(tap);
    EXPECT_TRUE(log.empty());
    // The host hears willDismiss inside closeSheet() itself; leaving the parent and the "removed"
    // event come later.
    content->closeSheet();
    EXPECT_EQ(log, (sheettests::Log{"host willDismiss"}));
    settle();
    EXPECT_FALSE(sheet->parentViewController());
    EXPECT_EQ(log.back(), "host removed");

    // With no container there is nothing to forward to, and both calls must simply return.
    const auto loose = std::make_shared<OVDBottomSheetAbstractController>();
    loose->closeSheet();
    loose->forwardDragGesture(std::make_shared<ui::PanGestureRecognizer>());
}

} // namespace
