// The desktop host in a real X window (Xvfb), driven by real X events
// (xdotool) and seen through a real screenshot (xwd).

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"
#include "Samples/DesktopHost/DesktopInput.h"
#include "Samples/DesktopHost/RestlessFramesProbe.h"
#include "Samples/DesktopHost/Tour.h"
#include "Tests/Samples/ServerAddressCover.h"
#include "Tests/Support/ShellCommand.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kScale = 2; // the host's pixels per point, so the screenshot is at 2x
constexpr std::chrono::seconds kPatience{30};
// What the host logs of the search sheet, the screen's sheet when no other is up.
constexpr const char* kSearchSheet = "OVDSheetSearchContainerViewController";

// A child process whose standard output (and, when `readsErrors`, its
// standard error) the test reads a line at a time.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment, bool readsOutput,
          bool readsErrors = false) {
        int output[2] = {-1, -1};
        if (readsOutput && ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (readsOutput) posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        if (readsOutput && readsErrors) posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> environment(extraEnvironment);
        for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
        std::vector<char*> envp;
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        const int status = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (readsOutput) ::close(output[1]);
        if (status != 0) {
            if (readsOutput) ::close(output[0]);
            throw std::runtime_error("cannot start " + arguments[0]);
        }
        output_ = output[0];
    }
    ~Child() {
        stop();
        if (output_ >= 0) ::close(output_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Asks the child to end (SIGTERM) and waits for it; its exit status.
    int stop() {
        if (pid_ <= 0) return status_;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
        return status_;
    }

    // The next line of output; nullopt when none comes within `patience`.
    std::optional<std::string> nextLine(std::chrono::milliseconds patience) {
        const auto deadline = Clock::now() + patience;
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                lines_.push_back(line);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd descriptor{output_, POLLIN, 0};
            if (::poll(&descriptor, 1, int(left.count())) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t count = ::read(output_, chunk, sizeof chunk);
            if (count <= 0) return std::nullopt;
            buffer_.append(chunk, std::size_t(count));
        }
    }
    // Reads lines until one starts with `prefix`; that line.
    std::optional<std::string> waitFor(const std::string& prefix, std::chrono::milliseconds patience = kPatience) {
        const auto deadline = Clock::now() + patience;
        while (const auto line = nextLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::max(deadline - Clock::now(), Clock::duration::zero()))))
            if (line->rfind(prefix, 0) == 0) return line;
        return std::nullopt;
    }
    // Reads lines until each of `lines` came, in any order; whether they did.
    bool waitForAll(std::vector<std::string> wanted, std::chrono::milliseconds patience = kPatience) {
        const auto deadline = Clock::now() + patience;
        while (!wanted.empty()) {
            const auto line = nextLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(deadline - Clock::now(), Clock::duration::zero())));
            if (!line) return false;
            std::erase(wanted, *line);
        }
        return true;
    }
    const std::vector<std::string>& lines() const { return lines_; }
    int output() const { return output_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    int output_ = -1;
    std::string buffer_;
    std::vector<std::string> lines_;
};

// An X server of its own. Its display number comes from the process id,
// so that test processes running side by side each have their own (Xvfb
// left to choose would let two pick the same); it tells on a pipe when it
// is ready.
class VirtualDisplay {
public:
    VirtualDisplay() {
        for (int attempt = 0; attempt < 20 && name_.empty(); ++attempt) {
            const int number = 100 + int(::getpid() % 4000) * 10 + attempt;
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            start(number);
        }
        if (name_.empty()) throw std::runtime_error("Xvfb did not start");
    }
    const std::string& name() const { return name_; }

private:
    void start(int number) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
        ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        auto server = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(ready[1]),
                                     "-screen", "0", "1600x1800x24", "-nolisten", "tcp"},
            std::vector<std::string>{}, false);
        ::close(ready[1]);
        // The number, then a new line in a write of its own: the pipe stays
        // open until both came, or the server dies of the second.
        std::string text;
        pollfd descriptor{ready[0], POLLIN, 0};
        while (text.find('\n') == std::string::npos && ::poll(&descriptor, 1, 10000) > 0) {
            char chunk[16];
            const ssize_t count = ::read(ready[0], chunk, sizeof chunk);
            if (count <= 0) break;
            text.append(chunk, std::size_t(count));
        }
        ::close(ready[0]);
        if (text.find('\n') == std::string::npos || std::atoi(text.c_str()) != number) return; // the next number
        server_ = std::move(server);
        name_ = ":" + std::to_string(number);
    }

    std::unique_ptr<Child> server_;
    std::string name_;
};

