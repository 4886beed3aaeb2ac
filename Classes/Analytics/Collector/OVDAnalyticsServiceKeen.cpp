/*
 * Turns analytics events into collector messages and hands them to a KeenClient for queueing and
 * upload. track() has a visitor build the payload, createMessageWithPayload() adds the current
 * context, and sendMessage() queues the result. Beside this runs the session: a changed location
 * first uploads what is queued, then installs a write key for the new one, exchanges the location
 * ID for a token at the broker and queues a session start event. Both paths share context_, the
 * client and the retry counter.
 */
#include "Classes/Analytics/Collector/OVDAnalyticsServiceKeen.h"

#include "Classes/Analytics/Base/OVDAnalyticsCampaignEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"
#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsLifecycleEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsLocationSharingEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsScreenViewEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsSearchEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"
#include "Classes/Analytics/Base/OVDAnalyticsUserEngagementEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenCampaignEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenDirectionsEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenHeatMapEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenLifecycleEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenLocationSharingEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenMapEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenScreenViewEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenSearchEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenUserEngagementEvent.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Network/DataTaskLoader.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr const char* kErrorDomain = "OVDAnalyticsServiceKeen";
constexpr const char* kExchangePath = "/api/v1/tokens/exchange";
constexpr const char* kCollectPath = "/api/v1/events/collect";
constexpr int kMaxUploadAttempts = 5;

// A missing bundle, a missing key and a value that is not a string give nullopt, so a numeric
// entry does not raise a JSON type error.
std::optional<std::string> infoString(const char* key) {
    auto bundle = foundation::Bundle::main();
    auto value = bundle ? bundle->objectForInfoDictionaryKey(key) : std::nullopt;
    if (value && value->is_string()) return value->get<std::string>();
    return std::nullopt;
}

std::unique_ptr<OVDKeenContext> makeContext() {
    auto os = OVDKeenOS::modelWithName("ios", foundation::Device::current()->systemVersion());
    auto app = std::make_shared<OVDKeenApp>(infoString("CFBundleName"), infoString("CFBundleVersion"),
                                            std::string(Orvane::kVersion), 0, infoString("CFBundleIdentifier"));
    return std::make_unique<OVDKeenContext>(foundation::Device::current()->identifierForVendor().uuidString(),
                                            foundation::Locale::preferredLanguages().front(), std::move(os),
                                            std::move(app), OVDKeenOrvane::modelWithVersion("v1"));
}

// The collector derives its date fields from the context's timestamp.
foundation::JSON dateTimeAddOn() {
    // The input path points into the "context" object that createMessageWithPayload() puts in the
    // message, so the two must keep the same names.
    return {{"keen",
             {{"addons", foundation::JSON::array({{{"name", "keen:date_time_parser"},
                                                   {"input", {{"date_time", "context.timestamp"}}},
                                                   {"output", "context.timestampInfo"}}})}}}};
}

// The codes equal the event types for 2 and 3 and lie one below them from 5 on: type 6 is sent as
// 5. Types 1 and 4 have no entry and give no payload. track() compares the event types, not these
// codes.
std::shared_ptr<OVDKeenPayload> lifecyclePayload(const OVDAnalyticsLifecycleEvent& event) {
    if (event.type() == 0) return OVDKeenLifecycleEvent::eventWithURL(event.url());
    // Lifecycle types of the analytics events and their collector codes.
    static const std::map<std::int64_t, std::int64_t> codes = {{2, 2}, {3, 3}, {5, 4},  {6, 5},  {7, 6},
                                                               {8, 7}, {9, 8}, {10, 9}, {11, 10}};
    auto found = codes.find(event.type());
    return found == codes.end() ? nullptr : OVDKeenLifecycleEvent::eventWithType(found->second);
}

std::shared_ptr<OVDKeenPayload> locationSharingPayload(const OVDAnalyticsLocationSharingEvent& event) {
    if (event.type() < 0 || event.type() > 6) return nullptr;
    return std::make_shared<OVDKeenLocationSharingEvent>(event.type());
}

