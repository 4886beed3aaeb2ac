/*
 * Turns the building and the campaign table into JSON bodies and registers them, with the endpoint
 * objects, on one loopback server. The constructors end in install, which builds the bodies once,
 * so requests are answered from finished text or from captured copies. Beacon numbers tie the
 * parts together: a campaign names a number, floorBeacon and mapOfBeacon find its place in the
 * building, and macOf gives the address used in the campaign and beacon lists.
 */
#include "Samples/EditorService/SampleEditorService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace samples {

using foundation::JSON;

namespace {

struct SampleCampaign {
    const char* identifier;
    const char* title;
    const char* message;
    const char* type; // an "active" campaign also waits for its beacon's signal to reach the level
    int beaconNumber;
    bool onEnter;     // else on exit
    int triggerLevel; // dBm; 0 leaves the kit's default
};

// The single source of the campaigns: the lists, the proximity beacons and the trigger endpoints
// are all derived from these rows. A row's beaconNumber must exist in the building, or
// construction throws from floorBeacon.
const SampleCampaign kCampaigns[] = {
    {"kitchen-welcome", "Welcome to the kitchen", "Fresh coffee is on the counter. Help yourself!", "active", 4, true,
     -75},
    {"open-space-desks", "Desks in the open space", "Three hot desks are free in the open space today.", "passive", 11,
     true, 0},
    {"meeting-room-goodbye", "Thanks for meeting with us", "How was the meeting room? Rate it in two taps.", "passive",
     1, false, 0},
};

// The service knows a beacon by its MAC.
std::string macOf(int beaconNumber) {
    // Seventeen characters and the terminating zero. The mask keeps the last part to two hex
    // digits, so beacon 11 ends in "0B" and numbers 256 apart would share an address.
    char mac[18];
    std::snprintf(mac, sizeof mac, "C0:FF:EE:00:00:%02X", beaconNumber & 0xFF);
    return mac;
}

// The identifiers of the beacon's campaigns on entering (leaving) its region.
JSON campaignIdentifiers(int beaconNumber, bool onEnter) {
    // Starts as an array so that a beacon without a matching campaign gives [] and not null:
    // beacon 4 has "kitchen-welcome" on entering and [] on exit.
    JSON identifiers = JSON::array();
    for (const SampleCampaign& campaign : kCampaigns)
        if (campaign.beaconNumber == beaconNumber && campaign.onEnter == onEnter)
            identifiers.push_back(campaign.identifier);
    return identifiers;
}

Reply json(const JSON& body, int status = 200) { return Reply{.status = status, .body = body.dump()}; }

} // namespace

SampleEditorService::SampleEditorService() : SampleEditorService(SampleBuilding::standard()) {}

SampleEditorService::SampleEditorService(const SampleFloor& floor, std::string appIdentifier, std::string mapIdentifier)
    : SampleEditorService(SampleBuilding::singleFloor(floor, std::move(appIdentifier), std::move(mapIdentifier))) {}

// The other constructors delegate here. The UUID texts must parse, since the results are
// dereferenced unchecked. install runs in the body because it needs the server, routes and
// endpoints to be constructed already.
SampleEditorService::SampleEditorService(const SampleBuilding& building)
    : building_(building), beaconUUID_(*foundation::UUID::fromString("0B4D3C2E-5A1F-4E7B-9C60-3D2F1A8E7B54")),
      proximityUUID_(*foundation::UUID::fromString("9C2B7F40-3E15-4A8D-B6E1-52F0A7C4D913")) {
    install();
}

// The endpoints answer on the server's threads: the server stops before
// they go.
SampleEditorService::~SampleEditorService() { server_.stop(); }

