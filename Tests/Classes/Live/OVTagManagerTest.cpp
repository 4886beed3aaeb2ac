// The tag stream's own logic, without a server: what it would send is read
// from the event frames its Socket.IO connection writes (a connection that
// was never opened writes them to no socket).
#include "Classes/Live/OVTagManager.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Classes/Live/OVDMapTagSubscription.h"
#include "Classes/Live/OVDTagLabelSubscription.h"
#include "EmbeddedLibs/Socket.IO/SIOLog.h"
#include "Platform/Network/URLError.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using foundation::JSON;

// Keeps the event frames a connection writes, and silences the client's log.
class WrittenFrames : public SIOLog {
public:
    // The callback keeps a plain pointer to this object, so the object has to outlive the calls
    // the connection makes. Several connections can be observed by one object; their frames end up
    // in the same list, in the order written.
    void observe(SocketIOConnection& connection) {
        connection.setWrittenEventObserver([this](const std::string& frame) {
            std::lock_guard lock(mutex_);
            frames_.push_back(frame);
        });
    }
    std::vector<std::string> frames() const {
        // Returns a copy made under the lock, so callers can go through the frames while new ones
        // are being added.
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // The frames that carry `event`.
    std::vector<JSON> itemsOf(const std::string& event) const {
        std::vector<JSON> result;
        for (const auto& frame : frames()) {
            // A frame has a packet prefix before its JSON, as in 42/locations,["subscribe",{...}],
            // so parsing starts at the first bracket. A frame without one carries no event.
            const auto body = frame.find('[');
            if (body == std::string::npos) continue;
            // Parsing is told not to throw: broken JSON gives a discarded value, which is not an
            // array and is skipped by the next test.
            const JSON array = JSON::parse(frame.substr(body), nullptr, false);
            // Matches events with exactly one argument, the name being the first element. An event
            // sent with none or with several would not be counted here.
            if (array.is_array() && array.size() == 2 && array[0] == event) result.push_back(array[1]);
        }
        return result;
    }

protected:
    void write(Level, const std::string&) override {}

private:
    // Mutable so that the const readers can take the lock.
    mutable std::mutex mutex_;
    std::vector<std::string> frames_;
};

// Keeps batches apart instead of joining their tags, so a test can tell one batch of two tags from
// two batches of one.
class RecordingDelegate : public OVTagManagerDelegate {
public:
    void tagManagerDidLoadTags(OVTagManager&, const std::vector<OVTagPtr>& tags) override { batches.push_back(tags); }
    void tagManagerDidUpdateTag(OVTagManager&, const OVTagPtr& tag) override { updates.push_back(tag); }
    void tagManagerDidRemoveTag(OVTagManager&, const OVTagPtr& tag) override { removals.push_back(tag); }
    void tagManagerDidFailWithError(OVTagManager&, const foundation::ErrorPtr& error) override {
        failures.push_back(error);
    }

    std::vector<std::vector<OVTagPtr>> batches;
    std::vector<OVTagPtr> updates, removals;
    std::vector<foundation::ErrorPtr> failures;
};

class TagStreamLogic : public ::testing::Test {
protected:
    // The configuration is shared by the whole process, so it is reset before each test as well as
    // after it; a test then does not depend on what ran earlier.
    void SetUp() override {
        Orvane::resetForTesting();
        OVEditorRequestManager::setManager(OVEditorRequestManager::create("https://edit.orvane.example"));
    }
    void TearDown() override { Orvane::resetForTesting(); }

