/*
 * Pins down the numbers behind a sheet: its snap heights, its frame in a given state, and the way
 * back from a position to a fraction, a height or a state. SheetGeometry works in a compact 375 ×
 * 800 window, FloatingGeometry in a regular one 1024 wide. The conversion methods read their
 * argument by the kind of sheet: for a bottom sheet it is the top of the frame, for a floating
 * sheet the height. Tests add the sheet first, because its snap heights come from its content and
 * the host's size.
 */
#include "Tests/controls/Views/OVDBottomSheet/SheetScene.h"

#include "controls/Views/OVDBottomSheet/OVDBottomSheetConstants.h"

namespace {

using sheettests::SheetScene;

class SheetGeometry : public SheetScene {};

TEST_F(SheetGeometry, ConstantsHoldTheirTunedValues) {
    EXPECT_EQ(OVDBottomSheetCornerRadius, 11);
    EXPECT_EQ(OVDBottomDropShadowThickness, 5.5);
    EXPECT_EQ(OVDBottomStopHeightThreshold, 30);
    EXPECT_EQ(OVDBottomMagnitudeThreshold, 800);
    EXPECT_EQ(OVDBottomFloatHandleHeight, 20);
    // EXPECT_EQ compares exactly. The long decimals here are 0.4, 0.7 and 0.9 as floats widened to
    // double, so the short forms would not match.
    EXPECT_EQ(OVDBottomAnimationDuration, 0.4000000059604645);
    EXPECT_EQ(OVDBottomSpringDampening, 0.699999988079071);
    EXPECT_EQ(OVDBottomSpringVelocity, 0.8999999761581421);
    EXPECT_EQ(OVDBottomSheetDefaultMaxHeightRatio, 0.8999999761581421);
    EXPECT_EQ(OVDBottomSheetIndicatorTag, 10101);
}

TEST_F(SheetGeometry, SnapPointsKeepEveryStateAtLeastAtTheMinimum) {
    add(false);
    struct Case {
        double parent, minimum;
        long percentage;
        double maximum, middle;
    };
    // The minimum is set on the sheet and the percentage on the content, and the result combines
    // both. In a parent of 300 the default ratio gives 270, which is below the minimum of 290, so
    // the maximum and the middle both rise to 290.
    for (const Case c : {Case{800, 100, 0, 720, 410}, Case{801, 100, 50, 401, 251}, Case{500, 500, 0, 500, 500},
                         Case{300, 290, 0, 290, 290}, Case{800, 0, 0, 720, 360}}) {
        SCOPED_TRACE(c.parent);
        sheet->setMinimumHeight(c.minimum);
        content->setHeightPercentage(c.percentage);
        const auto points = sheet->snapPointsForHeight(c.parent);
        EXPECT_EQ(points->maximumHeight, c.maximum);
        EXPECT_EQ(points->middleHeight, c.middle);
        EXPECT_EQ(points->hiddenHeight, 0);
    }
}

// Every sheet takes its snap points from its content: a minimum above the
// maximum the content asks for raises the upper states to it there too.
TEST_F(SheetGeometry, AContentsMinimumAboveItsMaximumRaisesTheUpperStates) {
    // The maximum the content asks for is 720: above it, and between it and the middle.
    struct Case {
        double minimum;
    };
    for (const Case c : {Case{760}, Case{730}}) {
        SCOPED_TRACE(c.minimum);
        content = std::make_shared<sheettests::RecordingContent>(log, c.minimum);
        add(false);
        // Makes sure the content supplies points itself, so the raised heights below are not the
        // result of some other path.
        ASSERT_TRUE(content->snapPointsForContainerBounds(host->view()->bounds())) << "the content's own path";
        EXPECT_EQ(sheet->maximumHeight(), c.minimum);
        EXPECT_EQ(sheet->middleHeight(), c.minimum);
        sheet->showAtState(4, false, nullptr);
        EXPECT_EQ(top(), 800 - c.minimum) << "the maximum shows the whole minimum";
        // The host is reused, so the sheet has to go before the next case adds its own.
        OVDBottomSheetViewController::removeSheetController(sheet);
    }
}

TEST_F(SheetGeometry, StatesHeightsAndTops) {
    add(false);
    EXPECT_EQ(sheet->maximumHeight(), 720);
    EXPECT_EQ(sheet->middleHeight(), 410);
    EXPECT_EQ(sheet->minimumHeight(), 100);
    struct Case {
        long state;
        double height, top;
    };
    // State 2 is the minimum plus the content's peek offset: 100 + 30 = 130. The unknown states 7
    // and -1 are treated like state 1. The frame keeps the maximum height of 720 whatever the
    // state; its top alone moves, to 800 minus the state's height.
    for (const Case c : {Case{0, 0, 800}, Case{1, 100, 700}, Case{2, 130, 670}, Case{3, 410, 390}, Case{4, 720, 80},
                         Case{7, 100, 700}, Case{-1, 100, 700}}) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(sheet->heightForState(c.state), c.height);
        EXPECT_EQ(OVDBottomSheetViewController::frameForLocation(0, host, *sheet, c.state),
                  (graphics::Rect{0, c.top, 375, 720}));
    }
}

