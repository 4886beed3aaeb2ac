// What drawing a floor plan costs against rsvg-convert, the renderer a host
// developer would otherwise reach for: the sample floor and a large
// synthetic building, each read from its SVG file and drawn whole to a PNG
// of the same size by both (several runs each, alternating), at 1024 and
// 4096 pixels wide. Each drawing runs in a process of its own (the kit's in
// this program, started again with --draw), so that its time is from the
// file to the PNG and its peak memory is its own (see measure). Reported: median times
// and their ratio, the largest peak resident memory of each, how far the
// two pictures agree (mean absolute channel difference over white, and the
// share of pixels with a channel more than 8/255 apart), and the time the
// tiled view spends per 256-point tile of the first screen of a 390 × 844
// view at its shallowest and its deepest level of detail. Last, the time to
// the first screen of plans whose segments all cross the plan, a scribble
// the reader accepts and the work a tile may take bounds: a few long paths,
// and many short ones of lines or of curves (--crossing PATHS SEGMENTS
// fill|stroke|curve measures one such plan alone). Then plans of curves,
// ordinary ones and ones that make Cairo work hard, in tiles and first
// screens (--curves [PART OF A NAME [RUNS]] measures those alone).
// --calibrate [PART OF A NAME [RUNS]] sets the work a tile counts against
// the time Cairo takes, for a table of ordinary and hostile plans; --tiles
// draws the tiled view's first screens alone.
//
// The kit draws what its floor-plan model draws, with the kit's resource
// bundle (its map textures) beside the program as a host ships it: the
// shape groups, filled (with their textures) or else stroked, at the line
// widths of the current zoom level, with their drop shadows; it leaves out
// texts and images, which rsvg-convert draws, and rsvg-convert leaves out
// the textures and shadows.

#include "Benchmarks/BenchmarkTiming.h"
#include "Classes/MapSurface/OVSVGMap.h"
#include "Classes/MapSurface/OVSVGTileWork.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Screen.h"
#include "Samples/FloorPlans/CurvedPlans.h"
#include "Samples/FloorPlans/SampleFloorPlan.h"
#include "Samples/FloorPlans/SyntheticBuilding.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using benchmarks::Clock;
using benchmarks::median;
using benchmarks::millisecondsSince;
using benchmarks::percentile;

constexpr int kRuns = 5;
constexpr double kUnitsPerMeter = 10;

class SilentLog : public SVGLog {
protected:
    void write(const std::string&) override {}
};

struct Plan {
    std::string name;
    fs::path file;
    double width = 0, height = 0;
};

// One drawing in a child process: how long it took and its peak resident
// memory.
struct Run {
    double milliseconds = 0;
    double peakMegabytes = 0;
};