    // Passing no token leaves the configuration without one, which the authentication test needs
    // for its last row.
    void configureWithToken(std::optional<std::string> token) {
        auto config = std::make_shared<OVConfig>();
        config->setApplicationToken(std::move(token));
        Orvane::configure(config);
        // The request manager is replaced along with the configuration, so middleware added for an
        // earlier table row is not carried into the next.
        OVEditorRequestManager::setManager(OVEditorRequestManager::create("https://edit.orvane.example"));
    }
    // Has to be called after configureWithToken, which installs a new request manager and would
    // drop the middleware added here.
    void addTokenMiddleware(std::string token, std::optional<OVAuthenticationMiddleware::Headers> headers) {
        OVEditorRequestManager::manager()->addMiddleware(
            OVTokenAuthMiddleware::bearerTokenAuthMiddlewareWithToken(std::move(token), std::move(headers), "api"));
    }
    // A manager whose connection exists but was never opened, standing in
    // the namespace "/locations" when the service's namespace connect arrives.
    OVTagManagerPtr managerOnLocations(const std::string& streamURL) {
        auto manager = OVTagManager::tagManagerForLocationID("venue-1", {});
        manager->setStreamURL(streamURL);
        // Setting no subscriptions creates the connection object without opening it, so the socket
        // can be observed and driven by hand from here on.
        manager->setTagSubscriptions(std::nullopt);
        // The observer must be in place before the connect event below, whose handler writes the
        // "authenticate" frame.
        written->observe(*manager->socket());
        // Feeds in the packet a server sends to confirm the namespace, which leaves the connection
        // standing in "/locations". The connect handlers then run for that namespace.
        manager->socket()->parseSocketMessage("40/locations");
        raise(*manager, "connect", JSON::array({"/locations"}));
        return manager;
    }
    // Calls the registered handlers directly, in place of a server. The data is the event's
    // argument list, so a single argument still has to be wrapped in an array. An event nobody
    // listens to makes at() throw, which fails the test.
    static void raise(OVTagManager& manager, const std::string& event, const JSON& data) {
        // Copied before the calls, so a handler that changes the registrations cannot disturb the
        // loop.
        const auto handlers = manager.socket()->eventHandlers().at(event);
        for (const auto& handler : handlers) handler(data);
    }

    OVEditorRequestManager::Scope clientScope;
    // Declared before logScope, which is initialised from it; members are built in the order of
    // their declaration.
    std::shared_ptr<WrittenFrames> written = std::make_shared<WrittenFrames>();
    SIOLog::Scope logScope{written};
    testsupport::LogCapture logs;
};

// A token middleware wins over the application token: with both present, the second row expects
// "user-token". User headers move the token into a nested "authentication" object, while the
// domain stays beside it. Headers without a type give no item at all, and the "app-token" of that
// row is not used in their place.
TEST_F(TagStreamLogic, AuthenticationItemsComeFromTheTokenMiddlewareOrTheConfiguration) {
    using Headers = OVAuthenticationMiddleware::Headers;
    const struct {
        const char* what;
        std::optional<std::string> appToken;
        std::optional<Headers> headers; // a token middleware "user-token" with these, when set
        bool middleware;
        // Null stands for an empty list; otherwise the list has to hold exactly this one object.
        JSON expected;
    } cases[] = {
        {"application token", "app-token", std::nullopt, false, {{"token", "app-token"}, {"locationID", "venue-1"}}},
        {"middleware without user headers",
         "app-token",
         std::nullopt,
         true,
         {{"token", "user-token"}, {"locationID", "venue-1"}}},
        {"user headers with a domain",
         std::nullopt,
         Headers{{"User-Email", "a@b.example"}, {"User-Type", "staff"}, {"User-Domain", "b.example"}},
         true,
         {{"authentication", {{"token", "user-token"}, {"user_email", "a@b.example"}, {"user_type", "staff"}}},
          {"user_domain", "b.example"},
          {"locationID", "venue-1"}}},
        {"user headers without a domain",
         std::nullopt,
         Headers{{"User-Email", "a@b.example"}, {"User-Type", "staff"}},
         true,
         {{"authentication", {{"token", "user-token"}, {"user_email", "a@b.example"}, {"user_type", "staff"}}},
          {"locationID", "venue-1"}}},
        {"user headers without a type", "app-token", Headers{{"User-Email", "a@b.example"}}, true, nullptr},
        {"no token anywhere", std::nullopt, std::nullopt, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a clean configuration, or the token of the row before could answer
        // for a row that has none.
        Orvane::resetForTesting();
        configureWithToken(c.appToken);
        if (c.middleware) addTokenMiddleware("user-token", c.headers);
        const auto manager = OVTagManager::tagManagerForLocationID("venue-1", {});
        const auto items = manager->authenticationItems();
        if (c.expected.is_null()) {
            EXPECT_TRUE(items.empty());
        } else {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0], c.expected);
        }
    }
    // Counted over the whole table: the row with an email but no type is the one that logs this,
    // and the row without any token does not.
    EXPECT_EQ(logs.countContaining("OVTagManager: Unrecognized secondaryHeaders in token middleware."), 1u);
}

