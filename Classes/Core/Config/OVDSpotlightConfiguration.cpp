/*
 * Builds, copies and describes the record that tells the indexing pass which locations to load and
 * whether to clear the index first.
 */
#include "Classes/Core/Config/OVDSpotlightConfiguration.h"

#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

std::shared_ptr<OVDSpotlightConfiguration>
OVDSpotlightConfiguration::spotlightConfigurationWithLocationIDs(std::vector<std::string> locationIDs,
                                                                 bool deleteIndexedData) {
    auto configuration = std::make_shared<OVDSpotlightConfiguration>();
    configuration->locationIDs_ = std::move(locationIDs);
    configuration->deletedIndexedData_ = deleteIndexedData;
    return configuration;
}

std::shared_ptr<OVDSpotlightConfiguration> OVDSpotlightConfiguration::copy() const {
    // The members are plain values, so the copy gets its own list of identifiers, and a later
    // setter call on one record does not show in the other.
    return std::make_shared<OVDSpotlightConfiguration>(*this);
}

std::string OVDSpotlightConfiguration::description() const {
    return foundation::stringWithFormat("<%@: %p> locationIDs: %@ deleteIndexedData: %@", "OVDSpotlightConfiguration",
                                        static_cast<const void*>(this), foundation::JSON(locationIDs_),
                                        deletedIndexedData_ ? "YES" : "NO");
}
