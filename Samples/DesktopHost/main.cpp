// orvane-desktop: the kit in a real window.
//
// The map view on the sample location, served by the sample editor service
// on loopback in this process, with a floor control and the user's dot on a
// simulated walk (or a recorded walkthrough) replayed on the real clock, and
// the sample tag server's tags moving when node is installed. The mouse and
// the keyboard act as a phone's touches and typing: the left button is a
// finger, the wheel pinches about the pointer, a drag with the right button
// turns the map, and the right button held still for 2 s opens the kit's
// debug menu, where the host adds the location settings and the log viewer
// (the kit's messages are kept in memory for it). Keys: space pauses the
// walk, F speeds it up four times, R starts it again, D asks for directions
// to the kitchen, F2 shows the frame times, F3 tells where the placemarks
// and the floors are, Escape goes back. Closing the window prints the frame
// times.
//
// With --tour, the host plays a scripted tour of the kit's screens (see
// Tour.h) and writes its shots as PNG files into the --screens directory;
// in the window, with real X input (xdotool), or with --headless without a
// window, on a manual clock. Either way the clock's date stands at 9:41 on
// 9 January 2026, so that the times the screens show do not change from run
// to run. It ends when the tour does.
//
// Usage: orvane-desktop [--size WIDTHxHEIGHT] [--scale PIXELS_PER_POINT]
//                       [--seed N] [--paused] [--no-tags] [--walkthrough FILE]
//                       [--event-log FILE] [--tour FILE [--screens DIR] [--headless]]

#include "Platform/UI/Views/Application.h"
#include "Samples/DesktopHost/DesktopMapHost.h"
#include "Samples/DesktopHost/HeadlessHost.h"
#include "Samples/DesktopHost/Tour.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_LEAK_CHECKED 1
#endif
#endif
#ifdef ORVANE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

namespace {

const char* const kUsage = "usage: orvane-desktop [--size WIDTHxHEIGHT] [--scale PIXELS_PER_POINT] [--seed N] "
                           "[--paused] [--no-tags] [--walkthrough FILE] [--event-log FILE] "
                           "[--tour FILE [--screens DIR] [--headless]]\n";

const char* const kHelp = "The Orvane kit's map screen on the sample location, in a window.\n"
                          "\n"
                          "  --size WIDTHxHEIGHT       the window in points (1024x720 by default)\n"
                          "  --scale PIXELS_PER_POINT  1 to 4 (the display's by default; 2 headless)\n"
                          "  --seed N                  the simulated walk's random seed\n"
                          "  --paused                  the walk stands still until space is pressed\n"
                          "  --no-tags                 no asset tags moving\n"
                          "  --walkthrough FILE        a recorded walkthrough in place of the simulated walk\n"
                          "  --event-log FILE          writes what the host sees happen, a line each\n"
                          "  --tour FILE               plays a tour of the screens, then ends\n"
                          "  --screens DIR             where a tour writes its pictures (build/screens by default)\n"
                          "  --headless                plays the tour without a window, on a manual clock\n"
                          "\n"
                          "In the window: the left button is a finger, the wheel zooms, a drag with the right\n"
                          "button turns the map, the right button held still for 2 s opens the debug menu.\n"
                          "Keys: space pauses the walk, F speeds it up, R starts it again, D asks for directions\n"
                          "to the kitchen, F2 shows the frame times, F3 tells where the placemarks and floors\n"
                          "are, Escape goes back.\n";

enum class Reading { Run, Helped, Failed };

// Reads the options; Failed (after saying why) for one it does not know.
Reading readOptions(int argc, char** argv, desktop::HostOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--help" || option == "-h") {
            std::printf("%s\n%s", kUsage, kHelp);
            return Reading::Helped;
        }
        if (option == "--paused") {
            options.paused = true;
            continue;
        }
        if (option == "--no-tags") {
            options.tags = false;
            continue;
        }
        if (option == "--headless") {
            options.headless = true;
            continue;
        }
        if (!value) {
            std::fprintf(stderr, "orvane-desktop: %s needs a value\n%s", option.c_str(), kUsage);
            return Reading::Failed;
        }
        ++i;
        if (option == "--size") {
            double width = 0, height = 0;
            if (std::sscanf(value, "%lfx%lf", &width, &height) != 2 || !(width >= 200 && width <= 8192) ||
                !(height >= 200 && height <= 8192)) {
                std::fprintf(stderr,
                             "orvane-desktop: --size wants WIDTHxHEIGHT in points, from 200x200 to 8192x8192\n");
                return Reading::Failed;
            }
            options.size = {width, height};
        } else if (option == "--scale") {
            options.scale = std::atof(value);
            if (!(options.scale >= 1 && options.scale <= 4)) {
                std::fprintf(stderr, "orvane-desktop: --scale wants 1 to 4 pixels per point\n");
                return Reading::Failed;
            }
        } else if (option == "--seed") {
            options.seed = std::strtoull(value, nullptr, 10);
        } else if (option == "--walkthrough") {
            options.walkthrough = value;
        } else if (option == "--event-log") {
            options.eventLog = value;
        } else if (option == "--tour") {
            options.tour = value;
        } else if (option == "--screens") {
            options.screens = value;
        } else {
            std::fprintf(stderr, "orvane-desktop: unknown option %s\n%s", option.c_str(), kUsage);
            return Reading::Failed;
        }
    }
    if (options.headless && options.tour.empty()) {
        std::fprintf(stderr, "orvane-desktop: --headless plays a tour: give it with --tour\n%s", kUsage);
        return Reading::Failed;
    }
    return Reading::Run;
}

// Plays the tour without a window.
int playHeadless(desktop::HostOptions options) {
    std::string error;
    auto tour = desktop::Tour::load(options.tour, &error);
    if (!tour) {
        std::fprintf(stderr, "orvane-desktop: %s\n", error.c_str());
        return 2;
    }
    if (options.scale == 0) options.scale = 2;
    try {
        desktop::HeadlessHost host(options, std::move(*tour));
        return host.run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "orvane-desktop: %s\n", failure.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    desktop::HostOptions options;
    switch (readOptions(argc, argv, options)) {
    case Reading::Helped: return 0;
    case Reading::Failed: return 2;
    case Reading::Run: break;
    }
    if (options.screens.empty()) options.screens = "build/screens";
    // A tour shoots a picture once it is still: a blinking caret would keep
    // it changing, and would show in one phase or the other by chance.
    if (!options.tour.empty()) ui::Application::shared()->setPrefersNonBlinkingTextInsertionIndicator(true);
    if (options.headless) return playHeadless(options);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "orvane-desktop: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY "
                             "is set); run it in a desktop session, or under Xvfb\n");
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "orvane-desktop: cannot reach the display: %s\n", SDL_GetError());
        return 1;
    }
    int status = 1;
    try {
        desktop::DesktopMapHost host(options);
        status = host.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvane-desktop: %s\n", error.what());
    }
#ifdef ORVANE_LEAK_CHECKED
    // The leak check runs here, once the host is gone and before SDL_Quit
    // closes the display: closing it unloads Mesa's GL driver, and the few
    // blocks the driver keeps to the end, found only from its own globals,
    // would then look leaked, with no frame left to name them by.
    __lsan_do_leak_check();
#endif
    SDL_Quit();
    return status;
}
