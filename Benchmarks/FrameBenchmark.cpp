// What a frame of the map costs while the user moves it: the sample floor
// in a map content view of 1280 × 800 points with placemark markers, the
// route with its current step and arrow, the user's dot and twelve beacon
// signal circles, laid out and drawn frame after frame while it pans (a new
// content offset every frame), zooms (a pinch step) and turns, each to and
// fro, at screen scales 1 and 2, and once more when nothing changed; then
// the pan again under the map screen's blurred views (see addBlurredViews).
// A frame is timed whole, as the user waits for it: the move and the layout
// it brings (the markers laid out, the fades it starts run to their end),
// then the drawing; each is reported apart as well. Two
// floors: 40 markers, and a crowded one of 10,000 with distinct names, where collisions hide most of
// them; for each, the memory the scene took (resident set growth) and the
// bytes of marker images held. Each scale has a scene of its own on a
// screen of that scale, as a device with that screen shows it: its views
// draw at the scale of the frame.
//
// Beside the kit's frame, two limits: copying the frame's pixels once (a
// blit of a 1280 × 800 ARGB image at the scale) and compositing a screen of
// floor-plan tiles alone with raw Cairo under the frame's transform. The
// kit's median whole frame is reported as a ratio to both.
//
// The map draws with the kit's resources (fonts, textures) from the bundle
// beside the program, as users see it. Every timed frame shows all of it:
// after each one the program checks that every marker view the layout
// shows is opaque (none mid-fade) and stands upright at its own size on its
// point, and that the beacon signal circles, the route and the user's dot
// are on the screen and opaque; when one is not, it says which and exits
// with a failure.
//
// Last, partial frames beside groups that cast wide shadows (see
// runShadowedGroups; --groups [PART OF A NAME] measures those alone).

#include "Benchmarks/BenchmarkTiming.h"
#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/VisualEffectView.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/MapWalk/MapScene.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <cairo.h>
#include <malloc.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using benchmarks::Clock;
using benchmarks::millisecondsSince;
using benchmarks::percentile;
using graphics::Point;
using graphics::Rect;

constexpr Rect kScreen{0, 0, 1280, 800};
constexpr double kTile = 256;

Point mapPoint(LKPoint metres) {
    return {metres.x * samples::SampleEditorService::UnitsPerMeter,
            metres.y * samples::SampleEditorService::UnitsPerMeter};
}

// The floor's extent in map points.
Rect floorRect(const samples::SampleFloor& floor) {
    Rect extent = Rect::null();
    for (const samples::Room& room : floor.rooms())
        for (const LKPoint& corner : room.outline) extent = extent.unionWith({mapPoint(corner), {0, 0}});
    return extent;
}

// Markers on a grid of columns × rows over the floor, named after its rooms
// in turn; with `numbered`, each name is distinct.
std::vector<OVAnnotationPtr> placemarks(const samples::SampleFloor& floor, const OVEditorKeyPtr& mapKey, int columns,
                                        int rows, bool numbered) {
    const Rect extent = floorRect(floor);
    std::vector<OVAnnotationPtr> placemarks;
    for (int i = 0; i < columns * rows; ++i) {
        const double column = i % columns, row = i / columns;
        const Point at{extent.minX() + extent.size.width * (column + 0.5) / columns,
                       extent.minY() + extent.size.height * (row + 0.5) / rows};
        auto placemark = std::make_shared<OVPlacemark>(mapKey, at);
        const std::string& room = floor.rooms()[std::size_t(i) % floor.rooms().size()].name;
        const std::string name = numbered ? room + " " + std::to_string(i + 1) : room;
        placemark->setKey(OVEditorKey::keyForPlacemark(room + " " + std::to_string(i + 1), mapKey));
        placemark->setName(name);
        // As every placemark the editor service sends: it gives way to a marker of higher rank.
        placemark->setCollides(true);
        placemark->setColor(i % 5 == 0 ? graphics::Color{0.2, 0.55, 0.3, 1} : graphics::Color{0.35, 0.45, 0.6, 1});
        placemarks.push_back(placemark);
    }
    return placemarks;
}

// The signal of every beacon of the floor, as the beacon provider posts it.
void postBeaconSignals(const samples::SampleEditorService& service, const OVEditorKeyPtr& appKey) {
    const auto data = OVClientLocationData::detachedDataWithJSON(service.clientLocationData(), appKey);
    std::vector<OVBeaconReadingPtr> readings;
    std::int64_t rssi = -58;
    for (const auto& [number, beacon] : data->locationBeacons()) {
        auto reading = std::make_shared<OVBeaconReading>();
        reading->setMajor(static_cast<std::uint16_t>(number >> 16));
        reading->setMinor(static_cast<std::uint16_t>(number & 0xFFFF));
        reading->setRssi(rssi);
        rssi -= 2;
        readings.push_back(reading);
    }
    std::map<std::string, std::any> userInfo;
    userInfo["beacons"] = std::move(readings);
    userInfo["clientLocationData"] = data;
    userInfo["appkey"] = appKey;
    foundation::NotificationCenter::defaultCenter()->post(kOVBeaconLocationProviderDidUpdateBeacons, nullptr,
                                                          std::move(userInfo));
}

