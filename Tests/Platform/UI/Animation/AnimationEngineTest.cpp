/*
 * Animates layers on a test clock and checks what is shown, what is reported and what stays
 * attached. A test typically adds an animation to a layer, moves time on with advance, then
 * compares the presentation layer with the model, which an animation leaves untouched. Stops also
 * reach delegates and transaction completion blocks, whose log entries carry the time of the call.
 * Where a test stops an animation early by its key or with removeAllAnimations, the report comes
 * through the run loop, so pending tasks must run before the clock moves on. Implicit animations
 * further need the layer to be in a window's tree.
 */
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/AnimationDelegate.h"
#include "Platform/UI/Animation/AnimationGroup.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Animation/KeyframeAnimation.h"
#include "Platform/UI/Animation/SpringAnimation.h"
#include "Platform/UI/Animation/Transaction.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using foundation::RunLoop;
using graphics::Point;
using ui::AnimatableValue;
using ui::BasicAnimation;
using ui::FillMode;
using ui::Layer;
using ui::LayerPtr;
using ui::TimingFunction;
using ui::TimingFunctionName;
using ui::Transaction;

namespace {

using uitests::at;

// Adds an animation builder to the shared fixture, whose clock, engine, advance and elapsed the
// tests below use.
class AnimationEngineTest : public uitests::AnimationTestFixture {
protected:
    // No timing function is set, so progress is linear and expected values can be worked out by
    // hand: fade(1, 0.2, 0.8) shows 0.5 half-way. The default end of 1 equals a new layer's own
    // opacity, so tests that must tell the two apart pass another end value.
    std::shared_ptr<BasicAnimation> fade(double duration, AnimatableValue from = 0.0, AnimatableValue to = 1.0) {
        auto animation = BasicAnimation::animationWithKeyPath("opacity");
        animation->setFromValue(from);
        animation->setToValue(to);
        animation->setDuration(duration);
        return animation;
    }
};

// Logs what its animations report, with the time since the test began.
struct Recorder : ui::AnimationDelegate {
    // Inside the initializer's parentheses the name now means the parameter, which is moved into
    // the member.
    explicit Recorder(std::function<double()> now) : now(std::move(now)) {}
    void animationDidStart(ui::Animation& animation) override {
        log.push_back("start " + animation.keyPath() + at(now()));
    }
    // The finished flag is logged as YES for an animation that ran to its end and NO for one cut
    // short. The time text brings its own leading space.
    void animationDidStop(ui::Animation& animation, bool finished) override {
        log.push_back("stop " + animation.keyPath() + (finished ? " YES" : " NO") + at(now()));
    }
    // Public and replaceable, so that a test with several cases can count time from the start of
    // each case.
    std::function<double()> now;
    std::vector<std::string> log;
};

// Asks for the presentation layer on every call, so that the result belongs to the clock's present
// time.
double opacityShown(const Layer& layer) { return layer.presentationLayer()->opacity(); }

// A layer with a property of its own that redraws whenever it changes, as
// animation-driven layers do; every drawing is recorded.
class ProgressLayer : public Layer {
public:
    // The bounds are not empty, which gives the layer an area to draw in.
    ProgressLayer() { setBounds({0, 0, 1, 1}); }
    double progress() const { return progress_; }
    // Goes through changeValue with the key, because a plain assignment to the field would not
    // tell the layer that progress changed.
    void setProgress(double progress) { changeValue("progress", progress_, progress); }
    bool needsDisplayForKey(const std::string& key) const override { return key == "progress"; }
    // Records the value held by the instance that is being drawn, which may be a copy made by
    // copyLayer.
    void drawInContext(graphics::Context&) override { drawn->push_back(progress_); }
    // Calls new directly because the copy constructor is protected and std::make_shared could not
    // reach it. Without this override a copy would lose its progress and its drawing.
    LayerPtr copyLayer() const override { return LayerPtr(new ProgressLayer(*this)); }

    // Held by shared pointer so that copies of the layer add to the same log. A plain vector would
    // be copied along with the layer, and drawings made by a copy would not show up in the
    // original's list.
    std::shared_ptr<std::vector<double>> drawn = std::make_shared<std::vector<double>>();

protected:
    ProgressLayer(const ProgressLayer&) = default;
    // Lets the key path "progress" be read by name; other keys are left to the base class.
    std::optional<AnimatableValue> propertyValue(const std::string& key) const override {
        if (key == "progress") return progress_;
        return Layer::propertyValue(key);
    }
    // The counterpart for writing by name. It ends in setProgress, so a value set through the key
    // path gives the same change notice as a direct call.
    bool setPropertyValue(const std::string& key, const AnimatableValue& value) override {
        if (key == "progress") return assignValue<double>(value, [&](double v) { setProgress(v); });
        return Layer::setPropertyValue(key, value);
    }

private:
    double progress_ = 0;
};

} // namespace