void SampleEditorService::install() {
    maps_ = std::make_unique<MapsEndpoint>(server_, building_, UnitsPerMeter);
    placemarks_ = std::make_unique<PlacemarksEndpoint>(server_, building_, UnitsPerMeter);
    // Dereferences placemarks_ and maps_, so both must have been created before this line.
    search_ = std::make_unique<SearchEndpoint>(server_, building_, routes_, UnitsPerMeter, *placemarks_, *maps_);
    directions_.install(server_);
    sharing_.install(server_);
    const std::string& app = appIdentifier();
    const std::string clientData = clientLocationData().dump();
    // The handler outlives install, so it captures copies of the identifier and of the body, which
    // is serialized once here.
    server_.on("GET", "/api/maps/client_location_data", [app, clientData](const RecordedRequest& request) {
        // The whole query text is compared, so an additional parameter leads to the 404 as well.
        if (request.query != "appid=" + app) return Reply{.status = 404, .body = "{}"};
        return Reply{.body = clientData};
    });
    const std::string locationPath = "/api/locations/" + app;
    for (const BuildingMap& map : building_.maps())
        server_.reply("GET", locationPath + "/maps/" + map.identifier + "/routing", json(routing(map)));
    // Kept in a named variable because the loop below iterates over a reference into it; a
    // temporary would be gone before the first round.
    const JSON list = campaigns();
    server_.reply("GET", locationPath + "/campaigns", json(list));
    for (const JSON& campaign : list["results"])
        server_.reply("GET", locationPath + "/campaigns/" + campaign["id"].get<std::string>(), json(campaign));
    server_.reply("GET", "/api/beacons", json(beacons()));
    for (const SampleCampaign& campaign : kCampaigns) {
        const JSON broadcast = {{"shouldBroadcast", true}, {"notification", {{"message", campaign.message}}}};
        server_.on("POST", std::string("/api/campaigns/") + campaign.identifier + "/trigger",
                   [app, broadcast](const RecordedRequest& request) {
                       // The application is checked here and the campaign by the path. An accepted
                       // trigger changes nothing in the service, so repeating it gets the same
                       // broadcast.
                       if (request.query != "id=" + app) return json({{"detail", "Not found."}}, 404);
                       return json(broadcast);
                   });
    }
}

std::vector<std::string> SampleEditorService::mapIdentifiers() const {
    std::vector<std::string> identifiers;
    for (const BuildingMap& map : building_.maps()) identifiers.push_back(map.identifier);
    return identifiers;
}

std::vector<int> SampleEditorService::proximityBeaconNumbers() const {
    std::vector<int> numbers;
    for (const SampleCampaign& campaign : kCampaigns) numbers.push_back(campaign.beaconNumber);
    // unique removes only neighbouring duplicates, so the numbers are sorted first: the table's 4,
    // 11, 1 become 1, 4, 11, and a beacon with two campaigns would still appear once.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::size_t SampleEditorService::triggerRequestCount() const {
    const auto requests = server_.requests();
    // Counts by method and path in the server's recorded requests, without looking at the query or
    // the answer.
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const RecordedRequest& r) {
        return r.method == "POST" && r.path.starts_with("/api/campaigns/") && r.path.ends_with("/trigger");
    }));
}

// Searches the maps in order and returns a reference into building_. install reaches this through
// clientLocationData, so a building without one of the campaigns' beacons fails at construction
// and not on a later request.
const FloorBeacon& SampleEditorService::floorBeacon(int number) const {
    for (const BuildingMap& map : building_.maps())
        for (const FloorBeacon& beacon : map.floor.beacons())
            if (beacon.number == number) return beacon;
    throw std::logic_error("the sample location has no beacon " + std::to_string(number));
}

// Searches in the same order as floorBeacon, so for one number both describe the same beacon.
const std::string& SampleEditorService::mapOfBeacon(int number) const {
    for (const BuildingMap& map : building_.maps())
        for (const FloorBeacon& beacon : map.floor.beacons())
            if (beacon.number == number) return map.identifier;
    throw std::logic_error("the sample location has no beacon " + std::to_string(number));
}

JSON SampleEditorService::clientLocationData() const {
    // The beacons form one flat list across the floors, while scale and north are objects keyed by
    // map identifier. A beacon's "map" is the key into both.
    JSON beacons = JSON::array(), unitsPerMeter = JSON::object(), north = JSON::object();
    for (const BuildingMap& map : building_.maps()) {
        for (const FloorBeacon& beacon : map.floor.beacons())
            beacons.push_back({{"id", 1000 + beacon.number},
                               {"map", map.identifier},
                               {"type", "beacon"},
                               {"x", beacon.point.x * UnitsPerMeter},
                               {"y", beacon.point.y * UnitsPerMeter},
                               {"major", BeaconMajor},
                               {"minor", beacon.number}});
        unitsPerMeter[map.identifier] = UnitsPerMeter;
        north[map.identifier] = 0;
    }
    return {{"location_beacon_uuid", beaconUUID_.uuidString()},
            {"beacons", beacons},
            {"proximity_beacon_uuid", proximityUUID_.uuidString()},
            {"proximity_beacons", proximityBeacons()},
            {"units_per_meter", unitsPerMeter},
            {"north", north},
            // What the start-place search offers as examples.
            {"search_examples", {"Reception", "Kitchen", "Meeting room"}}};
}

