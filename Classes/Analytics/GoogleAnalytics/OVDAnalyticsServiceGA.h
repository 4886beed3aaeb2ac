#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsService.h"
#include "EmbeddedLibs/OAI/OAITracker.h"
#include "Platform/Foundation/Object.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

// The analytics service that turns events into measurement-protocol hits on
// the tracker of its tracking ID (shared with every other user of that ID).
// The globals become custom dimensions of the tracker, so that they ride on
// every later hit: cd1 location ID, cd2 kit version, cd3 organisation ID,
// cd4 vertical, cd5 app type, cd7 organisation and location names.
// Main thread only.
class OVDAnalyticsServiceGA : public foundation::Object, public OVDAnalyticsService {
public:
    using Hit = std::map<std::string, std::string>;

    // Takes the shared dispatcher's tracker of `trackingID` and sets "cd2"
    // on it to the kit's version.
    static std::shared_ptr<OVDAnalyticsServiceGA> serviceWithTrackingID(const std::string& trackingID);
    OVDAnalyticsServiceGA(std::string trackingID, OAITrackerPtr tracker);

    // "GA" followed by the tracking ID.
    std::string identifier() const override { return "GA" + trackingID_; }
    void setGlobal(OVDAnalyticsGlobal index, const std::optional<std::string>& value) override;
    void track(const OVDAnalyticsEventPtr& event) override;
    void setDomain(OVDAnalyticsDomain) override {}

    // The hit of an event, or nullopt when the event makes none.
    std::optional<Hit> hitForEvent(const OVDAnalyticsEventPtr& event) const;

    bool testHarness() const { return testHarness_; }
    // On: hits are kept as testHarnessLastMessage() instead of being sent.
    void setTestHarness(bool on) { testHarness_ = on; }
    const std::optional<Hit>& testHarnessLastMessage() const { return testHarnessLastMessage_; }
    const std::string& trackingID() const { return trackingID_; }
    const OAITrackerPtr& tracker() const { return tracker_; }

    // "Dwell01" ... "Dwell60", "Dwell60+" for a dwell time in seconds.
    static std::string dwellBucket(double seconds);

private:
    std::string orgPlusLocation() const;

    bool testHarness_ = false;
    std::string trackingID_;
    OAITrackerPtr tracker_;
    std::optional<std::string> orgName_;
    std::optional<std::string> locationName_;
    std::optional<Hit> testHarnessLastMessage_;
};
