/*
 * Merges the fixes of several location providers into one best location and passes it, along with
 * errors and headings, to a delegate. startUpdatingLocation either starts the providers at once or
 * has the data manager fetch first; that fetch comes back through locationDataManagerDidFetchData
 * into startProviders, which builds the provider list and replays a cached location. Later fixes
 * arrive in locationProvider, are weighed by bestProviderLocation and, once accepted, go to
 * location_, the per-application cache and the delegate, in that order. The updatingLocation_ flag
 * gates the whole path, so it changes before anything is started or stopped.
 */
#include "Classes/Location/OVLocationManager.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVSimulatedLocationProvider.h"
#include "Classes/Location/OVSystemLocationProvider.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

namespace {

// Seconds between the location's timestamp and now; a location without
// timestamp counts as infinitely old.
double ageOf(const OVLocation& location) {
    if (!location.timestamp()) return std::numeric_limits<double>::infinity();
    // The absolute value makes a timestamp in the future age by its distance: 3 s ahead counts as
    // 3 s old, not as fresher than now.
    return std::fabs(location.timestamp()->timeIntervalSince(foundation::Date::now()));
}

} // namespace

OVLocationManager::OVLocationManager(const std::shared_ptr<const OVEditorKey>& appKey)
    : locationDataManager_(std::make_shared<OVLocationDataManager>(appKey)) {
    // The data manager has refused a null key by now.
    appKey_ = appKey->copy();
}

std::shared_ptr<OVLocationManager> OVLocationManager::create(const std::shared_ptr<const OVEditorKey>& appKey) {
    foundation::assertMainThread();
    std::shared_ptr<OVLocationManager> manager(new OVLocationManager(appKey));
    // Set here and not in the constructor, because a weak reference to the manager needs a
    // shared_ptr that already owns it.
    manager->locationDataManager_->setDelegate(manager->weakSelf<OVLocationManager>());
    cachedLastLocations();
    sharedManagers()->registerManager(manager);
    return manager;
}

OVLocationManager::~OVLocationManager() {
    // This and the shutdown below assert the main thread, so the last reference to a manager has
    // to be released there.
    stopUpdatingHeading();
    // Providers that were left running would go on for good (a beacon
    // provider's timer keeps it alive).
    shutdownProviders();
}

std::shared_ptr<OVLocationManagerRegistry> OVLocationManager::sharedManagers() {
    return OVLocationManagerRegistry::shared();
}

OVEditorKeyMap<OVLocationPtr>& OVLocationManager::cachedLastLocations() {
    // The slot keeps the installed cache; main thread only, like every use.
    return *LastLocations::shared();
}

bool OVLocationManager::headingAvailable() { return OVCompassProvider::headingAvailable(); }

std::shared_ptr<OVLocationDataManager> OVLocationManager::makeDataManager() {
    auto manager = std::make_shared<OVLocationDataManager>(appKey_);
    manager->setDelegate(weakSelf<OVLocationManager>());
    return manager;
}

// Compares by pointer: going from [A, B] to [B, C] shuts down A, leaves B running and adds C
// without starting it here. The list is replaced only after the shutdowns, so until then
// activeLocationProviders() still returns the old one.
void OVLocationManager::setActiveLocationProviders(std::vector<OVLocationProviderPtr> providers) {
    foundation::assertMainThread();
    for (const auto& provider : activeLocationProviders_) {
        if (std::find(providers.begin(), providers.end(), provider) == providers.end()) provider->shutdown();
    }
    activeLocationProviders_ = std::move(providers);
}

void OVLocationManager::shutdownProviders() { setActiveLocationProviders({}); }

OVClientLocationDataPtr OVLocationManager::clientLocationData() const {
    return locationDataManager_->clientLocationData();
}

location::HeadingPtr OVLocationManager::heading() const {
    return compassProvider_ ? compassProvider_->heading() : nullptr;
}

foundation::ErrorPtr OVLocationManager::locationError() const {
    if (activeLocationProviders_.empty()) return ErrorHelpers::_locationNoProvidersAvailable();
    for (const auto& provider : activeLocationProviders_) {
        if (auto error = provider->locationError()) return error;
    }
    return nullptr;
}

