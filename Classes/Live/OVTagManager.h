#pragma once

#include "Classes/Live/OVDTagSubscription.h"
#include "Classes/Live/OVTagManagerDelegate.h"
#include "EmbeddedLibs/Socket.IO/SocketIOConnection.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The most items an "assets" event may hold: a location's whole set of tags,
// with room to spare (a large site tracks a few thousand). A larger batch is
// refused whole, with an ERROR line, before any tag is built: keeping only a
// part would hand the delegate a set of tags it takes for complete, while a
// refused batch leaves it with the tags it has until the next one. The
// delegate hears of the refusal through tagManagerDidFailWithError
// (NSURLErrorDomain -1103); the stream goes on.
inline constexpr std::size_t OVTagManagerMaximumBatchSize = 10000;

// The live stream of asset-tag positions of one location. It keeps one
// Socket.IO connection to the tag service, joins the namespace
// "/locations", authenticates with the token of the REST client's token
// middleware (or the configuration's application token), subscribes to the
// tags its subscriptions choose and turns the service's "assets",
// "asset_update" and "asset_delete" events into tags for its delegate. Only
// asset objects that name a tag (OVTag::isTagJSON: a MAC) become tags; the
// others are left out with an ERROR line (one per event).
//
// The token is sent only over TLS, or in clear to a loopback host, judged
// on the address of the connection it goes on; over any other connection
// the manager logs an error and stays unauthenticated. A stopped manager
// that is started again authenticates afresh.
//
// Losses are the connection's to mend (it reconnects after a back-off);
// when the server drops only the namespace "/locations", the manager joins
// it again, authenticates and subscribes anew. When the connection gives
// up, the delegate hears tagManagerDidFailWithError. Main thread only.
class OVTagManager : public foundation::Object, public SocketIOConnectionDelegate {
public:
    using Subscriptions = std::vector<OVDTagSubscriptionPtr>;

    // A manager with no connection yet; the first setTagSubscriptions makes it.
    static std::shared_ptr<OVTagManager> tagManagerForLocationID(std::string locationID,
                                                                 std::weak_ptr<OVTagManagerDelegate> delegate);
    ~OVTagManager() override;

    const std::string& locationID() const { return locationID_; }
    void setLocationID(std::string locationID) { locationID_ = std::move(locationID); }
    std::weak_ptr<OVTagManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVTagManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::optional<Subscriptions>& tagSubscriptions() const { return tagSubscriptions_; }
    // Nothing when the list holds the same subscription objects in the same
    // order as the stored one. Otherwise, while connected, unsubscribes every
    // old subscription; then stores the list, makes the connection on the
    // first call (connecting it unless the list is none), registers the
    // event handlers and subscribes every new subscription.
    void setTagSubscriptions(std::optional<Subscriptions> subscriptions);

    // Connects again (with fresh handlers, unauthenticated); nothing while
    // there is no connection.
    void startUpdatingTags();
    // Closes the connection: no more events, no reconnection.
    void stopUpdatingTags();

    // The connection's base address: the tag service's base address (the
    // shared configuration's tagsURL) followed by
    // "/streams/v1beta1/tracking/websocket". A host that runs its own tag
    // service sets another before the first setTagSubscriptions.
    std::string streamURL() const;
    void setStreamURL(std::optional<std::string> url) { streamURL_ = std::move(url); }

    // The connection; none before the first setTagSubscriptions.
    const SocketIOConnectionPtr& socket() const { return socket_; }
    bool isAuthenticated() const { return authenticated_; }
    // The items of the "authenticate" message, read afresh at every call:
    // {"token", "locationID"}, or {"authentication": {"token",
    // "user_email", "user_type"}, "user_domain" (when known), "locationID"}
    // for a token middleware with user headers. Empty without a token.
    std::vector<foundation::JSON> authenticationItems() const;
    // Whether the token may travel to `url`: https and wss everywhere,
    // http and ws only to a loopback host.
    static bool mayAuthenticateOver(const std::string& url);

    // SocketIOConnectionDelegate: hears the errors of the connection, which
    // its handlers get without the error.
    bool socketConnectionEventFired(SocketIOConnection& connection, const std::string& event,
                                    const std::optional<foundation::JSON>& data,
                                    const SocketIOEventError& error) override;

private:
    OVTagManager(std::string locationID, std::weak_ptr<OVTagManagerDelegate> delegate);

    void configureSocket();
    void registerHandlers();
    void authenticate();
    void subscribeToSubscriptions();
    void tagsLoaded(const std::optional<foundation::JSON>& data);
    void tagUpdated(const std::optional<foundation::JSON>& data);
    void tagRemoved(const std::optional<foundation::JSON>& data);
    // The subscription's item: the location merged with its subscribe key.
    foundation::JSON itemFor(const OVDTagSubscription& subscription) const;

    std::string locationID_;
    std::weak_ptr<OVTagManagerDelegate> delegate_;
    std::optional<Subscriptions> tagSubscriptions_;
    std::optional<std::string> streamURL_;
    SocketIOConnectionPtr socket_;
    bool authenticated_ = false;
};

using OVTagManagerPtr = std::shared_ptr<OVTagManager>;