// A host animates without installing an engine: the first view or animation
// it makes installs the default one; what a host installed, none included,
// stays.
TEST(AnimationEngineInstallTest, TheFirstViewOrAnimationMadeInstallsTheDefaultEngine) {
    // Both functions drop the object they make at once, so it is the making alone that has to
    // install the engine.
    const std::vector<std::function<void()>> firstUses{
        [] { std::make_shared<ui::View>(); },
        [] { BasicAnimation::animationWithKeyPath("opacity"); },
    };
    for (const auto& use : firstUses) {
        // Declared inside the loop so that each pass starts with no engine, although the pass
        // before installed one.
        const ui::AnimationEngine::Slot::Scope nothingChosen;
        EXPECT_EQ(Layer::animationEngine(), nullptr);
        use();
        const auto installed = Layer::animationEngine();
        EXPECT_NE(std::dynamic_pointer_cast<ui::DefaultAnimationEngine>(installed), nullptr);
        // A second use must find the engine already there and keep that same instance, not put a
        // new one in its place.
        use();
        EXPECT_EQ(Layer::animationEngine(), installed);
    }

    const ui::AnimationEngine::Slot::Scope nothingChosen;
    Layer::setAnimationEngine(nullptr);
    // The value is read back after installing none and used as the reference for the checks below.
    // The cast to the default engine gives null for a null pointer as well as for an engine of
    // another type, so the test holds whichever of them stands for none.
    const auto none = Layer::animationEngine();
    for (const auto& use : firstUses) use();
    EXPECT_EQ(Layer::animationEngine(), none);
    EXPECT_EQ(std::dynamic_pointer_cast<ui::DefaultAnimationEngine>(none), nullptr);
    // None animates nothing: a change in a window's tree takes effect at once.
    const auto window = std::make_shared<ui::Window>();
    const auto layer = std::make_shared<Layer>();
    // The layer has to be in a window's tree for this check to mean anything, since a layer off
    // screen would not animate implicitly even with the default engine.
    window->layer()->addSublayer(layer);
    layer->setOpacity(0.5);
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(layer->presentationLayer()->opacity(), 0.5);
}

// Each case plays a 0.5 s fade for 0.25 s, may interrupt it, and then runs on to 0.75 s. That is
// past the planned end, so a second stop report from an interrupted animation would appear in the
// log and fail the comparison.
TEST_F(AnimationEngineTest, AnimationsStopAtTheRightTimesWithTheRightFlags) {
    struct Case {
        const char* name;
        std::function<void(const LayerPtr&)> interrupt; // at 0.25 s
        std::vector<std::string> log;
    };
    // In the "replaced" case the new animation has no delegate, so the log holds the reports of
    // the old one alone.
    const Case cases[] = {
        {"runs to its end", nullptr, {"start opacity @0.000", "stop opacity YES @0.500"}},
        {"removed",
         [](const LayerPtr& layer) { layer->removeAnimationForKey("fade"); },
         {"start opacity @0.000", "stop opacity NO @0.250"}},
        {"replaced",
         [&](const LayerPtr& layer) { layer->addAnimation(fade(1), "fade"); },
         {"start opacity @0.000", "stop opacity NO @0.250"}},
        {"all removed",
         [](const LayerPtr& layer) { layer->removeAllAnimations(); },
         {"start opacity @0.000", "stop opacity NO @0.250"}},
    };
    for (const auto& c : cases) {
        const auto recorder = std::make_shared<Recorder>([this] { return elapsed(); });
        const auto layer = std::make_shared<Layer>();
        const auto animation = fade(0.5);
        animation->setDelegate(recorder);
        const double began = elapsed();
        // The clock is not reset between cases and each one uses up 0.75 s. Subtracting the start
        // keeps the expected times the same for all of them: the second case starts at 0.75 but
        // still logs its start as 0.000.
        recorder->now = [this, began] { return elapsed() - began; };
        layer->addAnimation(animation, "fade");
        advance(0.25);
        if (c.interrupt) c.interrupt(layer);
        // Delivers the stop while the clock still stands at 0.25 s. Without this turn the report
        // would come during the next advance, with a later time.
        RunLoop::main().runPendingTasks();
        advance(0.5);
        EXPECT_EQ(recorder->log, c.log) << c.name;
        // Left out for the interrupted cases because the replacement of the "replaced" case, 1 s
        // long and started at 0.25 s, is still running here.
        if (!c.interrupt) {
            EXPECT_TRUE(layer->animationKeys().empty()) << c.name;
        }
    }

    // A layer that goes away takes its animations with it: they stop
    // unfinished at the next frame.
    const auto recorder = std::make_shared<Recorder>([this] { return elapsed(); });
    auto layer = std::make_shared<Layer>();
    const auto animation = fade(1);
    animation->setDelegate(recorder);
    layer->addAnimation(animation, "fade");
    advance(0.25);
    // Drops the test's own reference, the one that kept the layer alive; the engine must not hold
    // on to it.
    layer.reset();
    advance(ui::DefaultAnimationEngine::frameInterval);
    ASSERT_EQ(recorder->log.size(), 2u);
    // The 16 characters cover the text up to the space before the time. The time itself is left
    // out, as it depends on the frame and on how long the cases above took.
    EXPECT_EQ(recorder->log[1].substr(0, 16), "stop opacity NO ");
    EXPECT_EQ(engine->runningAnimationCount(), 0u);
}

