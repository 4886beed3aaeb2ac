/*
 * Drives whole sheets through showing, dragging, closing, loading and the keyboard, and checks
 * frame, state and event log together. Host and content write to one log, so a test can tell who
 * hears an event first. Animated calls finish in settle(), which runs queued tasks and moves the
 * manual clock on by one second; checks placed before it cover what must happen at once.
 * BottomSheet uses the compact window, where states 4, 3 and 1 have tops 80, 390 and 700, and
 * FloatingSheet a regular one, where the height changes instead.
 */
#include "Tests/controls/Views/OVDBottomSheet/SheetScene.h"

#include "Platform/Foundation/Error.h"
#include "Platform/UI/Text/Keyboard.h"
#include "Platform/UI/Text/TextField.h"

#include <algorithm>

namespace {

using sheettests::Log;
using sheettests::SheetScene;

// The last `count` events of `all`.
Log lastEvents(const Log& all, std::size_t count) { return Log(all.end() - std::min(count, all.size()), all.end()); }

class BottomSheet : public SheetScene {};

TEST_F(BottomSheet, AddingRegistersHostAndContentAndPlacesTheSheetBelowItsParent) {
    // Calls addSheetController directly because add() would settle and clear the log, hiding the
    // first scroll event and the hidden state before appearance.
    sheet = OVDBottomSheetViewController::addSheetController(content, host, host->view(), true, false);
    EXPECT_EQ(log, (Log{"content scroll:no"}));
    EXPECT_EQ(sheet->parentViewController(), host);
    EXPECT_EQ(content->parentViewController(), sheet);
    // The cast gives the address of the sheet's delegate base, which is what the content's weak
    // pointer yields.
    EXPECT_EQ(content->changeDelegate().lock().get(), static_cast<OVDBottomSheetAbstractDelegate*>(sheet.get()));
    EXPECT_EQ(sheet->currentState(), 0) << "the content starts hidden";
    EXPECT_TRUE(sheet->dragGesture());
    EXPECT_TRUE(sheet->handle()->superview());
    settle();
    EXPECT_EQ(top(), 700) << "appearance places it at the preferred initial state";
    // Half of OVDBottomDropShadowThickness, 5.5 / 2.
    EXPECT_EQ(sheet->view()->layer()->shadowRadius(), 2.75);
}

TEST_F(BottomSheet, ShowingTellsTheListenersInOrder) {
    add(true);
    sheet->showAtState(4, true, [&] { log.push_back("done"); });
    // Nothing is reported while the spring has yet to run. The completion comes last, after the
    // listeners have heard about scrolling and height.
    EXPECT_TRUE(log.empty());
    settle();
    EXPECT_EQ(log, (Log{"host scroll:yes", "content scroll:yes", "host height:1.00", "done"}));
    EXPECT_EQ(sheet->currentState(), 4);
    EXPECT_EQ(top(), 80);
    // 720 for the maximum plus the 30 points a drag may pull beyond it.
    EXPECT_EQ(sheet->view()->frame().height(), 750) << "the frame keeps room for an overshoot";
    log.clear();

    sheet->showAtState(0, true, nullptr);
    // willDismiss is sent before the animation and didDismiss after it, so a host can prepare
    // while the sheet is still visible.
    EXPECT_EQ(log, (Log{"host willDismiss"}));
    settle();
    EXPECT_EQ(log, (Log{"host willDismiss", "host scroll:no", "content scroll:no", "host didDismiss"}));
    EXPECT_EQ(top(), 800);
    log.clear();

    sheet->showAtState(2, true, nullptr);
    settle();
    EXPECT_EQ(sheet->currentState(), 2) << "the show records its state after the snap";
    EXPECT_EQ(top(), 670);
    log.clear();

    // Without animation the sheet reports inside the call, and here that is just the fraction (410
    // - 100) / 620 = 0.5. The returned frame has the plain height of 720, without the extra 30.
    EXPECT_EQ(sheet->showAtState(3, false, nullptr), (graphics::Rect{0, 390, 375, 720}));
    EXPECT_EQ(log, (Log{"host height:0.50"}));
    EXPECT_EQ(sheet->currentState(), 3);
}

TEST_F(BottomSheet, ASlowDragSettlesAtTheNearestSnapHeight) {
    add(true);
    // The finger starts on the visible strip below top 700 and moves up 300, which puts the top
    // near 400. The tolerance of 12 leaves room for movement used up before the pan is recognised.
    touches.drag({187, 720}, {187, 420}, 300);
    const double released = top();
    EXPECT_NEAR(released, 400, 12);
    // The fraction belongs to the target, not to the release point: a top of 400 would give 300 /
    // 620, or 0.48.
    EXPECT_EQ(log.back(), "host height:0.50") << "the release reports its target at once";
    settle();
    EXPECT_EQ(top(), 390);
    EXPECT_EQ(sheet->currentState(), 3);
    EXPECT_EQ(lastEvents(log, 3), (Log{"host height:0.50", "host scroll:no", "content scroll:no"}));
}

TEST_F(BottomSheet, FlingsGoToTheEndTheyPointAt) {
    add(true);
    sheet->showAtState(3, false, nullptr);
    touches.drag({187, 420}, {187, 0}, 3000);
    EXPECT_EQ(log.back(), "host height:1.00");
    settle();
    EXPECT_EQ(top(), 80);
    EXPECT_EQ(sheet->currentState(), 4);
    EXPECT_EQ(lastEvents(log, 2), (Log{"host scroll:yes", "content scroll:yes"}));

    // Starts inside the sheet, whose top is now 80. A downward fling ends at the minimum, state 1,
    // and does not hide the sheet.
    touches.drag({187, 120}, {187, 795}, 3000);
    EXPECT_EQ(log.back(), "host height:0.00");
    settle();
    EXPECT_EQ(top(), 700);
    EXPECT_EQ(sheet->currentState(), 1);
}

// A short quick flick, released well inside the drag range, goes by its
// speed to the end it points at, not to the nearest snap height.
TEST_F(BottomSheet, AFlickReleasedInsideTheRangeGoesWhereItPoints) {
    add(true);
    sheet->showAtState(3, false, nullptr);
    // Released 120 points up from the middle (top 390): nearer the middle
    // than the maximum (top 80).
    touches.drag({187, 420}, {187, 300}, 3000);
    settle();
    EXPECT_EQ(top(), 80);
    EXPECT_EQ(sheet->currentState(), 4);
}

TEST_F(BottomSheet, ADragStopsThirtyPointsBeyondTheMaximum) {
    add(true);
    touches.drag({187, 720}, {187, 10}, 400);
    double highest = 0;
    for (const auto& line : log) {
        // rfind with position 0 is a prefix test, and the prefix is 12 characters long, so
        // substr(12) leaves the number.
        if (line.rfind("host height:", 0) == 0) highest = std::max(highest, std::stod(line.substr(12)));
    }
    EXPECT_GT(highest, 1.0) << "the sheet overshoots while the finger pulls";
    // 650 / 620 is 1.048. The sheet cuts fractions to two decimals before reporting them, so the
    // limit is 1.04; rounding would give 1.05.
    EXPECT_LE(highest, 1.04) << "top 50 is as far as it goes: (750 - 100) / 620";
    settle();
    EXPECT_EQ(top(), 80);
    EXPECT_EQ(sheet->currentState(), 4);
}

TEST_F(BottomSheet, ClosingRemovesTheSheetAndTellsTheListenersLater) {
    add(true);
    bool removed = false;
    sheet->closeAndRemoveAnimated(true, false, [&](bool finished) { removed = finished; });
    // Just the warning is sent at once. The "removed" event closes the list because it follows the
    // end of the animation.
    EXPECT_EQ(log, (Log{"host willDismiss"}));
    settle();
    EXPECT_TRUE(removed);
    EXPECT_EQ(log, (Log{"host willDismiss", "host scroll:no", "content scroll:no", "host didDismiss", "host removed"}));
    EXPECT_FALSE(sheet->parentViewController());
    EXPECT_FALSE(sheet->view()->superview());
}

TEST_F(BottomSheet, AnUnanimatedCloseRemovesAtOnceWithoutDismissal) {
    add(false);
    sheet->closeAndRemove(false);
    EXPECT_FALSE(sheet->view()->superview());
    EXPECT_TRUE(log.empty()) << "the removal reaches listeners on a later turn";
    // Running the queue without moving the clock is enough, which shows that this removal waits
    // for no spring.
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(log, (Log{"host removed"}));
}

TEST_F(BottomSheet, AStickyContentRefusesAnUnforcedCloseButAnswersTheCaller) {
    content->sticky = true;
    add(true);
    content->setIsLoading(true);
    std::vector<bool> answers;
    // The first flag asks for animation and the second forces the close. Unforced, the sticky
    // content stays, but the completion still runs at once with false, and the refusal also ends
    // the loading state.
    sheet->closeAndRemoveAnimated(true, false, [&](bool removed) { answers.push_back(removed); });
    EXPECT_EQ(answers, (std::vector<bool>{false})) << "a caller chaining on the close must not stall";
    EXPECT_FALSE(content->isLoading());
    settle();
    EXPECT_TRUE(sheet->view()->superview());
    sheet->closeAndRemoveAnimated(false, true, [&](bool removed) { answers.push_back(removed); });
    // Collecting the answers in a vector also proves that each completion ran exactly once.
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_FALSE(sheet->view()->superview());
}

TEST_F(BottomSheet, LoadResultsSettleTheSheet) {
    add(true);
    // A failed load takes away expandability, the drag gesture and the handle, and leaves the
    // sheet at its minimum, without waiting for settle(). The successful load that follows brings
    // the gesture back, so a failure is not final.
    sheet->viewControllerDidLoadData(content, nullptr, foundation::Error::make("test", 1));
    EXPECT_FALSE(sheet->expandable());
    EXPECT_FALSE(sheet->dragGesture());
    EXPECT_FALSE(sheet->handle()->superview());
    EXPECT_EQ(sheet->currentState(), 1);
    EXPECT_EQ(top(), 700);

    sheet->viewControllerDidLoadData(content, content, nullptr);
    EXPECT_TRUE(sheet->expandable());
    EXPECT_TRUE(sheet->dragGesture());
    settle();
    EXPECT_EQ(sheet->currentState(), 1);
    EXPECT_EQ(top(), 700);
}

TEST_F(BottomSheet, TheContentFollowsTheStateAndGrabberFollowsExpandability) {
    add(false);
    EXPECT_FALSE(sheet->dragGesture());
    // Expandability travels from the content up to the sheet, which adds or drops its gesture
    // inside the call. The state travels the other way, from showAtState down to the content.
    content->setIsExpandable(true);
    EXPECT_TRUE(sheet->dragGesture());
    content->setIsExpandable(false);
    EXPECT_FALSE(sheet->dragGesture());
    sheet->showAtState(4, false, nullptr);
    EXPECT_EQ(content->currentState(), 4);
}

TEST_F(BottomSheet, TheKeyboardLiftsTheSheetToEndAtItsTopAndHidingReturnsIt) {
    const auto field = std::make_shared<ui::TextField>(graphics::Rect{16, 20, 300, 30});
    add(true);
    content->contentView()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Dragging is blocked as soon as the field takes focus, before the lift has run, so a finger
    // cannot compete with the keyboard animation.
    EXPECT_FALSE(sheet->dragGesture()->isEnabled());
    EXPECT_TRUE(content->isAdjustingHeightForKeyboard());
    settle();
    const double keyboardTop = 800 - ui::Keyboard::height();
    EXPECT_EQ(sheet->currentState(), 4);
    // The top is that of state 4, and the height is cut so that the bottom edge meets the
    // keyboard.
    EXPECT_EQ(sheet->view()->frame(), (graphics::Rect{0, 80, 375, keyboardTop - 80}));
    EXPECT_NE(std::find(log.begin(), log.end(), "content scroll:yes"), log.end());
    EXPECT_FALSE(sheet->dragGesture()->isEnabled()) << "a bottom sheet waits for the keyboard to be gone";

    log.clear();
    ASSERT_TRUE(field->resignFirstResponder());
    // The flag is cleared as soon as the field gives up focus, while the gesture is checked again
    // after the sheet has returned.
    EXPECT_FALSE(content->isAdjustingHeightForKeyboard());
    settle();
    EXPECT_EQ(sheet->currentState(), 1);
    EXPECT_EQ(top(), 700);
    EXPECT_TRUE(sheet->dragGesture()->isEnabled());
}

TEST_F(BottomSheet, KeyboardStatesFollowTheContentPreferences) {
    const double keyboardTop = 800 - ui::Keyboard::height();
    struct Case {
        long appears, disappears;
        graphics::Rect up;
        double downTop;
    };
    // A sheet whose frame does not meet the keyboard keeps the frame of its state.
    for (const Case c : {Case{4, 1, {0, 80, 375, keyboardTop - 80}, 700},
                         Case{3, 4, {0, 390, 375, keyboardTop - 390}, 80}, Case{1, 3, {0, 700, 375, 750}, 390}}) {
        SCOPED_TRACE(c.appears);
        const auto field = std::make_shared<ui::TextField>(graphics::Rect{16, 20, 300, 30});
        // Each case gets a new content, since the previous one belonged to the sheet just closed.
        content = std::make_shared<sheettests::RecordingContent>(log, 100);
        content->setPreferredStateAfterKeyboardAppears(c.appears);
        content->setPreferredStateAfterKeyboardDisappears(c.disappears);
        add(true);
        content->contentView()->addSubview(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        settle();
        EXPECT_EQ(sheet->currentState(), c.appears);
        EXPECT_EQ(sheet->view()->frame(), c.up);
        ASSERT_TRUE(field->resignFirstResponder());
        settle();
        EXPECT_EQ(top(), c.downTop);
        // The host is shared between the cases, and settle() lets the queued removal run before
        // the next sheet is added.
        sheet->closeAndRemove(false);
        settle();
    }
}

// A regular-width window 1024 wide.
class FloatingSheet : public SheetScene {
protected:
    FloatingSheet() : SheetScene(1024, ui::UserInterfaceSizeClass::Regular) {}
};

TEST_F(FloatingSheet, GrowsFromItsBottomGrabberAndSettlesOnRelease) {
    add(true, true);
    ASSERT_TRUE(sheet->isFloatingSheet());
    EXPECT_EQ(sheet->view()->frame(), (graphics::Rect{18, 18, 376, 100})) << "it starts at its minimum";
    EXPECT_TRUE(sheet->handleContainer()->superview());
    // The grabber is at the bottom edge, 10 points above y = 118. Pulling it down 320 takes the
    // height from 100 to 420, which settles at 410, while the top stays at 18.
    touches.drag({200, 18 + 100 - 10}, {200, 18 + 420 - 10}, 300);
    EXPECT_EQ(log.back(), "host height:0.50") << "the release reports its target at once";
    settle();
    EXPECT_EQ(sheet->view()->frame(), (graphics::Rect{18, 18, 376, 410}));
    EXPECT_EQ(sheet->currentState(), 3);
    // The fraction comes after the scroll events here, the reverse of a slow drag on a bottom
    // sheet.
    EXPECT_EQ(lastEvents(log, 3), (Log{"host scroll:no", "content scroll:no", "host height:0.50"}));

    log.clear();
    sheet->showAtState(1, false, nullptr);
    EXPECT_TRUE(log.empty()) << "a floating sheet reports no fraction for a jump";
    sheet->showAtState(0, true, nullptr);
    settle();
    // Hiding slides the sheet out to the left by its full width of 376.
    EXPECT_EQ(sheet->view()->frame().minX(), -376);
    EXPECT_EQ(log.back(), "host didDismiss");
}

} // namespace