// Runs a command on the display and answers what it printed; throws when
// it fails.
std::string run(const VirtualDisplay& display, const std::string& command) {
    // No command may hang the test (xdotool's --sync waits for ever).
    const std::string line = "DISPLAY=" + display.name() + " timeout 30 " + command;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    char chunk[4096];
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, count);
    if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed");
    return output;
}

// The words of a line.
std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// An XWD dump (X11 window dump, version 7, 32-bit TrueColor pixels) as an
// opaque image at kScale.
graphics::ImagePtr readXWD(const std::string& bytes) {
    const auto word = [&](std::size_t index) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + index * 4;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    };
    if (bytes.size() < 100 || word(1) != 7 || word(11) != 32) return nullptr;
    const std::uint32_t headerSize = word(0), width = word(4), height = word(5), littleEndian = word(7) == 0;
    const std::uint32_t bytesPerLine = word(12), colours = word(19);
    const std::size_t start = headerSize + std::size_t(colours) * 12;
    if (!littleEndian || bytes.size() < start + std::size_t(bytesPerLine) * height) return nullptr;
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + start + y * bytesPerLine + x * 4;
            pixels[std::size_t(y) * width + x] =
                0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
    return std::make_shared<graphics::Image>(int(width), int(height), std::move(pixels), kScale);
}

class DesktopHostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<Child>(
            // Paused, without the moving tags: a picture that holds still.
            std::vector<std::string>{ORVANE_DESKTOP_PROGRAM, "--size", "600x450", "--scale", "2", "--seed", "1",
                                     "--paused", "--no-tags"},
            std::vector<std::string>{"DISPLAY=" + display.name()}, true);
        ASSERT_TRUE(host->waitFor("ready"));
        ASSERT_TRUE(host->waitFor("map floor-1"));
        const std::string found = run(display, "xdotool search --sync --name '^Orvane$'");
        window = wordsOf(found).at(0);
    }

    // Window pixels of a point.
    static std::string at(double x, double y) {
        return std::to_string(long(x * kScale)) + " " + std::to_string(long(y * kScale));
    }
    void xdotool(const std::string& actions) { run(display, "xdotool " + actions); }
    // Where the host says a thing is ("where <kind> <name...> <x> <y>"), in points.
    std::pair<double, double> whereIs(const std::string& prefix) {
        xdotool("key --window " + window + " F3");
        const auto line = host->waitFor("where " + prefix);
        if (!line) throw std::runtime_error("the host did not say where " + prefix + " is");
        const auto words = wordsOf(*line);
        return {std::stod(words[words.size() - 2]), std::stod(words.back())};
    }
    // A click on the placemark, then on its sheet's Directions button.
    void askForDirectionsTo(const std::string& placemark) {
        const auto [x, y] = whereIs("placemark " + placemark);
        xdotool("mousemove --window " + window + " " + at(x, y - 6) + " click 1");
        ASSERT_TRUE(host->waitFor("sheet " + placemark));
        ASSERT_TRUE(host->waitFor("still"));
        const auto [directionsX, directionsY] = whereIs("directions");
        xdotool("mousemove --window " + window + " " + at(directionsX, directionsY) + " click 1");
        ASSERT_TRUE(host->waitFor("directions to " + placemark));
    }
    // Where a thing is, asking until the host says (it says where some
    // things are only once they are at rest, or once they show: a floor
    // list's rows once the click that opens it has been handled).
    std::pair<double, double> whereOnceAtRest(const std::string& prefix) {
        for (int asked = 0; asked < 30; ++asked) {
            xdotool("key --window " + window + " F3");
            if (const auto line = host->waitFor("where " + prefix, std::chrono::seconds(1))) {
                const auto words = wordsOf(*line);
                return {std::stod(words[words.size() - 2]), std::stod(words.back())};
            }
        }
        throw std::runtime_error(prefix + " does not come to rest");
    }
    // The window as it is on the display, the pointer moved off it first
    // so that it is not in the picture.
    graphics::ImagePtr screenshot() {
        xdotool("mousemove 1590 1190");
        auto image = readXWD(run(display, "xwd -silent -id " + window));
        if (!image) throw std::runtime_error("the window dump cannot be read");
        return image;
    }
    struct Visible {
        double x, y, width, height, zoom, angle;
    };
    // The map's next rest ("visible ..."); none within `patience`.
    std::optional<Visible> nextVisible(std::chrono::milliseconds patience) {
        const auto line = host->waitFor("visible", patience);
        if (!line) return std::nullopt;
        const auto w = wordsOf(*line);
        return Visible{std::stod(w[1]), std::stod(w[2]), std::stod(w[3]),
                       std::stod(w[4]), std::stod(w[6]), std::stod(w[8])};
    }
    Visible waitForVisible() {
        const auto visible = nextVisible(kPatience);
        if (!visible) throw std::runtime_error("the map did not come to rest");
        return *visible;
    }

    VirtualDisplay display;
    std::unique_ptr<Child> host;
    std::string window;
};

} // namespace

