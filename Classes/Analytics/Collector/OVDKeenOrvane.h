/*
 * Holds the organisation, location and map details that go into a collector context. The model
 * version is fixed at construction, while the other fields can be replaced later. The context
 * hands out its shared pointer to this object, so a change made through a setter shows in the next
 * message serialised from it.
 */
#pragma once

#include "Platform/Foundation/JSON.h"

#include <memory>
#include <optional>
#include <string>

// The organisation, location and map part of a collector context.
class OVDKeenOrvane {
public:
    OVDKeenOrvane(std::optional<std::string> modelVersion, std::optional<std::string> locationId,
                  std::optional<std::string> orgId, std::optional<std::string> locationName,
                  std::optional<std::string> orgName)
        : modelVersion_(std::move(modelVersion)), locationId_(std::move(locationId)), orgId_(std::move(orgId)),
          locationName_(std::move(locationName)), orgName_(std::move(orgName)) {}
    // Only the model version set.
    static std::shared_ptr<OVDKeenOrvane> modelWithVersion(std::optional<std::string> modelVersion) {
        // The four nullopts are the location and organisation fields, which can be filled later
        // through the setters.
        return std::make_shared<OVDKeenOrvane>(std::move(modelVersion), std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt);
    }

    const std::optional<std::string>& modelVersion() const { return modelVersion_; }
    const std::optional<std::string>& locationId() const { return locationId_; }
    // As with the other setters, nullopt clears the field, and its key then drops out of the JSON.
    void setLocationId(std::optional<std::string> value) { locationId_ = std::move(value); }
    const std::optional<std::string>& orgId() const { return orgId_; }
    void setOrgId(std::optional<std::string> value) { orgId_ = std::move(value); }
    const std::optional<std::string>& locationName() const { return locationName_; }
    void setLocationName(std::optional<std::string> value) { locationName_ = std::move(value); }
    const std::optional<std::string>& orgName() const { return orgName_; }
    void setOrgName(std::optional<std::string> value) { orgName_ = std::move(value); }
    const std::optional<std::string>& mapID() const { return mapID_; }
    void setMapID(std::optional<std::string> value) { mapID_ = std::move(value); }

    // "modelVersion", "locationId", "orgId", "locationName", "orgName" when
    // set, and "map" {"id": mapID} only in the anonymous form.
    foundation::JSON toJSON(bool anonymous) const;

private:
    std::optional<std::string> modelVersion_;
    std::optional<std::string> locationId_;
    std::optional<std::string> orgId_;
    std::optional<std::string> locationName_;
    std::optional<std::string> orgName_;
    // Not a constructor argument, so it starts unset and an anonymous context carries no "map"
    // until setMapID() is given a value.
    std::optional<std::string> mapID_;
};