// The map shown at a rectangle (map points) and a rotation, at once.
struct Viewport {
    Rect rect;
    double rotation = 0;
};

using Motion = std::function<Viewport(int frame)>;

// Medians of a motion's frames: the layout, the drawing and the whole frame
// (each frame's two together), with the whole frame's 95th percentile.
struct Figures {
    double layout = 0, drawing = 0, whole = 0, wholeP95 = 0;
};

struct FrameTimes {
    std::vector<double> layout, drawing, whole;

    void add(double layoutMs, double drawingMs) {
        layout.push_back(layoutMs);
        drawing.push_back(drawingMs);
        whole.push_back(layoutMs + drawingMs);
    }
    Figures figures() const {
        return {percentile(layout, 0.5), percentile(drawing, 0.5), percentile(whole, 0.5), percentile(whole, 0.95)};
    }
};

// Why `layer` is not seen now, or nothing when it is: it and every layer
// above it up to the window's are shown and opaque, and `rect` (in its
// space), when given, lies on the screen.
std::optional<std::string> unseenLayer(const ui::Layer& layer, std::optional<Rect> rect, const ui::Layer& root) {
    const ui::Layer* at = &layer;
    for (; at && at != &root; at = at->superlayer().get()) {
        const ui::LayerPtr presented = at->presentationLayer();
        if (presented->isHidden()) return "is hidden";
        if (presented->opacity() < 0.99) return "is at opacity " + std::to_string(presented->opacity());
    }
    if (!at) return "is not in the window";
    if (rect && !layer.convertRectToLayer(*rect, &root).intersects(kScreen)) return "is off the screen";
    return std::nullopt;
}

// Why a marker view the layout shows is not drawn as it should be, or
// nothing when it is: upright at its own size on the screen, its anchor on
// its annotation's point moved by its centre offset (within the pixel its
// frame is snapped to).
std::optional<std::string> misplacedMarker(const OVAnnotationView& view, const ui::Layer& manager,
                                           const ui::Layer& root) {
    const ui::Layer& layer = *view.layer();
    const Rect bounds = layer.bounds();
    const Point left = layer.convertPointToLayer(bounds.origin, &root);
    const Point right = layer.convertPointToLayer({bounds.maxX(), bounds.minY()}, &root);
    if (std::abs(right.y - left.y) > 0.01 || std::abs(right.x - left.x - bounds.size.width) > 0.01)
        return "is turned or scaled on the screen";
    if (!view.annotation()) return "has no annotation";
    const Point anchor{bounds.minX() + layer.anchorPoint().x * bounds.size.width,
                       bounds.minY() + layer.anchorPoint().y * bounds.size.height};
    const Point at = layer.convertPointToLayer(anchor, &root);
    const Point point = manager.convertPointToLayer(view.annotation()->point(), &root);
    const Point offset = view.centerOffset();
    if (std::abs(at.x - point.x - offset.x) > 1 || std::abs(at.y - point.y - offset.y) > 1)
        return "is away from its point";
    return std::nullopt;
}

// The same for an overlay's shape: a path painted in a colour that shows,
// the stroke (when it is one) drawn whole.
std::optional<std::string> unseenShape(const OVPathRenderer& renderer, const ui::Layer& root) {
    const auto shape = std::static_pointer_cast<ui::ShapeLayer>(renderer.shapeLayer()->presentationLayer());
    if (!shape->path() || shape->path()->isEmpty()) return "has no path";
    const auto paints = [](std::optional<graphics::Color> color) { return color && color->a > 0; };
    const bool stroked =
        paints(shape->strokeColor()) && shape->lineWidth() > 0 && shape->strokeEnd() - shape->strokeStart() >= 0.99;
    if (!paints(shape->fillColor()) && !stroked) return "paints nothing";
    // A straight line's box has no area: the stroke's width gives it one.
    const double reach = std::max(shape->lineWidth(), 1.0) / 2;
    return unseenLayer(*renderer.layer(), shape->path()->boundingBox().insetBy(-reach, -reach), root);
}

