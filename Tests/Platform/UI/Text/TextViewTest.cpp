/*
 * Drives a text view inside a real window and checks what it reports, accepts and draws. A
 * delegate and a notification observer append to one shared log, so comparing that log fixes the
 * order between the two as well as the calls themselves. Time stands on a manual clock, which lets
 * the caret test step through the blinking without waiting. Caret positions are read back from
 * rendered pixels by their colour, and expected sizes are computed with the text layout class, so
 * the checks hold for whatever metrics the font has.
 */
#include "Platform/UI/Text/TextView.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using graphics::Rect;
using graphics::Size;
using ui::TextRange;
using ui::TextView;

namespace {

using Log = std::vector<std::string>;

// Answers the three "should" questions from public flags, so a test can refuse one step by
// clearing a flag between two calls. It keeps a reference to the log, which therefore has to
// outlive it.
class RecordingDelegate : public ui::TextViewDelegate {
public:
    explicit RecordingDelegate(Log& log) : log_(log) {}

    bool textViewShouldBeginEditing(TextView&) override { return note("should begin", allowsBegin); }
    void textViewDidBeginEditing(TextView& view) override {
        // The suffix captures the responder status during the callback: it is already taken when
        // editing has begun, and already given up when "did end" is logged without a suffix.
        log_.push_back(std::string("did begin") + (view.isFirstResponder() ? " (first responder)" : ""));
    }
    bool textViewShouldEndEditing(TextView&) override { return note("should end", allowsEnd); }
    void textViewDidEndEditing(TextView& view) override {
        log_.push_back(std::string("did end") + (view.isFirstResponder() ? " (first responder)" : ""));
    }
    bool textViewShouldChangeTextInRange(TextView&, TextRange range, const std::string& replacement) override {
        return note("should change {" + std::to_string(range.location) + "," + std::to_string(range.length) + "} '" +
                        replacement + "'",
                    allowsChange);
    }
    void textViewDidChange(TextView& view) override { log_.push_back("did change to '" + view.text() + "'"); }

    bool allowsBegin = true, allowsEnd = true, allowsChange = true;

private:
    // The call is logged before the answer is returned, so a refused request leaves an entry too.
    bool note(const std::string& call, bool answer) {
        log_.push_back(call);
        return answer;
    }

    Log& log_;
};

class TextViewTest : public ::testing::Test {
public:
    TextViewTest() {
        window->makeKeyAndVisible();
        window->addSubview(textView);
        textView->setDelegate(delegate);
        // The sender is compared inside the handler, so a notification from some other object
        // produces a different entry and fails the log comparison.
        changes = foundation::NotificationCenter::defaultCenter()->addObserver(
            "UITextViewTextDidChangeNotification", nullptr, nullptr, [this](const foundation::Notification& note) {
                log.push_back(note.object == textView ? "notification" : "notification of another object");
            });
    }
    // The callback captures `this`; it must be unregistered before the log it writes to is
    // destroyed.
    ~TextViewTest() override { foundation::NotificationCenter::defaultCenter()->removeObserver(changes); }