// Reads the shown value at 0, 0.25 and 0.5 s of a one-second animation, so elapsed seconds equal
// progress.
TEST_F(AnimationEngineTest, PresentationShowsTheValueAtTheClocksTime) {
    struct Case {
        const char* name;
        std::optional<TimingFunction> timing;
        double at25, at50;
    };
    // x(t) = t for these control points, so y is the cubic in t.
    const auto custom = TimingFunction::functionWithControlPoints(1.0 / 3, 0.5, 2.0 / 3, 1.5);
    const Case cases[] = {
        {"none is linear", std::nullopt, 0.25, 0.5},
        {"linear", TimingFunction::functionWithName(TimingFunctionName::Linear), 0.25, 0.5},
        {"custom Bézier", custom, custom.solve(0.25), 0.875},
    };
    for (const auto& c : cases) {
        const auto layer = std::make_shared<Layer>();
        // Runs to 2, so the expected fractions are doubled below: the custom curve gives 0.875
        // half-way and the layer shows 1.75. The end also differs from the model's opacity of 1.
        const auto animation = fade(1, 0.0, 2.0);
        animation->setTimingFunction(c.timing);
        layer->addAnimation(animation, "fade");
        EXPECT_DOUBLE_EQ(opacityShown(*layer), 0) << c.name;
        advance(0.25);
        EXPECT_NEAR(opacityShown(*layer), 2 * c.at25, 1e-9) << c.name;
        advance(0.25);
        EXPECT_NEAR(opacityShown(*layer), 2 * c.at50, 1e-9) << c.name;
        EXPECT_EQ(layer->opacity(), 1) << c.name; // the model stays
        // Takes the clock past the end, so that this case's animation is over before the next one
        // begins.
        advance(1);
    }

    // Sub-key paths: only that part moves.
    const auto layer = std::make_shared<Layer>();
    layer->setPosition({10, 20});
    const auto slide = BasicAnimation::animationWithKeyPath("position.x");
    slide->setFromValue(0.0);
    // With a start and a distance but no end value, the animation ends at their sum, here 100.
    // Half-way x is 50, while y keeps the model's 20.
    slide->setByValue(100.0);
    slide->setDuration(1);
    layer->addAnimation(slide, "slide");
    const auto turn = BasicAnimation::animationWithKeyPath("transform.rotation.z");
    // Given an end alone, the turn starts from the layer's current rotation of 0. After 0.5 s of 2
    // s it is a quarter of the way to 1 radian, which is 0.25.
    turn->setToValue(1.0);
    turn->setDuration(2);
    layer->addAnimation(turn, "turn");
    advance(0.5);
    const auto shown = layer->presentationLayer();
    EXPECT_EQ(shown->position(), (Point{50, 20}));
    EXPECT_NEAR(std::get<double>(*shown->valueForKeyPath("transform.rotation.z")), 0.25, 1e-9);
}