// A kind whose required field is absent gives null, and track() then sends nothing. Types 3 and 4
// build the same payload, so the collector cannot tell them apart.
std::shared_ptr<OVDKeenPayload> userEngagementPayload(const OVDAnalyticsUserEngagementEvent& event) {
    using Payload = OVDKeenUserEngagementEvent;
    const auto& identifier = event.identifier();
    const auto& mapID = event.mapID();
    switch (event.type()) {
    case 0: return identifier ? Payload::tabPressed(identifier) : nullptr;
    case 1: return identifier ? Payload::tilePressed(identifier) : nullptr;
    case 2: return event.placemark() && mapID ? Payload::placemarkTapped(event.placemark(), mapID) : nullptr;
    case 3:
    case 4: return identifier && mapID ? Payload::customPlacemarkTappedWithName(identifier, mapID) : nullptr;
    case 5: return mapID ? Payload::userLocationTappedWithMapID(mapID) : nullptr;
    case 6: return event.campaign() ? Payload::notificationTapped(event.campaign()) : nullptr;
    default: return nullptr;
    }
}

// The collector's payload of an event (null when it makes none) and, for a
// location update, the location the context's map follows.
class PayloadMaker : public OVDAnalyticsEventVisitor {
public:
    // Stays null unless a visit sets it, and no visit clears both fields first, so each event
    // needs a maker of its own.
    std::shared_ptr<OVDKeenPayload> payload;
    std::shared_ptr<OVLocation> heatMapLocation;

    void visit(const OVDAnalyticsCampaignEvent& event) override {
        auto summary = OVDKeenCampaign::campaignFrom(event.campaign());
        if (event.type() == 0) payload = OVDKeenCampaignEvent::triggerWithCampaign(summary, event.beaconID());
        if (event.type() == 1)
            payload = OVDKeenCampaignEvent::regionExitWithCampaign(summary, event.beaconID(), event.dwellTime());
    }
    void visit(const OVDAnalyticsDirectionsEvent& event) override {
        if (event.type() < 0 || event.type() > 2) return;
        payload = std::make_shared<OVDKeenDirectionsEvent>(event.type(), event.route());
    }
    void visit(const OVDAnalyticsHeatMapEvent& event) override {
        // Noted before the check below, since track() needs the location for the context's map
        // even when no payload is made.
        heatMapLocation = event.location();
        if (!event.location() || event.type() != 0) return;
        payload = OVDKeenHeatMapEvent::eventWithLocation(event.location());
    }
    void visit(const OVDAnalyticsLifecycleEvent& event) override { payload = lifecyclePayload(event); }
    void visit(const OVDAnalyticsLocationSharingEvent& event) override { payload = locationSharingPayload(event); }
    void visit(const OVDAnalyticsMapEvent& event) override {
        if (!event.mapID() || event.type() != 0) return;
        payload = OVDKeenMapEvent::viewWithMapID(event.mapID());
    }
    void visit(const OVDAnalyticsScreenViewEvent& event) override {
        if (!event.screenName() || event.type() != 0) return;
        payload = OVDKeenScreenViewEvent::eventWithScreenName(event.screenName());
    }
    void visit(const OVDAnalyticsSearchEvent& event) override {
        if (!event.query() || event.type() != 0) return;
        payload = OVDKeenSearchEvent::eventWithQuery(event.query());
    }
    void visit(const OVDAnalyticsUserEngagementEvent& event) override { payload = userEngagementPayload(event); }
};

} // namespace

std::shared_ptr<OVDAnalyticsServiceKeen> OVDAnalyticsServiceKeen::serviceWithWriteKey(const std::string& writeKey) {
    return create(writeKey, KeenClient::sharedClient());
}

// Construction takes two steps because install() passes a shared pointer to the service on to the
// client's config, and that pointer can exist only once the constructor has returned and `service`
// owns the object.
std::shared_ptr<OVDAnalyticsServiceKeen> OVDAnalyticsServiceKeen::create(const std::string& writeKey,
                                                                         KeenClientPtr client) {
    foundation::assertMainThread();
    std::shared_ptr<OVDAnalyticsServiceKeen> service(new OVDAnalyticsServiceKeen(writeKey, std::move(client)));
    service->install();
    return service;
}

OVDAnalyticsServiceKeen::OVDAnalyticsServiceKeen(std::string writeKey, KeenClientPtr client)
    : writeKey_(std::move(writeKey)), context_(makeContext()), client_(std::move(client)) {}

