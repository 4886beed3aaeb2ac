/*
 * These tests drive a text field through focus, typing, deleting, taps and the return key, and
 * check its state, its callbacks and its drawn pixels. The delegate, the control event targets and
 * the notification observer append to one shared log, so a single comparison checks both which
 * calls came and in what order. Tests clear that log before a step to see that step's entries
 * alone. Time comes from a manual clock, so caret blinking moves on when a test advances it.
 * Drawing is checked by rendering the field to an image and comparing it with a reference field,
 * by searching for caret-coloured pixels, or by snapshots.
 */
#include "Platform/UI/Text/TextField.h"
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
#include <functional>
#include <string>
#include <vector>

using graphics::Rect;
using ui::TextField;
using ui::TextRange;

namespace {

using Log = std::vector<std::string>;

// Ranges count bytes, not characters, so typing after a two-byte letter logs {2,0}.
std::string describe(TextRange range) {
    return "{" + std::to_string(range.location) + "," + std::to_string(range.length) + "}";
}

// Notes every call with the field's state, and answers as told.
class RecordingDelegate : public ui::TextFieldDelegate {
public:
    // The log is held by reference and must outlive the delegate.
    explicit RecordingDelegate(Log& log) : log_(log) {}

    bool textFieldShouldBeginEditing(TextField&) override { return note("should begin", allowsBegin); }
    void textFieldDidBeginEditing(TextField& field) override {
        // The suffix pins down when the focus changes: at "did begin" the field is already first
        // responder, while a plain "did end" shows that it has already given that up.
        log_.push_back(std::string("did begin") + (field.isFirstResponder() ? " (first responder)" : ""));
    }
    bool textFieldShouldEndEditing(TextField&) override { return note("should end", allowsEnd); }
    void textFieldDidEndEditing(TextField& field) override {
        log_.push_back(std::string("did end") + (field.isFirstResponder() ? " (first responder)" : ""));
    }
    bool textFieldShouldChangeCharactersInRange(TextField&, TextRange range, const std::string& replacement) override {
        // The question is logged in full even when the answer is no, for example as "should change
        // {1,0} 'b'". A deletion has an empty replacement and so ends in ''.
        return note("should change " + describe(range) + " '" + replacement + "'", allowsChange);
    }
    bool textFieldShouldClear(TextField&) override { return note("should clear", allowsClear); }
    bool textFieldShouldReturn(TextField&) override { return note("should return", allowsReturn); }

    // Everything is allowed by default. A test can flip an answer between two steps, since each
    // call reads the flag afresh.
    bool allowsBegin = true, allowsEnd = true, allowsChange = true, allowsClear = true, allowsReturn = true;

private:
    // Logging comes before answering, so a refused request still leaves its entry, and a log that
    // ends there shows that nothing followed the refusal.
    bool note(const std::string& call, bool answer) {
        log_.push_back(call);
        return answer;
    }

    Log& log_;
};

class TextFieldTest : public ::testing::Test {
public:
    // The field has to be in a window before a test can focus it, as a field without one refuses
    // to become first responder.
    TextFieldTest() {
        window->makeKeyAndVisible();
        window->addSubview(field);
        field->setDelegate(delegate);
        // The exit event of the return key is not in this list, so a test starts with no listener
        // for it and adds one itself when it needs one.
        const std::pair<unsigned, const char*> events[] = {
            {ui::ControlEventEditingDidBegin, "event began"},
            {ui::ControlEventEditingChanged, "event changed"},
            {ui::ControlEventEditingDidEnd, "event ended"},
        };
        for (const auto& [event, name] : events) {
            // The name is copied into a string owned by the block, because the block outlives this
            // loop and is called when the event fires.
            field->addTarget(nullptr, ui::Selector::block([this, name = std::string(name)](const auto&, const auto&) {
                                 log.push_back(name);
                             }),
                             event);
        }
        // The observer names no sender, and the block compares the sender with the field instead.
        // A notification from elsewhere would thus appear under its own text and break the
        // expected log.
        changes = foundation::NotificationCenter::defaultCenter()->addObserver(
            "UITextFieldTextDidChangeNotification", nullptr, nullptr, [this](const foundation::Notification& note) {
                log.push_back(note.object == field ? "notification" : "notification of another object");
            });
    }
    // The block captures this fixture, so it must leave the shared centre before the fixture is
    // gone. Otherwise a later notification would write to a destroyed log.
    ~TextFieldTest() override { foundation::NotificationCenter::defaultCenter()->removeObserver(changes); }