std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The --measure mode: runs the command (looked up on the PATH), waits for
// it and prints its time in milliseconds and its peak resident memory in
// kilobytes. A process started from this one's fresh, small address space:
// Linux counts the peak of the address space a program replaces at exec in
// the program's own peak, and the benchmark's own grows large.
int measure(const std::vector<std::string>& command) {
    auto argv = argumentVector(command);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    std::printf("%f %ld\n", millisecondsSince(start), usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Runs `command` through the --measure mode; nullopt when it could not run
// or failed.
std::optional<Run> runChild(const std::vector<std::string>& command) {
    std::vector<std::string> arguments{"/proc/self/exe", "--measure"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    auto argv = argumentVector(arguments);
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string report;
    char buffer[256];
    for (ssize_t count; started && (count = read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, count);
    close(out[0]);
    int status = 0;
    if (!started || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    Run run;
    long kilobytes = 0;
    if (std::sscanf(report.c_str(), "%lf %ld", &run.milliseconds, &kilobytes) != 2) return std::nullopt;
    run.peakMegabytes = double(kilobytes) / 1024;
    return run;
}

std::optional<Run> runRsvg(const Plan& plan, int width, int height, const fs::path& out) {
    return runChild({"rsvg-convert", "-w", std::to_string(width), "-h", std::to_string(height), "-o", out.string(),
                     plan.file.string()});
}

std::optional<Run> runKit(const Plan& plan, int width, int height, const fs::path& out) {
    return runChild(
        {"/proc/self/exe", "--draw", plan.file.string(), std::to_string(width), std::to_string(height), out.string()});
}

// The child's work: read, drawn whole at `width` × `height` pixels and
// written as PNG, as the kit's floor-plan model draws it.
bool drawWithKit(const fs::path& file, int width, int height, const fs::path& out) {
    auto bytes = foundation::Data::contentsOfFile(file.string());
    if (!bytes) return false;
    const auto map = OVSVGMap::mapWithSVGData(*bytes);
    // The kit lets a plan's bytes go once they are read.
    bytes.reset();
    map->setMapScale(kUnitsPerMeter);
    map->setViewport({390, 844});
    const graphics::Size size = map->size();
    graphics::ImageContext canvas({double(width), double(height)}, false, 1.0);
    canvas.context().scaleCTM(width / size.width, height / size.height);
    map->drawToContext(canvas.context(), {0, 0, size.width, size.height});
    const auto png = canvas.pngData();
    if (!png) return false;
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->bytes()), static_cast<std::streamsize>(png->length()));
    return true;
}

// The colour of a pixel (straight, as pixelAt reads it) over white.
void overWhite(const graphics::Image::Pixel& p, double out[3]) {
    const double a = p.alpha / 255.0;
    const double channels[3] = {double(p.red), double(p.green), double(p.blue)};
    for (int i = 0; i < 3; ++i) out[i] = channels[i] * a + 255 * (1 - a);
}

struct Agreement {
    double meanDifference = 0; // of 255
    double shareOver8 = 0;
};

Agreement compare(const fs::path& a, const fs::path& b) {
    const auto first = graphics::Image::contentsOfFile(a.string());
    const auto second = graphics::Image::contentsOfFile(b.string());
    Agreement result;
    if (!first || !second || first->pixelWidth() != second->pixelWidth() ||
        first->pixelHeight() != second->pixelHeight())
        return {-1, -1};
    double total = 0;
    std::size_t over = 0;
    const int w = first->pixelWidth(), h = first->pixelHeight();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double p[3], q[3];
            overWhite(first->pixelAt(x, y), p);
            overWhite(second->pixelAt(x, y), q);
            double worst = 0;
            for (int i = 0; i < 3; ++i) {
                const double d = std::abs(p[i] - q[i]);
                total += d;
                worst = std::max(worst, d);
            }
            if (worst > 8) ++over;
        }
    }
    result.meanDifference = total / (3.0 * w * h);
    result.shareOver8 = double(over) / (double(w) * h);
    return result;
}

void compareRenderers(const Plan& plan, int width, const fs::path& dir) {
    const int height = static_cast<int>(std::lround(width * plan.height / plan.width));
    const fs::path kitPNG = dir / (plan.name + "-" + std::to_string(width) + "-kit.png");
    const fs::path rsvgPNG = dir / (plan.name + "-" + std::to_string(width) + "-rsvg.png");
    std::vector<double> kit, rsvg;
    double kitPeak = 0, rsvgPeak = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto kitRun = runKit(plan, width, height, kitPNG);
        if (!kitRun) {
            std::printf("  %s: the kit could not draw it\n", plan.name.c_str());
            return;
        }
        kit.push_back(kitRun->milliseconds);
        kitPeak = std::max(kitPeak, kitRun->peakMegabytes);
        const auto rsvgRun = runRsvg(plan, width, height, rsvgPNG);
        if (!rsvgRun) {
            std::printf("  rsvg-convert did not run (install librsvg2-bin; ./run bench does)\n");
            return;
        }
        rsvg.push_back(rsvgRun->milliseconds);
        rsvgPeak = std::max(rsvgPeak, rsvgRun->peakMegabytes);
    }
    const Agreement agreement = compare(kitPNG, rsvgPNG);
    std::printf("  %-9s %5d x %-5d  kit %7.1f ms %6.1f MB  rsvg-convert %7.1f ms %6.1f MB  ratio %5.2f time %5.2f "
                "memory  mean diff %5.2f/255  pixels > 8/255: %5.1f %%\n",
                plan.name.c_str(), width, height, median(kit), kitPeak, median(rsvg), rsvgPeak,
                median(kit) / median(rsvg), kitPeak / rsvgPeak, agreement.meanDifference, 100 * agreement.shareOver8);
}

// The tiles (256 points of a scale-2 screen) of the first screen of a
// 390 × 844 view at one level of detail, each drawn by the floor-plan model
// into a bitmap of its own, as the tiled view's workers draw them.
void tileTimings(const Plan& plan) {
    const auto bytes = foundation::Data::contentsOfFile(plan.file.string());
    const auto map = OVSVGMap::mapWithSVGData(*bytes);
    map->setMapScale(kUnitsPerMeter);
    const graphics::Size viewport{390, 844};
    map->setViewport(viewport);
    const double screenScale = graphics::Screen::main()->scale();
    const double tilePixels = 256 * screenScale;
    // The whole map inside the view port (shallowest), and three
    // magnifications beyond one map unit per point (deepest).
    const double fit = std::min(viewport.width / plan.width, viewport.height / plan.height);
    const double halvings = std::max(0.0, std::ceil(std::log2(1 / fit)));
    struct Level {
        const char* name;
        double pixelsPerUnit;
    };
    for (const Level& level :
         {Level{"shallowest", screenScale * std::ldexp(1.0, -int(halvings))}, Level{"deepest", screenScale * 8}}) {
        const double side = tilePixels / level.pixelsPerUnit; // map units per tile
        const double screenWidth = viewport.width * screenScale / level.pixelsPerUnit;
        const double screenHeight = viewport.height * screenScale / level.pixelsPerUnit;
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            for (double y = 0; y < std::min(screenHeight, plan.height); y += side) {
                for (double x = 0; x < std::min(screenWidth, plan.width); x += side) {
                    const auto start = Clock::now();
                    graphics::Context context({tilePixels, tilePixels}, 1.0);
                    context.scaleCTM(level.pixelsPerUnit, level.pixelsPerUnit);
                    context.translateCTM(-x, -y);
                    context.clipToRect({x, y, side, side});
                    map->drawToContext(context, {x, y, side, side});
                    times.push_back(millisecondsSince(start));
                }
            }
        }
        std::printf("  %-9s %-10s level: %3zu tiles of %.0f px, p50 %6.2f ms, p95 %6.2f ms per tile\n",
                    plan.name.c_str(), level.name, times.size() / kRuns, tilePixels, percentile(times, 0.5),
                    percentile(times, 0.95));
    }
}

