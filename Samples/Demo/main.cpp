// orvane-demo: the kit's positioning on a simulated walk.
//
// A walker crosses the ground floor of the sample location at walking pace
// while the phone records device motion at 20 Hz and ranges the beacons of
// both floors once a second (those upstairs through the ceiling). The walk
// is replayed through the engine under every smoother and locator, and then
// walked through the kit itself: a loopback editor service serves the
// location's client location data and route graphs, the readings reach the
// platform's location and motion stand-ins on a manual clock, and the beacon
// location provider delivers OVLocation fixes. Every result is scored
// against the true path, and a picture of the floor with the true path and
// the provider's fixes is written. During the same walk three wall beacons
// also act as proximity beacons: an OVCampaignManager runs the service's
// campaigns on them, and the local notifications it delivers are printed.
// And the kit's map rides along: the floor plan in a map content view with
// placemark markers, the fixes as the user's dot, a route from the entrance
// to the kitchen followed by the route controller and the signal circle of
// the nearest beacon, drawn as PNG frames every 10 s of walk into "map/" beside the
// picture, with a short summary ("map/summary.txt").
//
// Usage: orvane-demo [picture.png]   (default build/demo/walk.png)

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Kit/OVKitServices.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Location/Environment.h"
#include "Platform/Motion/Environment.h"
#include "Platform/UserNotifications/NotificationCenter.h"
#include "Samples/Building/SampleBuilding.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/MapWalk/MapWalkFrames.h"
#include "Samples/ProviderWalk/CampaignVisit.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Samples/WalkSimulator/WalkPicture.h"
#include "Samples/WalkSimulator/WalkReplay.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace samples;

namespace {

constexpr int kMapKey = 1;
constexpr unsigned kEngineSeed = 7;

std::vector<LKPoint> pointsOf(const std::vector<LKPathPoint>& path) {
    std::vector<LKPoint> points;
    for (const LKPathPoint& p : path) points.push_back(p.point);
    return points;
}

// The provider's fixes on the floor, in metres.
std::vector<LKPoint> pointsOf(const std::vector<ProviderFix>& fixes, const std::string& mapIdentifier) {
    std::vector<LKPoint> points;
    for (const ProviderFix& fix : fixes) {
        if (!fix.location->mapKey() || fix.location->mapKey()->identifier() != mapIdentifier) continue;
        const graphics::Point point = fix.location->point();
        points.push_back({point.x / SampleEditorService::UnitsPerMeter, point.y / SampleEditorService::UnitsPerMeter});
    }
    return points;
}

void printNotifications(const CampaignVisitResult& visit, const SampleEditorService& service) {
    std::printf("\nCampaigns: three wall beacons (meeting room, open space, kitchen) also advertise under a proximity\n"
                "UUID, and the editor service has a campaign on each. During the same walk an OVCampaignManager\n"
                "evaluates them once a second; a beacon's region is entered at its first reading of %ld dBm or\n"
                "more and left %.0f s after its last. Local notifications delivered:\n\n",
                CampaignVisit::RangeLevel, CampaignVisit::ExitDelay);
    for (const VisitNotification& notification : visit.notifications)
        std::printf("    %5.1f s  %-28s %s\n", notification.secondsIntoWalk, notification.campaignTitle.c_str(),
                    notification.body.c_str());
    std::printf("\n%zu trigger request(s) to the editor service, %zu notification(s) delivered.\n",
                service.triggerRequestCount(), visit.notifications.size());
}

std::string mapSummaryText(const MapWalkSummary& map, const std::filesystem::path& directory) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "The map: the floor plan from the editor service in a map content view, drawn at %.0fx, with\n"
                  "%zu placemarks and the user's dot on %zu fixes. The route from the entrance to the kitchen:\n"
                  "%zu steps, %.1f m; the route controller moved on to another step %zu time(s) and asked for\n"
                  "%zu new route(s) on the way. At the end: %zu marker(s) in view (the user's dot included), the\n"
                  "signal circle of the beacon nearest the dot (of %zu beacons heard). %zu frames (every %.0f s of\n"
                  "walk and the end), each the plan north up around the dot, drawn in %.2f s:\n",
                  MapWalkFrames::Scale, map.placemarks, map.fixesShown, map.firstRouteSteps, map.firstRouteMetres,
                  map.stepChanges, map.routes > 0 ? map.routes - 1 : 0, map.markers, map.beaconCircles,
                  map.frames.size(), MapWalkFrames::FrameInterval, map.drawingSeconds);
    std::string result = text;
    for (const auto& frame : map.frames) result += "    " + frame.path.filename().string() + "\n";
    result += "in " + std::filesystem::absolute(directory).lexically_normal().string() + "\n";
    return result;
}

