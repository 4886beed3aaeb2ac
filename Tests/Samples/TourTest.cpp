/*
 * Checks how a tour's text becomes steps and how a player carries those steps out against a stage.
 * Parsing is held to exact results and exact error texts, including the values just inside and
 * just outside each limit tested. The player is driven by calling play with made-up times in
 * seconds, so no test really waits. The stage used there never reports its input as handled, which
 * holds the player at a step until its time runs out.
 */
#include "Samples/DesktopHost/Tour.h"
#include "Samples/DesktopHost/TourPlayer.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;
using desktop::Tour;
using Kind = desktop::TourStep::Kind;

namespace {

// One line of a tour and the step it must give: the text with quotes and escapes already taken
// off, and the numbers in the order written.
struct Good {
    std::string line;
    Kind kind;
    std::string text;
    std::vector<double> numbers;
};

// A whole tour, since some rules span several lines, and the full error text it must give.
struct Bad {
    std::string tour;
    std::string error;
};

// Builds the tours at and above the limit of 10000 steps.
std::string repeated(const std::string& line, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += line;
    return text;
}

} // namespace

// Every form of step, read from one tour whose lines end in LF or CR LF,
// among comments and blank lines that keep their line numbers.
TEST(Tour, ReadsEveryFormOfStep) {
    // Several rows sit at a limit: 64 characters for a shot name, 60 seconds for a wait, and 1024
    // bytes for a line, which is "type " with its 5 bytes and 1019 more. A backslash is an escape
    // only inside quotes, and the "#" in "wait text #1" belongs to the text.
    const std::vector<Good> good = {
        {"shot start", Kind::Shot, "start", {}},
        {"shot \"0-a-9\"", Kind::Shot, "0-a-9", {}},
        {"shot " + std::string(64, 'z'), Kind::Shot, std::string(64, 'z'), {}},
        {"tap placemark \"Main Entrance\"", Kind::TapPlacemark, "Main Entrance", {}},
        {"tap text Search", Kind::TapText, "Search", {}},
        {" \t tap\ttext  \"two  words\"  ", Kind::TapText, "two  words", {}},
        {"tap at 120 3.5", Kind::TapAt, "", {120, 3.5}},
        {"drag 0 0.25 10000 400", Kind::Drag, "", {0, 0.25, 10000, 400}},
        {"hold 200 300 10", Kind::Hold, "", {200, 300, 10}},
        {"type caf\xc3\xa9", Kind::Type, "caf\xc3\xa9", {}},
        {R"(type "say \"hi\" \\ there")", Kind::Type, R"(say "hi" \ there)", {}},
        {R"(type back\slash)", Kind::Type, R"(back\slash)", {}},
        {"type " + std::string(1019, 'x'), Kind::Type, std::string(1019, 'x'), {}},
        {"key escape", Kind::Key, "escape", {}},
        {"key return", Kind::Key, "return", {}},
        {"key d", Kind::Key, "d", {}},
        {"key backspace", Kind::Key, "backspace", {}},
        {"wait still", Kind::WaitStill, "", {}},
        {"wait text #1", Kind::WaitText, "#1", {}},
        {"wait seconds 60", Kind::WaitSeconds, "", {60}},
        {"wait seconds 0.01", Kind::WaitSeconds, "", {0.01}},
        {"level \"Level 2\"", Kind::Level, "Level 2", {}},
    };
    std::string text = "# The map screen\n\n";
    // Odd rows end in CR LF and even ones in LF, and each is followed by an indented comment.
    for (std::size_t i = 0; i < good.size(); ++i) text += good[i].line + (i % 2 ? "\r\n" : "\n") + "  # note\n";

    std::string error;
    const auto tour = Tour::parse(text, &error);
    ASSERT_TRUE(tour) << error;
    // Checked before the loop, which reads both lists by the same index.
    ASSERT_EQ(tour->steps().size(), good.size());
    for (std::size_t i = 0; i < good.size(); ++i) {
        const auto& step = tour->steps()[i];
        EXPECT_EQ(step.kind, good[i].kind) << good[i].line;
        EXPECT_EQ(step.text, good[i].text) << good[i].line;
        EXPECT_EQ(step.numbers, good[i].numbers) << good[i].line;
        EXPECT_EQ(step.line, int(3 + 2 * i)) << good[i].line;
    }
    // The names come in the order of the tour, without the other steps.
    EXPECT_EQ(tour->shots(), (std::vector<std::string>{"start", "0-a-9", std::string(64, 'z')}));
}