JSON SampleEditorService::proximityBeacons() const {
    JSON beacons = JSON::array();
    // A proximity beacon is a floor beacon listed a second time under another id and major: number
    // 4 is 1004 in "beacons" and 2004 here, at the same position. The two id ranges stay apart
    // while beacon numbers are below 1000.
    for (int number : proximityBeaconNumbers()) {
        const FloorBeacon& beacon = floorBeacon(number);
        beacons.push_back(
            {{"id", 2000 + number},
             {"map", mapOfBeacon(number)},
             {"type", "beacon"},
             {"x", beacon.point.x * UnitsPerMeter},
             {"y", beacon.point.y * UnitsPerMeter},
             {"major", ProximityMajor},
             {"minor", number},
             {"campaigns",
              {{"on_enter", campaignIdentifiers(number, true)}, {"on_exit", campaignIdentifiers(number, false)}}}});
    }
    return beacons;
}

// Needs a building with at least one map, as front() has no answer for an empty list.
JSON SampleEditorService::routing() const { return routing(building_.maps().front()); }

JSON SampleEditorService::routing(const BuildingMap& map) const {
    // Both arrays are flat pairs: node k has its x at index 2k and its y at 2k + 1, and segment k
    // has its two ends at the same indexes of "segments". Only the nodes are scaled to map units;
    // the ends are passed on unchanged.
    JSON nodes = JSON::array(), segments = JSON::array();
    for (const auto& node : map.floor.routeGraph().nodes) {
        nodes.push_back(node.x * UnitsPerMeter);
        nodes.push_back(node.y * UnitsPerMeter);
    }
    for (const auto& [a, b] : map.floor.routeGraph().segments) {
        segments.push_back(a);
        segments.push_back(b);
    }
    return {{"data", {{"graph", {{"nodes", nodes}, {"segments", segments}}}}}};
}

JSON SampleEditorService::campaigns() const {
    JSON results = JSON::array();
    for (const SampleCampaign& campaign : kCampaigns) {
        const std::string mac = macOf(campaign.beaconNumber);
        JSON entry = {{"id", campaign.identifier},       {"title", campaign.title}, {"message", campaign.message},
                      {"type", campaign.type},           {"active", true},          {"dtstart", "2025-01-01T08:00:00Z"},
                      {"dtend", "2027-12-31T18:00:00Z"}, {"beacons", {mac}}};
        // An object keyed by MAC, here {"C0:FF:EE:00:00:04": -75} for the kitchen. A level of 0
        // leaves the key out altogether, so the reader must treat it as optional.
        if (campaign.triggerLevel != 0) entry["beacons_rssi_trigger_level"] = {{mac, campaign.triggerLevel}};
        results.push_back(std::move(entry));
    }
    return {{"results", results}};
}

JSON SampleEditorService::beacons() const {
    JSON results = JSON::array();
    // One entry per beacon, however many campaigns it has. "mac" is the value that the campaigns
    // list in "beacons", so both must come from macOf.
    for (int number : proximityBeaconNumbers()) {
        const FloorBeacon& beacon = floorBeacon(number);
        results.push_back({{"mac", macOf(number)},
                           {"map", mapOfBeacon(number)},
                           {"x", beacon.point.x * UnitsPerMeter},
                           {"y", beacon.point.y * UnitsPerMeter},
                           {"major", ProximityMajor},
                           {"minor", number},
                           {"enter_campaigns", campaignIdentifiers(number, true)},
                           {"exit_campaigns", campaignIdentifiers(number, false)}});
    }
    return {{"results", results}};
}

} // namespace samples
