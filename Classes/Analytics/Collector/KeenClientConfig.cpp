/*
 * Checks and holds the settings an upload needs. The project, read key and authority are fixed at
 * construction and read without a lock; the write key, broker URL and delegate can change at any
 * time, so their accessors lock and hand out copies. uploadURL combines both kinds to give the
 * current destination.
 */
#include "Classes/Analytics/Collector/KeenClientConfig.h"

#include "Classes/Core/Logging/OVLog.h"

std::shared_ptr<KeenClientConfig> KeenClientConfig::make(const std::optional<std::string>& projectID,
                                                         const std::optional<std::string>& writeKey,
                                                         const std::optional<std::string>& readKey,
                                                         const std::optional<std::string>& apiURLAuthority) {
    if (!projectID || projectID->empty()) {
        OVLogError("You must provide a projectID.");
        return nullptr;
    }
    // An absent key passes while an empty one is refused: a configuration may start without a
    // write key and get it later through setWriteKey.
    if (writeKey && writeKey->empty()) {
        OVLogError("Your writeKey cannot be an empty string.");
        return nullptr;
    }
    if (readKey && readKey->empty()) {
        OVLogError("Your readKey cannot be an empty string.");
        return nullptr;
    }
    if (apiURLAuthority && apiURLAuthority->empty()) {
        OVLogError("A URL authority for the API cannot be zero length.");
        return nullptr;
    }
    return std::make_shared<KeenClientConfig>(*projectID, writeKey, readKey,
                                              apiURLAuthority.value_or(kDefaultAPIURLAuthority));
}

KeenClientConfig::KeenClientConfig(std::string projectID, std::optional<std::string> writeKey,
                                   std::optional<std::string> readKey, std::string apiURLAuthority)
    : projectID_(std::move(projectID)), readKey_(std::move(readKey)), apiURLAuthority_(std::move(apiURLAuthority)),
      writeKey_(std::move(writeKey)) {}

std::optional<std::string> KeenClientConfig::writeKey() const {
    foundation::MutexLock lock(mutex_);
    return writeKey_;
}

void KeenClientConfig::setWriteKey(std::optional<std::string> key) {
    foundation::MutexLock lock(mutex_);
    writeKey_ = std::move(key);
}

std::optional<std::string> KeenClientConfig::orvaneBrokerURL() const {
    foundation::MutexLock lock(mutex_);
    return brokerURL_;
}

void KeenClientConfig::setOrvaneBrokerURL(std::optional<std::string> url) {
    foundation::MutexLock lock(mutex_);
    brokerURL_ = std::move(url);
}

// The configuration doesn't own its delegate. This answers null when none was set or the delegate
// is gone, and otherwise a strong reference that keeps it alive while the caller uses it.
std::shared_ptr<KeenBrokerAuthenticationDelegate> KeenClientConfig::authenticationDelegate() const {
    foundation::MutexLock lock(mutex_);
    return delegate_.lock();
}

void KeenClientConfig::setAuthenticationDelegate(std::weak_ptr<KeenBrokerAuthenticationDelegate> delegate) {
    foundation::MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
}

// A broker URL is used exactly as set, with nothing appended. Otherwise project "p1" gives the
// path /3.0/projects/p1/events on the configured authority. No lock is taken here, as the getter
// takes its own and the other parts are const.
std::string KeenClientConfig::uploadURL() const {
    if (auto broker = orvaneBrokerURL()) return *broker;
    return "https://" + apiURLAuthority_ + "/3.0/projects/" + projectID_ + "/events";
}