// A click on a placemark selects it and brings its sheet up, a click on the
// map takes the sheet down; a wheel notch zooms about the pointer;
// a drag moves the map by its distance (less the few points a finger moves
// before the map follows); a click on the floor control and on a floor
// switches the map; the window then looks as it should; a placemark
// sheet's Directions button starts directions and the assistant's End
// Route button ends them.
TEST_F(DesktopHostWindowTest, MouseAndWheelDriveTheMapAndTheFloorControl) {
    waitForVisible();
    const auto [officeX, officeY] = whereIs("placemark Office B");
    xdotool("mousemove --window " + window + " " + at(officeX, officeY - 6) + " click 1");
    ASSERT_TRUE(host->waitFor("selected Office B"));
    ASSERT_TRUE(host->waitFor("sheet Office B"));
    // Its rows loaded, before the sheet came up (while the search sheet went
    // down) or after: the sheet may be pulled up to them, its handle shows.
    ASSERT_TRUE(host->waitFor("expandable Office B")) << "the Office B sheet never became expandable";
    ASSERT_TRUE(host->waitFor("still"));
    EXPECT_SNAPSHOT(*screenshot(), "desktop-window-office-b-sheet", 8);
    // A click on the map away from the placemarks takes the sheet down:
    // the search sheet is back.
    xdotool("mousemove --window " + window + " " + at(150, 120) + " click 1");
    ASSERT_TRUE(host->waitFor("deselected Office B"));
    ASSERT_TRUE(host->waitFor("sheet " + std::string(kSearchSheet)));
    // The map keeps its controls above the search sheet: it comes to rest
    // in the room left before the wheel turns.
    const Visible resting = waitForVisible();

    // Each notch zooms one step, the first of a burst too.
    xdotool("mousemove --window " + window + " " + at(300, 225) + " click 4");
    const Visible notched = waitForVisible();
    EXPECT_NEAR(notched.zoom / resting.zoom, desktop::DesktopInput::PinchStep, 0.01) << "one notch up";
    xdotool("mousemove --window " + window + " " + at(300, 225) + " click --repeat 2 --delay 40 4");
    const Visible zoomed = waitForVisible();
    EXPECT_NEAR(zoomed.zoom / notched.zoom, std::pow(desktop::DesktopInput::PinchStep, 2), 0.02) << "two notches up";

    // Leftwards in 12 steps of 10 points, held still before the button goes
    // up so that the map does not fling on.
    std::string drag = "mousemove --window " + window + " " + at(400, 300) + " mousedown 1";
    for (int step = 1; step <= 12; ++step) drag += " mousemove --window " + window + " " + at(400 - 10 * step, 300);
    xdotool(drag + " sleep 0.4 mouseup 1");
    const Visible dragged = waitForVisible();
    const double moved = (dragged.x - zoomed.x) * zoomed.zoom;
    EXPECT_GT(moved, 120 - 25) << "points the map moved under the finger";
    EXPECT_LE(moved, 120 + 1);
    EXPECT_DOUBLE_EQ(dragged.zoom, zoomed.zoom);

    const auto [levelsX, levelsY] = whereIs("levels");
    xdotool("mousemove --window " + window + " " + at(levelsX, levelsY) + " click 1");
    const auto [floorX, floorY] = whereOnceAtRest("level floor-2");
    xdotool("mousemove --window " + window + " " + at(floorX, floorY) + " click 1");
    ASSERT_TRUE(host->waitFor("level chosen floor-2"));
    ASSERT_TRUE(host->waitFor("map floor-2"));
    ASSERT_TRUE(host->waitFor("still"));
    EXPECT_SNAPSHOT(*screenshot(), "desktop-window-first-floor", 8);

    // A smaller window: the map view and its controls lay out again.
    xdotool("windowsize " + window + " 1000 700");
    ASSERT_TRUE(host->waitFor("resized 500x350 scale 2"));
    EXPECT_TRUE(host->waitFor("still"));
    const auto [levelsAfterX, levelsAfterY] = whereIs("levels");
    EXPECT_EQ(levelsAfterX, levelsX) << "the floor control keeps to the top left";
    EXPECT_EQ(levelsAfterY, levelsY);

    // The Directions button of a placemark's sheet, once the walk has
    // placed the user downstairs: the sheet goes, the route from the user
    // to the placemark comes with the directions assistant, and its End
    // Route button ends it.
    xdotool("key --window " + window + " space");
    ASSERT_TRUE(host->waitFor("walk going"));
    ASSERT_TRUE(host->waitFor("located floor-1"));
    ASSERT_NO_FATAL_FAILURE(askForDirectionsTo("Library"));
    EXPECT_TRUE(host->waitFor("deselected Library"));
    EXPECT_TRUE(host->waitFor("route "));
    // The assistant comes up and the map shows the floor the route starts
    // on, where the user is, in either order.
    ASSERT_TRUE(host->waitForAll({"sheet OVDDirectionsAssistantViewController", "map floor-1"}));
    // The user's dot pulses, so frames keep coming: the host tells where
    // the button is once it is at rest.
    const auto [endX, endY] = whereOnceAtRest("end route");
    xdotool("mousemove --window " + window + " " + at(endX, endY) + " click 1");
    EXPECT_TRUE(host->waitFor("route ended"));
    EXPECT_TRUE(host->waitFor("sheet " + std::string(kSearchSheet)));

    // Asked to end, the host says how its frames went.
    EXPECT_EQ(host->stop(), 0);
    EXPECT_TRUE(host->waitFor("frames: ", std::chrono::seconds(5)));
}