// Runs the walk through the beacon location provider and the campaign
// manager with the map riding along, prints the provider's score, the
// delivered notifications and what the map showed, and answers the
// provider's fixes on the floor, in metres.
std::vector<LKPoint> walkThroughTheKit(const SampleFloor& floor, const SimulatedWalk& walk,
                                       const std::filesystem::path& containerPath,
                                       const std::filesystem::path& mapDirectory, ErrorStatistics* statistics) {
    foundation::ManualClock::Scope time;
    location::Environment::Scope device;
    motion::Environment::Scope motionDevice;
    usernotifications::NotificationCenter::Scope notifications;
    foundation::Container::setRootPath(containerPath.string());
    device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    LKRandomSeed(kEngineSeed);

    // The kit finds its resources beside the program; the shared REST
    // client talks to the loopback editor service. Its services are
    // installed first, as every host does before configuring it.
    OVKitServices::install();
    auto config = std::make_shared<OVConfig>();
    config->setDisableOrvaneAnalytics(true);
    Orvane::configure(config);
    SampleEditorService service; // the sample location: its ground floor is `floor`
    OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
    const ProviderWalk providerWalk(walk, service.beaconUUID(), SampleEditorService::BeaconMajor);
    CampaignVisit visit(providerWalk, service.proximityUUID(), SampleEditorService::ProximityMajor,
                        service.proximityBeaconNumbers());
    MapWalkSummary map;
    CampaignVisitResult visited;
    {
        MapWalkFrames frames(floor, service, mapDirectory, walk.start);
        frames.prepare();
        visited = visit.run(service.appIdentifier(), time.clock(), &frames);
        map = frames.finish();
    }
    const ProviderWalkResult& result = visited.walk;
    OVEditorRequestManager::setManager(nullptr);

    *statistics = errorStatistics(
        providerWalk.errors(result.fixes, service.mapIdentifier(), SampleEditorService::UnitsPerMeter, 10));
    std::printf("\nThrough the kit: the editor service on %s serves the client location data and the route graph;\n"
                "the readings reach the location and motion stand-ins on a manual clock, and the beacon location\n"
                "provider (particle smoother, weighted average) delivers %zu fixes in %.0f s of walk, %zu route "
                "graph(s)\nloaded. Errors in metres after the first 10 s: median %.2f, 75th percentile %.2f, 95th "
                "percentile %.2f,\nmean %.2f.\n",
                service.baseURL().c_str(), result.fixes.size(), walk.end - walk.start, result.graphsLoaded,
                statistics->median, statistics->p75, statistics->p95, statistics->mean);
    printNotifications(visited, service);
    const std::string mapText = mapSummaryText(map, mapDirectory);
    std::printf("\n%s", mapText.c_str());
    std::ofstream(mapDirectory / "summary.txt") << mapText;
    return pointsOf(result.fixes, service.mapIdentifier());
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path picturePath = argc > 1 ? argv[1] : "build/demo/walk.png";

    // The walk stays on the ground floor of the sample location; the beacons
    // of the floor above are heard through the ceiling.
    const SampleBuilding& building = SampleBuilding::standard();
    const SampleFloor& floor = building.maps().front().floor;
    const WalkSimulator simulator(building.floorsOf("main"));
    const WalkParameters& p = simulator.parameters();
    const SimulatedWalk walk = simulator.simulate(floor.route());

    std::printf("Orvane demo: indoor positioning on a simulated walk\n\n");
    std::printf("Floor:  %.0f m x %.0f m, %zu rooms and a corridor, %zu walls, %zu beacons on the walls; %zu more on\n"
                "        the floor above, %.0f m up, %.0f dB through the ceiling\n",
                floor.width(), floor.height(), floor.rooms().size() - 1, floor.walls().size(), floor.beacons().size(),
                building.maps()[1].floor.beacons().size(), p.floorHeight, p.floorLoss);
    std::printf("Walk:   %.0f m in %.0f s at %.1f m/s through the corridor and four rooms, pausing in each\n",
                walk.distance, walk.end - walk.start, p.speed);
    std::printf("Motion: %zu samples at %.0f Hz, steps at %.1f Hz, compass with %.0f deg noise and drift\n",
                walk.motion.size(), p.motionRate, p.stepFrequency, p.compassNoise);
    std::printf("Radio:  %zu readings, ranging every %.0f s; %.0f dBm at 1 m, path-loss exponent %.1f, "
                "%.1f dB per wall,\n        %.1f dB shadowing, %.0f %% missed, per-beacon offsets within "
                "+-%.0f dB; seed %llu\n\n",
                walk.signals.size(), p.rangingInterval, p.txPower, p.pathLossExponent, p.wallLoss, p.shadowing,
                p.missRate * 100, p.beaconOffsetRange, static_cast<unsigned long long>(p.seed));

    WalkReplay replay;
    replay.addMap(kMapKey, floor.beacons(), &floor.routeGraph(), 0, floor.width(), floor.height());
    replay.setLogs(walk.signals, walk.motion, walk.path, kMapKey, walk.start, walk.end);

    std::printf("Replay through the engine (LKWalkthroughRun), one position per second; errors in metres over\n"
                "the seconds with a fix, engine random seed %u:\n\n",
                kEngineSeed);
    std::vector<ReplayReport> reports;
    for (const ReplayConfiguration& configuration : standardConfigurations()) {
        reports.push_back(replay.run(configuration, kEngineSeed));
    }
    printReportTable(std::cout, reports);
    std::cout.flush();

    const std::filesystem::path outputDirectory =
        picturePath.has_parent_path() ? picturePath.parent_path() : std::filesystem::path(".");
    std::error_code ignored;
    std::filesystem::create_directories(outputDirectory / "container", ignored);
    ErrorStatistics providerErrors;
    std::vector<LKPoint> fixes;
    try {
        fixes = walkThroughTheKit(floor, walk, outputDirectory / "container", outputDirectory / "map", &providerErrors);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\nThe walk through the kit failed: %s\n", error.what());
        return 1;
    }

    WalkPicture picture;
    picture.title = "Simulated walk on the sample floor";
    picture.truePath = pointsOf(walk.path);
    picture.estimatedPath = fixes;
    picture.estimateName = "Beacon location provider";
    picture.medianError = providerErrors.median;
    std::string error;
    if (!picture.write(floor, picturePath.string(), &error)) {
        std::fprintf(stderr, "\nCould not write %s: %s\n", picturePath.c_str(), error.c_str());
        return 1;
    }
    std::printf("\nPicture of the walk (true path, the provider's fixes, beacons): %s\n",
                std::filesystem::absolute(picturePath).lexically_normal().c_str());
    return 0;
}
