/*
 * Starts animated moves of a map's rotation, scale and offset on a bare container layer and checks
 * what the delegate and the completion hear. Each move lives as an animator layer among the
 * container's sublayers: the model holds the targets, while frames are read from presentation
 * copies. The tests push time forward with the fixture's clock, then drain the main run loop where
 * the outcome may still be queued there. Frames, ends and completions are counted apart, because a
 * move can complete without reporting an end.
 */
#include "Classes/MapSurface/OVMapScrollViewAnimator.h"

#include "Platform/Foundation/RunLoop.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using graphics::Point;

namespace {

// Keeps every frame and end it hears, with the model animator that sent it.
class RecordingAnimatorDelegate : public OVMapScrollViewAnimatorDelegate {
public:
    struct Frame {
        const ui::Layer* animator;
        bool rotation, scale, offset;
        double mapRotation, mapScale;
        Point mapOffset;
    };
    void scrollViewAnimatorDidAnimate(OVMapScrollViewAnimator& animator) override {
        // The in-between values exist on the presentation copy. The model layer behind it is what
        // identifies the move, so that address is recorded for comparison.
        EXPECT_TRUE(animator.isPresentationCopy());
        frames.push_back({animator.modelLayer().get(), animator.animatingRotation(), animator.animatingScale(),
                          animator.animatingOffset(), animator.mapRotation(), animator.mapScale(),
                          animator.mapOffset()});
    }
    bool animationDidFinish(OVMapScrollViewAnimator& animator, bool animated) override {
        EXPECT_TRUE(animated);
        finished.push_back(&animator);
        return true;
    }
    std::vector<Frame> frames;
    std::vector<const ui::Layer*> finished;
};

class OVMapScrollViewAnimatorTest : public uitests::AnimationTestFixture {
protected:
    // A move of `duration` after `delay` whose completion counts into `completions`.
    void move(double duration, double delay, double fromRotation, double toRotation, double fromScale, double toScale,
              Point fromOffset, Point toOffset, int& completions) {
        // The counter is captured by reference, so it must outlive the move. The tests therefore
        // let each move end or be cancelled before the counter goes out of scope.
        OVMapScrollViewAnimator::animateWithDuration(duration, delay, delegate, fromRotation, toRotation, fromScale,
                                                     toScale, fromOffset, toOffset, container,
                                                     [&completions] { ++completions; });
    }
    std::shared_ptr<OVMapScrollViewAnimator> animatorAt(std::size_t index) const {
        return std::dynamic_pointer_cast<OVMapScrollViewAnimator>(container->sublayers().at(index));
    }
    static void settle() { foundation::RunLoop::main().runPendingTasks(); }

    std::shared_ptr<ui::Layer> container = std::make_shared<ui::Layer>();
    std::shared_ptr<RecordingAnimatorDelegate> delegate = std::make_shared<RecordingAnimatorDelegate>();
};

} // namespace

TEST_F(OVMapScrollViewAnimatorTest, RotationTakesTheShorterWayRound) {
    const struct {
        // From 0.1 to 6.2 is a turn of 6.1, more than half a circle, so the target becomes 6.2 -
        // 2π, about -0.083, and the turn shrinks to -0.183. Exactly half a circle stays as asked.
        double from, to, target;
    } cases[] = {
        {0.1, 6.2, 6.2 - OVMapScrollViewAnimator::kTwoPi},
        {3.0, -3.0, -3.0 + OVMapScrollViewAnimator::kTwoPi},
        {-3.0, 3.0, 3.0 - OVMapScrollViewAnimator::kTwoPi},
        {0.0, 1.0, 1.0},
        {1.0, 0.0, 0.0},
        {0.0, M_PI, M_PI},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        int completions = 0;
        move(1, 0, c.from, c.to, 1, 1, {}, {}, completions);
        const auto animator = animatorAt(0);
        EXPECT_DOUBLE_EQ(animator->mapRotation(), c.target);
        EXPECT_TRUE(animator->animatingRotation());
        EXPECT_FALSE(animator->animatingScale());
        EXPECT_FALSE(animator->animatingOffset());
        advance(1.1);
        ASSERT_FALSE(delegate->frames.empty());
        EXPECT_NEAR(delegate->frames.back().mapRotation, c.target, 1e-9);
        // No frame may stand further from the start than the target does. The long way from 0.1 to
        // 6.2 would show differences up to 6.1 where 0.183 is allowed.
        for (const auto& frame : delegate->frames)
            EXPECT_LE(std::abs(frame.mapRotation - c.from), std::abs(c.target - c.from) + 1e-9);
        EXPECT_EQ(completions, 1);
        // The delegate is shared by all cases, so old frames would otherwise be judged against the
        // next case's limits.
        delegate->frames.clear();
    }
}

