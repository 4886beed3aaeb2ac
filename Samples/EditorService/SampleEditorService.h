#pragma once

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/UUID.h"
#include "Samples/EditorService/AnalyticsCollectorEndpoint.h"
#include "Samples/EditorService/BuildingRoutes.h"
#include "Samples/EditorService/DirectionsEndpoint.h"
#include "Samples/EditorService/FloorPlanEndpoint.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Samples/EditorService/MapsEndpoint.h"
#include "Samples/EditorService/MeasurementProtocolEndpoint.h"
#include "Samples/EditorService/PlacemarksEndpoint.h"
#include "Samples/EditorService/SearchEndpoint.h"
#include "Samples/EditorService/SharingEndpoint.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace samples {

// The editor service of the sample location (SampleBuilding) on a loopback
// server: its maps with their records and floor plans (MapsEndpoint), its
// placemarks (PlacemarksEndpoint), search and nearby search
// (SearchEndpoint), directions across floors (DirectionsEndpoint), the
// client location data (every floor's beacons in map units), each floor's
// route graph, location sharing, the analytics collector, and three
// proximity campaigns.
//
// Three wall beacons of the ground floor, those of the meeting room (1), the
// open space (11) and the kitchen (4), also advertise under a proximity
// UUID (major ProximityMajor, minor their number), which makes them the
// application's proximity beacons. Their campaigns: "Welcome to the kitchen"
// (active: once the kitchen beacon's region is entered, when its signal
// reaches -75 dBm), "Desks in the open space" (on entering the open space
// beacon's region) and "Thanks for meeting with us" (on leaving the meeting
// room beacon's region). Every trigger is answered with a broadcast of the
// campaign's message.
class SampleEditorService {
public:
    static constexpr double UnitsPerMeter = SampleBuilding::UnitsPerMeter;
    static constexpr int BeaconMajor = 1;    // every beacon's minor is its number
    static constexpr int ProximityMajor = 2; // likewise under the proximity UUID

    // The sample location (SampleBuilding::standard()).
    SampleEditorService();
    explicit SampleEditorService(const SampleBuilding& building);
    // A location of one map on `floor` (SampleBuilding::singleFloor).
    explicit SampleEditorService(const SampleFloor& floor, std::string appIdentifier = "venue-1",
                                 std::string mapIdentifier = "floor-1");
    ~SampleEditorService();

    // "http://127.0.0.1:<port>/"
    std::string baseURL() const { return server_.baseURL(); }
    LoopbackHTTPServer& server() { return server_; }

    const SampleBuilding& building() const { return building_; }
    const std::string& appIdentifier() const { return building_.appIdentifier(); }
    // The first map: the ground floor.
    const std::string& mapIdentifier() const { return building_.maps().front().identifier; }
    // The proximity UUID of the floor's location beacons.
    const foundation::UUID& beaconUUID() const { return beaconUUID_; }
    // The proximity UUID of the campaigns' beacons.
    const foundation::UUID& proximityUUID() const { return proximityUUID_; }
    // The numbers of the wall beacons that are proximity beacons too, ascending.
    std::vector<int> proximityBeaconNumbers() const;
    // The first map's record and SVG floor plan, and any map's.
    const FloorPlanEndpoint& floorPlan() const { return maps_->map(mapIdentifier()); }
    const FloorPlanEndpoint& floorPlan(const std::string& mapIdentifier) const { return maps_->map(mapIdentifier); }
    // The placemarks as served, in map units, and their endpoint.
    const foundation::JSON& placemarks() const { return placemarks_->placemarks(); }
    PlacemarksEndpoint& placemarksEndpoint() { return *placemarks_; }
    // The analytics collector (base URL collector().baseURL()) and the
    // measurement-protocol endpoint (measurementProtocol().url()) on the
    // same server.
    AnalyticsCollectorEndpoint& collector() { return collector_; }
    MeasurementProtocolEndpoint& measurementProtocol() { return measurementProtocol_; }
    // The location-sharing accounts, friends and invites.
    SharingEndpoint& sharing() { return sharing_; }
    // The campaign trigger requests received so far.
    std::size_t triggerRequestCount() const;

    // The bodies of GET api/maps/client_location_data, of a map's
    // GET api/locations/<app>/maps/<map>/routing (the first map's without
    // one), of GET api/locations/<app>/campaigns (each of its "results" is
    // also GET api/locations/<app>/campaigns/<id>) and of GET api/beacons
    // (every proximity beacon, whichever were asked for).
    foundation::JSON clientLocationData() const;
    foundation::JSON routing() const;
    foundation::JSON routing(const BuildingMap& map) const;
    foundation::JSON campaigns() const;
    foundation::JSON beacons() const;

private:
    foundation::JSON proximityBeacons() const;
    const FloorBeacon& floorBeacon(int number) const;
    const std::string& mapOfBeacon(int number) const;

    void install();
    std::vector<std::string> mapIdentifiers() const;

    SampleBuilding building_;
    foundation::UUID beaconUUID_;
    foundation::UUID proximityUUID_;
    BuildingRoutes routes_{building_};
    DirectionsEndpoint directions_{building_, routes_, UnitsPerMeter};
    LoopbackHTTPServer server_;
    std::unique_ptr<MapsEndpoint> maps_;
    std::unique_ptr<PlacemarksEndpoint> placemarks_;
    std::unique_ptr<SearchEndpoint> search_;
    AnalyticsCollectorEndpoint collector_{server_};
    MeasurementProtocolEndpoint measurementProtocol_{server_};
    SharingEndpoint sharing_{building_.appIdentifier(), mapIdentifiers()};
};

} // namespace samples
