/*
 * Runs the tag stream as a chain of socket events. The first subscription list or a later start
 * opens the connection; "connect" calls authenticate, which joins the namespace and sends the
 * token. The "authenticated" reply sets the shared flag authenticated_ and calls authenticate
 * again, which this time sends the subscriptions. Tag events are then checked on their first
 * argument and reach the delegate as OVTag objects. Start, stop and a disconnect clear the flag,
 * so the next session repeats the handshake. setTagSubscriptions must come first: start and stop
 * do nothing without a socket.
 */
#include "Classes/Live/OVTagManager.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Classes/Live/DictionaryOVDMerged.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Network/CredentialTransport.h"
#include "Platform/Network/URL.h"
#include "Platform/Network/URLError.h"

#include <nlohmann/json.hpp>

namespace {

// Joined to the base address with no separator added, so the leading slash is needed.
constexpr const char* kStreamPath = "/streams/v1beta1/tracking/websocket";
constexpr const char* kNamespace = "/locations";

// The first argument of an event, when there is one.
const foundation::JSON* firstArgument(const std::optional<foundation::JSON>& data) {
    // Event data is the list of the event's arguments: [[a, b]] gives [a, b], while [] or a value
    // that is not an array gives nullptr. The pointer leads into data, so it may be used only
    // while data lives.
    if (!data || !data->is_array() || data->empty()) return nullptr;
    return &data->front();
}

std::optional<std::string> header(const OVAuthenticationMiddleware::Headers& headers, const char* name) {
    auto it = headers.find(name);
    return it != headers.end() ? std::optional<std::string>(it->second) : std::nullopt;
}

} // namespace

OVTagManager::OVTagManager(std::string locationID, std::weak_ptr<OVTagManagerDelegate> delegate)
    : locationID_(std::move(locationID)), delegate_(std::move(delegate)) {}

OVTagManager::~OVTagManager() = default;

std::shared_ptr<OVTagManager> OVTagManager::tagManagerForLocationID(std::string locationID,
                                                                    std::weak_ptr<OVTagManagerDelegate> delegate) {
    // make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<OVTagManager>(new OVTagManager(std::move(locationID), std::move(delegate)));
}

std::string OVTagManager::streamURL() const {
    if (streamURL_) return *streamURL_;
    // Without a shared configuration, or with one that has no domain configuration, the address
    // comes from a default OVDomainConfig.
    const auto config = Orvane::sharedConfig();
    const auto domain = config && config->domainConfig() ? config->domainConfig() : std::make_shared<OVDomainConfig>();
    return domain->tagsURL() + kStreamPath;
}

bool OVTagManager::mayAuthenticateOver(const std::string& url) {
    // An address that does not parse counts as unfit for the token.
    const auto parsed = net::URL::fromString(url);
    return parsed && net::mayCarryCredentials(*parsed);
}

void OVTagManager::setTagSubscriptions(std::optional<Subscriptions> subscriptions) {
    foundation::assertMainThread();
    // Both lists must be present to count as equal, so passing none twice still runs the steps
    // below.
    if (tagSubscriptions_ && subscriptions && *tagSubscriptions_ == *subscriptions) return;
    // The old items can be built only from the old list, so they must go out before the list is
    // replaced. Without a connection there is nobody to tell.
    if (socket_ && socket_->connected() && tagSubscriptions_) {
        for (const auto& subscription : *tagSubscriptions_) {
            socket_->emitEvent("unsubscribe", {itemFor(*subscription)});
        }
    }
    tagSubscriptions_ = std::move(subscriptions);
    configureSocket();
    subscribeToSubscriptions();
}

void OVTagManager::startUpdatingTags() {
    foundation::assertMainThread();
    if (!socket_) return;
    // Stopping closed the connection for good and dropped its handlers: a
    // new start is a fresh stream.
    authenticated_ = false;
    // Handlers, delegate and reconnection settings are in place before connect, so that the first
    // events of the new connection find them. The attempt count restarts at 0, or attempts used up
    // by an earlier failure would count against this start.
    registerHandlers();
    socket_->setDelegate(weakSelf<OVTagManager>());
    socket_->setShouldReconnect(true);
    socket_->setReconnectAttempts(0);
    socket_->connect();
}

void OVTagManager::stopUpdatingTags() {
    foundation::assertMainThread();
    if (!socket_) return;
    socket_->disconnect();
    // The subscription list is kept, so a later start subscribes to the same tags once it is
    // authenticated.
    authenticated_ = false;
}

void OVTagManager::configureSocket() {
    // The address is read only here: setStreamURL has no effect on a connection already made. A
    // first call with no list makes the socket but leaves it closed, and startUpdatingTags then
    // opens it.
    if (!socket_) {
        socket_ = SocketIOConnection::socketWithURL(streamURL());
        socket_->setDelegate(weakSelf<OVTagManager>());
        if (tagSubscriptions_) socket_->connect();
    }
    registerHandlers();
}

