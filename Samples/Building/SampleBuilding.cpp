/*
 * Parses the sample location's JSON text once into maps, connectors, placemarks and tags, and
 * answers lookups on them. The data only names each map's floor; floorNamed supplies the geometry,
 * which is built in code. Lookups by identifier go through mapIndex, while mapsOf picks and orders
 * a building's maps and floorsOf follows that order, so an index into one list fits the other.
 */
#include "Samples/Building/SampleBuilding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace samples {

const char* sampleBuildingJSON();

namespace {

using foundation::JSON;

// The one-floor annex: a hall of 24 m by 16 m with a beacon in each corner.
SampleFloor annexFloor() {
    // Metres in from both walls of a corner: beacon 43 stands at (23.85, 15.85).
    const double in = 0.15;
    return SampleFloor::fromOutline(
        "Annex hall", {{0, 0}, {24, 0}, {24, 16}, {0, 16}},
        {{41, {in, in}}, {42, {24 - in, in}}, {43, {24 - in, 16 - in}}, {44, {in, 16 - in}}});
}

// A floor name new to the data needs a branch here, or loading the building throws.
SampleFloor floorNamed(const std::string& name) {
    if (name == "ground") return SampleFloor::standard();
    if (name == "first") return SampleFloor::firstFloor();
    if (name == "annex") return annexFloor();
    throw std::invalid_argument("building.json names an unknown floor \"" + name + "\"");
}

} // namespace

const SampleBuilding& SampleBuilding::standard() {
    // If parsing or a check throws, the static stays unset and the next call tries again.
    static const SampleBuilding building = [] {
        const JSON data = JSON::parse(sampleBuildingJSON());
        SampleBuilding result;
        result.appIdentifier_ = data.at("location").get<std::string>();
        if (data.at("units_per_meter").get<double>() != UnitsPerMeter)
            throw std::invalid_argument("building.json must use the service's units per metre");
        // Maps keep the order of the data, group by group; the demo takes the first as the ground
        // floor and the second as the floor above.
        for (const JSON& group : data.at("groups"))
            for (const JSON& map : group.at("maps"))
                result.maps_.push_back({map.at("id"), map.at("name"), map.at("level"), map.at("level_label"),
                                        group.at("id"), group.at("name"), floorNamed(map.at("floor"))});
        for (const JSON& connector : data.at("connectors"))
            result.connectors_.push_back({connector.at("id"),
                                          connector.at("name"),
                                          connector.at("accessible"),
                                          {connector.at("x"), connector.at("y")},
                                          connector.at("maps"),
                                          connector.at("seconds")});
        // Copied out, because the parsed document ends with this function.
        result.placemarks_ = std::make_shared<const JSON>(data.at("placemarks"));
        result.tags_ = std::make_shared<const JSON>(data.at("tags"));
        return result;
    }();
    return building;
}

SampleBuilding SampleBuilding::singleFloor(const SampleFloor& floor, std::string appIdentifier,
                                           std::string mapIdentifier) {
    SampleBuilding building;
    building.appIdentifier_ = std::move(appIdentifier);
    // The empty group identifier means that mapsOf("") finds this map.
    building.maps_.push_back({std::move(mapIdentifier), "Ground floor", 0, "G", "", "", floor});
    // An empty array rather than a null pointer, since placemarks() and tags() dereference without
    // a check.
    building.placemarks_ = std::make_shared<const JSON>(JSON::array());
    building.tags_ = building.placemarks_;
    return building;
}

const BuildingMap* SampleBuilding::map(std::string_view identifier) const {
    const int index = mapIndex(identifier);
    // Points into maps_, so it must not outlive this building.
    return index < 0 ? nullptr : &maps_[static_cast<std::size_t>(index)];
}

int SampleBuilding::mapIndex(std::string_view identifier) const {
    for (std::size_t i = 0; i < maps_.size(); ++i)
        if (maps_[i].identifier == identifier) return static_cast<int>(i);
    return -1;
}

std::vector<SampleFloor> SampleBuilding::floorsOf(const std::string& groupIdentifier) const {
    std::vector<SampleFloor> floors;
    // The identifiers come from maps_ itself, so map() finds each one.
    for (const std::string& identifier : mapsOf(groupIdentifier)) floors.push_back(map(identifier)->floor);
    return floors;
}

std::vector<std::string> SampleBuilding::mapsOf(const std::string& groupIdentifier) const {
    std::vector<const BuildingMap*> group;
    for (const BuildingMap& map : maps_)
        if (map.groupIdentifier == groupIdentifier) group.push_back(&map);
    // Stable, so maps on the same level keep their order in the data.
    std::stable_sort(group.begin(), group.end(), [](auto* a, auto* b) { return a->level < b->level; });
    std::vector<std::string> identifiers;
    for (const BuildingMap* map : group) identifiers.push_back(map->identifier);
    return identifiers;
}

std::vector<Waypoint> SampleBuilding::stairsWalk() const {
    const double corridor = 10;
    // The last number of a waypoint is an index into floorsOf("main"): the stairs repeat the point
    // (1, 10) on floor 0 and then on floor 1.
    return {
        {{5, 4.5}, 5, 0},      {{5, corridor}, 0, 0},  {{1, corridor}, 2, 0},
        {{1, corridor}, 2, 1}, {{36, corridor}, 0, 1}, {{36, 4.5}, 6, 1},
    };
}

} // namespace samples
