#pragma once

#include "Classes/Annotations/OVUserAnnotationView.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Directions/OVRoute.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/MapWalk/MapScene.h"
#include "Samples/ProviderWalk/ProviderWalkListener.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace samples {

// One frame of the walk, in the window's points.
struct MapWalkFrame {
    std::filesystem::path path;
    std::optional<graphics::Rect> dot; // the user's dot, when shown
    graphics::Rect plan;               // the floor plan's bounds, where it is drawn
    // Names of the markers the user's dot is drawn over (none: it stands below them).
    std::vector<std::string> namesUnderDot;
};

// What the map showed during a walk.
struct MapWalkSummary {
    std::vector<MapWalkFrame> frames; // in the order drawn
    std::size_t firstRouteSteps = 0;
    double firstRouteMetres = 0;
    std::size_t routes = 0;      // the first route and every new one asked for on the way
    std::size_t stepChanges = 0; // times the route controller showed another step
    std::size_t fixesShown = 0;
    std::size_t placemarks = 0;
    std::size_t markers = 0;                  // marker views on the map at the end, the user's dot included
    std::size_t beaconCircles = 0;            // beacons with a signal overlay at the end (one shown)
    std::optional<std::uint32_t> signalShown; // the major and minor of the beacon whose circle shows
    double drawingSeconds = 0;                // real time spent drawing the frames
};

// The kit's map on a walk: the sample floor in a map content view in an
// offscreen window, with a placemark marker per room and at the entrance,
// the provider's fixes as the user location marker, a route from the
// entrance to the kitchen from the editor service followed by the route
// controller, and the signal circle of the beacon nearest the user's dot
// (of the location provider's rangings; all of them would wash the plan
// out). It rides along a ProviderWalk and draws a PNG frame every
// FrameInterval seconds of walk, and one at the end. Each frame shows the
// plan north up around the user's dot: across the plan's whole depth, with
// the walker in the middle as far as the plan's ends allow. The dot stands
// below the room markers, whose names it would hide.
//
// The caller does what ProviderWalk asks (manual clock, location stand-in,
// the shared request manager on `service`). Main thread.
class MapWalkFrames : public ProviderWalkListener {
public:
    static constexpr double FrameInterval = 10; // seconds of walk
    static constexpr double Scale = 2;          // pixels per point of the frames

    // Frames go to `directory` (created when missing) as "map-010s.png" …
    // and "map-end.png". `walkStart` is the walk's first timestamp.
    MapWalkFrames(const SampleFloor& floor, const SampleEditorService& service, std::filesystem::path directory,
                  double walkStart);
    ~MapWalkFrames() override;

    // Shows the map and asks for the route. Throws std::runtime_error when
    // the map does not load or no route comes.
    void prepare();

    void walkWillDeliverRanging(double walkTime, std::vector<location::BeaconPtr>& heard) override;
    void walkDidReach(double walkTime) override;
    void walkDidMakeFix(double walkTime, const OVLocationPtr& location) override;

    // Draws the last frame and tells what the map showed. Throws
    // std::runtime_error when a frame cannot be written.
    MapWalkSummary finish();

    MapWalkFrames(const MapWalkFrames&) = delete;
    MapWalkFrames& operator=(const MapWalkFrames&) = delete;

private:
    std::vector<OVPlacemarkPtr> placemarks() const;
    void countRouteChanges();
    void showSignalOfNearestBeacon(graphics::Point point);
    std::shared_ptr<OVUserAnnotationView> userMarker() const;
    void frameWalker();
    void drawFrame(const std::string& name);
    MapWalkFrame frameShown(std::filesystem::path path) const;

    const SampleFloor& floor_;
    std::filesystem::path directory_;
    double walkStart_;
    double nextFrame_;
    MapScene scene_;
    std::vector<OVPlacemarkPtr> placemarks_;
    ui::Compositor compositor_{Scale};
    OVRoutePtr lastRoute_;
    long lastStepIndex_ = -1;
    MapWalkSummary summary_;
};

} // namespace samples