    // Members are built in this order and destroyed in reverse: the application and the clock
    // exist before the window and the view and outlast them, and the log outlasts the delegate
    // that refers to it.
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    Log log;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<TextView> textView = std::make_shared<TextView>(Rect{20, 100, 200, 100});
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(log);
    foundation::ObserverToken changes;
};

TEST_F(TextViewTest, EditingCallsTheDelegateInThePlatformsOrder) {
    EXPECT_TRUE(textView->becomeFirstResponder());
    textView->insertText("h\u00e9");
    textView->insertText("\n");
    textView->deleteBackward();
    // Deletion goes by whole characters. The accented letter fills bytes 1 and 2, so the delegate
    // is asked about {1,2} and "h" remains.
    textView->deleteBackward();
    EXPECT_TRUE(textView->resignFirstResponder());
    EXPECT_EQ(log, (Log{"should begin", "did begin (first responder)",                              //
                        "should change {0,0} 'h\u00e9'", "did change to 'h\u00e9'", "notification", //
                        "should change {3,0} '\n'", "did change to 'h\u00e9\n'", "notification",    //
                        "should change {3,1} ''", "did change to 'h\u00e9'", "notification",        //
                        "should change {1,2} ''", "did change to 'h'", "notification",              //
                        "should end", "did end"}));
}

TEST_F(TextViewTest, RefusalsAndCodeChangesLeaveNoTrace) {
    delegate->allowsBegin = false;
    EXPECT_FALSE(textView->becomeFirstResponder());
    delegate->allowsBegin = true;
    textView->becomeFirstResponder();
    delegate->allowsChange = false;
    textView->insertText("a");
    delegate->allowsEnd = false;
    EXPECT_FALSE(textView->resignFirstResponder());
    // The first "should begin" was refused and has no "did begin" after it; the refused insertion
    // and the refused end likewise stop at their question.
    EXPECT_EQ(log, (Log{"should begin", "should begin", "did begin (first responder)", "should change {0,0} 'a'",
                        "should end"}));
    EXPECT_EQ(textView->text(), "");

    log.clear();
    // A text set in code asks the delegate nothing and posts no notification, unlike the same
    // change made by typing.
    textView->setText("in code");
    EXPECT_EQ(textView->attributedText().string(), "in code");
    EXPECT_TRUE(log.empty());
}

TEST_F(TextViewTest, OnlyAnEditableViewTakesTapsAndTyping) {
    ui::TouchSynthesis touches{window};
    textView->setEditable(false);
    EXPECT_FALSE(textView->canBecomeFirstResponder());
    // The point lies inside the view's frame (x 20 to 220, y 100 to 200), so it is the editing
    // switch that keeps the focus away, not a miss.
    touches.tap({100, 150});
    // Called directly, without focus: the empty log shows that the delegate isn't even asked.
    textView->insertText("a");
    EXPECT_FALSE(textView->isFirstResponder());
    EXPECT_TRUE(log.empty());

    textView->setEditable(true);
    touches.tap({100, 150});
    EXPECT_TRUE(textView->isFirstResponder());
    // Turning editing off ends it.
    textView->setEditable(false);
    EXPECT_FALSE(textView->isFirstResponder());
    // Ending by the switch runs through the same delegate calls as an ordinary resignation.
    EXPECT_EQ(log, (Log{"should begin", "did begin (first responder)", "should end", "did end"}));
}

// Where the caret is drawn in a rendering of the view: the centre of the
// columns and the rows in `tint`; x < 0 when there is none.
struct CaretSpot {
    // Negative means not found; a caret in the very first column would already give 0.5.
    double x = -1;
    int top = 0;
    int rows = 0;
};

CaretSpot caretIn(const graphics::Image& image, const graphics::Color& tint) {
    // Turns a 0 to 1 channel into the 0 to 255 scale of the pixels: 0.5 becomes 127.5 and rounds
    // to 128.
    const auto level = [](double channel) { return int(std::lround(channel * 255)); };
    // Starting from an inverted range lets the first matching pixel set both ends, and leaves
    // `right` at -1 when nothing matches.
    int left = image.pixelWidth(), right = -1;
    CaretSpot spot;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        bool inRow = false;
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const auto pixel = image.pixelAt(x, y);
            // A channel may differ by up to 6 levels, which leaves room for rounding in the
            // drawing.
            if (std::abs(pixel.red - level(tint.r)) > 6 || std::abs(pixel.green - level(tint.g)) > 6 ||
                std::abs(pixel.blue - level(tint.b)) > 6)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            inRow = true;
        }
        // The post-increment makes the test true for the first matching row alone, while counting
        // that row and the later ones.
        if (inRow && spot.rows++ == 0) spot.top = y;
    }
    // Pixel x covers x to x + 1, hence the added 1: columns 4 and 5 span 4 to 6 and give a centre
    // of 5.
    if (right >= 0) spot.x = (left + right + 1) / 2.0;
    return spot;
}