// The begin time lies 1 s ahead, so the three looks fall at 0.5 s (waiting), 1.5 s (half-way) and
// 2.5 s (over).
TEST_F(AnimationEngineTest, FillModesAndRemovalDecideWhatStaysShown) {
    struct Case {
        FillMode fill;
        bool removedOnCompletion;
        double before, after; // opacity shown before the begin time and after the end
    };
    // A 1 means the model's own opacity, while 0.2 and 0.8 are the animation's ends. Filling
    // forwards shows 0.8 just when the animation is also kept: once removed on completion it has
    // nothing left to fill with.
    const Case cases[] = {
        {FillMode::Removed, true, 1, 1},     {FillMode::Backwards, true, 0.2, 1}, {FillMode::Forwards, true, 1, 1},
        {FillMode::Forwards, false, 1, 0.8}, {FillMode::Both, false, 0.2, 0.8},   {FillMode::Removed, false, 1, 1},
    };
    for (const auto& c : cases) {
        const auto label = testing::Message() << int(c.fill) << (c.removedOnCompletion ? " removed" : " kept");
        const auto layer = std::make_shared<Layer>();
        const auto animation = fade(1, 0.2, 0.8);
        // Begin times are given in media time, so the delay is added to the current media time.
        animation->setBeginTime(ui::currentMediaTime() + 1);
        animation->setFillMode(c.fill);
        animation->setRemovedOnCompletion(c.removedOnCompletion);
        layer->addAnimation(animation, "fade");
        advance(0.5);
        EXPECT_NEAR(opacityShown(*layer), c.before, 1e-9) << label;
        advance(1);
        // Half-way between 0.2 and 0.8, the same in all cases because fill modes act outside the
        // active time.
        EXPECT_NEAR(opacityShown(*layer), 0.5, 1e-9) << label;
        advance(1);
        EXPECT_NEAR(opacityShown(*layer), c.after, 1e-9) << label;
        // An animation that is not removed on completion stays attached even if its fill mode lets
        // the model show through again.
        EXPECT_EQ(layer->animationKeys().empty(), c.removedOnCompletion) << label;
    }
}

// Two repeats of 0.5 s there and 0.5 s back make an active duration of 2 s, with one start and one
// stop for the whole.
TEST_F(AnimationEngineTest, RepeatingAnimationsRunForTheirActiveDuration) {
    const auto recorder = std::make_shared<Recorder>([this] { return elapsed(); });
    const auto layer = std::make_shared<Layer>();
    const auto animation = fade(0.5);
    animation->setRepeatCount(2);
    animation->setAutoreverses(true);
    animation->setTimingFunction(TimingFunction::functionWithName(TimingFunctionName::Linear));
    animation->setDelegate(recorder);
    layer->addAnimation(animation, "fade");
    advance(0.25);
    EXPECT_NEAR(opacityShown(*layer), 0.5, 1e-9);
    advance(0.5);
    EXPECT_NEAR(opacityShown(*layer), 0.5, 1e-9); // on the way back
    // At 0.9 s the way back has run for 0.4 of its 0.5 s, so the opacity has fallen to 0.2.
    advance(0.15);
    EXPECT_NEAR(opacityShown(*layer), 0.2, 1e-9);
    // Brings the total to 2.0 s, the exact end, where the stop has to be logged.
    advance(1.1);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"start opacity @0.000", "stop opacity YES @2.000"}));
}