// A tour that breaks a rule is refused whole, with the line and the reason;
// a shot's name never makes a path.
TEST(Tour, RefusesABrokenTourWithLineAndReason) {
    // The rule that ends each message about a shot's name.
    const std::string badName = " (1 to 64 of a-z, 0-9 and -, not starting with -)";
    // Left open at the end so that each row adds its own limit, 10 for hold and 60 for wait.
    const std::string badSeconds = "seconds must be more than 0 and at most ";
    const std::vector<Bad> bad = {
        {"shot ../x", "line 1: bad shot name ../x" + badName},
        {"shot a/b", "line 1: bad shot name a/b" + badName},
        {"shot Upper", "line 1: bad shot name Upper" + badName},
        {"shot -start", "line 1: bad shot name -start" + badName},
        {"shot " + std::string(65, 'a'), "line 1: bad shot name " + std::string(65, 'a') + badName},
        {"shot a\n# again\nshot a", "line 3: shot a taken twice"},
        {"# a comment\n\nfly", "line 3: unknown step fly"},
        {"tap", "line 1: expected tap placemark TEXT, tap text TEXT or tap at X Y"},
        {"wait soon", "line 1: expected wait still, wait text TEXT or wait seconds N"},
        {"tap at 1", "line 1: expected tap at X Y"},
        {"tap text Sign in", "line 1: expected tap text TEXT"},
        {"wait still now", "line 1: expected wait still"},
        {"drag 1 2 3", "line 1: expected drag X1 Y1 X2 Y2"},
        {"type", "line 1: expected type TEXT"},
        {"type \"\"", "line 1: empty text"},
        {"tap at 1e3 2", "line 1: 1e3 is not a number"},
        {"tap at -3 5", "line 1: points must be from 0 to 10000"},
        {"drag 0 0 1000000000 0", "line 1: points must be from 0 to 10000"},
        {"hold 10001 5 2", "line 1: points must be from 0 to 10000"},
        {"tap at 1 +2", "line 1: +2 is not a number"},
        {"tap at .5 1", "line 1: .5 is not a number"},
        {"tap at 1. 1", "line 1: 1. is not a number"},
        {"tap at nan 1", "line 1: nan is not a number"},
        {"tap at \"1 2\" 1", "line 1: 1 2 is not a number"},
        {"tap at 1" + std::string(400, '0') + " 1", "line 1: 1" + std::string(400, '0') + " is not a number"},
        {"hold 1 2 0", "line 1: " + badSeconds + "10"},
        {"hold 1 2 10.5", "line 1: " + badSeconds + "10"},
        {"wait seconds -1", "line 1: " + badSeconds + "60"},
        {"wait seconds 60.001", "line 1: " + badSeconds + "60"},
        {"key tab", "line 1: unknown key tab (escape, return, backspace or d)"},
        {"type \"open", "line 1: unterminated quote"},
        {R"(type "open\")", "line 1: unterminated quote"},
        {R"(type "a\n")", R"(line 1: unknown escape in a quoted string (only \" and \\))"},
        {"tap text \"a\"b", "line 1: characters after a closing quote"},
        {"tap text a\"b\"", "line 1: quote inside a word"},
        {"type a\0b"s, "line 1: control character"},
        {"type a\rb", "line 1: control character"},
        {"type \x1b[2J", "line 1: control character"},
        {"type a\x7f", "line 1: control character"},
        {"type \xff", "line 1: not UTF-8 text"},
        {"type \xc0\xaf", "line 1: not UTF-8 text"},
        {"wait still\ntype " + std::string(1020, 'x'), "line 2: longer than 1024 bytes"},
        {"# one\n" + repeated("wait still\n", 10001), "line 10002: more than 10000 steps"},
    };
    for (const Bad& row : bad) {
        std::string error;
        EXPECT_FALSE(Tour::parse(row.tour, &error)) << row.tour;
        EXPECT_EQ(error, row.error) << row.tour;
    }
    // Exactly 10000 steps are still accepted, and a caller that wants no message may pass null for
    // the error.
    EXPECT_EQ(Tour::parse(repeated("wait still\n", 10000), nullptr)->steps().size(), 10000u);
}