TEST_F(OVMapScrollViewAnimatorTest, AMoveReportsEachFrameThenItsEndOnceThenCompletes) {
    int completions = 0;
    move(1, 0, 0, 0.5, 1, 3, {0, 0}, {100, 50}, completions);
    ASSERT_TRUE(OVMapScrollViewAnimator::hasActiveAnimation(*container));
    const auto animator = animatorAt(0);
    // The layer lies outside the container's area, between y -1 and 0.
    EXPECT_EQ(animator->frame(), (graphics::Rect{0, -1, 1, 1}));
    EXPECT_EQ(animator->animationKeys(), (std::vector<std::string>{"mapRotation", "mapOffset", "mapScale"}));
    // The model holds the targets from the start.
    EXPECT_EQ(animator->mapScale(), 3);
    EXPECT_EQ(animator->mapOffset(), (Point{100, 50}));

    // Half the time gives half the way: scale 2 between 1 and 3, offset 50 between 0 and 100. The
    // tolerances leave room for the last frame falling slightly off the middle.
    advance(0.5);
    ASSERT_FALSE(delegate->frames.empty());
    const auto middle = delegate->frames.back();
    EXPECT_TRUE(middle.rotation && middle.scale && middle.offset);
    EXPECT_NEAR(middle.mapScale, 2, 0.05);
    EXPECT_NEAR(middle.mapOffset.x, 50, 2);
    EXPECT_TRUE(delegate->finished.empty());
    EXPECT_EQ(completions, 0);

    advance(0.6);
    settle();
    // Three keyed animations ran, yet the delegate hears one end for the whole move.
    EXPECT_EQ(delegate->finished.size(), 1u);
    EXPECT_EQ(delegate->frames.back().mapScale, 3);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(OVMapScrollViewAnimator::hasActiveAnimation(*container));
}

TEST_F(OVMapScrollViewAnimatorTest, AMoveThatChangesNothingStillCompletes) {
    int completions = 0;
    move(1, 0, 0.3, 0.3, 2, 2, {5, 5}, {5, 5}, completions);
    // The animator layer is added even though no value differs, but it carries no animation. The
    // completion therefore has to come without any frame or reported end.
    EXPECT_TRUE(animatorAt(0)->animationKeys().empty());
    settle();
    advance(1.1);
    EXPECT_TRUE(delegate->frames.empty());
    EXPECT_TRUE(delegate->finished.empty());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(container->sublayers().empty());
}

TEST_F(OVMapScrollViewAnimatorTest, AMoveWithoutDelayCancelsTheOneRunning) {
    int first = 0;
    int second = 0;
    move(1, 0, 0, 1, 1, 1, {}, {}, first);
    advance(0.3);
    const ui::Layer* firstAnimator = container->sublayers().at(0).get();
    move(1, 0, 0.2, -1, 1, 1, {}, {}, second);
    settle();
    // Being replaced runs the first move's completion early. The single end counted below belongs
    // to the second move, so a cancelled move completes without reporting one.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(container->sublayers().size(), 1u);
    const std::size_t framesBefore = delegate->frames.size();

    advance(1.1);
    settle();
    for (std::size_t i = framesBefore; i < delegate->frames.size(); ++i)
        EXPECT_NE(delegate->frames[i].animator, firstAnimator);
    EXPECT_EQ(delegate->finished.size(), 1u);
    EXPECT_NE(delegate->finished[0], firstAnimator);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 1);
}

TEST_F(OVMapScrollViewAnimatorTest, AQueuedMoveWaitsForItsDelayBesideTheOneRunning) {
    int first = 0;
    int second = 0;
    move(1, 0, 0, 1, 1, 1, {}, {}, first);
    // A delay above zero leaves the running move alone, so both animators share the container.
    move(0, 1, 1, 2, 1, 1, {}, {}, second);
    ASSERT_EQ(container->sublayers().size(), 2u);
    const ui::Layer* queued = container->sublayers().at(1).get();

    advance(0.9);
    for (const auto& frame : delegate->frames) EXPECT_NE(frame.animator, queued);
    advance(0.2);
    settle();
    EXPECT_EQ(first, 1);
    // At 1.1 seconds one animator is still there although the delay has passed, so a duration of
    // zero does not end the queued move on the spot.
    EXPECT_EQ(container->sublayers().size(), 1u);

    advance(1);
    settle();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(delegate->finished.size(), 2u);
    EXPECT_NEAR(delegate->frames.back().mapRotation, 2, 1e-9);
    EXPECT_TRUE(container->sublayers().empty());
}