    // The field drawn alone, as the screen would show it.
    static graphics::ImagePtr render(TextField& textField) { return ui::Renderer(1).renderView(textField); }

    // Member order matters here: the application and clock scopes are in place before the window
    // and field are built, and are destroyed after them.
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    // Declared before the delegate, which takes a reference to it during construction, and before
    // the field and window, whose blocks write to it. Members are destroyed in reverse, so the log
    // goes after them.
    Log log;
    // The window starts at the origin and the field at {20, 100}, so a tap at {60, 115} lands at
    // {40, 15} inside the field, halfway down its 30 points.
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect{20, 100, 200, 30});
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(log);
    foundation::ObserverToken changes;
};

// Each direction runs in the same order: the delegate is asked, the focus changes, the delegate is
// told, and the control event comes last.
TEST_F(TextFieldTest, EditingBeginsAndEndsInThePlatformsOrder) {
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(log, (Log{"should begin", "did begin (first responder)", "event began"}));

    log.clear();
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(log, (Log{"should end", "did end", "event ended"}));
}

TEST_F(TextFieldTest, RefusingDelegateKeepsTheState) {
    delegate->allowsBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(log, (Log{"should begin"}));

    delegate->allowsBegin = true;
    delegate->allowsEnd = false;
    // This puts the field into editing for the refusal below. Its own entries are cleared so that
    // the log holds the attempt to end alone.
    field->becomeFirstResponder();
    log.clear();
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(log, (Log{"should end"}));

    // Out of the window the field stops editing whatever the delegate says.
    log.clear();
    // The delegate still refuses at this point. It is asked all the same, but the answer does not
    // stop the sequence, so the log holds all three entries.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(log, (Log{"should end", "did end", "event ended"}));
}

TEST_F(TextFieldTest, FieldsThatCannotEditStayOut) {
    // This field belongs to no window, which is enough for it to refuse focus.
    const auto outside = std::make_shared<TextField>();
    EXPECT_FALSE(outside->becomeFirstResponder());
    field->setEnabled(false);
    EXPECT_FALSE(field->becomeFirstResponder());
    // An empty log means the disabled field refused before asking its delegate, unlike a refusal
    // by the delegate, which leaves "should begin".
    EXPECT_TRUE(log.empty());
    // Typing reaches only a field that edits.
    field->insertText("a");
    EXPECT_EQ(field->text(), "");
}

TEST_F(TextFieldTest, TypingAsksTheDelegateAndReportsEachChange) {
    field->becomeFirstResponder();
    log.clear();
    field->insertText("a");
    // The question comes before the text changes. The control event and then the notification
    // follow an accepted change.
    EXPECT_EQ(log, (Log{"should change {0,0} 'a'", "event changed", "notification"}));

    log.clear();
    delegate->allowsChange = false;
    field->insertText("b");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "a");
    // With "a" in the field, typing would insert at byte 1 and deleting would remove the one byte
    // at 0. Both are refused, so neither question is followed by an event or a notification.
    EXPECT_EQ(log, (Log{"should change {1,0} 'b'", "should change {0,1} ''"}));

    // Text set in code sends nothing.
    log.clear();
    field->setText("set in code");
    field->setAttributedText(graphics::AttributedText("attributed", {}));
    EXPECT_EQ(field->text(), "attributed");
    EXPECT_TRUE(log.empty());
}

