/*
 * Checks the notifications and frames of the on-screen keyboard as first responder moves between
 * text inputs. The fixture puts its views in a window, writes notifications and one field's
 * delegate calls to a shared log, and runs on a manual clock, so the times in the log are exact.
 * Tests change the first responder, advance the clock by hand and compare the log, then look into
 * the stored notifications for their values.
 */
#include "Platform/UI/Text/Keyboard.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Text/TextField.h"
#include "Platform/UI/Text/TextView.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <string>
#include <vector>

using graphics::Rect;
using ui::Keyboard;

namespace {

using Log = std::vector<std::string>;

// Notes the delegate calls of a field in the same log as the notifications.
class NotingDelegate : public ui::TextFieldDelegate {
public:
    // Writes to the fixture's log, which must outlive the delegate. These lines carry no time,
    // unlike those of the notifications.
    explicit NotingDelegate(Log& log) : log_(log) {}
    void textFieldDidBeginEditing(ui::TextField&) override { log_.push_back("did begin editing"); }
    void textFieldDidEndEditing(ui::TextField&) override { log_.push_back("did end editing"); }

private:
    Log& log_;
};

// Takes first responder without taking typing.
class PlainResponder : public ui::View {
public:
    bool canBecomeFirstResponder() const override { return true; }
};

// Members are initialised in the order they are declared, and some depend on it: the manual clock
// must be in place before `start` is read, and `log` must exist before the delegate that refers to
// it.
class KeyboardTest : public ::testing::Test {
public:
    KeyboardTest() {
        window->makeKeyAndVisible();
        for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>{field, otherField, textView, plain})
            window->addSubview(view);
        // Only `field` gets the delegate, so editing in the other inputs adds no lines to the log.
        field->setDelegate(delegate);
        const auto center = foundation::NotificationCenter::defaultCenter();
        for (const char* name : {"UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification",
                                 "UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification",
                                 "UIKeyboardWillChangeFrameNotification", "UIKeyboardDidChangeFrameNotification"}) {
            // The short name drops the 10 characters of "UIKeyboard" in front and the 12 of
            // "Notification" at the end: 30 - 10 - 12 leaves the 8 of "WillShow". The callback
            // captures `this`, so the observers have to be removed before the fixture goes.
            tokens.push_back(center->addObserver(name, nullptr, nullptr, [this](const foundation::Notification& note) {
                // "UIKeyboardWillShowNotification" → "WillShow"
                const std::string shortName = note.name.substr(10, note.name.size() - 10 - 12);
                log.push_back(shortName + " @" + std::to_string(elapsed()));
                notes.push_back(note);
            }));
        }
    }
    // The notification center and the keyboard height are shared by the whole process. Both are
    // put back so that later tests are not affected.
    ~KeyboardTest() override {
        for (const auto& token : tokens) foundation::NotificationCenter::defaultCenter()->removeObserver(token);
        Keyboard::setHeight(Keyboard::DefaultHeight);
    }

    // Milliseconds since the test began.
    long elapsed() const { return std::lround((foundation::Clock::current()->uptime() - start) * 1000); }

    template <class T>
    static T value(const foundation::Notification& note, const std::string& key) {
        // `at` throws when the key is missing and any_cast when the stored type is not exactly T,
        // so a value of the wrong type fails the test too.
        return std::any_cast<T>(note.userInfo.at(key));
    }

    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    const double start = foundation::Clock::current()->uptime();
    Log log;
    std::vector<foundation::Notification> notes;
    std::vector<foundation::ObserverToken> tokens;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>(Rect{20, 100, 200, 30});
    std::shared_ptr<ui::TextField> otherField = std::make_shared<ui::TextField>(Rect{20, 140, 200, 30});
    std::shared_ptr<ui::TextView> textView = std::make_shared<ui::TextView>(Rect{20, 180, 200, 100});
    std::shared_ptr<PlainResponder> plain = std::make_shared<PlainResponder>();
    std::shared_ptr<NotingDelegate> delegate = std::make_shared<NotingDelegate>(log);
};