// A plan of 1000 by 1000 of `paths` paths of `segments` segments each,
// every segment crossing the plan from one side to the other: a scribble no
// editor makes, which the reader accepts. Lines stroked or filled, or
// stroked curves whose control points lie on the far sides.
enum class Scribble { stroked, filled, curved };

std::string crossingPlan(int paths, int segments, Scribble kind) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\"><g id=\"scribble\">";
    std::uint32_t seed = 1;
    const auto next = [&] {
        seed = seed * 1664525 + 1013904223;
        return std::to_string((seed >> 8) % 1000);
    };
    for (int path = 0; path < paths; ++path) {
        svg += kind == Scribble::filled ? "<path fill=\"#808080\" d=\"M0 0"
                                        : "<path fill=\"none\" stroke=\"#000\" d=\"M0 0";
        for (int i = 0; i < segments; ++i) {
            const std::string side = i % 2 ? "0 " : "1000 ", other = i % 2 ? "1000 " : "0 ";
            if (kind == Scribble::curved) svg += " C" + side + next() + " " + other + next() + " " + side + next();
            else svg += " L" + side + next();
        }
        svg += "\"/>";
    }
    return svg + "</g></svg>";
}

// Plans made to take Cairo long where the work a tile counts is small: the
// drawing thread's time ends them (OVSVGTileWork::endsForTime).

// `count` loops a third of a unit across, each a cubic curve back to where
// it began, stroked `width` wide with round joins, in paths of `perPath`
// with `attributes` (a shadow, an opacity); `joined`, each path one
// subpath, its loops joined by lines.
std::string wideLoops(int count, int perPath = 1000, bool joined = false, const std::string& attributes = "",
                      int width = 20) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000"><g id="loops">)";
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const double pitch = 1000.0 / columns;
    char loop[96];
    for (int i = 0; i < count; ++i) {
        if (i % perPath == 0)
            svg += std::string(i ? "\"/>" : "") + "<path " + attributes +
                   R"( fill="none" stroke="#202020" stroke-width=")" + std::to_string(width) +
                   R"(" stroke-linejoin="round" d=")";
        std::snprintf(loop, sizeof loop, "%c%.3f %.3fc0.33 -0.33 -0.33 -0.33 0 0", joined && i % perPath ? 'L' : 'M',
                      (i % columns + 0.5) * pitch, (i / columns + 0.5) * pitch);
        svg += loop;
    }
    return svg + "\"/></g></svg>";
}

// `count` of those loops in a grid over the square of
// `side` units at (x, y), or a band of the plan `side` units tall (`band`),
// in `subpaths` subpaths each starting with a line from the plan's corner
// (0, 0) or (1000, 1000) (`farCorner`): the work of a subpath lies where its
// loops are, far from most of its box.
std::string crowdedLoops(int count, int subpaths, double x, double y, double side, bool band, bool farCorner) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000"><g id="loops">)";
    const double regionWidth = band ? 1000 : side, regionHeight = side;
    const int columns = std::max(1, int(std::ceil(std::sqrt(count * regionWidth / regionHeight))));
    const int rows = (count + columns - 1) / columns;
    const int perPath = (count + subpaths - 1) / subpaths;
    char loop[96];
    for (int i = 0; i < count; ++i) {
        if (i % perPath == 0)
            svg += std::string(i ? "\"/>" : "") +
                   R"(<path fill="none" stroke="#202020" stroke-width="20" stroke-linejoin="round" d=")" +
                   (farCorner ? "M1000 1000" : "M0 0");
        std::snprintf(loop, sizeof loop, " L%.3f %.3fc0.33 -0.33 -0.33 -0.33 0 0",
                      (band ? 0 : x) + (i % columns + 0.5) * regionWidth / columns,
                      (band ? 0 : y) + (i / columns + 0.5) * regionHeight / rows);
        svg += loop;
    }
    return svg + "\"/></g></svg>";
}

// One tile of `pixels` device pixels a side at `pixelsPerUnit`, its corner
// at (x, y) in map units, drawn as drawToContext draws it, group by group:
// its time, the work it counted and the path elements it left out.
struct Tile {
    double milliseconds = 0;
    std::uint64_t work = 0;
    std::size_t leftOut = 0;
};

Tile drawTile(OVSVGMap& map, double pixels, double pixelsPerUnit, double x, double y) {
    const auto start = Clock::now();
    graphics::Context context({pixels, pixels}, 1.0);
    context.scaleCTM(pixelsPerUnit, pixelsPerUnit);
    context.translateCTM(-x, -y);
    const double side = pixels / pixelsPerUnit;
    const graphics::Rect rect{x, y, side, side};
    context.clipToRect(rect);
    OVSVGTileWork work(context);
    const std::int32_t level = map.zoomLevelForContextScale(pixelsPerUnit);
    for (const auto& group : map.groups())
        if (OVSVGPathGroup::meets(group->frame(), rect)) group->drawGroupInContext(context, rect, level, work);
    return {millisecondsSince(start), work.work(), work.elementsLeftOut()};
}

