#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsService.h"
#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"
#include "Classes/Analytics/Collector/KeenBrokerAuthenticationDelegate.h"
#include "Classes/Analytics/Collector/KeenClient.h"
#include "Classes/Analytics/Collector/OVDKeenContext.h"
#include "Classes/Analytics/Collector/OVDKeenTokenStore.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The analytics service of the system's collector: every event becomes a
// message (the context around the event's payload) queued in the analytics
// event client, which uploads when the service asks: after each session
// start, when the application goes to the background or is closed, and
// before a new location's session starts.
//
// The collector takes uploads only with an access token per location: when
// a location becomes current the service installs the stored token (or a
// placeholder) and exchanges the location for a new one; an upload refused
// with 401 exchanges again. Tokens are kept per collector and location in
// OVDKeenTokenStore (a 0600 file) and never logged.
//
// Queued events belong to the collector they were queued for: switching
// the collector (the analytics domain) keeps them for it, and a location
// change uploads first and keeps whatever the collector did not accept.
//
// Main thread only; the client's callbacks arrive on the main queue.
class OVDAnalyticsServiceKeen : public foundation::Object,
                                public OVDAnalyticsService,
                                public KeenBrokerAuthenticationDelegate {
public:
    using Message = foundation::JSON;

    // A service on the shared event client.
    static std::shared_ptr<OVDAnalyticsServiceKeen> serviceWithWriteKey(const std::string& writeKey);
    static std::shared_ptr<OVDAnalyticsServiceKeen> create(const std::string& writeKey, KeenClientPtr client);

    // "KEEN" followed by the write key given at creation.
    std::string identifier() const override { return "KEEN" + writeKey_; }
    void setGlobal(OVDAnalyticsGlobal index, const std::optional<std::string>& value) override;
    void track(const OVDAnalyticsEventPtr& event) override;
    void setDomain(OVDAnalyticsDomain domain) override;
    void authenticateSessionWithCompletionHandler(std::function<void(foundation::ErrorPtr)> completion) override;

    void setBaseURL(const std::string& url);
    void startSessionWithLocationID(const std::string& locationID);
    void sessionStartEvent();
    Message createMessageWithPayload(const foundation::JSON& payload, const std::string& collection,
                                     const std::string& schema, bool anonymous);
    void sendMessage(const Message& message);
    // The payload of an event, or null when it makes none.
    std::shared_ptr<OVDKeenPayload> payloadForEvent(const OVDAnalyticsEventPtr& event);

    // The access token of the collector's answer to a token exchange (a JSON
    // object): its "access_token", or nullopt when there is none or it is
    // not a header value that can be sent (empty, or anything but visible
    // ASCII).
    static std::optional<std::string> accessTokenFromReply(const foundation::JSON& reply);

    std::string storageKeyForLocation(const std::string& locationID) const { return brokerEndpoint_ + locationID; }
    void setKey(const std::optional<std::string>& key, const std::optional<std::string>& locationID);
    std::optional<std::string> getKeyForLocation(const std::optional<std::string>& locationID) const;

    const std::string& baseURL() const { return baseURL_; }
    const std::string& brokerEndpoint() const { return brokerEndpoint_; }
    const std::string& collectionEndpoint() const { return collectionEndpoint_; }
    std::uint64_t sessionStartRetries() const { return sessionStartRetries_; }
    OVDKeenContext& context() { return *context_; }
    const KeenClientPtr& client() const { return client_; }
    bool testHarness() const { return testHarness_; }
    void setTestHarness(bool on) { testHarness_ = on; }
    // The last message made in capture mode, or null.
    const Message* testHarnessLastMessage() const { return testHarnessLastMessage_.get(); }
    const OVDKeenTokenStore& tokenStore() const { return tokens_; }

private:
    OVDAnalyticsServiceKeen(std::string writeKey, KeenClientPtr client);
    void install();
    void exchangeFinished(const std::string& locationID, const foundation::JSON* reply, int status,
                          const foundation::ErrorPtr& error);

    bool testHarness_ = false;
    std::string writeKey_;
    std::unique_ptr<OVDKeenContext> context_;
    std::string baseURL_;
    std::string brokerEndpoint_;
    std::string collectionEndpoint_;
    std::uint64_t sessionStartRetries_ = 0;
    std::shared_ptr<const Message> testHarnessLastMessage_;
    KeenClientPtr client_;
    OVDKeenTokenStore tokens_;
};