// What a user would miss in the frame: each overlay that is not seen, with why.
std::vector<std::string> unseenOverlays(const samples::MapScene& scene) {
    std::vector<std::string> unseen;
    const ui::Layer& root = *scene.window()->layer();
    const auto note = [&](const std::string& what, const std::optional<std::string>& why) {
        if (why) unseen.push_back(what + " " + *why);
    };
    const auto user = scene.annotations()->viewForAnnotation(scene.user());
    if (user) note("the user's dot", unseenLayer(*user->layer(), user->layer()->bounds(), root));
    else unseen.push_back("the user's dot has no view");
    // A marker the layout shows is one at a model opacity above 0 (collisions fade the others out).
    std::size_t markers = 0, unseenMarkers = 0, misplacedMarkers = 0;
    std::string first, firstMisplaced;
    const ui::Layer& manager = *scene.annotations()->layer();
    for (const auto& view : scene.annotations()->subviews()) {
        if (view.get() == user.get() || view->isHidden() || view->layer()->opacity() <= 0) continue;
        ++markers;
        if (const auto why = unseenLayer(*view->layer(), std::nullopt, root); why && ++unseenMarkers == 1) first = *why;
        const auto* marker = dynamic_cast<const OVAnnotationView*>(view.get());
        if (!marker) continue; // a marker's name part, placed with its marker
        if (const auto why = misplacedMarker(*marker, manager, root); why && ++misplacedMarkers == 1)
            firstMisplaced = *why;
    }
    if (unseenMarkers > 0)
        unseen.push_back(std::to_string(unseenMarkers) + " of the " + std::to_string(markers) +
                         " marker views the layout shows are not seen (the first " + first + ")");
    if (misplacedMarkers > 0)
        unseen.push_back(std::to_string(misplacedMarkers) + " of the " + std::to_string(markers) +
                         " marker views the layout shows are not drawn as placed (the first " + firstMisplaced + ")");
    const auto shapeOf = [&](const std::string& what, const OVPathOverlayPtr& overlay) {
        const auto renderer = overlay ? scene.overlays()->rendererForOverlay(overlay, true) : nullptr;
        if (renderer) note(what, unseenShape(*renderer, root));
        else unseen.push_back(what + " has no overlay");
    };
    shapeOf("the route", scene.overlayController()->pathOverlay());
    const auto& beacons = scene.overlayController()->beaconOverlays();
    if (beacons.empty()) unseen.push_back("the beacon signal circles are none");
    for (const auto& [number, overlay] : beacons)
        shapeOf("the signal circle of beacon " + std::to_string(number), overlay);
    return unseen;
}

// Whether the scene shows every overlay now; prints what it misses.
bool allSeen(const samples::MapScene& scene, double scale, const std::string& when) {
    const std::vector<std::string> unseen = unseenOverlays(scene);
    for (const std::string& what : unseen) std::fprintf(stderr, "At %gx, %s: %s.\n", scale, when.c_str(), what.c_str());
    return unseen.empty();
}

class Frames {
public:
    Frames(samples::MapScene& scene, double scale, foundation::ManualClock& clock)
        : scene_(scene), compositor_(scale), scale_(scale), clock_(clock) {}

    // The viewport with its layout done, and the markers it shows or hides
    // faded (the clock passes their fade), as a user sees it at rest.
    void show(const Viewport& viewport) {
        scene_.view()->scrollView()->scrollToRect(viewport.rect, viewport.rotation, 0);
        foundation::RunLoop::main().runPendingTasks();
        scene_.overlays()->setMapZoomScale(scene_.view()->scrollView()->zoomScale());
        scene_.window()->layoutIfNeeded();
        clock_.advance(kFade);
        foundation::RunLoop::main().runPendingTasks();
        scene_.window()->layoutIfNeeded();
    }
    // A frame drawn, with the tiles it asks for drawn before it is timed.
    void warm(const Viewport& viewport) {
        show(viewport);
        compositor_.renderView(*scene_.window());
        ui::TiledLayer::drainTileQueue();
        compositor_.renderView(*scene_.window());
    }
    // The layout of a viewport (show) and the drawing of the frame, timed apart.
    std::pair<double, double> frame(const Viewport& viewport) {
        const auto start = Clock::now();
        show(viewport);
        const double layout = millisecondsSince(start);
        return {layout, draw()};
    }
    // A frame when nothing changed: the layout pass finds nothing to do.
    std::pair<double, double> stillFrame() {
        const auto start = Clock::now();
        scene_.window()->layoutIfNeeded();
        const double layout = millisecondsSince(start);
        return {layout, draw()};
    }
    // Nothing, saying what was not seen, when a timed frame missed an overlay.
    std::optional<Figures> run(const Motion& motion, int count) {
        warm(motion(0));
        FrameTimes times;
        for (int i = 1; i <= count; ++i) {
            const auto [layout, drawing] = frame(motion(i));
            times.add(layout, drawing);
            if (!allSeen(scene_, scale_, "frame " + std::to_string(i))) return std::nullopt;
        }
        ui::TiledLayer::drainTileQueue();
        return times.figures();
    }

    double scale() const { return scale_; }
    std::size_t framesDrawn() const { return compositor_.framesDrawn(); }

private:
    double draw() {
        const auto start = Clock::now();
        compositor_.renderView(*scene_.window());
        return millisecondsSince(start);
    }