void OVTagManager::registerHandlers() {
    // Clearing first makes repeated calls harmless: this runs at every change of the subscriptions
    // and at every start, and without it one event could run several copies of its handler.
    socket_->removeAllHandlers();
    // The manager owns the socket and the socket holds the handlers, so a strong pointer here
    // would keep both alive for ever. Each handler locks the weak one, which also keeps the
    // manager alive until its body returns.
    const std::weak_ptr<OVTagManager> weakSelf = this->weakSelf<OVTagManager>();
    using Data = std::optional<foundation::JSON>;
    const auto on = [&](const char* event, std::function<void(OVTagManager&, const Data&)> body) {
        socket_->on(event, [weakSelf, body = std::move(body)](const Data& data) {
            if (const auto self = weakSelf.lock()) body(*self, data);
        });
    };
    on("connect", [](OVTagManager& self, const Data&) { self.authenticate(); });
    on("authenticated", [](OVTagManager& self, const Data& data) {
        OVLogDebug("OVTagManager authenticated %@", data);
        // The flag must be set before the call: it makes authenticate send the subscriptions
        // rather than the token a second time.
        self.authenticated_ = true;
        self.authenticate();
    });
    on("unauthenticated", [](OVTagManager& self, const Data& data) {
        OVLogDebug("OVTagManager unauthenticated %@", data);
        self.authenticated_ = false;
    });
    on("assets", [](OVTagManager& self, const Data& data) {
        OVLogDebug("OVTagManager assets %@", data);
        self.tagsLoaded(data);
    });
    on("asset_update", [](OVTagManager& self, const Data& data) {
        OVLogDebug("OVTagManager asset_update: %@", data);
        self.tagUpdated(data);
    });
    on("asset_delete", [](OVTagManager& self, const Data& data) {
        OVLogDebug("OVTagManager removed asset with mac: %@", data);
        self.tagRemoved(data);
    });
    on("disconnect", [](OVTagManager& self, const Data& data) {
        OVLogDebug("OVTagManager disconnected %@", data);
        // Cleared before authenticate below, which would otherwise take the old session as valid
        // and subscribe without sending the token.
        self.authenticated_ = false;
        // Still connected: the server dropped only the namespace. Joining it
        // again leads to a new authentication and new subscriptions.
        if (self.socket_->connected()) self.authenticate();
    });
    on("error", [](OVTagManager&, const Data& data) { OVLogDebug("OVTagManager got error %@", data); });
    on("reconnectAttempt",
       [](OVTagManager&, const Data& data) { OVLogDebug("OVTagManager reconnectAttempt %@", data); });
    on("reconnect", [](OVTagManager&, const Data& data) { OVLogDebug("OVTagManager reconnected %@", data); });
}

void OVTagManager::authenticate() {
    // Called from several events, so it joins only when it is not yet in the namespace. If the
    // current namespace does not show the join afterwards, nothing is sent, and a later "connect"
    // event runs the method again.
    if (socket_->currentNamespace().find("locations") == std::string::npos) socket_->joinNameSpace(kNamespace);
    if (socket_->currentNamespace().find("location") == std::string::npos) return;
    if (authenticated_) return subscribeToSubscriptions();
    // The address the token would travel to, not streamURL(), which may have
    // changed since the connection was made.
    const std::string& url = socket_->url();
    if (!mayAuthenticateOver(url)) {
        OVLogError("OVTagManager will not send its token over a connection without TLS: %@", url);
        return;
    }
    const auto items = authenticationItems();
    if (items.empty()) {
        OVLogError("OVTagManager has no valid token, cannot authenticate.");
        return;
    }
    socket_->emitEvent("authenticate", items);
}

std::vector<foundation::JSON> OVTagManager::authenticationItems() const {
    std::shared_ptr<OVTokenAuthMiddleware> middleware;
    if (const auto manager = OVEditorRequestManager::manager()) {
        // The first token middleware with a token that is not empty wins; those with an empty
        // token are passed over.
        for (const auto& candidate : manager->middlewareForIdentifier(OVTokenAuthMiddleware::kIdentifier)) {
            auto tokenMiddleware = std::dynamic_pointer_cast<OVTokenAuthMiddleware>(candidate);
            if (tokenMiddleware && !tokenMiddleware->token().empty()) {
                middleware = std::move(tokenMiddleware);
                break;
            }
        }
    }
    std::optional<std::string> token;
    // The application token is used only when no middleware had a token. It goes without user
    // details, as middleware is then null.
    if (middleware) {
        token = middleware->token();
    } else if (const auto config = Orvane::sharedConfig()) {
        token = config->applicationToken();
    }
    if (!token || token->empty()) return {};

    foundation::JSON item;
    if (middleware && middleware->secondaryHeaders()) {
        const auto& headers = *middleware->secondaryHeaders();
        const auto email = header(headers, "User-Email");
        const auto type = header(headers, "User-Type");
        const auto domain = header(headers, "User-Domain");
        // Incomplete user headers end the attempt: the token is not sent in the plain form
        // instead, and the empty result makes authenticate give up. User-Domain may be missing.
        if (!email || !type) {
            OVLogError("OVTagManager: Unrecognized secondaryHeaders in token middleware.");
            return {};
        }
        item = {{"authentication", {{"token", *token}, {"user_email", *email}, {"user_type", *type}}}};
        if (domain) item["user_domain"] = *domain;
    } else {
        item = {{"token", *token}};
    }
    item["locationID"] = locationID_;
    return {item};
}