// Children take their time from the group, so the repeating and reversing set on the group alone
// must show in both of them.
TEST_F(AnimationEngineTest, GroupsDriveTheirChildrenAndEndlessOnesOnlyStopWhenRemoved) {
    // The user marker's pulse.
    const auto recorder = std::make_shared<Recorder>([this] { return elapsed(); });
    const auto layer = std::make_shared<Layer>();
    const auto scale = BasicAnimation::animationWithKeyPath("transform.scale.xy");
    scale->setFromValue(0.8);
    scale->setToValue(1.0);
    scale->setDuration(1.5);
    const auto opacity = fade(1.5, 0.8, 1.0);
    const auto pulse = std::make_shared<ui::AnimationGroup>();
    pulse->setAnimations({scale, opacity});
    pulse->setDuration(1.5);
    pulse->setRepeatCount(ui::RepeatForever);
    pulse->setAutoreverses(true);
    pulse->setRemovedOnCompletion(false);
    pulse->setFillMode(FillMode::Both);
    pulse->setTimingFunction(TimingFunction::functionWithName(TimingFunctionName::Default));
    // The delegate is set on the group alone. A group has no key path, which is why the log
    // entries below have two spaces in a row.
    pulse->setDelegate(recorder);
    layer->addAnimation(pulse, "pulse");

    const auto shownScale = [&] {
        return std::get<double>(*layer->presentationLayer()->valueForKeyPath("transform.scale.xy"));
    };
    EXPECT_NEAR(shownScale(), 0.8, 1e-9);
    // Half-way in time is not half-way in value on the default curve, so the scale is checked
    // against its limits and not an exact number.
    advance(0.75);
    EXPECT_GT(shownScale(), 0.8);
    EXPECT_LT(shownScale(), 1.0);
    advance(0.75);
    EXPECT_NEAR(shownScale(), 1.0, 1e-9);
    EXPECT_NEAR(opacityShown(*layer), 1.0, 1e-9);
    // Now 3 s have passed, one full way there and back, and both values are at their start again.
    advance(1.5);
    EXPECT_NEAR(shownScale(), 0.8, 1e-9);
    EXPECT_NEAR(opacityShown(*layer), 0.8, 1e-9);
    // Twenty more full cycles of 3 s must bring no further report, since an endless animation has
    // no end to reach.
    advance(60);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"start  @0.000"}));
    EXPECT_EQ(layer->transform(), ui::Transform3D()); // the model stays

    layer->removeAnimationForKey("pulse");
    RunLoop::main().runPendingTasks();
    // The advances add up to 0.75 + 0.75 + 1.5 + 60 = 63 s. Removal counts as unfinished even
    // after many completed cycles.
    EXPECT_EQ(recorder->log.back(), "stop  NO" + at(63.0));
    EXPECT_EQ(engine->runningAnimationCount(), 0u);
}

TEST_F(AnimationEngineTest, KeyframeAndSpringAnimationsEndWithTheirLastValue) {
    // The user marker's pop-in.
    const auto layer = std::make_shared<Layer>();
    const auto popIn = ui::KeyframeAnimation::animationWithKeyPath("transform.scale");
    // No key times are given, so the six values are spread evenly: five gaps of 0.1 s in 0.5 s.
    // The checks fall on the keyframes themselves, where easing makes no difference.
    popIn->setValues({0.05, 1.25, 0.8, 1.1, 0.9, 1.0});
    popIn->setTimingFunctions(
        std::vector<TimingFunction>(6, TimingFunction::functionWithName(TimingFunctionName::EaseInEaseOut)));
    popIn->setDuration(0.5);
    layer->addAnimation(popIn, "popIn");
    const auto shownScale = [&] {
        return std::get<double>(*layer->presentationLayer()->valueForKeyPath("transform.scale"));
    };
    EXPECT_NEAR(shownScale(), 0.05, 1e-9);
    advance(0.1);
    EXPECT_NEAR(shownScale(), 1.25, 1e-9);
    advance(0.1);
    EXPECT_NEAR(shownScale(), 0.8, 1e-9);
    advance(0.3);
    EXPECT_TRUE(layer->animationKeys().empty());

    // A spring run for its settling duration passes its end and comes back.
    const auto spring = ui::SpringAnimation::animationWithKeyPath("position.x");
    spring->setFromValue(0.0);
    spring->setToValue(100.0);
    // The spring's motion takes as long as its physics needs, so its settling time is used as the
    // duration; a shorter one would cut the motion off before it had come to rest.
    spring->setDuration(spring->settlingDuration());
    // Puts the model at the end value first, so that the layer stays at 100 and does not jump back
    // when the animation is removed.
    layer->setPosition({100, 0});
    layer->addAnimation(spring, "spring");
    double farthest = 0;
    // Goes frame by frame so that the farthest point is seen. The loop depends on the animation
    // being removed on completion and would not end otherwise.
    while (!layer->animationKeys().empty()) {
        advance(ui::DefaultAnimationEngine::frameInterval);
        farthest = std::max(farthest, layer->presentationLayer()->position().x);
    }
    EXPECT_GT(farthest, 110);
    EXPECT_EQ(layer->presentationLayer()->position().x, 100);
    // The pop-in took the first 0.5 s. The end is noticed on a frame, hence a tolerance of one
    // frame.
    EXPECT_NEAR(elapsed() - 0.5, spring->settlingDuration(), ui::DefaultAnimationEngine::frameInterval);
}

