#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVClientLocationData.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <vector>

namespace foundation {
class Timer;
}

class OVLocationDataManager;

class OVLocationDataManagerDelegate {
public:
    virtual ~OVLocationDataManagerDelegate() = default;
    // Optional: false when not implemented.
    virtual bool locationDataManagerDidFetchData(OVLocationDataManager& /*manager*/) { return false; }
};

// Gets one application's client location data and keeps it: from the
// process-wide cache when another manager of the application already has
// it, otherwise from the editor service, retrying failed requests after 4,
// 8, 16 and then every 30 seconds until it succeeds or is stopped. Main
// thread and main run loop only. Made with std::make_shared: its requests
// and retries call back through weak references to it.
class OVLocationDataManager : public foundation::Object {
public:
    // The process-wide application key → data cache: one installed for the
    // process; a test starts from an empty one with ClientLocationDataCache::Scope.
    struct ClientLocationDataCache : OVEditorKeyMap<OVClientLocationDataPtr>,
                                     foundation::Installable<ClientLocationDataCache> {};
    // The installed cache.
    static OVEditorKeyMap<OVClientLocationDataPtr>& cachedClientLocationData();
    static void clearCachedClientLocationData();

    // Makes sure the kit is configured; a null key throws
    // NSInvalidArgumentException. Nothing is fetched yet.
    explicit OVLocationDataManager(const std::shared_ptr<const OVEditorKey>& appKey);
    // Always throws, as with a null key.
    OVLocationDataManager();
    ~OVLocationDataManager() override;

    bool fetching() const { return fetching_; }
    const OVEditorKeyPtr& appKey() const { return appKey_; }
    // The request in flight or the last successful one; null when none was
    // sent or after a failure.
    const OVSessionOperationPtr& clientLocationDataRequest() const { return clientLocationDataRequest_; }
    double clientLocationDataRetryInterval() const { return clientLocationDataRetryInterval_; }
    std::shared_ptr<OVLocationDataManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OVLocationDataManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    const OVClientLocationDataPtr& clientLocationData() const { return clientLocationData_; }

    // Does nothing when already fetching; otherwise starts and runs one load.
    void fetchClientLocationData();
    // Cancels the request in flight; the data stays.
    void stopFetchingClientLocationData();
    // One load step: only while fetching and without a request.
    void loadClientLocationData();

private:
    void didFetch(const OVClientLocationDataPtr& data);
    void didFail(const foundation::ErrorPtr& error, unsigned long long request);
    std::weak_ptr<OVLocationDataManager> weakSelf();

    bool fetching_ = false;
    OVEditorKeyPtr appKey_;
    OVSessionOperationPtr clientLocationDataRequest_;
    // Counts the requests sent, so that the late failure of a cancelled one
    // does not drop the request that replaced it.
    unsigned long long requestNumber_ = 0;
    // Pending delayed load steps; a manager that goes away cancels them.
    std::vector<std::weak_ptr<foundation::Timer>> retryTimers_;
    double clientLocationDataRetryInterval_ = 2;
    std::weak_ptr<OVLocationDataManagerDelegate> delegate_;
    OVClientLocationDataPtr clientLocationData_;
};
