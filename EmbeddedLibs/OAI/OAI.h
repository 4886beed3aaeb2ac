#pragma once

#include "EmbeddedLibs/OAI/OAITrackerImp.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Network/DataTaskLoader.h"

#include <map>
#include <memory>
#include <string>

// The measurement-protocol dispatcher: one tracker per tracking ID, and the
// uploads of their queued hits every 30 s (a run-loop timer) and when the
// application enters the background.
//
// One dispatcher is installed for the process (create() until a host
// installs another); a test installs its own with OAI::Scope. Main thread
// only, apart from the trackers' send().
class OAI : public foundation::Installable<OAI>, public std::enable_shared_from_this<OAI> {
public:
    static constexpr double kDispatchInterval = 30.0;
    // The public collection endpoint of the measurement protocol.
    static constexpr const char* kDefaultCollectionURL = "https://www.google-analytics.com/batch";

    static std::shared_ptr<OAI> sharedInstance() { return shared(); }
    // A dispatcher with no trackers, its timer scheduled and the background
    // notification observed.
    static std::shared_ptr<OAI> create();
    static std::shared_ptr<OAI> makeInstalledDefault() { return create(); }
    ~OAI();

    // The tracker of `trackingID`, made on first use; the first one made
    // since the last reset becomes the default tracker.
    std::shared_ptr<OAITrackerImp> trackerWithTrackingId(const std::string& trackingID);
    OAITrackerImpPtr defaultTracker() const;
    std::map<std::string, OAITrackerImpPtr> trackers() const;
    // Asks every tracker to upload its queued hits.
    void dispatch();
    // Forgets every tracker: later calls for an ID make a new one.
    void resetCurrentTrackers();
    void applicationDidEnterBackground(const foundation::Notification& notification);

    // Where batches are posted.
    std::string collectionURL() const;
    void setCollectionURL(std::string url);

private:
    OAI();
    void start();

    mutable foundation::Mutex mutex_;
    std::map<std::string, OAITrackerImpPtr> trackers_ GUARDED_BY(mutex_);
    OAITrackerImpPtr defaultTracker_ GUARDED_BY(mutex_);
    std::string collectionURL_ GUARDED_BY(mutex_) = kDefaultCollectionURL;
    std::shared_ptr<net::DataTaskLoader> loader_;
    foundation::TimerPtr timer_;
    std::shared_ptr<int> observerToken_ = std::make_shared<int>(0);
};