// A focused text view shows a blinking caret at the insertion point, a
// line tall; typing moves it, also onto a new line, and a tap in the text
// moves it to the nearest character boundary.
TEST_F(TextViewTest, AFocusedViewShowsACaretThatTypingAndTapsMove) {
    const graphics::Color tint = graphics::Color::rgba(0, 0.5, 1);
    textView->setTintColor(tint);
    // At scale 1 a pixel is a point, and since the view itself is rendered, positions are relative
    // to its own corner, without the frame's (20, 100).
    const auto render = [&] { return caretIn(*ui::Renderer(1).renderView(*textView), tint); };
    const double left = TextView::LineFragmentPadding;
    const double top = TextView::DefaultTextContainerInset.top;
    const double lineHeight = textView->font().lineHeight();
    EXPECT_LT(render().x, 0) << "no caret before the focus";

    textView->becomeFirstResponder();
    CaretSpot caret = render();
    EXPECT_NEAR(caret.x, left, 1.0);
    EXPECT_EQ(caret.top, int(top));
    EXPECT_NEAR(caret.rows, lineHeight, 1.0);
    // One interval hides the caret and a second shows it again; nothing blinks unless the clock is
    // advanced.
    clock->advance(ui::CaretBlink::BlinkInterval);
    EXPECT_LT(render().x, 0) << "blinked off";
    clock->advance(ui::CaretBlink::BlinkInterval);
    EXPECT_NEAR(render().x, left, 1.0) << "and on again";

    textView->insertText("one\ntwo");
    const graphics::Font font = textView->font();
    const auto widthOf = [&](const std::string& text) {
        return graphics::TextLayout(graphics::AttributedText(text, {.font = font})).size().width;
    };
    caret = render();
    EXPECT_NEAR(caret.x, left + widthOf("two"), 1.0);
    EXPECT_NEAR(caret.top, top + lineHeight, 1.0) << "on the second line";

    ui::TouchSynthesis touches{window};
    const double o = widthOf("o");
    // The tap is in window coordinates, so the frame's origin is added. It lands a fifth of the
    // way into the "n", nearer to its left edge than its right, which makes the nearest boundary
    // offset 1.
    touches.tap({20 + left + o + 0.2 * (widthOf("on") - o), 100 + top + lineHeight / 2});
    EXPECT_EQ(textView->selectedRange().location, 1u);
    caret = render();
    EXPECT_NEAR(caret.x, left + o, 1.0);
    EXPECT_EQ(caret.top, int(top));
    textView->insertText("X");
    EXPECT_EQ(textView->text(), "oXne\ntwo");
    textView->deleteBackward();
    // The first deletion takes the "X" and the second the "o" before it.
    textView->deleteBackward();
    EXPECT_EQ(textView->text(), "ne\ntwo");

    textView->resignFirstResponder();
    EXPECT_LT(render().x, 0) << "gone with the focus";
}

TEST_F(TextViewTest, SizeThatFitsWrapsInTheWidth) {
    EXPECT_EQ(textView->textContainerInset(), (graphics::EdgeInsets{8, 0, 8, 0}));
    const double line = textView->font().lineHeight();
    // Even without text the view needs one line, plus 8 points of inset above and below.
    EXPECT_EQ(textView->sizeThatFits({200, 0}), (Size{200, std::ceil(line + 16)}));

    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    textView->setText(text);
    const auto laidOut = [&](double width) {
        return graphics::TextLayout(textView->attributedText(), {width, 0}).size();
    };
    // The text gets 90 of the 100 points: 5 points of line padding go off at either side.
    const Size wrapped = laidOut(90);
    EXPECT_GT(wrapped.height, 2 * line);
    EXPECT_EQ(textView->sizeThatFits({100, 0}), (Size{100, std::ceil(wrapped.height + 16)}));
    // A width of 0 sets no limit, so the text stays on one line and the view asks for its full
    // width plus the padding.
    const Size natural = laidOut(0);
    EXPECT_EQ(textView->sizeThatFits({0, 0}), (Size{std::ceil(natural.width + 10), std::ceil(natural.height + 16)}));

    textView->setTextContainerInset({5, 5, 5, 5});
    // Insets of 5 narrow the text further, 100 - 10 - 10 = 80, and add 10 to the height.
    EXPECT_EQ(textView->sizeThatFits({100, 0}), (Size{100, std::ceil(laidOut(80).height + 10)}));
}

TEST_F(TextViewTest, ResizingRedrawsRatherThanStretches) {
    textView->setText("Lines wrap at the width");
    // Displaying first clears the pending redraw; otherwise the check below would pass without the
    // resize.
    textView->layer()->displayIfNeeded();
    textView->setFrame({20, 100, 120, 100});
    EXPECT_TRUE(textView->layer()->needsDisplay());
}

TEST_F(TextViewTest, RendersSeveralLinesOfWrappedText) {
    const auto ground = std::make_shared<ui::View>(Rect{0, 0, 320, 150});
    ground->setBackgroundColor(graphics::Color::rgba(0.95, 0.95, 0.97));
    // A margin of 16 points shows the ground on all sides: 16 + 288 + 16 = 320 and 16 + 118 + 16 =
    // 150.
    const auto note = std::make_shared<TextView>(Rect{16, 16, 288, 118});
    note->setFont(graphics::Font::systemFont(15));
    note->setText("Meet at the reception desk on level 2, next to the lifts.\n"
                  "Bring the visitor badge: the doors to the east wing open with it after six.");
    note->layer()->setCornerRadius(8);
    ground->addSubview(note);
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*ground), "text_view_several_lines", 8);
}

} // namespace
