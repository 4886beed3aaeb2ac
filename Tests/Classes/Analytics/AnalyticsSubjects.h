/*
 * Makes pointers for tests to pass around as analytics subjects and answers questions about them
 * from recorded facts. location, campaign and route each create a pointer and store its facts
 * under that address; the matching lookup methods take a reference and use only its address as the
 * key.
 */
#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"

#include <map>
#include <memory>

// Locations, campaigns and routes are classes of libraries above analytics.
// These tests make stand-ins: pointers that a test reader knows by address
// and answers facts for; nothing ever reads through them.
class AnalyticsSubjects : public OVDAnalyticsSubjectReader {
public:
    std::shared_ptr<OVLocation> location(OVDAnalyticsLocationFacts facts) {
        auto token = stand_in<OVLocation>();
        locations_[token.get()] = facts;
        return token;
    }
    std::shared_ptr<OVCampaign> campaign(OVDAnalyticsCampaignFacts facts) {
        auto token = stand_in<OVCampaign>();
        campaigns_[token.get()] = facts;
        return token;
    }
    std::shared_ptr<OVRoute> route(OVDAnalyticsRouteFacts facts) {
        auto token = stand_in<OVRoute>();
        routes_[token.get()] = facts;
        return token;
    }

    std::optional<OVDAnalyticsLocationFacts> locationFacts(const OVLocation& location) const override {
        return find(locations_, &location);
    }
    std::optional<OVDAnalyticsCampaignFacts> campaignFacts(const OVCampaign& campaign) const override {
        return find(campaigns_, &campaign);
    }
    std::optional<OVDAnalyticsRouteFacts> routeFacts(const OVRoute& route) const override {
        return find(routes_, &route);
    }

private:
    template <class T>
    std::shared_ptr<T> stand_in() {
        // The aliasing constructor shares ownership of the int while exposing its address as a T*,
        // so releasing the last owner destroys an int and never a T.
        auto holder = std::make_shared<int>(0);
        holders_.push_back(holder);
        return std::shared_ptr<T>(holder, reinterpret_cast<T*>(holder.get()));
    }
    template <class Map, class Key>
    static std::optional<typename Map::mapped_type> find(const Map& map, const Key* key) {
        // An address that was not registered here yields nullopt; otherwise the caller gets a copy
        // of the facts.
        auto found = map.find(key);
        if (found == map.end()) return std::nullopt;
        return found->second;
    }

    // Keeps every int alive as long as this object, so an address is not reused after a test drops
    // its pointer and cannot pick up another subject's facts.
    std::vector<std::shared_ptr<int>> holders_;
    std::map<const OVLocation*, OVDAnalyticsLocationFacts> locations_;
    std::map<const OVCampaign*, OVDAnalyticsCampaignFacts> campaigns_;
    std::map<const OVRoute*, OVDAnalyticsRouteFacts> routes_;
};