// The time a tiled view of 390 × 844 points takes to show the plan's first
// screen: the plan read, and every tile of the screen at the shallowest
// level of detail (the whole plan inside the view port), or `magnification`
// times that, drawn one after the other, as the map's group lock draws them.
void firstScreen(const std::string& name, const std::string& svg, double magnification = 1) {
    auto start = Clock::now();
    const auto map = OVSVGMap::mapWithSVGData(foundation::Data::fromString(svg));
    const double readMilliseconds = millisecondsSince(start);
    map->setMapScale(kUnitsPerMeter);
    const graphics::Size viewport{390, 844};
    map->setViewport(viewport);
    const graphics::Size size = map->size();
    const double screenScale = graphics::Screen::main()->scale();
    const double tilePixels = 256 * screenScale;
    const double fit = std::min(viewport.width / size.width, viewport.height / size.height);
    const double pixelsPerUnit =
        magnification * screenScale * std::ldexp(1.0, -int(std::max(0.0, std::ceil(std::log2(1 / fit)))));
    const double side = tilePixels / pixelsPerUnit;
    std::vector<double> tiles;
    std::size_t leftOut = 0;
    start = Clock::now();
    for (double y = 0; y < std::min(viewport.height * screenScale / pixelsPerUnit, size.height); y += side) {
        for (double x = 0; x < std::min(viewport.width * screenScale / pixelsPerUnit, size.width); x += side) {
            const Tile tile = drawTile(*map, tilePixels, pixelsPerUnit, x, y);
            tiles.push_back(tile.milliseconds);
            leftOut += tile.leftOut;
        }
    }
    if (tiles.empty()) tiles.push_back(0);
    std::printf("  %-28s %6.1f MB  read %7.1f ms  first screen %8.1f ms (%zu tiles, slowest %7.1f ms, %s)\n",
                name.c_str(), double(svg.size()) / 1e6, readMilliseconds, millisecondsSince(start), tiles.size(),
                *std::max_element(tiles.begin(), tiles.end()), leftOut ? "cut" : "whole");
}

// Plans of curves, and the synthetic buildings beside them, each drawn
// whole in one tile of 512 pixels and in the 64 tiles of a floor of 4,096
// pixels (its longer side): the slowest of those tiles (the best of `runs`),
// the most work one counted and whether any left something out, the time
// of the one tile and of the whole floor; then the first screen of the
// kit's view and the screen one level of detail in.
void curvedPlans(const std::string& only, int runs = kRuns) {
    struct Curved {
        std::string name;
        std::function<std::string()> svg;
    };
    const std::vector<Curved> plans{
        {"arena of 40 rows", [] { return samples::CurvedPlans::arena(40); }},
        {"arena of 400 rows", [] { return samples::CurvedPlans::arena(400); }},
        {"20,000 rounded desks", [] { return samples::CurvedPlans::roundedDesks(20000); }},
        {"5,000 columns", [] { return samples::CurvedPlans::columns(5000); }},
        {"2,000 door swings", [] { return samples::CurvedPlans::doorSwings(2000); }},
        {"10,000 identical circles", [] { return samples::CurvedPlans::identicalCircles(10000); }},
        {"1,000 rows 0.43 apart", [] { return samples::CurvedPlans::arena(1000); }},
        {"spiral of 100,000 turns", [] { return samples::CurvedPlans::spiral(100000); }},
        {"building of 4,000 rooms", [] { return samples::SyntheticBuilding::svg({}); }},
        {"building of 100,000 rooms",
         [] {
             return samples::SyntheticBuilding::svg({200, 250});
         }},
    };
    std::printf("Curved plans (best of %d runs; work in millions, of %.0f a tile):\n", runs,
                double(OVSVGTileWork::maximumWork) / 1e6);
    for (const Curved& curved : plans) {
        if (!only.empty() && curved.name.find(only) == std::string::npos) continue;
        const std::string svg = curved.svg();
        const auto map = OVSVGMap::mapWithSVGData(foundation::Data::fromString(svg));
        if (map->groups().empty()) {
            std::printf("  %-26s could not be read\n", curved.name.c_str());
            continue;
        }
        map->setMapScale(kUnitsPerMeter);
        map->setViewport({390, 844});
        double whole = 1e300, floor = 1e300, slowest = 1e300;
        std::uint64_t mostWork = 0;
        std::size_t leftOut = 0;
        const graphics::Size size = map->size();
        const double longer = std::max(size.width, size.height);
        for (int run = 0; run < runs; ++run) {
            const Tile one = drawTile(*map, 512, 512 / longer, 0, 0);
            whole = std::min(whole, one.milliseconds);
            double total = 0, slowestTile = one.milliseconds;
            mostWork = std::max(mostWork, one.work);
            leftOut = std::max(leftOut, one.leftOut);
            const double pixelsPerUnit = 4096 / longer, side = 512 / pixelsPerUnit;
            for (int row = 0; row < 8; ++row) {
                for (int column = 0; column < 8; ++column) {
                    const Tile tile = drawTile(*map, 512, pixelsPerUnit, column * side, row * side);
                    total += tile.milliseconds;
                    slowestTile = std::max(slowestTile, tile.milliseconds);
                    mostWork = std::max(mostWork, tile.work);
                    leftOut = std::max(leftOut, tile.leftOut);
                }
            }
            floor = std::min(floor, total);
            slowest = std::min(slowest, slowestTile);
        }
        std::printf("  %-26s slowest tile %7.1f ms  most work %6.2f  %s  whole in one tile %7.1f ms  4,096-px floor "
                    "%8.1f ms\n",
                    curved.name.c_str(), slowest, double(mostWork) / 1e6, leftOut ? "cut  " : "whole", whole, floor);
        firstScreen("  first screen", svg, 1);
        firstScreen("  a level in", svg, 2);
    }
}