// An error after which the connection no longer tries to connect (it gave
// up, or its address is unusable) ends the stream: the host must know.
bool OVTagManager::socketConnectionEventFired(SocketIOConnection& connection, const std::string& event,
                                              const std::optional<foundation::JSON>&, const SocketIOEventError& error) {
    // An error while the connection is still connecting is not final, so the delegate is not told
    // of it. The result is true on every path.
    if (event != SocketIOErrorEvent || !error.error || connection.connecting()) return true;
    OVLogError("OVTagManager: the tag stream ended: %@", error.error->localizedDescription());
    if (const auto delegate = delegate_.lock()) delegate->tagManagerDidFailWithError(*this, error.error);
    return true;
}

foundation::JSON OVTagManager::itemFor(const OVDTagSubscription& subscription) const {
    return ovd_addingValuesFromDictionary({{"locationID", locationID_}}, subscription.subscribeKey());
}

void OVTagManager::subscribeToSubscriptions() {
    // Reached from setTagSubscriptions and, after the server accepts the token, from authenticate.
    // An empty list sends nothing.
    if (!tagSubscriptions_ || !socket_) return;
    for (const auto& subscription : *tagSubscriptions_) socket_->emitEvent("subscribe", {itemFor(*subscription)});
}

void OVTagManager::tagsLoaded(const std::optional<foundation::JSON>& data) {
    const auto* assets = firstArgument(data);
    // The batch is one argument that is itself a list, so the data must look like [[tag, tag]];
    // [tag, tag] is ignored here because its first argument is an object.
    if (!assets || !assets->is_array()) {
        OVLogError("OVTagManager: an assets batch without a list of assets was ignored.");
        return;
    }
    // The limit itself is allowed: 10000 items pass and 10001 are refused. The count is that of
    // the raw items, including those that would not become tags.
    if (assets->size() > OVTagManagerMaximumBatchSize) {
        OVLogError("OVTagManager: an assets batch of %zu items, more than the %zu a batch may hold, was refused.",
                   assets->size(), OVTagManagerMaximumBatchSize);
        if (const auto delegate = delegate_.lock())
            delegate->tagManagerDidFailWithError(*this,
                                                 net::makeURLError(net::URLErrorDataLengthExceedsMaximum, streamURL()));
        return;
    }
    std::vector<OVTagPtr> tags;
    tags.reserve(assets->size());
    for (const auto& asset : *assets) {
        // The check comes before the tag is built, and the order of the accepted items is kept.
        if (OVTag::isTagJSON(asset)) tags.push_back(OVTag::tagWithJSON(asset));
    }
    // With 5 items of which 3 are tags, this logs 2 once, not a line for each item.
    if (tags.size() < assets->size()) {
        OVLogError("OVTagManager: %zu items of an assets batch are not tags (no MAC) and were left out.",
                   assets->size() - tags.size());
    }
    // The delegate is also told of an empty list, whether the batch was empty or held no tags.
    // After the delegate is released, the batch is dropped silently.
    if (const auto delegate = delegate_.lock()) delegate->tagManagerDidLoadTags(*this, tags);
}

void OVTagManager::tagUpdated(const std::optional<foundation::JSON>& data) {
    const auto* asset = firstArgument(data);
    // Here the argument is the asset object itself, not a list as in tagsLoaded.
    if (!asset || !OVTag::isTagJSON(*asset)) {
        OVLogError("OVTagManager: an asset_update without a tag (no MAC) was ignored.");
        return;
    }
    if (const auto delegate = delegate_.lock()) delegate->tagManagerDidUpdateTag(*this, OVTag::tagWithJSON(*asset));
}

void OVTagManager::tagRemoved(const std::optional<foundation::JSON>& data) {
    const auto* asset = firstArgument(data);
    // A removal is checked like an update, and the delegate gets a tag built from the event's own
    // JSON, not an object it was given before. It therefore has to match tags by their content,
    // not by pointer.
    if (!asset || !OVTag::isTagJSON(*asset)) {
        OVLogError("OVTagManager: an asset_delete without a tag (no MAC) was ignored.");
        return;
    }
    if (const auto delegate = delegate_.lock()) delegate->tagManagerDidRemoveTag(*this, OVTag::tagWithJSON(*asset));
}
