/*
 * Sends batches of finger inputs to a window and checks which views hear of them, what the
 * resulting touches and events report, and which batches are refused. The fixture nests a child
 * view in a container as large as the window, and both write to one shared log. Each override
 * writes its line before calling its superclass, so a touch on the child leaves a child line and
 * then a container line. Tests clear the log between batches and set the time through a manual
 * clock.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using graphics::Point;
using graphics::Rect;
using ui::TouchPhase;

namespace {

using Log = std::vector<std::string>;

// Notes what it is told ("child began 1": name, phase, number of touches)
// and passes it on up the responder chain.
class ChainView : public ui::View {
public:
    ChainView(std::string name, Log& log, const Rect& frame) : View(frame), name_(std::move(name)), log_(log) {}

    void touchesBegan(const ui::TouchList& touches, const ui::EventPtr& event) override {
        note("began", touches, event);
        View::touchesBegan(touches, event);
    }
    void touchesMoved(const ui::TouchList& touches, const ui::EventPtr& event) override {
        note("moved", touches, event);
        View::touchesMoved(touches, event);
    }
    void touchesEnded(const ui::TouchList& touches, const ui::EventPtr& event) override {
        note("ended", touches, event);
        View::touchesEnded(touches, event);
    }
    void touchesCancelled(const ui::TouchList& touches, const ui::EventPtr& event) override {
        note("cancelled", touches, event);
        View::touchesCancelled(touches, event);
    }

    // Overwritten by each call of any phase. A container also hears of its child's touches, so
    // what it holds here need not have begun on it.
    ui::TouchList lastTouches;
    ui::EventPtr lastEvent;

private:
    void note(const std::string& phase, const ui::TouchList& touches, const ui::EventPtr& event) {
        log_.push_back(name_ + " " + phase + " " + std::to_string(touches.size()));
        lastTouches = touches;
        lastEvent = event;
    }

    std::string name_;
    Log& log_;
};

class TouchDeliveryTest : public ::testing::Test {
protected:
    TouchDeliveryTest() {
        window->makeKeyAndVisible();
        window->addSubview(container);
        container->addSubview(child);
    }
    ~TouchDeliveryTest() override {
        // The touches the views kept point back at them.
        for (const auto& view : {container, child}) {
            // Dropping both breaks the loop from view to touch and back before the fixture lets go
            // of its own pointers.
            view->lastTouches.clear();
            view->lastEvent.reset();
        }
    }

    // Members are built in this order and destroyed in reverse: the scopes are in place before the
    // window is made, and the log outlives the fixture's pointers to the views that refer to it.
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    Log log;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<ChainView> container = std::make_shared<ChainView>("container", log, Rect{0, 0, 320, 480});
    // Covers 100 to 200 on both axes, so {150, 150} hits the child and {10, 10} only the
    // container.
    std::shared_ptr<ChainView> child = std::make_shared<ChainView>("child", log, Rect{100, 100, 100, 100});
};

} // namespace

TEST_F(TouchDeliveryTest, TheHitViewAndItsResponderChainGetTheTouches) {
    window->sendTouches({{1, TouchPhase::Began, {150, 150}}, {2, TouchPhase::Began, {10, 10}}});
    EXPECT_EQ(log, (Log{"child began 1", "container began 1", "container began 1"}));

    // The view picked at touch-down keeps the touch wherever it goes.
    log.clear();
    window->sendTouches({{1, TouchPhase::Moved, {10, 400}}});
    EXPECT_EQ(log, (Log{"child moved 1", "container moved 1"}));
    const auto event = child->lastEvent;
    // The batch named finger 1 alone, yet the event also carries finger 2, still down and marked
    // stationary.
    ASSERT_EQ(event->allTouches().size(), 2u);
    EXPECT_EQ(event->allTouches()[1]->phase(), TouchPhase::Stationary);
    EXPECT_EQ(event->touchesForView(*child), child->lastTouches);
    // Counts finger 2 only: finger 1 belongs to the child, although the container heard of it
    // through the chain.
    EXPECT_EQ(event->touchesForView(*container).size(), 1u);

    log.clear();
    window->sendTouches({{1, TouchPhase::Ended, {10, 400}}, {2, TouchPhase::Cancelled, {10, 10}}});
    EXPECT_EQ(log, (Log{"child ended 1", "container ended 1", "container cancelled 1"}));

    // Hidden and non-interactive views let the touches through to what is behind.
    log.clear();
    child->setUserInteractionEnabled(false);
    ui::TouchSynthesis(window).tap({150, 150});
    EXPECT_EQ(log, (Log{"container began 1", "container ended 1"}));
}

TEST_F(TouchDeliveryTest, ATouchKnowsItsViewLocationsTimeAndTaps) {
    // Scaling about the centre {150, 150} makes the child cover 50 to 250 in the window, and one
    // of its own points spans two there.
    child->setTransform(graphics::AffineTransform::makeScale(2, 2));
    const double start = clock->uptime();
    window->sendTouches({{7, TouchPhase::Began, {150, 150}}});
    const auto touch = child->lastTouches.at(0);
    EXPECT_EQ(touch->view(), child);
    EXPECT_EQ(touch->window(), window);
    EXPECT_EQ(touch->phase(), TouchPhase::Began);
    EXPECT_EQ(touch->timestamp(), start);
    EXPECT_EQ(touch->locationInView(child.get()), (Point{50, 50}));
    EXPECT_EQ(touch->locationInView(nullptr), (Point{150, 150}));

    clock->advance(0.25);
    window->sendTouches({{7, TouchPhase::Moved, {170, 130}}});
    EXPECT_EQ(touch->timestamp(), start + 0.25);
    // {170, 130} lies {20, -20} from the centre, halved to {10, -10} by the scale: {50, 50}
    // becomes {60, 40}. The touch fetched at touch-down is updated in place.
    EXPECT_EQ(touch->locationInView(child.get()), (Point{60, 40}));
    EXPECT_EQ(touch->previousLocationInView(container.get()), (Point{150, 150}));
    EXPECT_EQ(touch->tapCount(), 1u);
    window->sendTouches({{7, TouchPhase::Ended, {170, 130}}});

    // A touch-down soon after a lift and near it counts one tap more.
    struct Case {
        double wait;
        Point where;
        std::size_t tapCount;
    };
    // The cases build on each other, each measured from the lift before it, the first from {170,
    // 130}. Waits of 0.3 and 0.34 s at about 5 and 7 points raise the count to 2 and 3; 0.36 s
    // starts again at 1, and so does a distance of 11 points after only 0.1 s.
    for (const Case& c :
         {Case{0.3, {175, 130}, 2}, Case{0.34, {170, 135}, 3}, Case{0.36, {170, 140}, 1}, Case{0.1, {170, 151}, 1}}) {
        clock->advance(c.wait);
        window->sendTouches({{1, TouchPhase::Began, c.where}});
        EXPECT_EQ(child->lastTouches.at(0)->tapCount(), c.tapCount) << c.wait;
        window->sendTouches({{1, TouchPhase::Ended, c.where}});
    }
}

TEST_F(TouchDeliveryTest, FingersThatAreNotDownOrDownTwiceAreRefused) {
    window->sendTouches({{1, TouchPhase::Began, {10, 10}}});
    // Finger 1 is down throughout, 2 and 3 never are. The last two batches pair inputs, so one bad
    // entry must refuse the whole batch.
    const std::vector<std::vector<ui::TouchInput>> refused = {
        {{1, TouchPhase::Began, {10, 10}}},
        {{2, TouchPhase::Moved, {10, 10}}},
        {{2, TouchPhase::Ended, {10, 10}}},
        {{1, TouchPhase::Stationary, {10, 10}}, {3, TouchPhase::Cancelled, {10, 10}}},
        {{1, TouchPhase::Moved, {10, 10}}, {1, TouchPhase::Ended, {10, 10}}},
    };
    log.clear();
    for (const auto& inputs : refused)
        EXPECT_THROW(window->sendTouches(inputs), foundation::Exception) << inputs.size();
    EXPECT_TRUE(log.empty());
    // Finger 1 can still be lifted, so the refused batches, one of which held its lift, left its
    // state alone.
    window->sendTouches({{1, TouchPhase::Ended, {10, 10}}});
    EXPECT_EQ(log, (Log{"container ended 1"}));
}