TEST_F(AnimationEngineTest, LayersOnScreenAnimateImplicitly) {
    ui::Application::Scope application;
    const auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 100, 100});
    const auto layer = std::make_shared<Layer>();
    window->layer()->addSublayer(layer);
    EXPECT_TRUE(layer->animationKeys().empty());

    // 0.25 s with the default curve, from what was shown.
    layer->setOpacity(0);
    // The setter changes the model at once and adds an animation under the property's own key.
    ASSERT_NE(layer->animationForKey("opacity"), nullptr);
    EXPECT_EQ(opacityShown(*layer), 1);
    advance(0.125);
    const double halfway = opacityShown(*layer);
    EXPECT_GT(halfway, 0);
    // The default curve is past the middle at half time, so the fall from 1 to 0 has already gone
    // below 0.5.
    EXPECT_LT(halfway, 0.5);
    // A change while animating starts from what is on screen.
    layer->setOpacity(1);
    // Starting from the model's previous value of 0 would make the layer jump; the new animation
    // takes over at the value shown.
    EXPECT_NEAR(opacityShown(*layer), halfway, 1e-9);
    // The second change gets a full 0.25 s of its own, not the remainder of the first.
    advance(0.25);
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(opacityShown(*layer), 1);

    // The transaction's duration and curve.
    Transaction::begin();
    Transaction::setAnimationDuration(1);
    Transaction::setAnimationTimingFunction(TimingFunction::functionWithName(TimingFunctionName::EaseInEaseOut));
    layer->setPosition({50, 50});
    Transaction::commit();
    advance(0.5);
    // The curve is symmetric, so half of the time gives half of the way from the origin to 50, 50.
    EXPECT_EQ(layer->presentationLayer()->position(), (Point{25, 25}));
    advance(0.5);
    EXPECT_TRUE(layer->animationKeys().empty());

    // No animation: actions disabled, a layer off screen, a view's own
    // layer, a key of the layer's own kind.
    const auto offScreen = std::make_shared<Layer>();
    const auto view = std::make_shared<ui::View>(graphics::Rect{0, 0, 10, 10});
    window->addSubview(view);
    const auto progress = std::make_shared<ProgressLayer>();
    // This layer is put on screen so that its key, and not its place, is the reason why nothing
    // animates.
    window->layer()->addSublayer(progress);
    Transaction::begin();
    // Holds for this transaction alone; the three changes after the commit are made with actions
    // enabled and must stay quiet for reasons of their own.
    Transaction::setDisableActions(true);
    layer->setOpacity(0.5);
    Transaction::commit();
    offScreen->setOpacity(0.5);
    view->setAlpha(0.5);
    progress->setProgress(1);
    for (const auto& quiet : {layer, offScreen, view->layer(), LayerPtr(progress)})
        EXPECT_TRUE(quiet->animationKeys().empty()) << quiet->description();

    // Outside begin and commit, a setter changes the implicit transaction of
    // this turn of the run loop.
    Transaction::setDisableActions(true);
    layer->setOpacity(0.25);
    EXPECT_TRUE(layer->animationKeys().empty());
    // Ends the turn and with it the implicit transaction, so its setting is gone and the next
    // change animates again.
    RunLoop::main().runPendingTasks();
    layer->setOpacity(0);
    EXPECT_FALSE(layer->animationKeys().empty());
}

// A completion block waits for the longest of the animations added between its begin and commit,
// nested transactions included.
TEST_F(AnimationEngineTest, TransactionCompletionWaitsForEveryAnimationAddedDuringIt) {
    std::vector<std::string> log;
    const auto a = std::make_shared<Layer>();
    const auto b = std::make_shared<Layer>();

    Transaction::begin();
    Transaction::setCompletionBlock([&] { log.push_back("outer" + at(elapsed())); });
    a->addAnimation(fade(0.5), "short");
    a->addAnimation(fade(1), "long");
    Transaction::begin();
    Transaction::setCompletionBlock([&] { log.push_back("inner" + at(elapsed())); });
    // Belongs to the inner transaction but also holds up the outer one, whose own animations are
    // over after 1 s. Both therefore complete at 1.5 s, the inner block first.
    b->addAnimation(fade(1.5), "longest");
    Transaction::commit();
    Transaction::commit();
    advance(2);
    EXPECT_EQ(log, (std::vector<std::string>{"inner @1.500", "outer @1.500"}));

    // Stopped early counts as stopped; nothing added completes on the next turn.
    log.clear();
    Transaction::begin();
    // The first part took 2 s, so that much is subtracted to count from here.
    Transaction::setCompletionBlock([&] { log.push_back("removed" + at(elapsed() - 2)); });
    a->addAnimation(fade(1), "fade");
    Transaction::commit();
    Transaction::begin();
    Transaction::setCompletionBlock([&] { log.push_back("empty" + at(elapsed() - 2)); });
    Transaction::commit();
    // The commit must not call the block itself, even with nothing to wait for; it is left to the
    // next turn of the run loop.
    EXPECT_TRUE(log.empty());
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(log, (std::vector<std::string>{"empty @0.000"}));
    advance(0.25);
    // Ends the 1 s fade after 0.25 s, and the block has to run then instead of at the planned end.
    a->removeAllAnimations();
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(log.back(), "removed @0.250");
}

