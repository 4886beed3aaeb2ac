#pragma once

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/UUID.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <string>

namespace samples {

// The editor service of one application whose only map is the sample floor,
// on a loopback server: its client location data (the floor's beacons in
// map units) and the floor's route graph.
class SampleEditorService {
public:
    static constexpr double UnitsPerMeter = 10;
    static constexpr int BeaconMajor = 1; // every beacon's minor is its number

    explicit SampleEditorService(const SampleFloor& floor, std::string appIdentifier = "venue-1",
                                 std::string mapIdentifier = "floor-1");

    // "http://127.0.0.1:<port>/"
    std::string baseURL() const { return server_.baseURL(); }
    LoopbackHTTPServer& server() { return server_; }

    const std::string& appIdentifier() const { return appIdentifier_; }
    const std::string& mapIdentifier() const { return mapIdentifier_; }
    // The proximity UUID of the floor's location beacons.
    const foundation::UUID& beaconUUID() const { return beaconUUID_; }

    // The bodies of GET api/maps/client_location_data and of the floor's
    // GET api/locations/<app>/maps/<map>/routing.
    foundation::JSON clientLocationData() const;
    foundation::JSON routing() const;

private:
    const SampleFloor& floor_;
    std::string appIdentifier_;
    std::string mapIdentifier_;
    foundation::UUID beaconUUID_;
    LoopbackHTTPServer server_;
};

} // namespace samples
