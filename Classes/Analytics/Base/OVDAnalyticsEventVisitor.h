/*
 * Declares the double-dispatch interface through which code holding an event by its base type gets
 * at the concrete class. The event classes are only forward declared, so an implementation
 * includes the header of each event whose members it reads.
 */
#pragma once

class OVDAnalyticsCampaignEvent;
class OVDAnalyticsDirectionsEvent;
class OVDAnalyticsHeatMapEvent;
class OVDAnalyticsLifecycleEvent;
class OVDAnalyticsLocationSharingEvent;
class OVDAnalyticsMapEvent;
class OVDAnalyticsScreenViewEvent;
class OVDAnalyticsSearchEvent;
class OVDAnalyticsUserEngagementEvent;

// What a service makes of each kind of event: OVDAnalyticsEvent::accept()
// calls the member for the event's own class.
class OVDAnalyticsEventVisitor {
public:
    virtual ~OVDAnalyticsEventVisitor() = default;

    // The overloads are pure virtual: a visitor that leaves one out stays abstract and can't be
    // instantiated.
    virtual void visit(const OVDAnalyticsCampaignEvent& event) = 0;
    virtual void visit(const OVDAnalyticsDirectionsEvent& event) = 0;
    virtual void visit(const OVDAnalyticsHeatMapEvent& event) = 0;
    virtual void visit(const OVDAnalyticsLifecycleEvent& event) = 0;
    virtual void visit(const OVDAnalyticsLocationSharingEvent& event) = 0;
    virtual void visit(const OVDAnalyticsMapEvent& event) = 0;
    virtual void visit(const OVDAnalyticsScreenViewEvent& event) = 0;
    virtual void visit(const OVDAnalyticsSearchEvent& event) = 0;
    virtual void visit(const OVDAnalyticsUserEngagementEvent& event) = 0;
};