// Directions without a position (the walk stands still): the kit asks
// where from once the position has failed to come, seconds after the
// click. Meanwhile its screen holds the keys: "Recep" typed then reaches
// none of the host's keys (its R would start the walk again); the search's
// field then takes the keyboard.
TEST_F(DesktopHostWindowTest, KeysTypedWhileTheStartPlaceSearchComesReachNoShortcut) {
    waitForVisible();
    ASSERT_NO_FATAL_FAILURE(askForDirectionsTo("Office B"));
    ASSERT_TRUE(host->waitFor("keys DesktopMapScreen")) << "the screen holds the keys while the route is asked for";
    xdotool("type --window " + window + " --delay 50 Recep");
    const auto next = host->waitFor("keys ");
    ASSERT_TRUE(next) << "the start-place search never took the keys";
    EXPECT_NE(*next, "keys none");
    for (const auto& line : host->lines()) EXPECT_NE(line, "walk started again") << "a typed R reached the host";
    EXPECT_EQ(host->stop(), 0);
}

namespace {

// What the host prints and how it ends, run without a display.
testsupport::CommandResult runWithoutDisplay(const std::string& arguments) {
    return testsupport::runShellCommand("env -u DISPLAY -u WAYLAND_DISPLAY " ORVANE_DESKTOP_PROGRAM " " + arguments);
}

} // namespace

