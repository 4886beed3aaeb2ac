#pragma once

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVCompassProvider.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManagerDelegate.h"
#include "Classes/Location/OVLocationManagerRegistry.h"
#include "Classes/Location/OVLocationProvider.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Location/Heading.h"

#include <memory>
#include <string>
#include <vector>

// The error user-info keys OVErrorCanBeResolvedInSettingsKey
// ("canBeResolvedInSettings") and OVErrorForDebuggingKey ("forDebugging")
// come with ErrorHelpers.h.

// The per-application source of the user's position. It gets the
// application's client location data through its own data manager, runs the
// providers that can work for the application on this device and hands one
// best location at a time to its delegate; it also relays compass headings.
//
// Providers, chosen from the client data each time it arrives: only the
// simulated provider when the shared configuration asks for simulated
// locations; otherwise only the system provider when the venue has the
// platform's indoor positioning; otherwise the beacon provider (location
// beacons on a device that supports them) followed by the system provider
// (outdoor areas).
//
// Best location: while the current location is at most 5 s old, only its
// provider's newer fixes are taken; after that the freshest fix of the
// active providers wins (ties: the earlier provider). Each accepted location
// is kept per application in a process-wide cache, which a new manager of
// the same application starts with.
//
// Every manager enters the process-wide registry (sharedManagers()) when it
// is created. Main thread only; OVGetLocation (OVGetLocation.h) is the
// blocking query for other threads.
class OVLocationManager : public foundation::Object,
                          public OVLocationProviderDelegate,
                          public OVLocationDataManagerDelegate,
                          public OVCompassProviderDelegate {
public:
    // A location is taken from its provider alone while it is at most this
    // many seconds old.
    static constexpr double StickyProviderInterval = 5.0;

    // initWithApp: creates the data manager for the key (a null key throws
    // NSInvalidArgumentException) and registers the new manager.
    static std::shared_ptr<OVLocationManager> create(const std::shared_ptr<const OVEditorKey>& appKey);
    // Stops heading updates and shuts down providers still running.
    ~OVLocationManager() override;
    OVLocationManager(const OVLocationManager&) = delete;
    OVLocationManager& operator=(const OVLocationManager&) = delete;

    // The live managers, in creation order, held weakly; the same list on
    // every call.
    static std::shared_ptr<OVLocationManagerRegistry> sharedManagers();
    // The last location accepted by any manager, per application key: one
    // cache installed for the process, never cleared, not even by reset().
    // A test starts from an empty one with LastLocations::Scope.
    struct LastLocations : OVEditorKeyMap<OVLocationPtr>, foundation::Installable<LastLocations> {};
    // The installed cache.
    static OVEditorKeyMap<OVLocationPtr>& cachedLastLocations();
    static bool headingAvailable();

    const OVEditorKeyPtr& appKey() const { return appKey_; }
    std::shared_ptr<OVLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OVLocationManagerDelegate> delegate) {
        foundation::assertMainThread();
        delegate_ = std::move(delegate);
    }
    // The current best location; kept across stops and restarts.
    const OVLocationPtr& location() const { return location_; }
    const std::shared_ptr<OVLocationDataManager>& locationDataManager() const { return locationDataManager_; }
    bool updatingLocation() const { return updatingLocation_; }
    bool updatingHeading() const { return updatingHeading_; }
    // The running providers; their order decides ties and which error is
    // reported.
    const std::vector<OVLocationProviderPtr>& activeLocationProviders() const { return activeLocationProviders_; }
    // Replaces the list; providers left out of it are shut down.
    void setActiveLocationProviders(std::vector<OVLocationProviderPtr> providers);
    // Exists only while heading updates are on.
    const OVCompassProviderPtr& compassProvider() const { return compassProvider_; }

    // The data manager's data; nullptr until fetched.
    OVClientLocationDataPtr clientLocationData() const;
    // The compass provider's latest heading; nullptr while heading updates
    // are off.
    location::HeadingPtr heading() const;
    // Without active providers the no-providers error (3003, for debugging);
    // otherwise the first standing error of the active providers, in order,
    // or nullptr.
    foundation::ErrorPtr locationError() const;
    // Every active provider's warning states under its class name.
    std::string providerWarningStateDescription() const;

    // Sets updatingLocation and starts the providers, fetching the client
    // data first when it is not there yet. No effect when already updating.
    void startUpdatingLocation();
    // Stops fetching and shuts the providers down; the location stays. No
    // effect when not updating.
    void stopUpdatingLocation();
    void startUpdatingHeading();
    void stopUpdatingHeading();
    // Stops what runs, drops every application's fetched client data,
    // replaces the data manager and restarts location then heading updates
    // where they were on (so the client data is fetched anew).
    void reset();

    // The candidate of the best-location rule, or nullptr.
    OVLocationPtr bestProviderLocation() const;

    // OVLocationDataManagerDelegate: starts the providers (while updating).
    bool locationDataManagerDidFetchData(OVLocationDataManager& manager) override;
    // OVLocationProviderDelegate: runs the best-location rule.
    void locationProvider(OVLocationProvider& provider, const OVLocationPtr& location) override;
    // OVLocationProviderDelegate: logs the error and passes it on unchanged.
    void locationProvider(OVLocationProvider& provider, const foundation::ErrorPtr& error) override;
    // OVCompassProviderDelegate: passes the heading on.
    void compassProvider(OVCompassProvider& provider, const location::HeadingPtr& heading) override;

private:
    explicit OVLocationManager(const std::shared_ptr<const OVEditorKey>& appKey);
    std::shared_ptr<OVLocationDataManager> makeDataManager();
    void startProviders();
    std::vector<OVLocationProviderPtr> makeProviders(const OVClientLocationDataPtr& data);
    void updateInitialLocationWithCached(const OVLocationPtr& location);
    void shutdownProviders();

    OVEditorKeyPtr appKey_;
    std::weak_ptr<OVLocationManagerDelegate> delegate_;
    OVLocationPtr location_;
    std::shared_ptr<OVLocationDataManager> locationDataManager_;
    bool updatingLocation_ = false;
    bool updatingHeading_ = false;
    std::vector<OVLocationProviderPtr> activeLocationProviders_;
    OVCompassProviderPtr compassProvider_;
};

using OVLocationManagerPtr = std::shared_ptr<OVLocationManager>;