// Loading gives the parser's own errors for a file it can read, and one message for whatever it
// cannot.
TEST(Tour, LoadsAFileOrSaysItCannotReadIt) {
    const testsupport::TemporaryDirectory directory;
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before load opens it.
    std::ofstream(directory.file("tour.txt")) << "wait still\nshot start\n";
    std::ofstream(directory.file("broken.txt")) << "wait still\nshot ../start\n";
    std::string error;

    const auto tour = Tour::load(directory.file("tour.txt"), &error);
    ASSERT_TRUE(tour) << error;
    EXPECT_EQ(tour->shots(), std::vector<std::string>{"start"});

    EXPECT_FALSE(Tour::load(directory.file("broken.txt"), &error));
    EXPECT_EQ(error.substr(0, 26), "line 2: bad shot name ../s");
    // A directory is refused with the same message as a missing file.
    for (const std::string& path : {directory.file("missing.txt"), directory.path()}) {
        EXPECT_FALSE(Tour::load(path, &error));
        EXPECT_EQ(error, "cannot read " + path);
    }
}

namespace {

// A stage whose input is never handled; the steps played here need no scene.
class StuckStage : public desktop::TourStage {
public:
    // Throws instead of returning, so a step that did ask for the scene would show up as an error.
    desktop::DesktopScene& scene() override { throw std::logic_error("no scene on this stage"); }
    void tap(graphics::Point) override {}
    void drag(graphics::Point, graphics::Point) override {}
    void hold(graphics::Point, double) override {}
    // Appends, so text sent twice would be seen in the comparison.
    void type(const std::string& text) override { typed += text; }
    void key(const std::string&) override { ++keys; }
    // Always false, so a step that gives input is never finished and the player must run into its
    // time limit.
    bool inputHandled() override { return false; }
    bool isTyping() override { return typing; }
    bool isStill() override { return true; }
    bool isLoading() override { return loading; }
    int keys = 0;
    // Set by the tests between two calls of play, to make the time up to the next call count as
    // loading or not.
    bool loading = false;
    // Stands for a text field having the keyboard; typing steps are held back while it is false.
    bool typing = false;
    std::string typed;
};

} // namespace

// A wait runs for as long as the tour asks, even beyond the time a step may
// take to go on; a step that cannot go on fails the tour after that time.
TEST(TourPlayer, WaitsAsLongAsAskedAndGivesUpOnAStepThatCannotGoOn) {
    const testsupport::TemporaryDirectory directory;
    auto tour = Tour::parse("wait seconds 60\nkey escape\n", nullptr);
    ASSERT_TRUE(tour);
    desktop::TourPlayer player(*tour, directory.path(), 2);
    StuckStage stage;
    using State = desktop::TourPlayer::State;

    // The first call starts the wait at 100, so 60 seconds end at 160.
    EXPECT_EQ(player.play(stage, 100), State::Playing);
    EXPECT_EQ(player.play(stage, 159.9), State::Playing) << player.failure();
    // The key step is not begun while the wait before it still runs.
    EXPECT_EQ(stage.keys, 0);
    // The call that ends the wait also goes on to the next step, so the key is sent at 160 and its
    // time starts there.
    EXPECT_EQ(player.play(stage, 160), State::Playing);
    EXPECT_EQ(stage.keys, 1);
    // Exactly StepTimeout after the key is still in time; a tenth of a second more fails the tour.
    EXPECT_EQ(player.play(stage, 160 + desktop::TourPlayer::StepTimeout), State::Playing);
    EXPECT_EQ(player.play(stage, 160.1 + desktop::TourPlayer::StepTimeout), State::Failed);
    EXPECT_EQ(player.failure(), "line 2: still waiting for the input to be handled");
}