    // A little more than a marker's fade.
    static constexpr double kFade = 0.25;

    samples::MapScene& scene_;
    ui::Compositor compositor_;
    double scale_;
    foundation::ManualClock& clock_;
};

// Copying the frame's pixels once.
double blitMilliseconds(double scale) {
    const std::size_t pixels = std::size_t(kScreen.size.width * scale) * std::size_t(kScreen.size.height * scale);
    std::vector<std::uint32_t> source(pixels, 0x80FF8040u), target(pixels);
    std::vector<double> times;
    for (int i = 0; i < 30; ++i) {
        source[std::size_t(i)] = std::uint32_t(i);
        const auto start = Clock::now();
        std::memcpy(target.data(), source.data(), pixels * sizeof(std::uint32_t));
        times.push_back(millisecondsSince(start));
        if (target[std::size_t(i)] != std::uint32_t(i)) std::abort();
    }
    return percentile(times, 0.5);
}

// A screen of 256-pixel tiles, cached, composited with raw Cairo under a
// turn and a zoom (bilinear filtering, as a frame between levels needs).
double tilesMilliseconds(double scale, double rotation) {
    const int width = int(kScreen.size.width * scale), height = int(kScreen.size.height * scale);
    const int columns = int(std::ceil(width / kTile)) + 2, rows = int(std::ceil(height / kTile)) + 2;
    std::vector<cairo_surface_t*> tiles;
    for (int i = 0; i < columns * rows; ++i) {
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kTile), int(kTile));
        cairo_t* cr = cairo_create(tile);
        cairo_set_source_rgb(cr, 0.9 + 0.01 * (i % 7), 0.9, 0.88);
        cairo_paint(cr);
        cairo_destroy(cr);
        tiles.push_back(tile);
    }
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    std::vector<double> times;
    for (int i = 0; i < 30; ++i) {
        const auto start = Clock::now();
        cairo_t* cr = cairo_create(target);
        cairo_translate(cr, width / 2.0, height / 2.0);
        cairo_rotate(cr, rotation);
        cairo_scale(cr, 1.01, 1.01);
        cairo_translate(cr, -columns * kTile / 2, -rows * kTile / 2);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                cairo_set_source_surface(cr, tiles[std::size_t(row * columns + column)], column * kTile, row * kTile);
                cairo_rectangle(cr, column * kTile, row * kTile, kTile, kTile);
                cairo_fill(cr);
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(target);
        times.push_back(millisecondsSince(start));
    }
    for (auto* tile : tiles) cairo_surface_destroy(tile);
    cairo_surface_destroy(target);
    return percentile(times, 0.5);
}

// The blurred views of the map screen over the map, at their sizes: the
// status-bar band, the map label, three map buttons and the floor control.
std::vector<std::shared_ptr<ui::VisualEffectView>> addBlurredViews(ui::View& window) {
    const double right = kScreen.size.width - 64;
    const struct {
        Rect frame;
        ui::BlurEffectStyle style;
    } placed[] = {
        {{0, 0, kScreen.size.width, 20}, ui::BlurEffectStyle::Light},
        {{kScreen.midX() - 120, 28, 240, 30}, ui::BlurEffectStyle::ExtraLight},
        {{right, 80, 48, 48}, ui::BlurEffectStyle::ExtraLight},
        {{right, 140, 48, 48}, ui::BlurEffectStyle::ExtraLight},
        {{right, 200, 48, 48}, ui::BlurEffectStyle::ExtraLight},
        {{16, 80, 48, 150}, ui::BlurEffectStyle::ExtraLight},
    };
    std::vector<std::shared_ptr<ui::VisualEffectView>> views;
    for (const auto& [frame, style] : placed) {
        auto view = std::make_shared<ui::VisualEffectView>(style);
        view->setFrame(frame);
        if (frame.minY() > 0) {
            view->layer()->setCornerRadius(11);
            view->setClipsToBounds(true);
        }
        window.addSubview(view);
        views.push_back(std::move(view));
    }
    return views;
}