// The token goes out only over TLS or to this machine: a stream address in
// clear text to another host gets an ERROR line and no "authenticate".
TEST_F(TagStreamLogic, TheTokenTravelsOnlyOverTLSOrToLoopback) {
    configureWithToken("app-token");
    // The host has to match as a whole: a name that merely begins like a loopback address counts
    // as another host, and so does an address on a private network.
    const struct {
        const char* url;
        bool sent;
    } cases[] = {
        {"https://tags.orvane.example/streams/v1beta1/tracking/websocket", true},
        {"wss://tags.orvane.example", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:8080", true},
        {"http://[::1]:8080", true},
        {"http://tags.orvane.example/streams/v1beta1/tracking/websocket", false},
        {"ws://10.0.0.5:8080", false},
        {"http://127.0.0.1.example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Frames and log lines pile up over the rows, so each row compares the counts from before
        // and after its own connection.
        const auto before = written->itemsOf("authenticate").size();
        const auto refusalsBefore = logs.countContaining("will not send its token over a connection without TLS");
        // The returned manager is dropped at once; its frames remain in the shared recorder.
        managerOnLocations(c.url);
        EXPECT_EQ(written->itemsOf("authenticate").size() - before, c.sent ? 1u : 0u);
        // Sending and refusing exclude each other: a row gives either one frame or one log line.
        EXPECT_EQ(logs.countContaining("will not send its token over a connection without TLS") - refusalsBefore,
                  c.sent ? 0u : 1u);
    }
}

// The token goes by the address of the connection it travels on: a stream
// address changed after the connection was made does not change where the
// token would go.
TEST_F(TagStreamLogic, TheTokenIsJudgedOnTheAddressOfItsConnection) {
    configureWithToken("app-token");
    const struct {
        const char* connectedTo;
        const char* streamURLNow;
        bool sent;
    } cases[] = {
        {"http://tags.orvane.example", "wss://tags.orvane.example", false},
        {"https://tags.orvane.example", "http://tags.orvane.example", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connectedTo);
        const auto before = written->itemsOf("authenticate").size();
        // Repeats the steps of managerOnLocations by hand, because the address has to change
        // between making the connection and its connect event.
        const auto manager = OVTagManager::tagManagerForLocationID("venue-1", {});
        manager->setStreamURL(c.connectedTo);
        manager->setTagSubscriptions(std::nullopt);
        written->observe(*manager->socket());
        // The connection already exists and keeps its old address; from here on, streamURL and the
        // connection disagree.
        manager->setStreamURL(c.streamURLNow);
        manager->socket()->parseSocketMessage("40/locations");
        raise(*manager, "connect", JSON::array({"/locations"}));
        // The first row would send if the current streamURL were consulted, and the second would
        // refuse, so both directions of the mistake are caught.
        EXPECT_EQ(written->itemsOf("authenticate").size() - before, c.sent ? 1u : 0u);
    }
}

TEST_F(TagStreamLogic, TheDefaultAddressIsTheTagServiceOfTheConfiguredDomain) {
    configureWithToken("app-token");
    const auto manager = OVTagManager::tagManagerForLocationID("venue-1", {});
    // Without a call to setStreamURL, the address is put together from the configured domain's tag
    // service and a fixed path.
    EXPECT_EQ(manager->streamURL(),
              Orvane::sharedConfig()->domainConfig()->tagsURL() + "/streams/v1beta1/tracking/websocket");
    manager->setTagSubscriptions(std::nullopt);
    // The connection adds its own "/socket.io/" to the stream address.
    EXPECT_EQ(manager->socket()->url(), manager->streamURL() + "/socket.io/");
    // The connection object exists, but the socket inside it is created only on opening.
    EXPECT_FALSE(manager->socket()->socket()) << "no subscriptions yet: not connecting";
}

// Walks one manager through a whole session. The frame counts add up along the way: two subscribe
// frames before the connection is ready, four after authentication, six after a later connect.
TEST_F(TagStreamLogic, ConnectJoinsFirstThenAuthenticatesThenSubscribesWithTheLocationMerged) {
    configureWithToken("app-token");
    const auto floor = OVDMapTagSubscription::subscriptionWithIdentifier("floor-1");
    const auto label = OVDTagLabelSubscription::subscriptionWithIdentifier("fragile");
    const auto manager = OVTagManager::tagManagerForLocationID("venue-1", {});
    manager->setStreamURL("https://tags.orvane.example");
    manager->setTagSubscriptions(std::nullopt);
    // Attached before the subscriptions are set, so the early frames are recorded too.
    written->observe(*manager->socket());
    manager->setTagSubscriptions(OVTagManager::Subscriptions{floor, label});
    const auto subscribedEarly = written->itemsOf("subscribe").size();
    EXPECT_EQ(subscribedEarly, 2u) << "sent at once; the unopened connection drops them";

    // The namespace connect for "/" only asks to join "/locations".
    raise(*manager, "connect", JSON::array({"/"}));
    // Authentication waits for the "/locations" namespace; the root namespace is not enough.
    EXPECT_TRUE(written->itemsOf("authenticate").empty());

    manager->socket()->parseSocketMessage("40/locations");
    raise(*manager, "connect", JSON::array({"/locations"}));
    ASSERT_EQ(written->itemsOf("authenticate").size(), 1u);
    // Sending the token does not count as being authenticated. The flag waits for the server's own
    // "authenticated" event, and so do the subscriptions.
    EXPECT_FALSE(manager->isAuthenticated());
    raise(*manager, "authenticated", JSON::array());
    EXPECT_TRUE(manager->isAuthenticated());
    const auto subscribed = written->itemsOf("subscribe");
    // The two early frames plus one for each subscription. The new ones sit at indexes 2 and 3, in
    // the order in which the subscriptions were given.
    ASSERT_EQ(subscribed.size(), 4u);
    // The manager adds the locationID; the subscription supplies its own key, mapID for a floor
    // and labelID for a label.
    EXPECT_EQ(subscribed[2], (JSON{{"locationID", "venue-1"}, {"mapID", "floor-1"}}));
    EXPECT_EQ(subscribed[3], (JSON{{"locationID", "venue-1"}, {"labelID", "fragile"}}));

    // Authenticated: a later connect subscribes without a new authentication.
    raise(*manager, "connect", JSON::array({"/locations"}));
    EXPECT_EQ(written->itemsOf("authenticate").size(), 1u);
    // Four frames plus the same two subscriptions sent again.
    EXPECT_EQ(written->itemsOf("subscribe").size(), 6u);
    raise(*manager, "disconnect", JSON());
    // Losing the connection ends the authentication, though the subscriptions stay with the
    // manager.
    EXPECT_FALSE(manager->isAuthenticated());

    // The same subscription objects again: nothing is sent.
    manager->setTagSubscriptions(OVTagManager::Subscriptions{floor, label});
    // The count stays at six, since the new list holds nothing that the manager does not have
    // already.
    EXPECT_EQ(written->itemsOf("subscribe").size(), 6u);
}

// Only asset objects with a MAC become tags: the others could never be
// updated or removed, and a batch of them would only cost.
TEST_F(TagStreamLogic, OnlyAssetObjectsThatNameATagBecomeTags) {
    const auto delegate = std::make_shared<RecordingDelegate>();
    const auto manager = managerOnLocations("https://tags.orvane.example");
    manager->setDelegate(delegate);

    // The outer array is the argument list and the inner one the batch. It has eight items, of
    // which the first and the seventh name a tag, leaving the six that the log line reports.
    raise(*manager, "assets", JSON::parse(R"([[{"mac": "AC01"}, {}, null, 7, {"mac": ""}, {"mac": 12},
        {"mac": null, "editor_data": {"mac": "AC02"}}, {"name": "no MAC"}]])"));
    ASSERT_EQ(delegate->batches.size(), 1u);
    ASSERT_EQ(delegate->batches[0].size(), 2u);
    EXPECT_EQ(delegate->batches[0][0]->mac(), "AC01");
    // The top-level "mac" is null here, so the MAC is taken from "editor_data".
    EXPECT_EQ(delegate->batches[0][1]->mac(), "AC02");
    // The items left out are reported in one line per batch, not one line each.
    EXPECT_EQ(logs.countContaining("OVTagManager: 6 items of an assets batch are not tags (no MAC) and were left out."),
              1u);

    // Each of the four assets is raised as an update and as a deletion, hence four log lines of
    // either kind. The bare string "AC01" is no object and is not taken for a MAC.
    for (const char* asset : {R"({})", R"({"mac": ""})", R"({"editor_data": {"mac": 1}})", R"("AC01")"}) {
        raise(*manager, "asset_update", JSON::array({JSON::parse(asset)}));
        raise(*manager, "asset_delete", JSON::array({JSON::parse(asset)}));
    }
    // The delegate hears nothing about the ignored events; they appear in the log alone.
    EXPECT_TRUE(delegate->updates.empty());
    EXPECT_TRUE(delegate->removals.empty());
    EXPECT_EQ(logs.countContaining("OVTagManager: an asset_update without a tag (no MAC) was ignored."), 4u);
    EXPECT_EQ(logs.countContaining("OVTagManager: an asset_delete without a tag (no MAC) was ignored."), 4u);

    // Valid events after the ignored ones still get through, and a deletion may name its tag
    // through "editor_data" just like a batch item.
    raise(*manager, "asset_update", JSON::parse(R"([{"mac": "AC01"}])"));
    raise(*manager, "asset_delete", JSON::parse(R"([{"editor_data": {"mac": "AC02"}}])"));
    ASSERT_EQ(delegate->updates.size(), 1u);
    ASSERT_EQ(delegate->removals.size(), 1u);
    EXPECT_EQ(delegate->removals[0]->mac(), "AC02");
}

// A batch above the cap is refused whole, before a tag is built, and says so
// in the log and to the delegate; the stream goes on.
TEST_F(TagStreamLogic, ABatchAboveTheCapIsRefusedWhole) {
    const auto delegate = std::make_shared<RecordingDelegate>();
    const auto manager = managerOnLocations("https://tags.orvane.example");
    manager->setDelegate(delegate);
    JSON assets = JSON::array();
    // Fills the batch exactly to the cap. The running number serves as a distinct, non-empty MAC
    // for each item.
    for (std::size_t i = 0; i < OVTagManagerMaximumBatchSize; ++i) assets.push_back({{"mac", std::to_string(i)}});

    // Wrapped once more, because the batch is the event's single argument.
    raise(*manager, "assets", JSON::array({assets}));
    ASSERT_EQ(delegate->batches.size(), 1u);
    // The cap itself is allowed: a batch of exactly that size arrives complete and without an
    // error.
    EXPECT_EQ(delegate->batches[0].size(), OVTagManagerMaximumBatchSize);
    EXPECT_TRUE(delegate->failures.empty());

    assets.push_back({{"mac", "one too many"}});
    raise(*manager, "assets", JSON::array({assets}));
    // Still the one batch from before; the larger one is not cut down to the cap and delivered.
    EXPECT_EQ(delegate->batches.size(), 1u);
    // The numbers are written out in this text, so a change of OVTagManagerMaximumBatchSize has to
    // be made here as well.
    EXPECT_EQ(logs.countContaining("OVTagManager: an assets batch of 10001 items, more than the 10000 a batch may "
                                   "hold, was refused."),
              1u);
    ASSERT_EQ(delegate->failures.size(), 1u) << "the delegate hears of the refusal";
    // The refusal uses the network layer's own domain and code for data that is too long, so a
    // delegate can tell it from other failures.
    EXPECT_EQ(delegate->failures[0]->domain(), net::URLErrorDomain);
    EXPECT_EQ(delegate->failures[0]->code(), net::URLErrorDataLengthExceedsMaximum);

    raise(*manager, "asset_update", JSON::parse(R"([{"mac": "AC01"}])"));
    EXPECT_EQ(delegate->updates.size(), 1u) << "the stream goes on";
}

} // namespace
