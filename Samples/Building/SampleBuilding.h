#pragma once

#include "Platform/Foundation/JSON.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace samples {

// One map (floor) of the sample location, in its building (map group).
struct BuildingMap {
    std::string identifier;
    std::string name;
    int level = 0;
    std::string levelLabel;
    std::string groupIdentifier; // empty for a map outside any building
    std::string groupName;
    SampleFloor floor;
};

// Stairs or a lift: the same point of every map it joins, and the time it
// takes from one floor to the next. A lift is accessible, stairs are not.
struct FloorConnector {
    std::string identifier;
    std::string name;
    bool accessible = false;
    LKPoint point; // metres
    std::vector<std::string> maps;
    double seconds = 0;
};

// The sample location that the editor service serves, the demo shows and the
// tests run against: maps in their buildings, the stairs and lifts between
// floors, placemarks and asset tags. Samples/Building/building.json holds it
// (read by the tag server too); each map names the sample floor that gives
// its walls, rooms, beacons and route graph.
class SampleBuilding {
public:
    static constexpr double UnitsPerMeter = 10;

    // The main building (ground and first floor, stairs at the corridor's
    // west end, a lift at its east end) and a one-floor annex.
    static const SampleBuilding& standard();
    // A location with one map on `floor` and nothing else: no building, no
    // placemarks, no tags.
    static SampleBuilding singleFloor(const SampleFloor& floor, std::string appIdentifier, std::string mapIdentifier);

    const std::string& appIdentifier() const { return appIdentifier_; }
    const std::vector<BuildingMap>& maps() const { return maps_; }
    // nullptr for a map the location does not have.
    const BuildingMap* map(std::string_view identifier) const;
    // The index of the map in maps(); -1 when there is none.
    int mapIndex(std::string_view identifier) const;
    const std::vector<FloorConnector>& connectors() const { return connectors_; }

    // The placemarks and asset tags as the data file gives them: positions in
    // metres on their "map". Placemark clones are nested under "clones".
    const foundation::JSON& placemarks() const { return *placemarks_; }
    const foundation::JSON& tags() const { return *tags_; }

    // The floors of a building, lowest first (the walk simulator's floors).
    std::vector<SampleFloor> floorsOf(const std::string& groupIdentifier) const;
    // The same buildings's map identifiers in the same order.
    std::vector<std::string> mapsOf(const std::string& groupIdentifier) const;

    // A walk in the main building (floors as in floorsOf("main")): from the
    // ground floor's meeting room along the corridor, up the stairs and
    // along the first floor's corridor into the café.
    std::vector<Waypoint> stairsWalk() const;

private:
    SampleBuilding() = default;

    std::string appIdentifier_;
    std::vector<BuildingMap> maps_;
    std::vector<FloorConnector> connectors_;
    std::shared_ptr<const foundation::JSON> placemarks_; // arrays, never null
    std::shared_ptr<const foundation::JSON> tags_;
};

} // namespace samples