// The config is set first because setBaseURL() writes the endpoint into the client's current
// config. When make() gives no config, the client keeps what it had, which may be none; hence the
// check further down.
void OVDAnalyticsServiceKeen::install() {
    const auto settings = Orvane::analyticsSettings();
    client_->disableGeoLocation();
    client_->setMaxEventUploadAttempts(kMaxUploadAttempts);
    if (auto config = KeenClientConfig::make(settings.keenProjectID, writeKey_, settings.keenReadKey))
        client_->setConfig(std::move(config));
    setBaseURL(settings.collectorURL);
    if (auto config = client_->config()) {
        // setBaseURL() returns early when the address has not changed, and a newly set config
        // would then lack the endpoint; setting it here covers that case.
        config->setOrvaneBrokerURL(collectionEndpoint_);
        config->setAuthenticationDelegate(sharedSelf<OVDAnalyticsServiceKeen>());
    }
    client_->setGlobalProperties(dateTimeAddOn());
    sessionStartRetries_ = 0;
}

// An unknown domain keeps the current collector. No new session starts here: the write key in the
// config is left as it is until the next session start or token exchange.
void OVDAnalyticsServiceKeen::setDomain(OVDAnalyticsDomain domain) {
    foundation::assertMainThread();
    const auto settings = Orvane::analyticsSettings();
    switch (domain) {
    case OVDAnalyticsDomainProduction: setBaseURL(settings.collectorURL); break;
    case OVDAnalyticsDomainEU: setBaseURL(settings.collectorURLEU); break;
    case OVDAnalyticsDomainStaging: setBaseURL(settings.collectorURLStaging); break;
    default: break;
    }
}

void OVDAnalyticsServiceKeen::setBaseURL(const std::string& url) {
    if (url == baseURL_) return;
    // Nothing queued is deleted: each event keeps the collector it was
    // queued for and is uploaded when that collector is current again.
    baseURL_ = url;
    // Both paths begin with a slash, so `url` should not end with one. The config receives the
    // collection endpoint, in spite of its setter's name; the token exchange uses brokerEndpoint_
    // directly.
    collectionEndpoint_ = url + kCollectPath;
    brokerEndpoint_ = url + kExchangePath;
    if (auto config = client_->config()) config->setOrvaneBrokerURL(collectionEndpoint_);
}

// The values go into context_, which is serialised when a message is made, so a change affects
// later messages and not those already queued. A null value is passed on by the first three cases
// but ignored for the location ID.
void OVDAnalyticsServiceKeen::setGlobal(OVDAnalyticsGlobal index, const std::optional<std::string>& value) {
    foundation::assertMainThread();
    auto& orvane = *context_->orvane();
    switch (index) {
    case OVDAnalyticsGlobalOrgID: orvane.setOrgId(value); break;
    case OVDAnalyticsGlobalOrgName: orvane.setOrgName(value); break;
    case OVDAnalyticsGlobalLocationName: orvane.setLocationName(value); break;
    case OVDAnalyticsGlobalAppType:
        context_->app()->setAppType(value == std::string(kOVDAnalyticsAppTypeWhitelabel) ? 1 : 0);
        break;
    case OVDAnalyticsGlobalLocationID: {
        // Setting the current location again must not start another session or reset the retry
        // count.
        if (!value || value == orvane.locationId()) return;
        sessionStartRetries_ = 0;
        if (!orvane.locationId()) return startSessionWithLocationID(*value);
        // Set before the upload, so that events tracked while it runs carry the new location. The
        // write key is swapped later, in startSessionWithLocationID(), so the upload starts with
        // the old key still in the config.
        orvane.setLocationId(value);
        // The old location's events go first; what the collector does not
        // acknowledge stays queued.
        std::weak_ptr<OVDAnalyticsServiceKeen> weak = weakSelf<OVDAnalyticsServiceKeen>();
        // Take a change from A to B and on to C before the first upload ends: the block for B
        // finds C current and does nothing, and the block for C starts the session. The weak
        // pointer keeps a running upload from holding the service alive.
        client_->uploadWithFinishedBlock([weak, location = *value] {
            auto self = weak.lock();
            // A later change of location has its own session start.
            if (self && self->context_->orvane()->locationId() == location) self->startSessionWithLocationID(location);
        });
        break;
    }
    default: break;
    }
}

