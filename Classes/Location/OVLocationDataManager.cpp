/*
 * Gets the client location data of one application, from a cache shared by all data managers or by
 * a request, and tells the delegate when it is there. A fetch stays wanted until it is stopped;
 * the fetching flag and the pending request together decide whether a load does anything. A
 * failure schedules a timer that loads again, with growing delays. Callbacks and timers hold the
 * manager weakly, so it may be released while they are pending.
 */
#include "Classes/Location/OVLocationDataManager.h"

#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Timer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

// didFail() doubles the interval before using it, so after a success the first retry waits 4
// seconds, not 2.
constexpr double kInitialRetryInterval = 2;
constexpr double kMaximumRetryInterval = 30;
const char* const kNilAppKeyReason = "You must call -[OVLocationManager initWithApp:] with a non-nil app key.";

} // namespace

OVEditorKeyMap<OVClientLocationDataPtr>& OVLocationDataManager::cachedClientLocationData() {
    // The slot keeps the installed cache; main thread only, like every use.
    return *ClientLocationDataCache::shared();
}

// Managers that already took their data keep it; only later loads have to request it again.
void OVLocationDataManager::clearCachedClientLocationData() { cachedClientLocationData().clear(); }

OVLocationDataManager::OVLocationDataManager(const std::shared_ptr<const OVEditorKey>& appKey) {
    Orvane::assertConfigured();
    if (!appKey) throw foundation::Exception(foundation::InvalidArgumentException, kNilAppKeyReason);
    appKey_ = appKey->copy();
}

// Ends in the exception for a missing key once the configuration check has passed, so no manager
// is made without a key.
OVLocationDataManager::OVLocationDataManager() : OVLocationDataManager(nullptr) {}

OVLocationDataManager::~OVLocationDataManager() {
    for (const auto& weakTimer : retryTimers_)
        if (auto timer = weakTimer.lock()) timer->invalidate();
}

// shared_from_this() needs a shared owner, so loading cannot be started from the constructor or
// the destructor.
std::weak_ptr<OVLocationDataManager> OVLocationDataManager::weakSelf() {
    return std::static_pointer_cast<OVLocationDataManager>(shared_from_this());
}

// The flag stays set after data has arrived, so a further call does nothing until
// stopFetchingClientLocationData() clears it.
void OVLocationDataManager::fetchClientLocationData() {
    if (fetching_) return;
    fetching_ = true;
    loadClientLocationData();
}

void OVLocationDataManager::stopFetchingClientLocationData() {
    // Cleared before the cancel. Retry timers are left to run: one that fires while the flag is
    // clear returns from loadClientLocationData() without a request.
    fetching_ = false;
    if (clientLocationDataRequest_) clientLocationDataRequest_->cancel();
    clientLocationDataRequest_ = nullptr;
}

void OVLocationDataManager::loadClientLocationData() {
    if (!fetching_ || clientLocationDataRequest_) return;
    auto weak = weakSelf();
    auto& cache = cachedClientLocationData();
    if (cache.find(appKey_) != cache.end()) {
        // Answers in a later turn of the main queue, so the delegate is not called from inside the
        // fetch call. The cache is looked up again there because it may have been cleared in
        // between; the data is then null and the delegate is still told.
        foundation::DispatchQueue::main()->async([weak] {
            auto self = weak.lock();
            if (!self) return;
            auto& cached = cachedClientLocationData();
            auto entry = cached.find(self->appKey_);
            self->clientLocationData_ = entry != cached.end() ? entry->second : nullptr;
            OVDAnalyticsManager::sharedManager()->addCustomDimensionsForLocationID(
                self->appKey_->identifier(),
                self->clientLocationData_ ? self->clientLocationData_->JSON() : foundation::JSON());
            if (auto delegate = self->delegate()) delegate->locationDataManagerDidFetchData(*self);
        });
        return;
    }
    // Numbers the request so that didFail() can tell a late failure of an earlier one from a
    // failure of the current one.
    const auto number = ++requestNumber_;
    clientLocationDataRequest_ = OVClientLocationData::getClientLocationDataForApp(
        appKey_,
        [weak](const OVClientLocationDataPtr& data) {
            if (auto self = weak.lock()) self->didFetch(data);
        },
        [weak, number](const foundation::ErrorPtr& error) {
            if (auto self = weak.lock()) self->didFail(error, number);
        });
}

// The data must not be null, since the log line reads it. The cache and the member are both filled
// before the delegate is told, so it can read them from its callback.
void OVLocationDataManager::didFetch(const OVClientLocationDataPtr& data) {
    OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr,
               "Fetched client location data for app %@: %@ location beacons, %@ proximity beacons, %@ outdoor areas "
               "and %@ indoor levels on %@ maps.",
               appKey_->identifier(), data->locationBeacons().size(), data->proximityBeacons().size(),
               data->outdoorAreas().size(), data->appleLocationMaps().size(), data->outdoorAreaMaps().size());
    cachedClientLocationData()[appKey_] = data;
    clientLocationDataRetryInterval_ = kInitialRetryInterval;
    clientLocationData_ = data;
    if (auto delegate = this->delegate()) delegate->locationDataManagerDidFetchData(*this);
}

void OVLocationDataManager::didFail(const foundation::ErrorPtr& error, unsigned long long request) {
    // Starting from 2, successive failures wait 4, 8, 16, 30 and again 30 seconds.
    clientLocationDataRetryInterval_ = std::min(clientLocationDataRetryInterval_ * 2, kMaximumRetryInterval);
    OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr,
               "Failed fetching client location data. Retrying in %@ seconds. Error: %@",
               clientLocationDataRetryInterval_, error ? error->localizedDescription() : std::string("(null)"));
    auto weak = weakSelf();
    auto timer = foundation::Timer::scheduledTimer(clientLocationDataRetryInterval_, false, [weak](foundation::Timer&) {
        if (auto self = weak.lock()) self->loadClientLocationData();
    });
    // Drops timers that have fired or are gone, so the list does not grow with every failure; the
    // destructor invalidates those left.
    std::erase_if(retryTimers_, [](const std::weak_ptr<foundation::Timer>& pending) {
        auto strong = pending.lock();
        return !strong || !strong->isValid();
    });
    retryTimers_.push_back(timer);
    // If request 1 is cancelled and request 2 started, a late failure of 1 must not clear the
    // pointer to 2: a load would then send another request beside it. Clearing it for the current
    // request lets the retry pass the check in loadClientLocationData().
    if (request == requestNumber_) clientLocationDataRequest_ = nullptr;
}