TEST_F(TextFieldTest, DeletingRemovesWholeCharactersOfMultiByteText) {
    // Texts are UTF-8 strings, while `characters` counts what a reader sees as one character,
    // however many bytes or code points it takes.
    struct Case {
        std::string text;
        std::string afterDelete;
        std::size_t characters;
    };
    // The removed range follows from the two strings. "cafe" with a combining accent has 6 bytes
    // and "caf" has 3, so the delete covers {3,3}. The joined family after "x" takes 18 bytes and
    // gives {1,18}, and the second flag gives {8,8}.
    const std::vector<Case> cases = {
        {"ab", "a", 2},
        {"caf\u00e9", "caf", 4},                                                 // é, two bytes
        {"cafe\u0301", "caf", 4},                                                // e and a combining accent
        {"ok\U0001F44D", "ok", 3},                                               // 👍, four bytes
        {"ok\U0001F44D\U0001F3FD", "ok", 3},                                     // 👍🏽 with a skin tone
        {"\u2764\uFE0F", "", 1},                                                 // ❤️ with a variation selector
        {"x\U0001F468\u200D\U0001F469\u200D\U0001F467", "x", 2},                 // 👨‍👩‍👧 joined
        {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7", 2}, // 🇫🇷🇩🇪
        {"a\xff", "a", 2},                                                       // a stray byte
    };
    // Drawn before the field has focus or text, so this image holds neither a caret nor glyphs.
    const auto blank = render(*field);
    field->becomeFirstResponder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        field->setText(c.text);
        log.clear();
        field->deleteBackward();
        EXPECT_EQ(field->text(), c.afterDelete);
        // One backspace has to ask about the whole character at once, from the end of what remains
        // to the end of the old text.
        const TextRange removed{c.afterDelete.size(), c.text.size() - c.afterDelete.size()};
        // The first entry is compared because the accepted delete adds its event and notification
        // after it.
        EXPECT_EQ(log.front(), "should change " + describe(removed) + " ''");
        // Stepping back from the end with the shared helper must find the same boundary that the
        // delete used.
        EXPECT_EQ(ui::EditableText::characterStart(c.text, c.text.size()), c.afterDelete.size());
        field->setText(c.text);
        field->setSecureTextEntry(true);
        // One bullet per character.
        std::string bullets;
        // The count follows visible characters, not bytes: the two flags are 16 bytes long but
        // give two bullets, and the stray byte counts as one character.
        for (std::size_t i = 0; i < c.characters; ++i) bullets += "\u2022";
        const auto secure = render(*field);
        EXPECT_GT(graphics::Image::maxChannelDifference(*secure, *blank), 0);
        field->setSecureTextEntry(false);
        field->setText(bullets);
        // Plain bullets must look exactly like the secure drawing. The clock does not move between
        // the two renders, so elapsed time cannot put the caret in a different blink phase.
        EXPECT_EQ(graphics::Image::maxChannelDifference(*secure, *render(*field)), 0);
    }

    // Typed text goes on at the end, in bytes.
    field->setText("");
    log.clear();
    // The offsets add up the bytes typed before: "é" takes 2 and the thumb 4, so the three
    // insertions are asked about at 0, 2 and 6.
    for (const char* typed : {"\u00e9", "\U0001F44D", "z"}) field->insertText(typed);
    EXPECT_EQ(field->text(), "\u00e9\U0001F44Dz");
    EXPECT_EQ(log,
              (Log{"should change {0,0} '\u00e9'", "event changed", "notification", "should change {2,0} '\U0001F44D'",
                   "event changed", "notification", "should change {6,0} 'z'", "event changed", "notification"}));
    log.clear();
    field->setText("");
    // With nothing to remove, the delegate is not even asked.
    field->deleteBackward();
    EXPECT_TRUE(log.empty());
}