TEST_F(SheetGeometry, FractionsOfABottomSheetFollowItsTop) {
    add(false);
    struct Case {
        double top, fraction;
    };
    // The fraction is (700 - top) / 620, cut to two decimals towards zero: top 70 gives 630 / 620
    // = 1.016, so 1.01, and top 730 gives -0.048, so -0.04.
    for (const Case c : {Case{700, 0}, Case{80, 1}, Case{70, 1.01}, Case{390, 0.5}, Case{730, -0.04}}) {
        SCOPED_TRACE(c.top);
        EXPECT_DOUBLE_EQ(sheet->percentageOfSheetHeightForHeight(c.top), c.fraction);
    }
    // With the maximum equal to the minimum the range is zero, and -1 is returned in place of a
    // division by zero.
    sheet->setMaximumHeight(100);
    EXPECT_EQ(sheet->percentageOfSheetHeightForHeight(700), -1);
}

TEST_F(SheetGeometry, NormalisingPicksTheNearestSnapHeight) {
    add(false);
    struct Case {
        double top, height;
    };
    // Tops 80, 390 and 700: 600 is 100 from the minimum and 210 from the middle.
    for (const Case c : {Case{600, 100}, Case{250, 410}, Case{230, 720}, Case{0, 720}, Case{800, 100}}) {
        SCOPED_TRACE(c.top);
        EXPECT_EQ(sheet->normalizeHeight(c.top), c.height);
    }
}

TEST_F(SheetGeometry, StateFromAHeight) {
    add(false);
    struct Case {
        double height;
        long state;
    };
    // The cases share one sheet, so each starts from the state the last one left. This is not a
    // nearest-height choice: 555 is closer to 410 than to 720 and still ends in state 4.
    sheet->setCurrentState(2);
    for (const Case c : {Case{720.4, 4}, Case{555, 4}, Case{410, 3}, Case{100.9, 1}, Case{5, 1}}) {
        SCOPED_TRACE(c.height);
        sheet->setCurrentStateWithHeight(c.height);
        EXPECT_EQ(sheet->currentState(), c.state);
    }
}

TEST_F(SheetGeometry, ACompactHostGetsABottomSheetThatFloatsOnceRegular) {
    add(false, true);
    EXPECT_EQ(sheet->floatLocation(), 1);
    EXPECT_FALSE(sheet->isFloatingSheet());
    // Only the window's traits change here, so whether the sheet floats has to follow the current
    // size class and not the one it was added under.
    window->setWindowTraitCollection({ui::UserInterfaceSizeClass::Regular, ui::UserInterfaceSizeClass::Regular, 1});
    EXPECT_TRUE(sheet->isFloatingSheet());
}

// A regular-width window 1024 wide.
class FloatingGeometry : public SheetScene {
protected:
    FloatingGeometry() : SheetScene(1024, ui::UserInterfaceSizeClass::Regular) {}
};

TEST_F(FloatingGeometry, FramesOfAFloatingSheetByLocationAndState) {
    add(false, true);
    ASSERT_TRUE(sheet->isFloatingSheet());
    struct Case {
        long location, state;
        graphics::Rect frame;
    };
    // Here the height follows the state and the top stays at 18. Location 2 sits at 1024 - 18 -
    // 376 = 630. Hidden sheets keep the minimum height and move sideways out of the window, to x =
    // -376 or 1024 + 376 = 1400.
    for (const Case c : {Case{1, 1, {18, 18, 376, 100}}, Case{1, 2, {18, 18, 376, 130}}, Case{1, 3, {18, 18, 376, 410}},
                         Case{1, 4, {18, 18, 376, 720}}, Case{1, 0, {-376, 18, 376, 100}},
                         Case{2, 4, {630, 18, 376, 720}}, Case{2, 0, {1400, 18, 376, 100}}}) {
        SCOPED_TRACE(c.location * 10 + c.state);
        EXPECT_EQ(OVDBottomSheetViewController::frameForLocation(c.location, host, *sheet, c.state), c.frame);
    }
}

TEST_F(FloatingGeometry, FloatingFractionsAndNormalisationUseHeights) {
    add(false, true);
    struct Case {
        double height, fraction, nearest;
    };
    // The fraction is (height - 100) / 620, again cut to two decimals: 400 / 620 = 0.645 gives
    // 0.64.
    for (const Case c :
         {Case{100, 0, 100}, Case{410, 0.5, 410}, Case{720, 1, 720}, Case{500, 0.64, 410}, Case{600, 0.8, 720}}) {
        SCOPED_TRACE(c.height);
        EXPECT_DOUBLE_EQ(sheet->percentageOfSheetHeightForHeight(c.height), c.fraction);
        EXPECT_EQ(sheet->normalizeHeight(c.height), c.nearest);
    }
}

} // namespace
