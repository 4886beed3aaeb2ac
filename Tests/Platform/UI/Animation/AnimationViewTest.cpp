/*
 * Steps a manual clock through view animation blocks and compares three things: the value a view
 * reports at once, the value its presentation layer shows at that moment, and a log of
 * completions. The tests start a block, move time with advance and read the shown value on the
 * way. Completions made by done append to one log, stamped with the seconds since the test began,
 * so order, flag and timing are compared as plain strings. Cases looped over in one test share its
 * clock, so where time moves between them the logged times are first counted from the case's own
 * start.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Animation/Transaction.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Views/View.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using foundation::RunLoop;
using graphics::Point;
using graphics::Rect;
using ui::Layer;
using ui::View;
using ui::ViewAnimation;

namespace {

using uitests::at;

// Adds a completion log and readers of the shown values to the base fixture's manual clock and
// fresh engine.
class AnimationViewTest : public uitests::AnimationTestFixture {
protected:
    // A completion that logs its name, flag and time.
    ViewAnimation::Completion done(std::string name) {
        // The time is read when the completion runs, not when it is made. at() brings its own
        // leading space, so a finished block at half a second logs "block YES @0.500". The closure
        // holds this, so it must not run after the fixture is gone.
        return [this, name](bool finished) { log.push_back(name + (finished ? " YES" : " NO") + at(elapsed())); };
    }
    // The presentation layer gives the value on screen at the current clock time, while
    // view.alpha() already gives the end value during an animation.
    static double alphaShown(const View& view) { return view.layer()->presentationLayer()->opacity(); }
    static Point centerShown(const View& view) { return view.layer()->presentationLayer()->position(); }

    // Entries stand in the order the completions ran, which tells two completions with the same
    // time apart.
    std::vector<std::string> log;
};

// On a linear curve the shown value is proportional to time, so expected values are plain
// fractions of the duration.
constexpr unsigned kLinear = ui::ViewAnimationOptionCurveLinear;

} // namespace

TEST_F(AnimationViewTest, BlocksAnimateWhatTheyChangeAndCompleteWhenItStops) {
    // This frame puts the centre at (50, 50), so the move to (100, 100) passes x = 75 half-way.
    const auto view = std::make_shared<View>(Rect{0, 0, 100, 100});
    ViewAnimation::animateWithDuration(
        0.5,
        [&] {
            view->setAlpha(0);
            view->setCenter({100, 100});
            view->setTag(3); // not animatable
        },
        done("block"));
    // The view takes its new value at once and only the presentation layer travels. The tag adds
    // no key to the two animated properties.
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->layer()->animationKeys(), (std::vector<std::string>{"opacity", "position"}));
    EXPECT_EQ(alphaShown(*view), 1);
    advance(0.25);
    // Ease in and out is symmetric: half-way in time is half-way.
    EXPECT_NEAR(alphaShown(*view), 0.5, 1e-9);
    EXPECT_NEAR(centerShown(*view).x, 75, 1e-9);
    EXPECT_TRUE(log.empty());
    advance(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"block YES @0.500"}));
    EXPECT_TRUE(view->layer()->animationKeys().empty());
    EXPECT_EQ(alphaShown(*view), 0);
}

TEST_F(AnimationViewTest, ACompletionIsUnfinishedWhenAnyOfItsAnimationsIsCutShort) {
    struct Case {
        const char* name;
        // Null for the case that runs undisturbed, so it is tested before the call.
        std::function<void(View&)> interrupt; // at 0.25 s
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"runs to the end", nullptr, {"block YES @0.500"}},
        {"replaced by another block",
         [&](View& view) {
             // The new opacity animation takes the place of the first block's, which makes that
             // block unfinished. The second block runs from 0.25 s to 0.75 s.
             ViewAnimation::animateWithDuration(
                 0.5, [&] { view.setAlpha(1); }, done("second"));
         },
         {"block NO @0.500", "second YES @0.750"}}, // it also waits for its own position
        {"all removed", [](View& view) { view.layer()->removeAllAnimations(); }, {"block NO @0.250"}},
        {"one of two removed",
         [](View& view) { view.layer()->removeAnimationForKey("position"); },
         {"block NO @0.500"}},
    };
    for (const auto& c : cases) {
        log.clear();
        const double began = elapsed();
        const auto view = std::make_shared<View>(Rect{0, 0, 100, 100});
        ViewAnimation::animateWithDuration(
            0.5,
            [&] {
                view->setAlpha(0);
                view->setCenter({0, 0});
            },
            done("block"));
        advance(0.25);
        if (c.interrupt) c.interrupt(*view);
        // Work queued by the interruption runs here, while the clock still stands at 0.25 s into
        // the case, so its log entry carries that time.
        RunLoop::main().runPendingTasks();
        advance(1);
        // Times from this case's start.
        for (auto& entry : log) {
            // Each case takes 1.25 s, so the second one begins at 1.25 and logs "block NO @1.750",
            // which becomes "block NO @0.500".
            const double t = std::stod(entry.substr(entry.find('@') + 1)) - began;
            // The - 1 also cuts the space before '@', because at() writes it again.
            entry = entry.substr(0, entry.find('@') - 1) + at(t);
        }
        EXPECT_EQ(log, c.log) << c.name;
    }
}

// The completion is owed even when a block leaves no animation behind. It reports YES, but not
// before animateWithDuration has returned.
TEST_F(AnimationViewTest, BlocksThatAnimateNothingCompleteOnTheNextTurn) {
    struct Case {
        const char* name;
        double duration;
        std::function<void(View&)> animations;
    };
    const Case cases[] = {
        {"no change", 0.5, [](View&) {}},
        {"the same value", 0.5, [](View& view) { view.setAlpha(1); }},
        {"no duration", 0, [](View& view) { view.setAlpha(0.5); }},
        {"without animation", 0.5,
         [](View& view) { ViewAnimation::performWithoutAnimation([&] { view.setAlpha(0.5); }); }},
        {"actions disabled", 0.5,
         [](View& view) {
             // The change is made between begin and commit with actions off, so it adds no
             // animation although the block around it has a duration.
             ui::Transaction::begin();
             ui::Transaction::setDisableActions(true);
             view.setAlpha(0.5);
             ui::Transaction::commit();
         }},
    };
    for (const auto& c : cases) {
        log.clear();
        const auto view = std::make_shared<View>(Rect{0, 0, 100, 100});
        ViewAnimation::animateWithDuration(
            c.duration, [&] { c.animations(*view); }, done("block"));
        EXPECT_TRUE(log.empty()) << c.name;
        EXPECT_TRUE(view->layer()->animationKeys().empty()) << c.name;
        // The clock does not move in this test, so the completion can come only from the run loop
        // and is logged at 0.000.
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(log, (std::vector<std::string>{"block YES" + at(elapsed())})) << c.name;
    }
}

TEST_F(AnimationViewTest, NestedBlocksInheritDurationAndCurveUnlessTheyOverride) {
    struct Case {
        const char* name;
        unsigned innerOptions;
        double innerCenterAt05; // the inner block's centre x half a second in
        std::vector<std::string> log;
    };
    const unsigned overriding =
        ui::ViewAnimationOptionOverrideInheritedDuration | ui::ViewAnimationOptionOverrideInheritedCurve;
    const Case cases[] = {
        {"inherits", 0, 25, {"inner YES @1.000", "outer YES @1.000"}},
        {"overrides", overriding, 0, {"inner YES @0.200", "outer YES @1.000"}},
    };
    for (const auto& c : cases) {
        log.clear();
        const double began = elapsed();
        const auto outer = std::make_shared<View>(Rect{0, 0, 100, 100});
        const auto inner = std::make_shared<View>(Rect{0, 0, 100, 100});
        // The inner block asks for 0.2 s. Without the override it takes the outer 1 s, so its
        // centre, going from 50 to 0, stands at 25 after half a second. With the override the move
        // is already over by then and the centre is 0.
        ViewAnimation::animateWithDuration(
            1, 0, kLinear,
            [&] {
                outer->setAlpha(0);
                ViewAnimation::animateWithDuration(
                    0.2, 0, c.innerOptions,
                    [&] {
                        inner->setCenter({0, 0});
                    },
                    done("inner"));
            },
            done("outer"));
        advance(0.5);
        EXPECT_NEAR(centerShown(*inner).x, c.innerCenterAt05, 1e-9) << c.name;
        advance(1);
        std::vector<std::string> relative;
        for (const auto& entry : log)
            relative.push_back(entry.substr(0, entry.find('@') - 1) +
                               at(std::stod(entry.substr(entry.find('@') + 1)) - began));
        EXPECT_EQ(relative, c.log) << c.name;
    }
}

TEST_F(AnimationViewTest, BeginFromCurrentStateStartsFromWhatIsShown) {
    struct Case {
        unsigned options;
        double shownHalfwayBack;
    };
    // Both cases turn back at 0.5 s, when 0.5 is shown but the view's own alpha is already 0.
    // Without the option the way back starts at 0 and is at 0.5 half-way; with it the start is 0.5
    // and half-way is 0.75.
    for (const Case c : {Case{kLinear, 0.5}, Case{kLinear | ui::ViewAnimationOptionBeginFromCurrentState, 0.75}}) {
        const auto view = std::make_shared<View>(Rect{0, 0, 100, 100});
        ViewAnimation::animateWithDuration(
            1, 0, kLinear, [&] { view->setAlpha(0); }, nullptr);
        advance(0.5);
        ViewAnimation::animateWithDuration(
            1, 0, c.options, [&] { view->setAlpha(1); }, nullptr);
        advance(0.5);
        EXPECT_NEAR(alphaShown(*view), c.shownHalfwayBack, 1e-9) << c.options;
        advance(1);
    }
}

TEST_F(AnimationViewTest, DelayedBlocksShowTheStartValueUntilTheyBegin) {
    const auto view = std::make_shared<View>(Rect{0, 0, 100, 100});
    ViewAnimation::animateWithDuration(
        0.5, 0.5, kLinear, [&] { view->setAlpha(0); }, done("delayed"));
    advance(0.25);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(alphaShown(*view), 1);
    // Now at 0.75 s: the delay of 0.5 s has passed and half of the 0.5 s fade with it.
    advance(0.5);
    EXPECT_NEAR(alphaShown(*view), 0.5, 1e-9);
    advance(0.5);
    // The clock reads 1.25 s but the entry says 1.000, as advance runs what falls due on the way
    // at its own time.
    EXPECT_EQ(log, (std::vector<std::string>{"delayed YES @1.000"}));

    // Removing the layer's animations cancels a block still waiting for its delay.
    log.clear();
    // Starts at 1.25 s and would begin to fade at 6.25 s, so it is still waiting when it is
    // removed at 2.25 s.
    ViewAnimation::animateWithDuration(
        0.15, 5, 0, [&] { view->setAlpha(1); }, done("restore"));
    advance(1);
    view->layer()->removeAllAnimations();
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(log, (std::vector<std::string>{"restore NO @2.250"}));
    EXPECT_EQ(alphaShown(*view), 1);
}

TEST_F(AnimationViewTest, SpringBlocksSettleByTheirEnd) {
    struct Case {
        double damping;
        bool overshoots;
    };
    for (const Case c : {Case{0.5, true}, Case{1, false}}) {
        log.clear();
        const double began = elapsed();
        const auto view = std::make_shared<View>(Rect{0, 0, 100, 100});
        ViewAnimation::animateWithDuration(
            0.5, 0, c.damping, 0, 0,
            [&] {
                view->setCenter({150, 50});
            },
            done("spring"));
        double farthest = 0;
        // Steps frame by frame to catch the farthest point reached, and stops once the completion
        // has logged.
        while (log.empty()) {
            advance(ui::DefaultAnimationEngine::frameInterval);
            farthest = std::max(farthest, centerShown(*view).x);
        }
        // The half point above the target of 150 keeps a tiny excess from counting as an
        // overshoot.
        EXPECT_EQ(farthest > 150.5, c.overshoots) << c.damping << " reached " << farthest;
        EXPECT_NEAR(elapsed() - began, 0.5, ui::DefaultAnimationEngine::frameInterval) << c.damping;
        EXPECT_EQ(log.back().substr(0, 10), "spring YES");
        EXPECT_EQ(centerShown(*view).x, 150);
    }
}

TEST_F(AnimationViewTest, KeyframeBlocksRunEachKeyframeInItsShare) {
    // The image gallery transition: the image travels for the whole 0.3 s,
    // the incoming view fades in during the last quarter.
    const auto image = std::make_shared<View>(Rect{0, 0, 10, 10});
    const auto incoming = std::make_shared<View>(Rect{0, 0, 100, 100});
    // Set outside a block, so it applies at once and the fade starts from 0.
    incoming->setAlpha(0);
    ViewAnimation::animateKeyframesWithDuration(
        0.3, 0, 0,
        [&] {
            ViewAnimation::addKeyframeWithRelativeStartTime(0, 1, [&] { image->setFrame({0, 100, 10, 10}); });
            // Shares are fractions of the whole: 0.75 of 0.3 s is 0.225 s and 0.25 of it is 0.075
            // s, so the fade runs from 0.225 s to 0.3 s.
            ViewAnimation::addKeyframeWithRelativeStartTime(0.75, 0.25, [&] { incoming->setAlpha(1); });
        },
        done("keyframes"));
    EXPECT_EQ(incoming->alpha(), 1);
    advance(0.15);
    // The image's centre goes from y = 5 to y = 105, so half-way is 55.
    EXPECT_NEAR(centerShown(*image).y, 55, 1e-9);
    EXPECT_EQ(alphaShown(*incoming), 0);
    advance(0.075);
    EXPECT_NEAR(alphaShown(*incoming), 0, 1e-9);
    // At 0.2625 s the fade is half-way through its own 0.075 s.
    advance(0.0375);
    EXPECT_NEAR(alphaShown(*incoming), 0.5, 1e-9);
    advance(0.0375);
    EXPECT_EQ(log, (std::vector<std::string>{"keyframes YES @0.300"}));
    EXPECT_EQ(alphaShown(*incoming), 1);
}

TEST_F(AnimationViewTest, AnimatingViewsTakeNoTouchesUnlessTheBlockAllowsThem) {
    const auto root = std::make_shared<View>(Rect{0, 0, 200, 200});
    const auto view = std::make_shared<View>(Rect{0, 0, 100, 100});
    root->addSubview(view);
    struct Case {
        unsigned options;
        bool hitWhileAnimating;
    };
    for (const Case c : {Case{0, false}, Case{ui::ViewAnimationOptionAllowUserInteraction, true}}) {
        ViewAnimation::animateWithDuration(
            0.5, 0, c.options, [&] { view->setAlpha(0.5); }, nullptr);
        advance(0.25);
        EXPECT_EQ(root->hitTest({50, 50}, nullptr) == view, c.hitWhileAnimating) << c.options;
        advance(0.25);
        EXPECT_EQ(root->hitTest({50, 50}, nullptr), view) << c.options;
        // Restores the start value at once. Otherwise the next case would set 0.5 on a view
        // already at 0.5, nothing would animate, and the touch would get through for the wrong
        // reason.
        view->setAlpha(1);
    }
}