std::string OVLocationManager::providerWarningStateDescription() const {
    std::string text = "--------------------\nLocation Manager Warning States:\n";
    for (const auto& provider : activeLocationProviders_) {
        // typeid on a reference to a polymorphic object gives its dynamic class, so the heading
        // names the concrete provider and not the base class.
        const OVLocationProvider& current = *provider;
        text += "\n" + foundation::bareClassName(typeid(current)) + ":\n" + current.warningStateDescription();
    }
    return text + "--------------------";
}

void OVLocationManager::startUpdatingLocation() {
    foundation::assertMainThread();
    if (updatingLocation_) return;
    // Must be set before startProviders(), which returns without doing anything while the flag is
    // false.
    updatingLocation_ = true;
    if (clientLocationData()) {
        startProviders();
    } else {
        // Nothing runs yet; the providers start when the data manager reports its data.
        locationDataManager_->fetchClientLocationData();
    }
}

void OVLocationManager::stopUpdatingLocation() {
    foundation::assertMainThread();
    if (!updatingLocation_) return;
    // Cleared first, so that data still on its way finds the flag false in startProviders() and
    // starts nothing.
    updatingLocation_ = false;
    locationDataManager_->stopFetchingClientLocationData();
    shutdownProviders();
}

void OVLocationManager::startUpdatingHeading() {
    foundation::assertMainThread();
    if (updatingHeading_) return;
    updatingHeading_ = true;
    compassProvider_ = OVCompassProvider::create();
    compassProvider_->setDelegate(weakSelf<OVLocationManager>());
}

void OVLocationManager::stopUpdatingHeading() {
    foundation::assertMainThread();
    if (!updatingHeading_) return;
    updatingHeading_ = false;
    // Detached before the reference is dropped: if something else still holds the provider, its
    // headings no longer reach this manager.
    compassProvider_->setDelegate({});
    compassProvider_.reset();
}

void OVLocationManager::reset() {
    foundation::assertMainThread();
    // Both flags are copied up front because the stop calls below clear them.
    const bool wasUpdatingLocation = updatingLocation_;
    const bool wasUpdatingHeading = updatingHeading_;
    stopUpdatingLocation();
    stopUpdatingHeading();
    // stopUpdatingLocation() returns early when updates are off, so a fetch begun directly on the
    // data manager is stopped here.
    locationDataManager_->stopFetchingClientLocationData();
    locationDataManager_->setDelegate({});
    // Has to come before the restart: a fetch is answered from this cache when the application has
    // an entry, and the old data would return.
    OVLocationDataManager::clearCachedClientLocationData();
    locationDataManager_ = makeDataManager();
    if (wasUpdatingLocation) startUpdatingLocation();
    if (wasUpdatingHeading) startUpdatingHeading();
}

// The order of the result matters, since bestProviderLocation() settles ties and locationError()
// picks its error by it. Beacons on a supporting device plus outdoor areas give [beacon, system];
// data with neither, and without simulation or indoor positioning, gives an empty list, which
// startProviders() reports as an error.
std::vector<OVLocationProviderPtr> OVLocationManager::makeProviders(const OVClientLocationDataPtr& data) {
    const std::weak_ptr<OVLocationProviderDelegate> self = weakSelf<OVLocationManager>();
    std::vector<OVLocationProviderPtr> providers;
    const auto config = Orvane::sharedConfig();
    // Without a shared configuration the choice falls through to the real providers.
    if (config && config->useSimulatedLocation()) {
        OVLogInfo("On simulator; using OVSimulatedLocationProvider");
        providers.push_back(OVSimulatedLocationProvider::create(data, self));
        return providers;
    }
    if (data->appleLocationEnabled()) {
        OVLogInfo("We have Apple Indoor Location available; using OVSystemLocationProvider");
        providers.push_back(OVSystemLocationProvider::create(data, self));
        return providers;
    }
    if (!data->locationBeacons().empty() && OVBeaconLocationProvider::deviceSupportsBeacons()) {
        OVLogInfo("We have beacons and this device supports beacons; using OVBeaconLocationProvider");
        providers.push_back(OVBeaconLocationProvider::create(data, self));
    }
    if (!data->outdoorAreas().empty()) {
        OVLogInfo("We have outdoor areas; using OVSystemLocationProvider");
        providers.push_back(OVSystemLocationProvider::create(data, self));
    }
    return providers;
}