// ---- Calibration: the work a tile counts against the time Cairo takes

// The calling thread's processor time, steadier than the clock on a busy
// machine.
double threadMilliseconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

// A picture of `width` by `height` device pixels of the plan from `corner`
// (map units) at `pixelsPerUnit`, drawn group by group as drawToContext
// draws it, within `bound` work: its thread and wall times, the work it
// counted and the path elements it left out.
struct Drawn {
    double cpu = 0, wall = 0;
    std::uint64_t work = 0;
    std::size_t leftOut = 0;
    bool endedForTime = false;
    // The thread time past which the drawing ends, in milliseconds.
    double backstop = 0;
};

Drawn drawPicture(OVSVGMap& map, int width, int height, double pixelsPerUnit, graphics::Point corner,
                  std::uint64_t bound) {
    graphics::Context context({double(width), double(height)}, 1.0);
    context.scaleCTM(pixelsPerUnit, pixelsPerUnit);
    context.translateCTM(-corner.x, -corner.y);
    const graphics::Rect rect{corner.x, corner.y, width / pixelsPerUnit, height / pixelsPerUnit};
    context.clipToRect(rect);
    const auto wall = Clock::now();
    const double cpu = threadMilliseconds();
    OVSVGTileWork work(context, bound);
    const std::int32_t level = map.zoomLevelForContextScale(pixelsPerUnit);
    for (const auto& group : map.groups())
        if (OVSVGPathGroup::meets(group->frame(), rect)) group->drawGroupInContext(context, rect, level, work);
    return {threadMilliseconds() - cpu,
            millisecondsSince(wall),
            work.work(),
            work.elementsLeftOut(),
            work.endedForTime(),
            1e3 * double(work.bound()) * OVSVGTileWork::secondsPerBoundWork};
}

// One picture of the table: its size and place on the plan.
struct Picture {
    std::string name;
    int width = 0, height = 0;
    double pixelsPerUnit = 0;
    graphics::Point corner;
};

// The tiles of `pixels` device pixels a side at `pixelsPerUnit` over the
// part of the plan inside `extent` (map units).
std::vector<Picture> tilesOf(graphics::Size extent, double pixels, double pixelsPerUnit) {
    std::vector<Picture> tiles;
    const double side = pixels / pixelsPerUnit;
    for (double y = 0; y < extent.height; y += side)
        for (double x = 0; x < extent.width; x += side)
            tiles.push_back({"", int(pixels), int(pixels), pixelsPerUnit, {x, y}});
    return tiles;
}

// Of `tiles`, the one whose drawing (within the bound) took the most
// thread time.
Picture slowestTile(OVSVGMap& map, const std::vector<Picture>& tiles, std::string name) {
    Picture slowest = tiles.front();
    double most = -1;
    for (const Picture& tile : tiles) {
        const Drawn drawn =
            drawPicture(map, tile.width, tile.height, tile.pixelsPerUnit, tile.corner, OVSVGTileWork::maximumWork);
        if (drawn.cpu > most) {
            most = drawn.cpu;
            slowest = tile;
        }
    }
    slowest.name = std::move(name);
    return slowest;
}

// The pictures of a plan the table measures: the slowest tile of 512
// pixels of a floor of 4,096 (its longer side), the slowest tile of the
// map view's first screen (390 × 844 points at the screen's scale, the
// whole plan in view), and the whole plan in pictures 512 to 4,096 pixels
// wide, as a host draws a floor into a picture.
// Those whose name holds `only`, the slowest tiles found only when asked
// for.
std::vector<Picture> picturesOf(OVSVGMap& map, const std::string& only) {
    const graphics::Size size = map.size();
    std::vector<Picture> pictures;
    const auto wanted = [&](const std::string& name) { return name.find(only) != std::string::npos; };
    const std::string floorTile = "slowest tile of 4,096", screenTile = "first screen's slowest";
    if (wanted(floorTile))
        pictures.push_back(slowestTile(map, tilesOf(size, 512, 4096 / std::max(size.width, size.height)), floorTile));
    // The slowest tile of a floor of 1,024 pixels only when asked for.
    const std::string smallFloorTile = "slowest tile of 1,024";
    if (only.find(smallFloorTile) != std::string::npos)
        pictures.push_back(
            slowestTile(map, tilesOf(size, 512, 1024 / std::max(size.width, size.height)), smallFloorTile));
    const graphics::Size viewport{390, 844};
    const double screenScale = graphics::Screen::main()->scale();
    const double fit = std::min(viewport.width / size.width, viewport.height / size.height);
    const double pixelsPerUnit = screenScale * std::ldexp(1.0, -int(std::max(0.0, std::ceil(std::log2(1 / fit)))));
    const graphics::Size screen{std::min(size.width, viewport.width * screenScale / pixelsPerUnit),
                                std::min(size.height, viewport.height * screenScale / pixelsPerUnit)};
    if (wanted(screenTile))
        pictures.push_back(slowestTile(map, tilesOf(screen, 256 * screenScale, pixelsPerUnit), screenTile));
    // A tile of the floor in its middle, where every plan of the table
    // has something.
    const double floorScale = 4096 / std::max(size.width, size.height);
    const std::string middle = "middle tile of 4,096";
    if (wanted(middle))
        pictures.push_back({middle, 512, 512, floorScale, {3 * 512 / floorScale, 3 * 512 / floorScale}});
    for (const int width : {512, 1024, 2048, 4096, 8192}) {
        const std::string name = "whole, " + std::to_string(width) + " px wide";
        // The largest only when asked for by its width.
        if (!wanted(name) || (width > 4096 && only.find(std::to_string(width)) == std::string::npos)) continue;
        const double scale = width / size.width;
        pictures.push_back({name, width, std::max(1, int(std::lround(size.height * scale))), scale, {0, 0}});
    }
    return pictures;
}

