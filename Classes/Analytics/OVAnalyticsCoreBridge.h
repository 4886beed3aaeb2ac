#pragma once

#include "Classes/Core/Config/OVAnalyticsSetup.h"

// Connects start-up and the resources of the core to the shared analytics
// manager and the legacy analytics controller. OVKitServices::install()
// installs it as the core's OVAnalyticsSetup.
class OVAnalyticsCoreBridge : public OVAnalyticsSetup {
public:
    void resetServices() override;
    void addGAServiceWithID(const std::string& propertyID) override;
    void addKeenServiceWithWriteKey(const std::string& writeKey) override;
    void setDomain(std::uint64_t domain) override;
    void setGlobal(std::uint64_t index, const std::optional<std::string>& value) override;
    void reportDeprecation(const std::string& operation) override;
};