// Resident memory of the process, in megabytes.
double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    statm >> size >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The marker views of the manager: how many show (not hidden, opaque on
// screen now), and the bytes of the distinct images their layers hold.
struct MarkerFigures {
    std::size_t views = 0, shown = 0, images = 0, bytes = 0;
};

MarkerFigures markerFigures(const OVAnnotationManager& manager) {
    MarkerFigures figures;
    std::unordered_set<const graphics::Image*> held;
    for (const auto& view : manager.subviews()) {
        ++figures.views;
        const ui::LayerPtr& layer = view->layer();
        if (!layer->isHidden() && layer->presentationLayer()->opacity() >= 0.99) ++figures.shown;
        for (const auto* image : {layer->contents().get(), layer->drawnContents().get()}) {
            if (!image || !held.insert(image).second) continue;
            figures.bytes += std::size_t(image->pixelWidth()) * std::size_t(image->pixelHeight()) * 4;
        }
    }
    figures.images = held.size();
    return figures;
}

struct Floor {
    const char* name;
    int columns, rows;
    bool numbered;
    int frames; // per motion
};

// One floor on a screen of `scale`: set up, its markers faded in, then every
// motion. False when the scene could not be made or no marker came to show.
bool runFloor(const samples::SampleEditorService& service, const samples::SampleFloor& floor, const Floor& markers,
              double scale, foundation::ManualClock& clock) {
    graphics::Screen::main()->setScale(scale);
    malloc_trim(0);
    const double residentBefore = residentMegabytes();
    samples::MapScene scene(service, kScreen);
    scene.show(placemarks(floor, scene.mapKey(), markers.columns, markers.rows, markers.numbered));
    const LKPoint entrance = floor.route().front().point;
    const OVRoutePtr route = scene.requestRoute(mapPoint(entrance), mapPoint(floor.route().back().point));
    if (!route) {
        std::fprintf(stderr, "The sample editor service gave no route.\n");
        return false;
    }
    scene.routeController()->setRoute(route);
    auto here = std::make_shared<OVLocation>();
    here->setMapKey(scene.mapKey());
    here->setPoint(mapPoint(floor.route()[1].point));
    scene.user()->setLocation(here);
    scene.user()->setPoint(here->point());
    postBeaconSignals(service, scene.appKey());

    const Rect plan = floorRect(floor);
    const Point centre{plan.midX(), plan.midY()};
    const Rect overview = plan.insetBy(-20, -20);
    // The zoom the overview is shown at: the least the map shows the floor at.
    double overviewZoom = 0;
    const std::vector<std::pair<const char*, Motion>> motions{
        {"pan",
         [&](int i) {
             // Back and forth, 24 frames each way, so that the route and the user's dot stay on the screen.
             const double step = std::abs(i % 48 - 24) - 12;
             return Viewport{overview.offsetBy(step * 1.5, step * 0.5), 0};
         }},
        {"zoom",
         [&](int i) {
             // In and out from the overview's zoom by 1 % a frame, 24 frames each way, about the floor's
             // centre. A move shows a rectangle made square, its side across the screen's shorter side, and
             // never shows the floor smaller than the overview does: a narrower overview would not zoom.
             const double zoom = overviewZoom * std::pow(1.01, 24 - std::abs(i % 48 - 24));
             const double side = std::min(kScreen.size.width, kScreen.size.height) / zoom;
             return Viewport{{centre.x - side / 2, centre.y - side / 2, side, side}, 0};
         }},
        {"rotate",
         [&](int i) {
             // To and fro, 60 frames each way, so that everything stays on the screen.
             return Viewport{overview, (std::abs(i % 120 - 60) - 30) * std::numbers::pi / 240};
         }},
    };

    // A second of the scene's clock, a tick at a time: the beacon signals
    // posted above reach the signal circles, and the markers fade in.
    {
        Frames first(scene, scale, clock);
        first.warm(motions[0].second(0));
        overviewZoom = scene.view()->scrollView()->zoomScale();
        for (int i = 0; i < 60; ++i) {
            clock.advance(1.0 / 60);
            foundation::RunLoop::main().runPendingTasks();
        }
        first.warm(motions[0].second(0));
    }
    const MarkerFigures figures = markerFigures(*scene.annotations());
    if (figures.shown < 2) {
        std::fprintf(stderr, "No placemark marker showed on the %s floor after the fade-in.\n", markers.name);
        return false;
    }
    if (!allSeen(scene, scale, "after the fade-in")) return false;
    const int count = markers.columns * markers.rows;
    std::printf("The %s floor at %gx: %d markers, %zu marker views, %zu shown; %zu marker images of %.1f MB held; "
                "%d frames per motion.\n",
                markers.name, scale, count, figures.views, figures.shown, figures.images,
                double(figures.bytes) / (1024.0 * 1024.0), markers.frames);

    std::printf("Medians of the layout, the drawing and the whole frame (the two together), the whole frame's 95th\n"
                "percentile; the whole frame's median as a ratio to the two limits.\n");
    std::printf("%-7s %5s %10s %11s %10s %9s %9s %10s %8s %8s\n", "motion", "scale", "layout(ms)", "drawing(ms)",
                "whole(ms)", "p95(ms)", "blit(ms)", "tiles(ms)", "x blit", "x tiles");
    Frames frames(scene, scale, clock);
    const double blit = blitMilliseconds(scale);
    for (const auto& [name, motion] : motions) {
        const auto timing = frames.run(motion, markers.frames);
        if (!timing) {
            std::fprintf(stderr, "The %s floor's %s did not show everything.\n", markers.name, name);
            return false;
        }
        if (std::string(name) == "zoom" && !(scene.view()->scrollView()->zoomScale() > overviewZoom * 1.1)) {
            std::fprintf(stderr, "The %s floor's zoom frames did not zoom in (the map's zoom stayed %g).\n",
                         markers.name, scene.view()->scrollView()->zoomScale());
            return false;
        }
        const double tiles = tilesMilliseconds(scale, std::string(name) == "rotate" ? 0.3 : 0);
        std::printf("%-7s %5g %10.2f %11.2f %10.2f %9.2f %9.2f %10.2f %8.1f %8.1f\n", name, scale, timing->layout,
                    timing->drawing, timing->whole, timing->wholeP95, blit, tiles, timing->whole / blit,
                    timing->whole / tiles);
    }
    {
        const auto blurred = addBlurredViews(*scene.window());
        const auto timing = frames.run(motions[0].second, markers.frames);
        if (!timing) {
            std::fprintf(stderr, "The %s floor's pan under the blurred views did not show everything.\n", markers.name);
            return false;
        }
        std::printf("%-7s %5g %10.2f %11.2f %10.2f %9.2f   the pan under the blurred views\n", "blurred", scale,
                    timing->layout, timing->drawing, timing->whole, timing->wholeP95);
        for (const auto& view : blurred) view->removeFromSuperview();
    }
    frames.warm(motions[0].second(0));
    const std::size_t drawn = frames.framesDrawn();
    FrameTimes still;
    for (int i = 0; i < 30; ++i) {
        const auto [layout, drawing] = frames.stillFrame();
        still.add(layout, drawing);
    }
    if (!allSeen(scene, scale, "the still frames")) return false;
    const Figures stillFigures = still.figures();
    std::printf("%-7s %5g %10.2f %11.2f %10.2f %9.2f   %zu of 30 frames drawn\n", "still", scale, stillFigures.layout,
                stillFigures.drawing, stillFigures.whole, stillFigures.wholeP95, frames.framesDrawn() - drawn);
    const double grown = residentMegabytes() - residentBefore;
    std::printf("Memory: the scene grew the resident set by %.1f MB (%.1f KB per marker).\n\n", grown,
                grown * 1024.0 / count);
    return true;
}

ui::LayerPtr plainLayer(const Rect& frame, graphics::Color background) {
    auto layer = std::make_shared<ui::Layer>();
    layer->setFrame(frame);
    layer->setBackgroundColor(background);
    return layer;
}

ui::LayerPtr shadowedLayer(const Rect& frame, graphics::Color background, double radius) {
    auto layer = plainLayer(frame, background);
    layer->setShadowOpacity(0.4);
    layer->setShadowRadius(radius);
    layer->setShadowOffset({0, 4});
    return layer;
}

// A tree on the screen and what changes in it from frame to frame.
struct GroupScene {
    const char* name;
    ui::LayerPtr root;
    std::function<void(int frame)> change;
};

// A dot of 8 points walking 16 points a frame (640 in 40 frames) from
// `start` along `direction`, beneath `layers`.
GroupScene walkingDot(const char* name, Point start, Point direction, const std::vector<ui::LayerPtr>& layers) {
    auto root = plainLayer(kScreen, graphics::Color::white());
    auto dot = plainLayer({start, {8, 8}}, graphics::Color::blue());
    root->addSublayer(dot);
    for (const auto& layer : layers) root->addSublayer(layer);
    return {name, root, [=](int frame) {
                dot->setFrame({{start.x + 16 * frame * direction.x, start.y + 16 * frame * direction.y}, {8, 8}});
            }};
}

// The scenes of sheets drawn as groups (each casts a shadow or fades)
// holding layers that cast wide shadows, each in a tree of its own but for
// the badge changing in the sheet of nested shadows, which follows the dot
// beside that sheet.
std::vector<GroupScene> shadowedGroupScenes() {
    const graphics::Color sheetColour = graphics::Color::white().withAlpha(0.92);
    const Point down{0, 1};
    std::vector<GroupScene> scenes;
    scenes.push_back(walkingDot("the dot alone", {1040, 80}, down, {}));
    {
        auto sheet = shadowedLayer({0, 0, 400, 800}, sheetColour, 120);
        sheet->addSublayer(shadowedLayer({40, 300, 320, 200}, graphics::Color::red(), 400));
        scenes.push_back(
            walkingDot("a dot 640 pt from a sheet holding a card with a radius-400 shadow", {1040, 80}, down, {sheet}));
    }
    {
        // Sheet, panel and card, each casting a radius-120 shadow, and a badge.
        auto sheet = shadowedLayer({0, 0, 400, 800}, sheetColour, 120);
        auto panel = shadowedLayer({20, 200, 360, 400}, graphics::Color::green().withAlpha(0.8), 120);
        panel->addSublayer(shadowedLayer({20, 20, 320, 160}, graphics::Color::red(), 120));
        auto badge = plainLayer({340, 740, 40, 20}, graphics::Color::blue());
        sheet->addSublayer(panel);
        sheet->addSublayer(badge);
        scenes.push_back(
            walkingDot("a dot 640 pt from a sheet of three nested radius-120 shadows", {1040, 80}, down, {sheet}));
        scenes.push_back({"a badge changing in that sheet", scenes.back().root, [badge](int frame) {
                              badge->setBackgroundColor(frame % 2 ? graphics::Color::blue() : graphics::Color::red());
                          }});
    }
    {
        // A faded sheet across the bottom half, a card at its left end: the
        // card's shadow reaches 361 points beyond it, short of the dot.
        auto sheet = plainLayer({0, 400, 1280, 400}, sheetColour);
        sheet->setOpacity(0.95);
        sheet->addSublayer(shadowedLayer({20, 20, 240, 160}, graphics::Color::red(), 120));
        scenes.push_back(walkingDot("a dot walking under a wide sheet beyond its card's radius-120 shadow", {640, 700},
                                    {1, 0}, {sheet}));
    }
    {
        // A faded sheet over the lower two thirds holding three rows of ten
        // cards with radius-16 shadows, each card moving to and fro by 3
        // points a frame: about 38 % of the window drawn again.
        auto root = plainLayer(kScreen, graphics::Color::white());
        auto sheet = plainLayer({0, 240, 1280, 560}, sheetColour);
        sheet->setOpacity(0.95);
        root->addSublayer(sheet);
        std::vector<ui::LayerPtr> cards;
        for (int i = 0; i < 30; ++i) {
            const graphics::Color colour = i % 2 ? graphics::Color::red() : graphics::Color::blue();
            cards.push_back(shadowedLayer({60.0 + 116 * (i % 10), 60.0 + 75 * (i / 10), 96, 68}, colour, 16));
            sheet->addSublayer(cards.back());
        }
        scenes.push_back(
            {"30 shadowed cards moving in a faded sheet", root, [cards](int frame) {
                 const double step = 3 * std::abs(frame % 16 - 8);
                 for (std::size_t i = 0; i < cards.size(); ++i)
                     cards[i]->setPosition({108.0 + 116 * double(i % 10) + step, 94.0 + 75 * double(i / 10)});
             }});
        // The same cards moving a row at a time: the rows at rest lie partly
        // within the shadows' reach of the one that moves.
        scenes.push_back(
            {"the same cards moving a row at a time", root, [cards](int frame) {
                 const std::size_t row = std::size_t(frame % 3);
                 const double step = 3 * std::abs(frame % 48 / 3 - 8);
                 for (std::size_t i = row * 10; i < row * 10 + 10; ++i)
                     cards[i]->setPosition({108.0 + 116 * double(i % 10) + step, 94.0 + 75 * double(i / 10)});
             }});
    }
    {
        // Twelve layers each within the last, inset by 24 points and casting
        // a radius-12 shadow, and a badge in the innermost.
        auto root = plainLayer(kScreen, graphics::Color::white());
        ui::LayerPtr holder = root;
        Rect frame = kScreen.insetBy(40, 40);
        for (int level = 0; level < 12; ++level) {
            auto layer = shadowedLayer(frame, graphics::Color::green().withAlpha(0.2), 12);
            holder->addSublayer(layer);
            holder = layer;
            frame = {{24, 24}, {frame.size.width - 48, frame.size.height - 48}};
        }
        auto badge = plainLayer({40, 40, 40, 20}, graphics::Color::blue());
        holder->addSublayer(badge);
        scenes.push_back({"a badge changing within 12 nested shadowed layers", root, [badge](int frame) {
                              badge->setBackgroundColor(frame % 2 ? graphics::Color::blue() : graphics::Color::red());
                          }});
    }
    {
        // A window of 1000 x 700 points: a faded sheet holding five rows of
        // six cards, each taking a random step of up to 3.3 points in x and
        // in y every frame (a seeded walk, the same for the partial and the
        // whole frames), so that they wander and overlap.
        auto root = plainLayer({0, 0, 1000, 700}, graphics::Color::white());
        auto sheet = plainLayer({200, 150, 600, 400}, graphics::Color::white().withAlpha(0.6));
        sheet->setOpacity(0.85);
        root->addSublayer(sheet);
        std::vector<ui::LayerPtr> cards;
        std::vector<std::vector<Point>> walk(1, std::vector<Point>{});
        for (int i = 0; i < 30; ++i) {
            const graphics::Color colour = i % 2 ? graphics::Color::red() : graphics::Color::blue();
            auto card = plainLayer({20.0 + 100 * (i % 6), 20.0 + 80 * (i / 6), 60, 40}, colour);
            card->setShadowOpacity(0.7);
            card->setShadowRadius(10);
            card->setShadowOffset({0, 6});
            sheet->addSublayer(card);
            cards.push_back(card);
            walk[0].push_back(card->position());
        }
        std::mt19937 random(121);
        std::uniform_real_distribution<double> step(-3.3, 3.3);
        for (int frame = 1; frame <= 40; ++frame) {
            walk.push_back(walk.back());
            for (Point& at : walk.back()) at = {at.x + step(random), at.y + step(random)};
        }
        scenes.push_back(
            {"30 shadowed cards wandering in a faded sheet, 1000 x 700 pt", root, [cards, walk](int frame) {
                 for (std::size_t i = 0; i < cards.size(); ++i) cards[i]->setPosition(walk[std::size_t(frame)][i]);
             }});
    }
    return scenes;
}

// Frames drawn again about a small change beside a sheet drawn as a group
// (it casts a shadow or fades) that holds layers casting wide shadows, at
// 2x: the median of 40 frames of the compositor's drawing. A group inside
// the sheet is drawn where it can reach the pixels the sheet needs, and
// there as far as its shadow is cast from. Each frame is drawn whole as
// well, right after it, in a copy of the scene: on a busy machine the load
// falls alike on both.
void runShadowedGroups(const std::string& only = {}) {
    // Each change shows at once, not animated.
    const ui::Layer::EngineScope noAnimations{nullptr};
    const std::vector<GroupScene> scenes = shadowedGroupScenes(), copies = shadowedGroupScenes();
    constexpr double scale = 2;
    std::printf("Partial frames beside groups that cast wide shadows, in windows of %g x %g points unless named,\n"
                "at %gx: the median of 40 frames of the compositor's drawing, the share of the window they draw,\n"
                "and the median of the same 40 frames each drawn whole.\n",
                kScreen.size.width, kScreen.size.height, scale);
    std::printf("%-72s %11s %7s %9s\n", "scene", "partial(ms)", "drawn", "whole(ms)");
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const GroupScene &scene = scenes[i], &copy = copies[i];
        if (std::string(scene.name).find(only) == std::string::npos) continue;
        const graphics::Size size = scene.root->bounds().size;
        const double window = size.width * size.height;
        ui::Compositor compositor(scale), wholeCompositor(scale);
        // Another tree drawn between them makes each frame of the copy whole.
        const auto other = plainLayer(copy.root->bounds(), graphics::Color::white());
        scene.change(0);
        compositor.renderLayer(*scene.root);
        copy.change(0);
        wholeCompositor.renderLayer(*copy.root);
        std::vector<double> times, drawn, wholeTimes;
        for (int frame = 1; frame <= 40; ++frame) {
            scene.change(frame);
            auto start = Clock::now();
            compositor.renderLayer(*scene.root);
            times.push_back(millisecondsSince(start));
            const graphics::Size damaged = compositor.lastDamage().size;
            drawn.push_back(damaged.width * damaged.height / window);
            copy.change(frame);
            wholeCompositor.renderLayer(*other);
            start = Clock::now();
            wholeCompositor.renderLayer(*copy.root);
            wholeTimes.push_back(millisecondsSince(start));
        }
        std::printf("%-72s %11.2f %6.1f%% %9.2f\n", scene.name, percentile(times, 0.5), 100 * percentile(drawn, 0.5),
                    percentile(wholeTimes, 0.5));
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (!foundation::Bundle::kitResources()) {
        std::fprintf(stderr, "The kit's resource bundle (OrvaneResources.bundle) is not beside the program.\n");
        return 1;
    }
    const std::filesystem::path container = std::filesystem::temp_directory_path() / "orvane-frame-benchmark";
    foundation::Container::setRootPath(container.string());
    foundation::ManualClock::Scope clock;
    const ui::Application::Scope application;
    const samples::SampleFloor floor = samples::SampleFloor::standard();
    const samples::SampleEditorService service(floor);
    Orvane::configure(std::make_shared<OVConfig>());
    const OVEditorRequestManager::Scope client;
    OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));

    // Line by line, so that a long run shows how far it got.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The partial frames beside shadowed groups alone: --groups [PART OF A NAME].
    if (argc >= 2 && std::string(argv[1]) == "--groups") {
        runShadowedGroups(argc >= 3 ? argv[2] : "");
        return 0;
    }
    std::printf("Frames of the map, %g x %g points: the sample floor, its markers, the route, the user's dot and\n"
                "the beacon signal circles; each frame a new viewport.\n\n",
                kScreen.size.width, kScreen.size.height);
    for (const Floor& markers : {Floor{"sparse", 8, 5, false, 120}, Floor{"crowded", 125, 80, true, 30}}) {
        for (const double scale : {1.0, 2.0})
            if (!runFloor(service, floor, markers, scale, clock.clock())) return 1;
    }
    runShadowedGroups();
    return 0;
}