// A key kept from an earlier exchange for this location is used at once, otherwise the general
// session key, so that the client has a key while the exchange is under way. A successful exchange
// replaces it.
void OVDAnalyticsServiceKeen::startSessionWithLocationID(const std::string& locationID) {
    context_->orvane()->setLocationId(locationID);
    if (auto config = client_->config())
        config->setWriteKey(getKeyForLocation(locationID).value_or(Orvane::analyticsSettings().keenSessionWriteKey));
    authenticateSessionWithCompletionHandler(nullptr);
}

// Must use the same storage key as getKeyForLocation(), or a kept token would not be found again.
void OVDAnalyticsServiceKeen::setKey(const std::optional<std::string>& key,
                                     const std::optional<std::string>& locationID) {
    if (!locationID) return;
    tokens_.setValue(key, storageKeyForLocation(*locationID));
}

std::optional<std::string>
OVDAnalyticsServiceKeen::getKeyForLocation(const std::optional<std::string>& locationID) const {
    if (!locationID) return std::nullopt;
    return tokens_.valueForKey(storageKeyForLocation(*locationID));
}

// When a precondition fails, completion runs before this returns; otherwise it runs after the
// reply, even if the service is gone by then. It may be null. It receives the request's own error:
// a reply without a usable token is logged, not reported to it.
void OVDAnalyticsServiceKeen::authenticateSessionWithCompletionHandler(
    std::function<void(foundation::ErrorPtr)> completion) {
    foundation::assertMainThread();
    auto fail = [&](const std::string& message) {
        OVLogError("%@", message);
        if (completion) completion(foundation::Error::make(kErrorDomain, 0));
    };
    const auto location = context_->orvane()->locationId();
    if (!location) return fail("Unable to authenticate Keen analytic data with null location ID");
    auto manager = OVEditorRequestManager::manager();
    if (!manager) return fail("Unable to authenticate Keen client: the kit is not configured");
    const foundation::JSON parameters = {{"location_id", *location}};
    auto request = manager->POST("api/v1/tokens/exchange", &parameters);
    auto url = net::URL::fromString(brokerEndpoint_);
    if (!request || !url) return fail("Unable to authenticate Keen client: the collector URL is not a URL");
    // The manager builds the request from a relative path; the whole URL is then replaced, so that
    // it goes to the collector chosen by setBaseURL().
    request->setURL(*url);
    std::weak_ptr<OVDAnalyticsServiceKeen> weak = weakSelf<OVDAnalyticsServiceKeen>();
    manager->sendRequest(request, [weak, location = *location, completion](const OVResponseObject& object,
                                                                           const net::URLResponsePtr& response,
                                                                           const foundation::ErrorPtr& error) {
        if (auto self = weak.lock())
            self->exchangeFinished(location, object.json(), net::DataTaskLoader::statusCode(response), error);
        if (completion) completion(error);
    });
}

// Accepts bytes from '!' (0x21) to '~' (0x7e). Space, control characters and DEL fail, and so do
// bytes from 0x80 up, whether char is signed (they are negative) or not (they exceed 0x7f). "ab"
// passes; "a b" and an empty token give nullopt.
std::optional<std::string> OVDAnalyticsServiceKeen::accessTokenFromReply(const foundation::JSON& reply) {
    auto token = reply.find("access_token");
    if (token == reply.end() || !token->is_string()) return std::nullopt;
    const auto& text = token->get_ref<const std::string&>();
    // The token ends up in a header line: a line break in it would end the
    // Authorization header and start another of the collector's choosing.
    const bool sendable =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < '\x7f'; });
    if (!sendable) return std::nullopt;
    return text;
}