// For a table of plans, ordinary and hostile, and pictures of each: the
// work counted and the time it took within the bound (the best of `runs`),
// the time per unit of work, and what drawing the picture with the bound
// lifted counts and takes (hostile plans' within four times the bound);
// last, the spread of time per unit over the pictures that took 10 ms or
// more.
void calibrate(const std::string& only, int runs, const std::string& onlyPictures, bool boundedOnly) {
    struct Calibrated {
        std::string name;
        std::function<std::string()> svg;
        bool hostile;
    };
    using samples::CurvedPlans;
    using samples::SyntheticBuilding;
    const std::vector<Calibrated> plans{
        {"sample plan", [] { return samples::SampleFloorPlan::svg(samples::SampleFloor::standard(), kUnitsPerMeter); },
         false},
        {"4,000 rooms",
         [] {
             return SyntheticBuilding::svg({40, 50});
         },
         false},
        {"20,160 rooms",
         [] {
             return SyntheticBuilding::svg({90, 112});
         },
         false},
        {"51,194 rooms",
         [] {
             return SyntheticBuilding::svg({143, 179});
         },
         false},
        {"100,000 rooms",
         [] {
             return SyntheticBuilding::svg({200, 250});
         },
         false},
        {"21,736 rooms, long and low",
         [] {
             return SyntheticBuilding::svg({11, 988});
         },
         false},
        {"arena of 40 rows", [] { return CurvedPlans::arena(40); }, false},
        {"arena of 400 rows", [] { return CurvedPlans::arena(400); }, false},
        {"arena of 160 rows, 21 rooms", [] { return CurvedPlans::arenaWithRooms(160); }, false},
        {"20,000 rounded desks", [] { return CurvedPlans::roundedDesks(20000); }, false},
        {"5,000 columns", [] { return CurvedPlans::columns(5000); }, false},
        {"2,000 door swings", [] { return CurvedPlans::doorSwings(2000); }, false},
        {"1,500,000 segments, round caps", [] { return CurvedPlans::tinySegments(1500000, true); }, true},
        {"1,500,000 segments, butt caps", [] { return CurvedPlans::tinySegments(1500000, false); }, true},
        {"1,000,000 tiny triangles", [] { return CurvedPlans::tinyTriangles(1000000); }, true},
        {"2,000 stars of 1,000 points", [] { return CurvedPlans::stars(2000, 1000); }, true},
        {"spiral of 100,000 turns", [] { return CurvedPlans::spiral(100000); }, true},
        {"10,000 identical circles", [] { return CurvedPlans::identicalCircles(10000); }, true},
        {"1,000 rows 0.43 apart", [] { return CurvedPlans::arena(1000); }, true},
        {"20,000 x 2 crossing curves", [] { return crossingPlan(20000, 2, Scribble::curved); }, true},
        {"20,000 x 3 crossing lines", [] { return crossingPlan(20000, 3, Scribble::stroked); }, true},
        {"800 dashed lines, 21 rooms", [] { return CurvedPlans::dashedLinesWithRooms(800); }, false},
        {"400 contour rings, 21 rooms", [] { return CurvedPlans::contourRings(400, 500, false); }, false},
        {"200 rings of 2,000 points", [] { return CurvedPlans::contourRings(200, 2000, false); }, false},
        {"100 rings of 8,000 points", [] { return CurvedPlans::contourRings(100, 8000, false); }, false},
        {"400 contour rings, filled", [] { return CurvedPlans::contourRings(400, 500, true); }, false},
        {"5,000 polylines of 40", [] { return CurvedPlans::polylines(5000, 40, 0.5, false); }, false},
        {"5,000 polylines, 40 wide", [] { return CurvedPlans::polylines(5000, 40, 40, true); }, false},
        {"5,000 diagonals", [] { return CurvedPlans::polylines(5000, 1, 0.5, false); }, false},
        {"2,000 shadowed corner groups",
         [] { return CurvedPlans::cornerGroups(2000, 0.2, CurvedPlans::GroupPass::shadow); }, true},
        {"5,000 faded corner groups",
         [] { return CurvedPlans::cornerGroups(5000, 0.2, CurvedPlans::GroupPass::opacity); }, true},
        {"100,000 empty shadowed groups",
         [] { return CurvedPlans::cornerGroups(100000, 0, CurvedPlans::GroupPass::shadow); }, true},
        {"100,000 carets, miter joins", [] { return CurvedPlans::carets(100000, true); }, true},
        {"100,000 carets, bevel joins", [] { return CurvedPlans::carets(100000, false); }, true},
        {"100,000 closed carets, miter", [] { return CurvedPlans::carets(100000, true, true); }, true},
        {"1,000 Bezier chains", [] { return CurvedPlans::bezierChains(1000); }, true},
        {"2,689 rows 0.16 apart", [] { return CurvedPlans::arena(2689); }, true},
        {"100,000 wide loops", [] { return wideLoops(100000); }, true},
        {"100,000 wide loops, joined", [] { return wideLoops(100000, 20000, true); }, true},
        {"100,000 wide loops, opacity", [] { return wideLoops(100000, 1000, false, R"(opacity="0.5")"); }, true},
        {"100,000 wide loops, shadow",
         [] { return wideLoops(100000, 1000, false, R"(client_shadow="2,2,4,0.5,#000000")"); }, true},
        {"20,000 loops in a square of 64", [] { return crowdedLoops(20000, 20, 468, 468, 64, false, false); }, true},
        {"20,000 loops in a square of 16", [] { return crowdedLoops(20000, 20, 492, 492, 16, false, false); }, true},
        {"100,000 loops in a band of 100", [] { return crowdedLoops(100000, 5, 0, 0, 100, true, true); }, true},
        {"100,000 loops over the plan", [] { return crowdedLoops(100000, 5, 0, 0, 1000, true, true); }, true},
        {"100,000 wide loops, 200 wide", [] { return wideLoops(100000, 1000, false, "", 200); }, true},
    };
    std::printf(
        "Work counted against Cairo's time (best of %d runs; work in millions, bound %.0f; ns per unit of "
        "thread time; lifted: the bound taken away, hostile plans' four times it; time: ended by the thread's time):\n",
        runs, double(OVSVGTileWork::maximumWork) / 1e6);
    std::printf("  %-30s %-24s %8s %-5s %8s %8s %8s %7s | %8s %-5s %8s\n", "plan", "picture", "work", "", "left out",
                "cpu ms", "wall ms", "ns/unit", "lifted", "", "cpu ms");
    std::vector<double> ordinary, hostile;
    // Of the ordinary plans' drawings, those the thread's time ended and the
    // one that came nearest its end.
    int endedForTime = 0;
    struct Nearest {
        double share = 0;
        std::string picture;
        double cpu = 0, backstop = 0;
    } nearest;
    for (const Calibrated& plan : plans) {
        if (!only.empty() && plan.name.find(only) == std::string::npos) continue;
        const auto map = OVSVGMap::mapWithSVGData(foundation::Data::fromString(plan.svg()));
        if (map->groups().empty()) {
            std::printf("  %-30s could not be read\n", plan.name.c_str());
            continue;
        }
        map->setMapScale(kUnitsPerMeter);
        map->setViewport({390, 844});
        for (const Picture& picture : picturesOf(*map, onlyPictures)) {
            Drawn best;
            best.cpu = 1e300;
            for (int run = 0; run < runs; ++run) {
                const Drawn drawn = drawPicture(*map, picture.width, picture.height, picture.pixelsPerUnit,
                                                picture.corner, OVSVGTileWork::maximumWork);
                if (drawn.cpu < best.cpu) best = drawn;
                if (plan.hostile) continue;
                endedForTime += drawn.endedForTime;
                if (drawn.cpu / drawn.backstop > nearest.share)
                    nearest = {drawn.cpu / drawn.backstop, plan.name + ", " + picture.name, drawn.cpu, drawn.backstop};
            }
            const std::uint64_t liftedBound =
                plan.hostile ? 4 * OVSVGTileWork::maximumWork : std::numeric_limits<std::uint64_t>::max();
            const Drawn lifted = boundedOnly ? Drawn{}
                                             : drawPicture(*map, picture.width, picture.height, picture.pixelsPerUnit,
                                                           picture.corner, liftedBound);
            const double perUnit = best.work ? 1e6 * best.cpu / double(best.work) : 0;
            if (best.cpu >= 10) (plan.hostile ? hostile : ordinary).push_back(perUnit);
            const auto ending = [](const Drawn& drawn) {
                return drawn.endedForTime ? "time" : drawn.leftOut ? "cut" : "whole";
            };
            std::printf("  %-30s %-24s %8.2f %-5s %8zu %8.1f %8.1f %7.1f | %8.2f %-5s %8.1f\n", plan.name.c_str(),
                        picture.name.c_str(), double(best.work) / 1e6, ending(best), best.leftOut, best.cpu, best.wall,
                        perUnit, double(lifted.work) / 1e6, ending(lifted), lifted.cpu);
        }
    }
    const auto spread = [](const char* name, std::vector<double> values) {
        if (values.empty()) return;
        std::sort(values.begin(), values.end());
        std::printf("  spread of ns per unit, %-8s (%2zu pictures of 10 ms or more): least %6.1f, median %6.1f, "
                    "most %6.1f, most / least %5.1f\n",
                    name, values.size(), values.front(), median(values), values.back(), values.back() / values.front());
    };
    spread("ordinary", ordinary);
    spread("hostile", hostile);
    std::vector<double> all = ordinary;
    all.insert(all.end(), hostile.begin(), hostile.end());
    spread("all", all);
    if (!nearest.picture.empty())
        std::printf(
            "  ordinary drawings ended by the thread's time: %d; nearest its end: %s, %.1f ms of %.0f (%.1f %%)\n",
            endedForTime, nearest.picture.c_str(), nearest.cpu, nearest.backstop, 100 * nearest.share);
}

Plan writePlan(const std::string& name, const std::string& svg, const fs::path& dir) {
    Plan plan{name, dir / (name + ".svg")};
    std::ofstream(plan.file, std::ios::binary) << svg;
    const auto map = OVSVGMap::mapWithSVGData(foundation::Data::fromString(svg));
    plan.width = map->size().width;
    plan.height = map->size().height;
    return plan;
}

} // namespace

int main(int argc, char** argv) {
    SVGLog::Scope quiet(std::make_shared<SilentLog>());
    if (!foundation::Bundle::kitResources()) {
        std::fprintf(stderr, "The kit's resource bundle (OrvaneResources.bundle) is not beside the program: the "
                             "plans would draw without their textures.\n");
        return 1;
    }
    if (argc >= 3 && std::string(argv[1]) == "--measure")
        return measure(std::vector<std::string>(argv + 2, argv + argc));
    if (argc == 6 && std::string(argv[1]) == "--draw")
        return drawWithKit(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]) ? 0 : 1;
    // One plan of crossing paths: --crossing PATHS SEGMENTS fill|stroke|curve.
    // Curved plans alone: --curves [PART OF A NAME [RUNS]].
    if (argc >= 2 && std::string(argv[1]) == "--curves") {
        curvedPlans(argc >= 3 ? argv[2] : "", argc >= 4 ? std::max(1, std::atoi(argv[3])) : kRuns);
        return 0;
    }
    // The work counted against Cairo's time:
    // --calibrate [PART OF A NAME [RUNS [PART OF A PICTURE'S NAME [bounded]]]]
    // ("bounded": without the drawings with the bound lifted).
    if (argc >= 2 && std::string(argv[1]) == "--calibrate") {
        calibrate(argc >= 3 ? argv[2] : "", argc >= 4 ? std::max(1, std::atoi(argv[3])) : 3, argc >= 5 ? argv[4] : "",
                  argc >= 6 && std::string(argv[5]) == "bounded");
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--crossing") {
        const int paths = std::atoi(argv[2]), segments = std::atoi(argv[3]);
        const std::string kind = argv[4];
        const Scribble scribble = kind == "fill"    ? Scribble::filled
                                  : kind == "curve" ? Scribble::curved
                                                    : Scribble::stroked;
        firstScreen(std::to_string(paths) + " x " + std::to_string(segments) + " " + kind,
                    crossingPlan(paths, segments, scribble));
        return 0;
    }

    const fs::path dir = fs::temp_directory_path() / ("orvane-floorplan-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<Plan> plans{
        writePlan("sample", samples::SampleFloorPlan::svg(samples::SampleFloor::standard(), kUnitsPerMeter), dir),
        writePlan("building", samples::SyntheticBuilding::svg({}), dir)};
    // The tiles of the tiled view alone: --tiles.
    if (argc == 2 && std::string(argv[1]) == "--tiles") {
        // The drawing thread's time stands still, so that a count of
        // instructions (which slows the drawing many times over) is of whole
        // drawings, not of what the backstop lets through.
        foundation::ManualClock::Scope clock;
        clock->setThreadTimePerReading(0);
        for (const Plan& plan : plans) tileTimings(plan);
        fs::remove_all(dir);
        return 0;
    }

    std::printf("Floor plans drawn whole, each in a process of its own from the file to the PNG (median time and "
                "largest peak memory of %d runs):\n",
                kRuns);
    for (const Plan& plan : plans)
        for (int width : {1024, 4096}) compareRenderers(plan, width, dir);
    std::printf("Tiles of the tiled view (screen scale %.0f):\n", graphics::Screen::main()->scale());
    for (const Plan& plan : plans) tileTimings(plan);
    std::printf("First screens of plans whose segments cross the whole plan:\n");
    firstScreen("a path of 1,000,000 segments", crossingPlan(1, 1000000, Scribble::stroked));
    firstScreen("6 paths of 1,000,000 segments", crossingPlan(6, 1000000, Scribble::stroked));
    // Many short paths: the tile draws as many as its work allows.
    firstScreen("20,000 paths of 3 segments", crossingPlan(20000, 3, Scribble::stroked));
    firstScreen("20,000 paths of 2 curves", crossingPlan(20000, 2, Scribble::curved));
    curvedPlans("");
    std::printf("Pictures: %s\n", dir.c_str());
    return 0;
}
