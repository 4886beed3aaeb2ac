#pragma once

#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Location/OVBeaconRSSIOffsetProvider.h"
#include "Classes/Location/OVRouteGraph.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/UUID.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class OVClientLocationData;
using OVClientLocationDataPtr = std::shared_ptr<OVClientLocationData>;

// Map key → value tables of the client location data.
template <class V>
using OVEditorKeyMap = std::unordered_map<OVEditorKeyPtr, V, OVEditorKeyHash, OVEditorKeyEqual>;

// Everything one application needs for positioning and proximity, as the
// editor service describes it ("api/maps/client_location_data"): the beacon
// UUIDs, the location and proximity beacons keyed by packed major/minor, the
// scale and north of each map, outdoor and exclusion areas, the maps of the
// platform's own indoor positioning and search examples. Immutable once
// built. It also builds the positioning engine's context for one beacon
// kind, and hands the beacon ranging recorder the RSSI offsets of its own
// beacons. Main thread.
class OVClientLocationData : public foundation::Object, public OVBeaconRSSIOffsetProvider {
public:
    using Success = std::function<void(const OVClientLocationDataPtr& data)>;
    using Failure = std::function<void(const foundation::ErrorPtr& error)>;

    // Builds the data from the document. Live data: the document's
    // "enable_rssi_offset" also becomes the shared configuration's switch,
    // and the application's analytics custom dimensions are taken from it.
    OVClientLocationData(const foundation::JSON& json, const std::shared_ptr<const OVEditorKey>& appKey);
    // The same object without touching anything shared (no configuration
    // switch, no analytics dimensions): for recorded walkthroughs and other
    // data that does not describe the running application.
    static OVClientLocationDataPtr detachedDataWithJSON(const foundation::JSON& json,
                                                        const std::shared_ptr<const OVEditorKey>& appKey);

    // GET "api/maps/client_location_data?appid=<application>" through the
    // shared REST client without duplicate requests; the success block gets
    // live data built from the answer. Completions on the main queue; an
    // answer that is not a JSON dictionary fails. Null without a shared
    // client or an application key.
    static OVSessionOperationPtr getClientLocationDataForApp(const std::shared_ptr<const OVEditorKey>& appKey,
                                                             Success success, Failure failure);

    bool isRSSIOffsetEnabled() const { return isRSSIOffsetEnabled_; }
    const foundation::JSON& JSON() const { return *json_; }
    const OVEditorKeyPtr& appKey() const { return appKey_; }
    const std::optional<foundation::UUID>& locationBeaconUUID() const { return locationBeaconUUID_; }
    const std::optional<foundation::UUID>& proximityBeaconUUID() const { return proximityBeaconUUID_; }
    const std::map<std::uint32_t, OVPlacemarkPtr>& locationBeacons() const { return locationBeacons_; }
    const std::map<std::uint32_t, OVPlacemarkPtr>& proximityBeacons() const { return proximityBeacons_; }
    // Single-precision values widened to double.
    const OVEditorKeyMap<double>& unitsPerMeter() const { return unitsPerMeter_; }
    // Radians.
    const OVEditorKeyMap<double>& north() const { return north_; }
    // Not read from the document; empty unless the host sets it.
    const OVEditorKeyMap<OVRouteGraphPtr>& routeGraph() const { return routeGraph_; }
    void setRouteGraph(OVEditorKeyMap<OVRouteGraphPtr> graphs) { routeGraph_ = std::move(graphs); }
    const std::vector<OVPlacemarkPtr>& outdoorAreas() const { return outdoorAreas_; }
    const OVEditorKeyMap<OVMapPtr>& outdoorAreaMaps() const { return outdoorAreaMaps_; }
    const std::vector<OVPlacemarkPtr>& exclusionAreas() const { return exclusionAreas_; }
    bool appleLocationEnabled() const { return appleLocationEnabled_; }
    const std::map<double, OVMapPtr>& appleLocationMaps() const { return appleLocationMaps_; }
    // The "search_examples" value as received; nullptr when missing.
    const foundation::JSON* searchExamples() const { return searchExamples_.get(); }

    // A new engine context for the caller. Kind 0 builds from the location
    // beacons, any other kind from the proximity beacons. Maps are numbered
    // from 1 in the order of the beacon table and keyed by OVEngineMapKey of
    // their identifiers; areas of maps without such beacons are left out.
    OVLKContextPtr createLKContextWithBeaconKind(long long kind) const;

    // The offset of a beacon of this application: looked up among the
    // location beacons for the location UUID, among the proximity beacons
    // for the proximity UUID; nullopt for other UUIDs and unknown beacons.
    std::optional<double> rssiOffsetForBeacon(const foundation::UUID& proximityUUID,
                                              std::uint32_t majorMinor) const override;

    std::string description() const override;

private:
    struct Detached {};
    OVClientLocationData(Detached, const foundation::JSON& json, const std::shared_ptr<const OVEditorKey>& appKey);
    void read();
    void applyToSharedState() const;

    bool isRSSIOffsetEnabled_ = false;
    std::shared_ptr<const foundation::JSON> json_;
    OVEditorKeyPtr appKey_;
    std::optional<foundation::UUID> locationBeaconUUID_;
    std::optional<foundation::UUID> proximityBeaconUUID_;
    std::map<std::uint32_t, OVPlacemarkPtr> locationBeacons_;
    std::map<std::uint32_t, OVPlacemarkPtr> proximityBeacons_;
    OVEditorKeyMap<double> unitsPerMeter_;
    OVEditorKeyMap<double> north_;
    OVEditorKeyMap<OVRouteGraphPtr> routeGraph_;
    std::vector<OVPlacemarkPtr> outdoorAreas_;
    OVEditorKeyMap<OVMapPtr> outdoorAreaMaps_;
    std::vector<OVPlacemarkPtr> exclusionAreas_;
    bool appleLocationEnabled_ = false;
    std::map<double, OVMapPtr> appleLocationMaps_;
    std::shared_ptr<const foundation::JSON> searchExamples_;
};