// After a failed exchange the write key in use stays, and so does the queue, except that an error
// with status 409 empties it.
void OVDAnalyticsServiceKeen::exchangeFinished(const std::string& locationID, const foundation::JSON* reply, int status,
                                               const foundation::ErrorPtr& error) {
    if (error) {
        OVLogError("Unable to authenticate Keen client %@", error->localizedDescription());
        if (status == 409) client_->deleteAllQueuedEvents();
        return;
    }
    if (!reply || !reply->is_object()) {
        OVLogError("Unexpected (nonJSON) response from Keen broker");
        return;
    }
    const auto token = accessTokenFromReply(*reply);
    if (!token) {
        OVLogError("Missing access_token from response from Keen broker handshake");
        return;
    }
    // Kept with its prefix, so that startSessionWithLocationID() can install a stored key as it
    // is.
    const std::string writeKey = "Bearer " + *token;
    setKey(writeKey, locationID);
    // The answer of an exchange for a location that is no longer current
    // is kept for that location, and installed only when it still is.
    if (context_->orvane()->locationId() != locationID) return;
    if (auto config = client_->config()) config->setWriteKey(writeKey);
    // Without a reset in between, the first three successful exchanges count to 1, 2 and 3 and
    // each sends a session start. The fourth makes 4: the counter returns to 0, the queue is
    // emptied and no event is sent, which bounds a chain of exchanges and session starts.
    // setGlobal() and track() also reset the counter.
    if (++sessionStartRetries_ > 3) {
        sessionStartRetries_ = 0;
        client_->deleteAllQueuedEvents();
        return;
    }
    sessionStartEvent();
}

void OVDAnalyticsServiceKeen::sessionStartEvent() {
    auto payload = OVDKeenLifecycleEvent::sessionStart();
    sendMessage(createMessageWithPayload(payload->toJSON(), payload->collection(), payload->schema(), false));
    client_->uploadWithFinishedBlock();
}

// context_ is reused from message to message, so the timestamp and event ID are set just before
// toJSON() reads them. sendMessage() relies on the "collection" entry and would throw without it.
OVDAnalyticsServiceKeen::Message OVDAnalyticsServiceKeen::createMessageWithPayload(const foundation::JSON& payload,
                                                                                   const std::string& collection,
                                                                                   const std::string& schema,
                                                                                   bool anonymous) {
    context_->setTimestamp(foundation::Clock::current()->now());
    context_->setClientEventID(foundation::UUID::create().uuidString());
    return {
        {"context", context_->toJSON(anonymous)}, {"payload", payload}, {"schema", schema}, {"collection", collection}};
}

// With the test harness on, the message is only kept as the last one and does not reach the
// client.
void OVDAnalyticsServiceKeen::sendMessage(const Message& message) {
    if (testHarness_) {
        testHarnessLastMessage_ = std::make_shared<const Message>(message);
        return;
    }
    client_->addEvent(message, message.at("collection").get<std::string>());
}

// Builds the payload as track() does, but changes no context and sends nothing.
std::shared_ptr<OVDKeenPayload> OVDAnalyticsServiceKeen::payloadForEvent(const OVDAnalyticsEventPtr& event) {
    if (!event) return nullptr;
    PayloadMaker maker;
    event->accept(maker);
    return maker.payload;
}

void OVDAnalyticsServiceKeen::track(const OVDAnalyticsEventPtr& event) {
    foundation::assertMainThread();
    if (!event) return;
    PayloadMaker maker;
    event->accept(maker);
    const auto collection = event->collection();
    if (collection == OVDAnalyticsCollectionHeatMap) {
        auto facts = OVDAnalyticsSubjectReader::location(maker.heatMapLocation);
        // Done before the message is made, because the context is serialised there. A location
        // without a map clears the map ID, so that a later message does not carry an old one.
        context_->orvane()->setMapID(facts ? facts->mapID : std::nullopt);
    }
    if (const auto& payload = maker.payload) {
        // Decided by the event's own collection, whereas the message goes to the collection its
        // payload names.
        const bool anonymous =
            collection == OVDAnalyticsCollectionDirections || collection == OVDAnalyticsCollectionHeatMap;
        sendMessage(createMessageWithPayload(payload->toJSON(), payload->collection(), payload->schema(), anonymous));
    }
    // These are event types, not the codes of lifecyclePayload(). The upload comes after
    // sendMessage() so that this event is handed over first, and the reset allows three more
    // session starts.
    if (collection == OVDAnalyticsCollectionLifecycle && (event->type() == 2 || event->type() == 6)) {
        sessionStartRetries_ = 0;
        client_->uploadWithFinishedBlock();
    }
}
