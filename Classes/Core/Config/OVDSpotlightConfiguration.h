#pragma once

#include "Platform/Foundation/Object.h"

#include <memory>
#include <string>
#include <vector>

// Which locations' placemarks the kit puts into the system search index,
// and whether to clear the application's indexed items first.
class OVDSpotlightConfiguration : public foundation::Object {
public:
    OVDSpotlightConfiguration() = default;
    static std::shared_ptr<OVDSpotlightConfiguration>
    spotlightConfigurationWithLocationIDs(std::vector<std::string> locationIDs, bool deleteIndexedData);
    std::shared_ptr<OVDSpotlightConfiguration> copy() const;

    const std::vector<std::string>& locationIDs() const { return locationIDs_; }
    void setLocationIDs(std::vector<std::string> ids) { locationIDs_ = std::move(ids); }
    bool deletedIndexedData() const { return deletedIndexedData_; }
    void setDeletedIndexedData(bool value) { deletedIndexedData_ = value; }

    // "<OVDSpotlightConfiguration: 0x…> locationIDs: (…) deleteIndexedData: YES"
    std::string description() const override;

private:
    std::vector<std::string> locationIDs_;
    bool deletedIndexedData_ = false;
};

using OVDSpotlightConfigurationPtr = std::shared_ptr<OVDSpotlightConfiguration>;
