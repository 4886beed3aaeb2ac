#pragma once

#include "Classes/Analytics/Collector/KeenBrokerAuthenticationDelegate.h"
#include "Platform/Foundation/Mutex.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The analytics event client's configuration. The write key, the collect
// URL and the delegate change while uploads run on other threads, so every
// field is read and written under a lock.
class KeenClientConfig {
public:
    // The public event service's host, used only while no collect URL is set.
    static constexpr const char* kDefaultAPIURLAuthority = "api.keen.io";

    // Checks, in this order, logging the first failure and answering null:
    // a missing or empty project ID ("You must provide a projectID."), an
    // empty write key, an empty read key, an empty URL authority.
    static std::shared_ptr<KeenClientConfig> make(const std::optional<std::string>& projectID,
                                                  const std::optional<std::string>& writeKey,
                                                  const std::optional<std::string>& readKey,
                                                  const std::optional<std::string>& apiURLAuthority = std::nullopt);

    KeenClientConfig(std::string projectID, std::optional<std::string> writeKey, std::optional<std::string> readKey,
                     std::string apiURLAuthority);

    const std::string& projectID() const { return projectID_; }
    const std::optional<std::string>& readKey() const { return readKey_; }
    const std::string& apiURLAuthority() const { return apiURLAuthority_; }

    // The Authorization value of uploads. A secret: never logged.
    std::optional<std::string> writeKey() const;
    void setWriteKey(std::optional<std::string> key);
    // The complete URL uploads are posted to; when unset, the project URL
    // of the public event service followed by "/events".
    std::optional<std::string> orvaneBrokerURL() const;
    void setOrvaneBrokerURL(std::optional<std::string> url);
    std::shared_ptr<KeenBrokerAuthenticationDelegate> authenticationDelegate() const;
    void setAuthenticationDelegate(std::weak_ptr<KeenBrokerAuthenticationDelegate> delegate);
    // Where uploads go now.
    std::string uploadURL() const;

private:
    const std::string projectID_;
    const std::optional<std::string> readKey_;
    const std::string apiURLAuthority_;
    mutable foundation::Mutex mutex_;
    std::optional<std::string> writeKey_ GUARDED_BY(mutex_);
    std::optional<std::string> brokerURL_ GUARDED_BY(mutex_);
    std::weak_ptr<KeenBrokerAuthenticationDelegate> delegate_ GUARDED_BY(mutex_);
};

using KeenClientConfigPtr = std::shared_ptr<KeenClientConfig>;