// Without a display the host says so plainly and fails.
TEST(DesktopHostWithoutDisplay, SaysSoAndFails) {
    const auto [status, output] = runWithoutDisplay("");
    EXPECT_NE(output.find("no display to open a window on"), std::string::npos) << output;
    EXPECT_EQ(status, 1) << output;
}

// --help lists the options and succeeds, and opens no window.
TEST(DesktopHostWithoutDisplay, HelpListsTheOptions) {
    const auto [status, output] = runWithoutDisplay("--help");
    EXPECT_EQ(output.rfind("usage: orvane-desktop", 0), 0u) << output;
    EXPECT_NE(output.find("--screens DIR             where a tour writes its pictures (build/screens"),
              std::string::npos)
        << output;
    EXPECT_EQ(status, 0) << output;
}

// The right button held still on the map is two fingers held for the debug
// menu's 2 seconds: the menu comes up over the map, and its Done button
// takes it away again.
TEST_F(DesktopHostWindowTest, TheRightButtonHeldStillOpensTheDebugMenuAndDoneClosesIt) {
    waitForVisible();
    // Held well past the 2 seconds: the host sees the button go down and up
    // when its loop gets to them, which a busy machine delays.
    xdotool("mousemove --window " + window + " " + at(300, 260) + " mousedown 3 sleep 4 mouseup 3");
    ASSERT_TRUE(host->waitFor("debug menu open"));
    ASSERT_TRUE(host->waitFor("still"));
    EXPECT_SNAPSHOT(*desktoptests::withServerAddressCovered(*screenshot()), "desktop-window-debug-menu", 8);
    // Done, at the left of the menu's navigation bar.
    xdotool("mousemove --window " + window + " " + at(30, 22) + " click 1");
    ASSERT_TRUE(host->waitFor("debug menu closed"));
}

// A right drag turns the map by the angle the pointer sweeps about the
// window's middle, near it or far from it (across the top, farther than
// the fingers stand), whether the pointer's events come a few points apart
// or many: the map neither zooms nor selects what lies under its fingers.
TEST_F(DesktopHostWindowTest, ARightDragTurnsTheMapByTheAngleItSweepsNearTheMiddleOrFar) {
    const Visible resting = waitForVisible();
    const double middleX = 300, middleY = 225;
    const struct Case {
        std::string name;
        double radius;  // of a quarter turn clockwise from the top left; 0: across the top
        double spacing; // points between the pointer's events
    } cases[] = {
        {"at 80 points, events 3 apart", 80, 3},    {"at 160 points, events 3 apart", 160, 3},
        {"across the top, events 3 apart", 0, 3},   {"at 120 points, events 15 apart", 120, 15},
        {"across the top, events 30 apart", 0, 30},
    };
    double angle = resting.angle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = [&](double f) -> std::pair<double, double> {
            if (c.radius == 0) return {40 + 520 * f, 15};
            const double a = -3 * std::numbers::pi / 4 + f * std::numbers::pi / 2;
            return {middleX + c.radius * std::cos(a), middleY + c.radius * std::sin(a)};
        };
        const double length = c.radius == 0 ? 520 : c.radius * std::numbers::pi / 2;
        const int steps = int(std::lround(length / c.spacing));
        // Where the pointer goes, in whole window pixels, and the angle it sweeps.
        const auto pixel = [](double points) { return std::lround(points * kScale) / kScale; };
        const auto [fromX, fromY] = path(0);
        const auto [toX, toY] = path(1);
        const double swept = std::remainder(std::atan2(pixel(toY) - middleY, pixel(toX) - middleX) -
                                                std::atan2(pixel(fromY) - middleY, pixel(fromX) - middleX),
                                            2 * std::numbers::pi);
        std::string drag = "mousemove --window " + window + " " + at(fromX, fromY) + " mousedown 3";
        for (int step = 1; step <= steps; ++step) {
            const auto [x, y] = path(double(step) / steps);
            drag += " mousemove --window " + window + " " + at(x, y);
        }
        xdotool(drag + " mouseup 3");
        angle += swept;
        // A busy host may rest on the way; it rests at the end too.
        const auto off = [&](const Visible& visible) {
            return std::remainder(visible.angle - angle, 2 * std::numbers::pi);
        };
        Visible turned = waitForVisible();
        while (std::abs(off(turned)) > 0.005)
            if (const auto later = nextVisible(std::chrono::seconds(3))) turned = *later;
            else break;
        EXPECT_NEAR(off(turned), 0, 0.005) << "turned to " << turned.angle << ", " << swept << " swept";
        angle = turned.angle;
        EXPECT_NEAR(turned.zoom, resting.zoom, 1e-4);
    }
    for (const std::string& line : host->lines()) EXPECT_NE(line.rfind("selected", 0), 0u) << line;
}