// Half a second is expected to bring 30 to 32 drawings, about 60 a second, with progress that
// never goes back.
TEST_F(AnimationEngineTest, LayersWhoseAnimatedKeysNeedDisplayRedrawEveryFrame) {
    const auto layer = std::make_shared<ProgressLayer>();
    layer->setProgress(1);
    const auto animation = BasicAnimation::animationWithKeyPath("progress");
    animation->setFromValue(0.0);
    animation->setToValue(1.0);
    animation->setDuration(0.5);
    animation->setFillMode(FillMode::Forwards);
    layer->addAnimation(animation, "progress");
    advance(0.5);
    // A reference to the shared log, so later drawings would show in it. That is why the size is
    // copied into count before the clock moves on.
    const auto& frames = *layer->drawn;
    ASSERT_GE(frames.size(), 30u);
    EXPECT_LE(frames.size(), 32u);
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
    EXPECT_EQ(frames.back(), 1);
    const std::size_t count = frames.size();
    advance(1);
    EXPECT_EQ(frames.size(), count);
    EXPECT_EQ(clock->pendingAlarmCount(), 0u); // the ticker stops with the last animation
}

TEST_F(AnimationEngineTest, ADelegateCanChainStepsOneAfterAnother) {
    // The loading indicator: each step's end starts the next, on the next
    // layer; finished steps stay attached and are replaced later, which
    // reports nothing more.
    struct Stepper : ui::AnimationDelegate {
        std::vector<LayerPtr> squares;
        std::vector<std::string> log;
        std::function<double()> now;
        int step = 0;
        // Weak because a shared pointer to itself would keep the object alive for ever. It is
        // filled in after construction, when a shared owner exists.
        std::weak_ptr<Stepper> self;
        // Starts one step on the next of the three squares. No end value is set, so the animation
        // runs to the square's model position.
        void shuffle() {
            const auto& square = squares[std::size_t(step % 3)];
            const auto animation = BasicAnimation::animationWithKeyPath("position");
            // Has to be read before setPosition below changes the model, or the step would start
            // where it ends.
            animation->setFromValue(square->position());
            animation->setDuration(0.15);
            animation->setFillMode(FillMode::Forwards);
            animation->setRemovedOnCompletion(false);
            animation->setDelegate(self);
            square->setPosition({double(step + 1), 0});
            // Uses one key for all steps, so steps 3 and 4 replace the finished animations that
            // steps 0 and 1 left on the same squares.
            square->addAnimation(animation, "shuffle");
        }
        void animationDidStop(ui::Animation&, bool finished) override {
            log.push_back(std::string(finished ? "YES" : "NO") + at(now()));
            // Steps 0 to 4 run, five in all, and the fifth stop starts nothing new.
            if (++step < 5) shuffle();
        }
    };
    const auto stepper = std::make_shared<Stepper>();
    stepper->self = stepper;
    stepper->now = [this] { return elapsed(); };
    for (int i = 0; i < 3; ++i) stepper->squares.push_back(std::make_shared<Layer>());
    stepper->shuffle();
    advance(1);
    // Each step begins when the one before it stops, so the times lie 0.15 s apart with no gap. A
    // NO from a replaced animation would show up here.
    EXPECT_EQ(stepper->log,
              (std::vector<std::string>{"YES @0.150", "YES @0.300", "YES @0.450", "YES @0.600", "YES @0.750"}));
    // Square 0 was moved by step 0 to x = 1 and by step 3 to x = 4.
    EXPECT_EQ(stepper->squares[0]->presentationLayer()->position(), (Point{4, 0}));
}
