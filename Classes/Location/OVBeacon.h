#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Location/Location.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OVBeacon;
using OVBeaconPtr = std::shared_ptr<OVBeacon>;

// One physical beacon of an application as the editor service describes it:
// its key (the MAC address under the application key), its map, where it
// stands, its major and minor, and the campaigns it starts on entry and on
// exit. Main thread.
class OVBeacon : public foundation::Object {
public:
    // The beacons of a list request in reply order; nullopt when the reply
    // had no "results".
    using Success = std::function<void(const std::optional<std::vector<OVBeaconPtr>>& beacons)>;
    using SingleSuccess = std::function<void(const OVBeaconPtr& beacon)>;
    using Failure = std::function<void(const foundation::ErrorPtr& error)>;

    // Every field unset.
    OVBeacon();

    // A beacon from a reply object ("mac", "map_id" or else "map", "x", "y",
    // "major", "minor", "enter_campaigns", "exit_campaigns", "latitude",
    // "longitude"), never null. Keys hang under `appKey`; without one the
    // beacon has no keys at all (key, map key and campaign keys), since a key
    // of the service is never built without its application.
    static OVBeaconPtr beaconWithJSON(const foundation::JSON& json, const std::shared_ptr<const OVEditorKey>& appKey);

    // GET "api/beacons?macs=<identifiers joined by ','>" through the shared
    // REST client; the beacons hang under the parent of the first key.
    // Without keys nothing is sent: the success block hears an empty list
    // on the main queue and the result is null. Completions on the main
    // queue; without a shared client the failure block hears error 5001.
    static OVSessionOperationPtr getBeaconsForKeys(const std::vector<OVEditorKeyPtr>& keys, Success success,
                                                   Failure failure);
    // GET "api/locations/<application>/beacons/<MAC>" (each identifier one
    // percent-encoded path segment). Without a shared client or without the
    // key's application, nothing is sent and the failure block hears error
    // 5001 on the main queue.
    static OVSessionOperationPtr getBeaconForKey(const std::shared_ptr<const OVEditorKey>& key, SingleSuccess success,
                                                 Failure failure);

    const OVEditorKeyPtr& key() const { return key_; }
    void setKey(const std::shared_ptr<const OVEditorKey>& key);
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    void setMapKey(const std::shared_ptr<const OVEditorKey>& key);
    // Map units, read in single precision.
    graphics::Point point() const { return point_; }
    void setPoint(graphics::Point point) { point_ = point; }
    std::uint16_t major() const { return major_; }
    void setMajor(std::uint16_t major) { major_ = major; }
    std::uint16_t minor() const { return minor_; }
    void setMinor(std::uint16_t minor) { minor_ = minor; }
    // OVPackMajorMinor of major and minor, for beacons read from JSON.
    const std::optional<std::uint32_t>& majorMinorNumber() const { return majorMinorNumber_; }
    void setMajorMinorNumber(std::optional<std::uint32_t> number) { majorMinorNumber_ = number; }
    const std::vector<OVEditorKeyPtr>& enterCampaignKeys() const { return enterCampaignKeys_; }
    void setEnterCampaignKeys(std::vector<OVEditorKeyPtr> keys) { enterCampaignKeys_ = std::move(keys); }
    const std::vector<OVEditorKeyPtr>& exitCampaignKeys() const { return exitCampaignKeys_; }
    void setExitCampaignKeys(std::vector<OVEditorKeyPtr> keys) { exitCampaignKeys_ = std::move(keys); }
    // The geographic position, when the service gives one.
    const location::LocationPtr& coordinates() const { return coordinates_; }
    void setCoordinates(const location::LocationPtr& coordinates);

    std::string description() const override;

private:
    OVEditorKeyPtr key_;
    OVEditorKeyPtr mapKey_;
    graphics::Point point_{};
    std::uint16_t major_ = 0;
    std::uint16_t minor_ = 0;
    std::optional<std::uint32_t> majorMinorNumber_;
    std::vector<OVEditorKeyPtr> enterCampaignKeys_;
    std::vector<OVEditorKeyPtr> exitCampaignKeys_;
    location::LocationPtr coordinates_;
};