// The user's dot pulses while the walk goes on, so frames keep coming: for
// a reason the user sees, of which the host's probe for a window that never
// comes to rest tells nothing, however long it lasts.
TEST(DesktopHostWindowProbe, ThePulsingDotIsNoReasonToTell) {
    VirtualDisplay display;
    Child host({ORVANE_DESKTOP_PROGRAM, "--size", "600x450", "--scale", "2", "--seed", "1", "--no-tags"},
               {"DISPLAY=" + display.name()}, true, true);
    ASSERT_TRUE(host.waitFor("located floor-1")) << "the walk places the user";
    // Twice as long as frames must come before the probe tells.
    const auto told = host.waitFor("orvane-desktop: frames have come",
                                   std::chrono::milliseconds(long(2000 * desktop::RestlessFramesProbe::ReportAfter)));
    EXPECT_FALSE(told) << *told;
    EXPECT_EQ(host.stop(), 0);
}

// The tour of every screen, played in the window with real X input (the
// host sends it with xdotool): it ends well, and each of its shots matches
// the reference the headless tour matches.
TEST(DesktopHostWindowTour, EveryScreenPlayedWithRealInputMatchesTheHeadlessReferences) {
    const std::filesystem::path tourFile = std::filesystem::path(ORVANE_TOURS_DIR) / "every-screen.tour";
    std::string error;
    const auto tour = desktop::Tour::load(tourFile, &error);
    ASSERT_TRUE(tour) << error;
    VirtualDisplay display;
    testsupport::TemporaryDirectory screens;
    Child host({ORVANE_DESKTOP_PROGRAM, "--tour", tourFile.string(), "--screens", screens.path(), "--size", "390x844",
                "--scale", "2", "--paused", "--no-tags"},
               {"DISPLAY=" + display.name()}, true);
    ASSERT_TRUE(host.waitFor("frames: ", std::chrono::seconds(240))) << "the tour did not end";
    EXPECT_EQ(host.stop(), 0);
    for (const std::string& shot : tour->shots()) {
        SCOPED_TRACE(shot);
        const auto data = foundation::Data::contentsOfFile(screens.file(shot + ".png"));
        ASSERT_TRUE(data);
        const auto picture = graphics::Image::fromData(*data, kScale);
        ASSERT_TRUE(picture);
        EXPECT_SNAPSHOT(shot == "debug-menu" ? *desktoptests::withServerAddressCovered(*picture) : *picture,
                        "tour-" + shot, 8);
    }
}