TEST_F(KeyboardTest, ShowsAndHidesWithFramesDurationAndCurve) {
    const Rect screen = graphics::Screen::main()->bounds();
    // Down, the keyboard lies just below the screen's bottom edge at its full size. Up, it lies
    // 291 higher, with its bottom on that edge.
    const Rect hidden{0, screen.maxY(), screen.width(), 291};
    const Rect shown{0, screen.maxY() - 291, screen.width(), 291};
    EXPECT_FALSE(window->keyboard().isVisible());
    EXPECT_EQ(window->keyboard().frame(), hidden);

    field->becomeFirstResponder();
    // The delegate hears of the editing first. The "will" pair follows at the same moment, before
    // the clock has moved.
    EXPECT_EQ(log, (Log{"did begin editing", "WillChangeFrame @0", "WillShow @0"}));
    EXPECT_TRUE(window->keyboard().isVisible());
    // The frame is already the final one, although the animation has only begun.
    EXPECT_EQ(window->keyboard().frame(), shown);
    clock->advance(0.125);
    // Half-way through the 0.25 seconds there is still no "did" notification.
    EXPECT_EQ(log.size(), 3u);
    clock->advance(0.125);
    EXPECT_EQ(log,
              (Log{"did begin editing", "WillChangeFrame @0", "WillShow @0", "DidChangeFrame @250", "DidShow @250"}));

    field->resignFirstResponder();
    clock->advance(0.25);
    // Skips the five lines of showing. Hiding starts at 250 and ends 250 later, at 500.
    EXPECT_EQ(Log(log.begin() + 5, log.end()),
              (Log{"did end editing", "WillChangeFrame @250", "WillHide @250", "DidChangeFrame @500", "DidHide @500"}));
    EXPECT_FALSE(window->keyboard().isVisible());

    // Four notifications for showing and four for hiding. The delegate's lines are in the log but
    // not in `notes`.
    ASSERT_EQ(notes.size(), 8u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(notes[i].name);
        const bool showing = i < 4;
        EXPECT_EQ(notes[i].object, nullptr);
        // The "did" notifications carry the same begin and end frames as the "will" ones of their
        // move.
        EXPECT_EQ(value<Rect>(notes[i], "UIKeyboardFrameBeginUserInfoKey"), showing ? hidden : shown);
        EXPECT_EQ(value<Rect>(notes[i], "UIKeyboardFrameEndUserInfoKey"), showing ? shown : hidden);
        EXPECT_EQ(value<double>(notes[i], "UIKeyboardAnimationDurationUserInfoKey"), 0.25);
        EXPECT_EQ(value<int>(notes[i], "UIKeyboardAnimationCurveUserInfoKey"), 7);
        EXPECT_TRUE(value<bool>(notes[i], "UIKeyboardIsLocalUserInfoKey"));
    }
}

TEST_F(KeyboardTest, MovingBetweenInputsKeepsTheKeyboardUp) {
    field->becomeFirstResponder();
    clock->advance(0.25);
    log.clear();
    for (const ui::ViewPtr& input : std::vector<ui::ViewPtr>{otherField, textView, field}) {
        EXPECT_TRUE(input->becomeFirstResponder());
        clock->advance(0.25);
    }
    // The focus goes from the field through the other two and back. The field's delegate notes the
    // leaving and the return, and no keyboard notification comes in between.
    EXPECT_EQ(log, (Log{"did end editing", "did begin editing"}));
    EXPECT_TRUE(window->keyboard().isVisible());

    // A responder that takes no typing sends it down.
    log.clear();
    plain->becomeFirstResponder();
    // The clock stands at 250 plus three steps of 250. It is not moved again, so the "did" pair is
    // not in the log yet.
    EXPECT_EQ(log, (Log{"did end editing", "WillChangeFrame @1000", "WillHide @1000"}));
}

TEST_F(KeyboardTest, AMoveCutShortDropsItsDidNotifications) {
    // Must come before the keyboard is shown, so that its frames use this height. The fixture's
    // destructor restores the default.
    Keyboard::setHeight(216);
    const Rect screen = graphics::Screen::main()->bounds();
    const Rect shown{0, screen.maxY() - 216, screen.width(), 216};
    textView->becomeFirstResponder();
    clock->advance(0.125);
    // Taken out of the window half-way up.
    textView->removeFromSuperview();
    clock->advance(0.5);
    // The hiding starts at 125 and takes its full 250, ending at 375. The showing would have ended
    // at 250, but its "did" pair is missing. The clock moves to 625 in one step, yet the lines
    // bear the time at which they were due.
    EXPECT_EQ(log, (Log{"WillChangeFrame @0", "WillShow @0", "WillChangeFrame @125", "WillHide @125",
                        "DidChangeFrame @375", "DidHide @375"}));
    EXPECT_EQ(value<Rect>(notes[0], "UIKeyboardFrameEndUserInfoKey"), shown);
    // The hiding starts from the full shown frame, not from the half-way position the keyboard had
    // reached.
    EXPECT_EQ(value<Rect>(notes[3], "UIKeyboardFrameBeginUserInfoKey"), shown);
}

} // namespace