// Time in which something loads counts for no step: a busy machine's slow
// answer or floor plan is no step stuck. The rest of the time does.
TEST(TourPlayer, AStepGivesUpOnlyAfterItsTimeWithNothingLoading) {
    const testsupport::TemporaryDirectory directory;
    auto tour = Tour::parse("key escape\n", nullptr);
    ASSERT_TRUE(tour);
    desktop::TourPlayer player(*tour, directory.path(), 2);
    StuckStage stage;
    using State = desktop::TourPlayer::State;

    EXPECT_EQ(player.play(stage, 100), State::Playing);
    EXPECT_EQ(stage.keys, 1);
    stage.loading = true;
    // Three times the limit has passed, but all of it while loading, so none of it counts.
    EXPECT_EQ(player.play(stage, 100 + 3 * desktop::TourPlayer::StepTimeout), State::Playing) << player.failure();
    stage.loading = false;
    // Half the limit now counts, from 3 to 3.5 times StepTimeout.
    EXPECT_EQ(player.play(stage, 100 + 3.5 * desktop::TourPlayer::StepTimeout), State::Playing) << player.failure();
    // The counted time runs from 3 times StepTimeout to 4 times and 0.1 s more, which is just over
    // one limit.
    EXPECT_EQ(player.play(stage, 100.1 + 4 * desktop::TourPlayer::StepTimeout), State::Failed);
    EXPECT_EQ(player.failure(), "line 1: still waiting for the input to be handled");
}

// Keys typed before a text field has the keyboard would be lost (the first
// letters of a search): typing waits for the field, and a field that never
// takes the keyboard fails the tour, saying so.
TEST(TourPlayer, TypingWaitsForATextFieldToHaveTheKeyboard) {
    const testsupport::TemporaryDirectory directory;
    auto tour = Tour::parse("type \"Kitch\"\n", nullptr);
    ASSERT_TRUE(tour);
    using State = desktop::TourPlayer::State;

    desktop::TourPlayer player(*tour, directory.path(), 2);
    StuckStage stage;
    EXPECT_EQ(player.play(stage, 100), State::Playing);
    // Nothing is sent yet, not even a part of the text.
    EXPECT_EQ(stage.typed, "");
    stage.typing = true;
    // The step goes on by itself at the next call once the field has the keyboard.
    EXPECT_EQ(player.play(stage, 100.5), State::Playing);
    EXPECT_EQ(stage.typed, "Kitch");

    // A new player and stage are needed, since the first player has already typed its text.
    desktop::TourPlayer neverFocused(*tour, directory.path(), 2);
    StuckStage noField;
    EXPECT_EQ(neverFocused.play(noField, 100), State::Playing);
    EXPECT_EQ(neverFocused.play(noField, 100.1 + desktop::TourPlayer::StepTimeout), State::Failed);
    // The reason differs from the one for unhandled input, so the two kinds of stuck step can be
    // told apart.
    EXPECT_EQ(neverFocused.failure(), "line 1: still waiting for a text field to have the keyboard");
    // Giving up does not send the text after all.
    EXPECT_EQ(noField.typed, "");
}