void OVLocationManager::startProviders() {
    // Data can still arrive after the owner stopped (a cache hit is handed
    // over on a later turn of the main queue): nothing may start then.
    const auto data = clientLocationData();
    if (!updatingLocation_ || !data) return;
    setActiveLocationProviders(makeProviders(data));

    const auto& cache = cachedLastLocations();
    if (const auto cached = cache.find(appKey_); cached != cache.end()) {
        // Adopted at once, so location() and the best-location rule see it immediately, while the
        // delegate hears of it on a later turn of the main queue. The block holds the manager
        // weakly and does nothing if it is gone by then.
        location_ = cached->second;
        foundation::DispatchQueue::main()->async([weak = weakSelf<OVLocationManager>(), location = cached->second] {
            if (auto self = weak.lock()) self->updateInitialLocationWithCached(location);
        });
    }
    // Reported within this call, so the delegate gets this error before the cached location queued
    // above.
    if (activeLocationProviders_.empty()) {
        if (auto delegate = this->delegate())
            delegate->locationManager(*this, ErrorHelpers::_locationNoProvidersAvailable());
    }
}

void OVLocationManager::updateInitialLocationWithCached(const OVLocationPtr& location) {
    OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr, "Updating delegate with previously-cached location %@",
               location->description());
    if (auto delegate = this->delegate()) delegate->locationManager(*this, location);
}

// With a current location 3 s old, the result is whatever its own provider now holds, even if
// another provider has a fix 1 s old. At 6 s the active providers compete and the 1 s fix wins.
// While the location is within the limit but has no provider, the result is nullptr and the caller
// keeps what it has.
OVLocationPtr OVLocationManager::bestProviderLocation() const {
    if (location_ && ageOf(*location_) <= StickyProviderInterval) {
        const auto provider = location_->provider();
        return provider ? provider->location() : nullptr;
    }
    OVLocationPtr pick;
    for (const auto& provider : activeLocationProviders_) {
        const auto& candidate = provider->location();
        if (!candidate) continue;
        // The strict comparison keeps the earlier provider on equal ages. Two fixes without
        // timestamps are both infinitely old, so the first stays; a dated one replaces it.
        if (!pick || ageOf(*pick) > ageOf(*candidate)) pick = candidate;
    }
    return pick;
}

bool OVLocationManager::locationDataManagerDidFetchData(OVLocationDataManager& /*manager*/) {
    foundation::assertMainThread();
    startProviders();
    return true;
}

// The reported location is not used directly: updateWithLocation() has already stored it in the
// provider, and the choice is made anew from what the providers hold.
void OVLocationManager::locationProvider(OVLocationProvider& /*provider*/, const OVLocationPtr& /*location*/) {
    foundation::assertMainThread();
    const auto best = bestProviderLocation();
    // Compares pointers, not coordinates. When a provider that lost the choice reports, the best
    // is often still the same object, and the delegate is not told again; a new object at the same
    // position is announced.
    if (!best || best == location_) return;
    location_ = best;
    cachedLastLocations()[appKey_] = best;
    if (auto delegate = this->delegate()) delegate->locationManager(*this, best);
}

void OVLocationManager::locationProvider(OVLocationProvider& provider, const foundation::ErrorPtr& error) {
    foundation::assertMainThread();
    // A null error is logged with an empty text and still passed on.
    OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr, "%@ error: %@", foundation::bareClassName(typeid(provider)),
               error ? error->stringForKey(foundation::LocalizedDescriptionKey).value_or("") : std::string());
    if (auto delegate = this->delegate()) delegate->locationManager(*this, error);
}

// The heading is not stored here; heading() reads it from the compass provider.
void OVLocationManager::compassProvider(OVCompassProvider& /*provider*/, const location::HeadingPtr& heading) {
    foundation::assertMainThread();
    if (auto delegate = this->delegate()) delegate->locationManager(*this, heading);
}
