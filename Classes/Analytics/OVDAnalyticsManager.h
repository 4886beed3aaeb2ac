#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsService.h"
#include "Classes/Core/Config/OVAnalyticsSetup.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/Object.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The one place through which the kit reports usage. track() hands each
// event, unchanged, to every registered service in registration order. The
// manager also keeps the global values and the analytics domain; a service
// receives them when it is registered and whenever they change, so that
// registering a service is all a convenience that creates one has to do.
//
// From its creation the manager tracks a lifecycle event for three
// application notifications: will enter foreground (opened), will resign
// active (backgrounded) and will terminate (force-closed).
//
// Main thread only; services are called synchronously.
//
// One manager is installed for the process (made by create() until a host
// installs another); a test installs a fresh one with
// OVDAnalyticsManager::Scope.
class OVDAnalyticsManager : public foundation::Object, public foundation::Installable<OVDAnalyticsManager> {
public:
    // The installed manager.
    static std::shared_ptr<OVDAnalyticsManager> sharedManager() { return shared(); }
    // A separate manager with no services, no globals and domain 0.
    static std::shared_ptr<OVDAnalyticsManager> create();
    // What Installable makes: create().
    static std::shared_ptr<OVDAnalyticsManager> makeInstalledDefault() { return create(); }
    ~OVDAnalyticsManager() override;

    // A null event is logged as an error and goes nowhere.
    void track(const OVDAnalyticsEventPtr& event);
    // Stores the value (nullopt clears the index) and passes it on to every
    // service, cleared values included.
    void setGlobal(OVDAnalyticsGlobal index, const std::optional<std::string>& value);
    // Stores and passes on a domain that differs from the current one.
    void setDomain(OVDAnalyticsDomain domain);
    // Sets globals 0, 5, 1, 3 and 2, in that order, from the location data's
    // "org_id", "vertical" ("None" when missing), "org_name",
    // "location_name" and `locationID`. A value that is not a string counts
    // as missing and clears its global.
    void addCustomDimensionsForLocationID(const std::string& locationID, const foundation::JSON& json);

    // Replays the globals (by ascending index) and the domain into the
    // service, then appends it; the same service may be registered twice.
    // A null service is ignored.
    void add(const OVDAnalyticsServicePtr& service);
    // Registers a new Google Analytics service for the tracking ID
    // (OVDAnalyticsServiceGA::serviceWithTrackingID) with add().
    void addGAServiceWithID(const std::string& trackingID);
    // Registers a new collector service with that initial write key
    // (OVDAnalyticsServiceKeen::serviceWithWriteKey) with add().
    void addKeenServiceWithWriteKey(const std::string& writeKey);
    // Removes the first registered service whose identifier equals the
    // argument's.
    void remove(const OVDAnalyticsServicePtr& service);
    // Removes every service; globals and domain stay.
    void resetServices();

    const std::vector<OVDAnalyticsServicePtr>& services() const { return services_; }
    const std::map<OVDAnalyticsGlobal, std::string>& globals() const { return globals_; }
    OVDAnalyticsDomain domain() const { return domain_; }

    void applicationWillEnterForeground(const foundation::Notification& notification);
    void appWillResignActive(const foundation::Notification& notification);
    void appWillTerminate(const foundation::Notification& notification);

private:
    OVDAnalyticsManager() = default;
    void observeApplication();

    std::vector<OVDAnalyticsServicePtr> services_;
    std::map<OVDAnalyticsGlobal, std::string> globals_;
    OVDAnalyticsDomain domain_ = OVDAnalyticsDomainProduction;
};
