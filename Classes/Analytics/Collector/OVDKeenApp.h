#pragma once

#include "Platform/Foundation/JSON.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The host application part of a collector context. `appType` 0 is an SDK
// host, any other value a white-label host.
class OVDKeenApp {
public:
    OVDKeenApp(std::optional<std::string> name, std::optional<std::string> version,
               std::optional<std::string> sdkVersion, std::uint64_t appType, std::optional<std::string> bundleId)
        : name_(std::move(name)), version_(std::move(version)), sdkVersion_(std::move(sdkVersion)), appType_(appType),
          bundleId_(std::move(bundleId)) {}

    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& version() const { return version_; }
    const std::optional<std::string>& sdkVersion() const { return sdkVersion_; }
    std::uint64_t appType() const { return appType_; }
    void setAppType(std::uint64_t appType) { appType_ = appType; }
    const std::optional<std::string>& bundleId() const { return bundleId_; }

    // "name", "version", "sdkVersion", "namespace" (the bundle identifier),
    // each only when set, and always "appType": "SDK" or "Whitelabel".
    foundation::JSON toJSON() const;

private:
    std::optional<std::string> name_;
    std::optional<std::string> version_;
    std::optional<std::string> sdkVersion_;
    std::uint64_t appType_;
    std::optional<std::string> bundleId_;
};