TEST_F(TextFieldTest, ReturnKeyAsksTheDelegateThenEndsOnExit) {
    field->becomeFirstResponder();
    field->insertText("a");
    log.clear();
    // A newline typed into the field acts as the return key: it raises its own question instead of
    // "should change", and it is not added to the text.
    field->insertText("\n");
    // No target listens for the exit: the field keeps editing.
    EXPECT_EQ(log, (Log{"should return"}));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->text(), "a");

    // A target for this event is what turns the return key into an end of editing. From here on,
    // the same keystroke gives a different log.
    field->addTarget(nullptr, ui::Selector::block([this](const auto&, const auto&) { log.push_back("event exit"); }),
                     ui::ControlEventEditingDidEndOnExit);
    delegate->allowsReturn = false;
    log.clear();
    field->insertText("\n");
    // A refusal stops the sequence before the exit target, even though one now listens.
    EXPECT_EQ(log, (Log{"should return"}));

    delegate->allowsReturn = true;
    log.clear();
    field->insertText("\n");
    // The exit event comes first and the ordinary end of editing follows, with the delegate asked
    // once more whether editing should end.
    EXPECT_EQ(log, (Log{"should return", "event exit", "should end", "did end", "event ended"}));
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(TextFieldTest, TapBeginsEditingAndTheClearButtonEmpties) {
    ui::TouchSynthesis touches{window};
    field->setText("abc");
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    // The tap lands at x 40 inside the field, well left of the clear button, so it gives focus and
    // clears nothing.
    touches.tap({60, 115});
    EXPECT_TRUE(field->isFirstResponder());

    const Rect clear = field->clearButtonRectForBounds(field->bounds());
    // The button is 19 points square, 5 from the right edge (200 - 5 - 19 = 176) and centred
    // vertically ((30 - 19) / 2 = 5.5).
    EXPECT_EQ(clear, (Rect{176, 5.5, 19, 19}));
    // Touches are given in window coordinates, so the button's centre {185.5, 15} becomes {205.5,
    // 115}.
    const graphics::Point onClear = field->convertPointToView(clear.center(), nullptr);
    delegate->allowsClear = false;
    log.clear();
    touches.tap(onClear);
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(log, (Log{"should clear"}));

    delegate->allowsClear = true;
    log.clear();
    touches.tap(onClear);
    EXPECT_EQ(field->text(), "");
    // Clearing has its own question and does not ask "should change", but it reports the change
    // just as typing does.
    EXPECT_EQ(log, (Log{"should clear", "event changed", "notification"}));

    // A disabled field takes no tap.
    field->resignFirstResponder();
    field->setEnabled(false);
    touches.tap({60, 115});
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(TextFieldTest, PlaceholderShowsWhileTheTextIsEmpty) {
    // What a field shows, drawn by another field with plain text.
    const auto drawnAsText = [](const std::string& text, const graphics::Color& color) {
        // The reference field has no window and no focus, so its picture holds the text without a
        // caret.
        const auto reference = std::make_shared<TextField>(Rect{0, 0, 200, 30});
        reference->setText(text);
        reference->setTextColor(color);
        return render(*reference);
    };
    const auto blank = render(*field);
    field->setPlaceholder("Name");
    EXPECT_EQ(field->attributedPlaceholder()->runs().front().attributes.color, TextField::defaultPlaceholderColor());
    const auto placeholder = render(*field);
    const auto placeholderAsText = drawnAsText("Name", TextField::defaultPlaceholderColor());
    EXPECT_EQ(graphics::Image::maxChannelDifference(*placeholder, *placeholderAsText), 0);
    // Matching the reference is not enough, since two empty pictures would match as well. The
    // difference from the blank field shows that something was drawn.
    EXPECT_GT(graphics::Image::maxChannelDifference(*placeholder, *blank), 0);

    field->becomeFirstResponder();
    field->insertText("J");
    // Between blinks of the caret: the text alone.
    clock->advance(ui::CaretBlink::BlinkInterval);
    EXPECT_EQ(graphics::Image::maxChannelDifference(*render(*field), *drawnAsText("J", graphics::Color::black())), 0);

    // An attributed placeholder keeps its own colour.
    field->setText("");
    field->setAttributedPlaceholder(graphics::AttributedText("Name", {.color = graphics::Color::red()}));
    EXPECT_EQ(field->placeholder(), "Name");
    // The field still has focus and the clock has not moved since the caret was hidden, so an
    // exact match also requires that setting the text and placeholder did not bring the caret
    // back.
    EXPECT_EQ(graphics::Image::maxChannelDifference(*render(*field), *drawnAsText("Name", graphics::Color::red())), 0);
}

TEST_F(TextFieldTest, GeometryMakesRoomForBorderSideViewsAndClearButton) {
    const Rect bounds{0, 0, 200, 30};
    // The expected heights use the line height rounded up to a whole point.
    const double line = std::ceil(field->font().lineHeight());
    struct Case {
        ui::TextBorderStyle style;
        Rect textRect;
        double intrinsicHeight;
    };
    // Each style insets the text equally on all four sides, by 0, 2, 3 or 7 points, and adds twice
    // that to the intrinsic height. With 7, the width is 200 - 14 = 186 and the height 30 - 14 =
    // 16.
    for (const auto& c : std::vector<Case>{{ui::TextBorderStyle::None, {0, 0, 200, 30}, line},
                                           {ui::TextBorderStyle::Line, {2, 2, 196, 26}, line + 4},
                                           {ui::TextBorderStyle::Bezel, {3, 3, 194, 24}, line + 6},
                                           {ui::TextBorderStyle::RoundedRect, {7, 7, 186, 16}, line + 14}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        field->setBorderStyle(c.style);
        EXPECT_EQ(field->textRectForBounds(bounds), c.textRect);
        EXPECT_EQ(field->editingRectForBounds(bounds), c.textRect);
        EXPECT_EQ(field->placeholderRectForBounds(bounds), c.textRect);
        EXPECT_EQ(field->intrinsicContentSize().height, c.intrinsicHeight);
    }
    field->setBorderStyle(ui::TextBorderStyle::None);

    const auto left = std::make_shared<ui::View>(Rect{0, 0, 20, 20});
    const auto right = std::make_shared<ui::View>(Rect{0, 0, 30, 40});
    field->setLeftView(left);
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setRightView(right);
    field->setRightViewMode(ui::TextFieldViewMode::WhileEditing);
    field->setClearButtonMode(ui::TextFieldViewMode::Always);
    field->setText("abc");
    // Side views are attached and placed during layout, so it has to run before their superviews
    // and frames are read, and again after the focus changes.
    window->layoutIfNeeded();
    EXPECT_EQ(left->superview(), field);
    // Side views are centred vertically: (30 - 20) / 2 = 5.
    EXPECT_EQ(left->frame(), (Rect{0, 5, 20, 20}));
    EXPECT_EQ(right->superview(), nullptr);
    // The text starts after the left view at 20 and stops at the clear button at 176, which leaves
    // 156. The right view takes no room yet because the field is not editing.
    EXPECT_EQ(field->textRectForBounds(bounds), (Rect{20, 0, 156, 30}));

    field->becomeFirstResponder();
    window->layoutIfNeeded();
    EXPECT_EQ(right->superview(), field);
    // The right view ends at the field's edge (200 - 30 = 170). At 40 points it is taller than the
    // field, so centring gives (30 - 40) / 2 = -5 and it sticks out above and below.
    EXPECT_EQ(right->frame(), (Rect{170, -5, 30, 40}));
    // Editing brings in the right view, whose 30 points come off the previous width: 156 - 30 =
    // 126.
    EXPECT_EQ(field->editingRectForBounds(bounds), (Rect{20, 0, 126, 30}));
    const double textWidth = std::ceil(graphics::TextLayout(field->attributedText()).size().width);
    // The 50 is the two side views, 20 + 30. The clear button adds nothing to the intrinsic width,
    // and the height is that of the taller right view.
    EXPECT_EQ(field->intrinsicContentSize(), (graphics::Size{textWidth + 50, 40}));
}

// The columns of `row` drawn in `color` (within a few levels per channel).
std::vector<int> columnsIn(const graphics::Image& image, int row, const graphics::Color& color) {
    // Colour channels run from 0 to 1 and pixels from 0 to 255, so 0.5 becomes 127.5 and rounds to
    // 128.
    const auto level = [](double channel) { return int(std::lround(channel * 255)); };
    std::vector<int> columns;
    for (int x = 0; x < image.pixelWidth(); ++x) {
        const auto pixel = image.pixelAt(x, row);
        // All three channels must be close and the pixel nearly opaque, so faint edge pixels of
        // the same colour do not count.
        if (std::abs(pixel.red - level(color.r)) <= 6 && std::abs(pixel.green - level(color.g)) <= 6 &&
            std::abs(pixel.blue - level(color.b)) <= 6 && pixel.alpha > 240)
            columns.push_back(x);
    }
    return columns;
}

// The width is left unrounded. In a field without a border or left view, the text starts at 0, so
// this is also where the caret is expected after `text`.
double widthOf(const std::string& text, const graphics::Font& font) {
    return graphics::TextLayout(graphics::AttributedText(text, {.font = font})).size().width;
}

// A focused field shows a caret in the tint colour at the insertion point,
// as tall as the line; it blinks every half second on the clock, stays
// solid while the user types, and goes with the focus.
TEST_F(TextFieldTest, AFocusedFieldShowsABlinkingCaret) {
    field->setTintColor(graphics::Color::rgba(0, 0.5, 1));
    const auto unfocused = render(*field);
    // At one pixel per point, row 15 is halfway down the 30-point field and crosses the caret.
    const int middle = 15;
    // Later checks read any pixel in the tint colour as the caret, so it must not appear anywhere
    // in this row beforehand.
    ASSERT_TRUE(columnsIn(*unfocused, middle, field->tintColor()).empty());

    field->becomeFirstResponder();
    const auto focused = render(*field);
    EXPECT_EQ(columnsIn(*focused, middle, field->tintColor()), (std::vector<int>{0, 1}))
        << "a caret 2 points wide at the start of the empty field";
    const int lineHeight = int(std::floor(field->font().lineHeight()));
    int tall = 0;
    // Counts the rows that hold at least one caret pixel, each adding one to the height.
    for (int y = 0; y < focused->pixelHeight(); ++y) tall += !columnsIn(*focused, y, field->tintColor()).empty();
    EXPECT_NEAR(tall, lineHeight, 1) << "as tall as a line of the font";

    struct Step {
        const char* what;
        std::function<void()> make;
        bool shown;
    };
    // The steps share one running clock, so their order matters. The caret is on until 0.5 s, off
    // until 1 s and on until 1.5 s. Without a restart it would be off at 1.3 + 0.4 = 1.7 s, so
    // seeing it there shows that typing began a new cycle.
    const Step steps[] = {
        {"0.4 s on", [&] { clock->advance(0.4); }, true},
        {"0.5 s on: off", [&] { clock->advance(0.1); }, false},
        {"1 s on: on again", [&] { clock->advance(0.5); }, true},
        {"typing at 1.3 s",
         [&] {
             clock->advance(0.3);
             field->insertText("a");
         },
         true},
        {"0.4 s after typing", [&] { clock->advance(0.4); }, true},
        {"0.5 s after typing: off", [&] { clock->advance(0.1); }, false},
        {"typing shows it at once", [&] { field->insertText("b"); }, true},
        {"focus gone", [&] { field->resignFirstResponder(); }, false},
        {"and stays gone", [&] { clock->advance(0.5); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.make();
        EXPECT_EQ(!columnsIn(*render(*field), middle, field->tintColor()).empty(), step.shown);
    }

    // For a user who prefers a caret that does not blink it stays on.
    application->setPrefersNonBlinkingTextInsertionIndicator(true);
    field->becomeFirstResponder();
    // The first and third half seconds would fall in the hidden phase of a blinking caret, so they
    // are the ones that tell the two behaviours apart.
    for (int half = 1; half <= 3; ++half) {
        clock->advance(ui::CaretBlink::BlinkInterval);
        EXPECT_FALSE(columnsIn(*render(*field), middle, field->tintColor()).empty()) << half << " half seconds on";
    }
}

// Typing moves the caret along; a tap in the text puts the insertion point
// at the nearest character boundary, where typing and deleting then go on.
TEST_F(TextFieldTest, TypingAndTapsMoveTheInsertionPoint) {
    const graphics::Color tint = graphics::Color::rgba(0, 0.5, 1);
    field->setTintColor(tint);
    field->setText("abc");
    const auto caretColumn = [&] {
        const auto columns = columnsIn(*render(*field), 15, tint);
        // Gives the middle of the caret: columns 0 and 1 yield (0 + 1 + 1) / 2 = 1. With no caret,
        // -100 lies far outside the tolerance, so the comparison fails instead of passing by
        // chance.
        return columns.empty() ? -100.0 : (columns.front() + columns.back() + 1) / 2.0;
    };
    field->becomeFirstResponder();
    // Text set before focusing puts the insertion point at its end, here byte 3.
    EXPECT_EQ(describe(field->selectedRange()), "{3,0}");
    EXPECT_NEAR(caretColumn(), widthOf("abc", field->font()), 1.0);
    field->insertText("d");
    EXPECT_NEAR(caretColumn(), widthOf("abcd", field->font()), 1.0);

    ui::TouchSynthesis touches{window};
    // The letter "b" spans from `a` to `ab`, so fractions of that span place a tap on either side
    // of its middle without relying on particular font metrics.
    const double a = widthOf("a", field->font());
    const double ab = widthOf("ab", field->font());
    struct Tap {
        double x;
        std::size_t insertion;
    };
    const Tap taps[] = {
        {a + (ab - a) * 0.3, 1}, // left of the middle of "b"
        {a + (ab - a) * 0.7, 2}, // right of it
        {1, 0},
        {150, 4}, // past the end
    };
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.x);
        // The field's left edge is at 20 in the window, so 20 is added to a position within the
        // text.
        touches.tap({20 + tap.x, 115});
        EXPECT_EQ(describe(field->selectedRange()), describe({tap.insertion, 0}));
        EXPECT_NEAR(caretColumn(), widthOf(field->text().substr(0, tap.insertion), field->font()), 1.0);
    }

    // The last tap in the loop left the insertion point at the end, so it is moved back between
    // "a" and "b" before typing.
    touches.tap({20 + a + (ab - a) * 0.3, 115});
    log.clear();
    field->insertText("X");
    EXPECT_EQ(field->text(), "aXbcd");
    EXPECT_EQ(log.front(), "should change {1,0} 'X'");
    EXPECT_NEAR(caretColumn(), widthOf("aX", field->font()), 1.0);
    // The two deletes take "X" and then "a", which leaves the insertion point at 0 with "bcd"
    // after it.
    field->deleteBackward();
    field->deleteBackward();
    EXPECT_EQ(field->text(), "bcd");
    log.clear();
    field->deleteBackward();
    EXPECT_TRUE(log.empty()) << "nothing before the insertion point";
    // A caret at the very start covers columns 0 and 1, so its middle is 1 rather than 0.
    EXPECT_NEAR(caretColumn(), 1.0, 1.0);
}

// Two fields as a person sees them, the caret in its shown phase: in the
// empty field over the placeholder's start, then tapped into the other's text.
TEST_F(TextFieldTest, RendersTheCaretOfAFocusedField) {
    const auto ground = std::make_shared<ui::View>(Rect{0, 0, 260, 100});
    ground->setBackgroundColor(graphics::Color::rgba(0.93, 0.93, 0.95));
    const auto empty = std::make_shared<TextField>(Rect{12, 10, 236, 36});
    const auto filled = std::make_shared<TextField>(Rect{12, 54, 236, 36});
    for (const auto& shown : {empty, filled}) {
        shown->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        ground->addSubview(shown);
    }
    empty->setPlaceholder("Search rooms");
    filled->setText("Meeting room 2");
    window->addSubview(ground);

    empty->becomeFirstResponder();
    // The clock is not advanced in this test, so the caret stays in the shown phase that follows
    // focusing.
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*ground), "text_field_caret_empty", 8);

    ui::TouchSynthesis touches{window};
    // The rounded border insets the text by 7 points, and 18 is half the height of 36. The tap
    // therefore lands at the end of "Meeting", and it also moves the focus out of the empty field.
    touches.tap(filled->convertPointToView({7 + widthOf("Meeting", filled->font()), 18}, nullptr));
    // "Meeting" is 7 bytes long. A wrong insertion point stops the test here, before a misplaced
    // caret reaches the snapshot.
    ASSERT_EQ(filled->selectedRange().location, 7u);
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*ground), "text_field_caret_in_text", 8);
}

TEST_F(TextFieldTest, ResizingRedrawsRatherThanStretches) {
    field->setText("abc");
    // Displaying first settles the redraw that setting the text may have asked for, so the flag
    // checked below comes from the new width.
    field->layer()->displayIfNeeded();
    field->setFrame({20, 100, 260, 30});
    EXPECT_TRUE(field->layer()->needsDisplay());
}

} // namespace
