/*
 * Creates accounts, logs users in and runs the resulting session, which polls for friends and
 * posts the user's position on two main-queue timers. The two are linked: a poll sets hasFriends_,
 * without which nothing is posted, and a successful post sets lastPostedLocation_, which the next
 * tick compares with to leave out repeats. Posting also waits for the map data fetched when the
 * session starts. Callbacks hold the session weakly, so a reply that arrives after it is gone does
 * not touch it.
 */
#include "Classes/Live/OVSharingSession.h"

#include "Classes/Analytics/Base/OVDAnalyticsLocationSharingEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Helpers/DateOrvaneHelpers.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVSharingPaths.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/MainThread.h"

#include <nlohmann/json.hpp>

#include <set>

using foundation::ErrorPtr;
using foundation::JSON;

namespace {

void track(const OVDAnalyticsEventPtr& event) {
    if (const auto analytics = OVDAnalyticsManager::sharedManager()) analytics->track(event);
}

// Later, on the main queue, as every completion of a sharing call.
void completeLater(OVSharingSession::SessionCompletion completion, ErrorPtr error) {
    if (!completion) return;
    foundation::DispatchQueue::main()->async([completion, error] { completion(nullptr, error); });
}

// A configured application token: the configuration's, or one a token
// middleware already carries. An empty token is none.
bool hasApplicationToken(const OVEditorRequestManager& manager) {
    if (const auto config = Orvane::sharedConfig();
        config && config->applicationToken() && !config->applicationToken()->empty())
        return true;
    // The lookup is by identifier and gives the general middleware type, hence the cast. One
    // non-empty token is enough.
    for (const auto& middleware : manager.middlewareForIdentifier(OVTokenAuthMiddleware::kIdentifier)) {
        const auto token = std::dynamic_pointer_cast<OVTokenAuthMiddleware>(middleware);
        if (token && !token->token().empty()) return true;
    }
    return false;
}

bool usesSimulatedLocation() {
    const auto config = Orvane::sharedConfig();
    return config && config->useSimulatedLocation();
}

// Without an application object the answer is active, so the threshold for active applications
// applies.
bool applicationIsActive() {
    const auto application = foundation::Application::shared();
    return !application || application->applicationState() == foundation::ApplicationState::Active;
}

// The clients of logins under way, released on the main queue once their
// answer is in (never inside their own callbacks). Main thread only.
struct LoginClients : foundation::Installable<LoginClients> {
    std::set<std::shared_ptr<OVEditorRequestManager>> clients;
};

// The pointer is only compared, never dereferenced, so it may outlive the client. If no entry
// matches, nothing is erased.
void releaseLoginClientLater(const OVEditorRequestManager* client) {
    foundation::DispatchQueue::main()->async([client] {
        std::erase_if(LoginClients::shared()->clients, [client](const auto& held) { return held.get() == client; });
    });
}

} // namespace

// MARK: - Accounts

void OVSharingSession::createAccountWithPassword(const std::optional<std::string>& password, const std::string& name,
                                                 const OVEditorKeyPtr& appKey, SessionCompletion completion) {
    foundation::assertMainThread();
    const auto manager = OVEditorRequestManager::manager();
    // A client that is absent passes this check; OVSharingSend below then reports it through the
    // completion.
    if (manager && !hasApplicationToken(*manager)) {
        OVLogError("Cannot create a sharing account: no application token is configured");
        return completeLater(std::move(completion), ErrorHelpers::_internalNoApplicationToken());
    }
    // The one name fills both name fields, and an absent password is sent as "".
    const JSON body = {{"password", password.value_or("")}, {"full_name", name}, {"first_name", name}};
    OVSharingSend("createAccountWithPassword", "POST", std::string(OVSharingUsersPath), &body,
                  [password, appKey, completion](const OVResponseObject& object, const net::URLResponsePtr&,
                                                 const ErrorPtr& error) {
                      if (error) {
                          if (completion) completion(nullptr, error);
                          return;
                      }
                      const JSON* reply = object.json();
                      const auto identifier =
                          reply && reply->is_object() && reply->contains("id") && (*reply)["id"].is_string()
                              ? std::optional<std::string>((*reply)["id"].get<std::string>())
                              : std::nullopt;
                      // The service can answer without an error and still give no usable
                      // identifier. The new session puts it into a path, so something like "a/b"
                      // is reported as incomplete data, with no event tracked and no session made.
                      if (!identifier || !OVSharingIdentifierIsValid(*identifier)) {
                          if (completion) completion(nullptr, ErrorHelpers::_networkIncompleteDataFound());
                          return;
                      }
                      track(OVDAnalyticsLocationSharingEvent::accountCreated());
                      // The session is already started when the completion gets it: its
                      // credentials are installed if its key and the client allow, and its map
                      // data is being fetched.
                      auto session = create(OVEditorKey::keyWithIdentifier(identifier), appKey, password);
                      if (completion) completion(session, nullptr);
                  });
}

// Checks the credentials by requesting the user's own resource with them. The reply's body is not
// read: the absence of an error is what counts, and the session is then made from the key and
// password passed in.
void OVSharingSession::loginWithKey(const OVEditorKeyPtr& key, const std::optional<std::string>& password,
                                    const OVEditorKeyPtr& appKey, SessionCompletion completion) {
    foundation::assertMainThread();
    const auto path = OVSharingUserPath(key ? key->identifier() : "");
    const auto shared = OVEditorRequestManager::managerForFetch("loginWithKey", path.has_value() && key,
                                                                [completion](const ErrorPtr& error) {
                                                                    if (completion) completion(nullptr, error);
                                                                });
    // The shared client is used for its base URL alone; its absence has already been reported
    // through the callback above.
    if (!shared) return;
    // A client of its own, without the shared client's authorization
    // middlewares: the check must use exactly the credentials given, neither
    // another user's nor those of a session already open for this one.
    const auto client = OVEditorRequestManager::create(shared->baseURL().value_or(""));
    auto request = client->GET(*path, nullptr);
    if (request && !OVSharingMaySend("loginWithKey", *request, [completion](const ErrorPtr& error) {
            if (completion) completion(nullptr, error);
        }))
        return;
    // The header is set after the transport check, so a refused request never holds the
    // credentials. Key "u1" and password "pw" are joined as "u1:pw" before encoding; without a
    // password the text is "u1:".
    if (request) {
        const auto credentials = key->identifier() + ":" + password.value_or("");
        request->setValue("Basic " + foundation::Data::fromString(credentials).base64EncodedString(), "Authorization");
    }
    // This set owns the client while the request runs. The callback gets a plain pointer, because
    // a shared one would let the client own itself through its own callback. Inserting before
    // sending means the release always has an entry to find.
    LoginClients::shared()->clients.insert(client);
    const OVEditorRequestManager* sender = client.get();
    client->sendRequest(request, [sender, key, password, appKey, completion](
                                     const OVResponseObject&, const net::URLResponsePtr&, const ErrorPtr& error) {
        // Comes before the error test so that a failed login releases its client too.
        releaseLoginClientLater(sender);
        if (error) {
            if (completion) completion(nullptr, error);
            return;
        }
        auto session = create(key, appKey, password);
        if (completion) completion(session, nullptr);
    });
}

const foundation::DateFormatter& OVSharingSession::dateFormatter() { return ov_serverTimestampDateFormatter(); }

// MARK: - Life

OVSharingSession::OVSharingSession(OVEditorKeyPtr key, OVEditorKeyPtr appKey, std::optional<std::string> password)
    : key_(std::move(key)), appKey_(std::move(appKey)), password_(std::move(password)) {}

// start() has to run after the shared pointer owns the object, because it hands out weak
// references to the session. Calling it from the constructor would be too early for that.
OVSharingSessionPtr OVSharingSession::create(const OVEditorKeyPtr& key, const OVEditorKeyPtr& appKey,
                                             std::optional<std::string> password) {
    foundation::assertMainThread();
    OVSharingSessionPtr session(new OVSharingSession(key, appKey, std::move(password)));
    session->start();
    return session;
}

void OVSharingSession::start() {
    // No timer exists yet, so this just stores the interval that setListening uses later.
    setPollInterval(DefaultPollInterval);
    locationDataManager_ = std::make_shared<OVLocationDataManager>(appKey_);
    // Set before the fetch begins, so the result finds its delegate in place.
    locationDataManager_->setDelegate(weakSelf<OVSharingSession>());
    locationDataManager_->fetchClientLocationData();

    const auto manager = OVEditorRequestManager::manager();
    const auto path = OVSharingUserPath(key_ ? key_->identifier() : "");
    // Without a usable key the session still exists, but it has no credentials installed, and
    // calls that need its path fail. The path given to the middleware is the one
    // deleteAccountWithCompletion later uses to find it again.
    if (manager && path) {
        // Bound to the service's host and to https (or loopback) by the
        // middleware itself.
        authMiddleware_ =
            OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername(key_->identifier(), password_.value_or(""), *path);
        manager->addMiddleware(authMiddleware_);
    } else if (manager) {
        OVLogError("A sharing session needs a user key that can stand in a path");
    }
    // Created just once, at the start. If the setting is turned on later there is no simulated
    // manager, and currentPosition gives nullptr.
    if (usesSimulatedLocation()) simulatedLocationManager_ = OVLocationManager::create(appKey_);
}

// Both setters return early when their value is unchanged, so a session that was already stopped
// does nothing here. The timers hold it weakly and so do not keep it from getting this far.
OVSharingSession::~OVSharingSession() {
    setListening(false);
    setPosting(false);
}

// Can be called repeatedly: the member is cleared, so a second call returns at once.
void OVSharingSession::removeCredentials() {
    if (!authMiddleware_) return;
    if (const auto manager = OVEditorRequestManager::manager()) manager->removeMiddleware(authMiddleware_);
    authMiddleware_ = nullptr;
}

// The credentials go last, because stopping the posting still makes a call in this user's name to
// disable sharing.
void OVSharingSession::logout() {
    foundation::assertMainThread();
    setListening(false);
    setPosting(false);
    removeCredentials();
}

// On success the middleware is removed by identifier and path, not through the session, which may
// be gone when the reply arrives. On failure the credentials stay, so the caller can try again. An
// invalid key ends in an error, so the removal is not reached without a path.
OVSessionOperationPtr OVSharingSession::deleteAccountWithCompletion(ErrorCompletion completion) {
    foundation::assertMainThread();
    const auto path = OVSharingUserPath(key_ ? key_->identifier() : "");
    return OVSharingSend("deleteAccountWithCompletion", "DELETE", path, nullptr,
                         [weak = weakSelf<OVSharingSession>(), path,
                          completion](const OVResponseObject&, const net::URLResponsePtr&, const ErrorPtr& error) {
                             if (!error) {
                                 if (const auto manager = OVEditorRequestManager::manager())
                                     manager->removeMiddlewareWithIdentifier(OVBasicAuthMiddleware::kIdentifier, path);
                                 if (const auto self = weak.lock()) self->authMiddleware_ = nullptr;
                             }
                             if (completion) completion(error);
                         });
}

// MARK: - Timers

void OVSharingSession::setPollInterval(std::uint64_t seconds) {
    // Both bounds are allowed values. Anything outside them leaves the current interval as it was.
    if (seconds < MinimumPollInterval || seconds > MaximumPollInterval) {
        OVLogError("Invalid OVSharingSession poll interval %lu.  Value must be between 1 and 120",
                   static_cast<unsigned long>(seconds));
        return;
    }
    if (seconds == pollInterval_) return;
    pollInterval_ = seconds;
    // A running timer gets the new value as both its first delay and its period: after a change to
    // 30, the next tick comes a full 30 seconds later, whatever was left of the old wait.
    if (pollingTimer_) pollingTimer_->setTimer(static_cast<double>(seconds), static_cast<double>(seconds), TimerLeeway);
}

// Makes both timers; `tick` is the member function to call. The locked pointer keeps the session
// alive for the length of a tick, and the handler is in place before the timer is resumed.
std::shared_ptr<foundation::DispatchTimerSource> OVSharingSession::makeTimer(double interval,
                                                                             void (OVSharingSession::*tick)()) {
    auto timer = foundation::DispatchTimerSource::create(foundation::DispatchQueue::main());
    timer->setTimer(interval, interval, TimerLeeway);
    timer->setEventHandler([weak = weakSelf<OVSharingSession>(), tick] {
        if (const auto self = weak.lock()) ((*self).*tick)();
    });
    timer->resume();
    return timer;
}

void OVSharingSession::setListening(bool listening) {
    // A repeated start must not replace the running timer or poll an extra time.
    if (listening == listening_) return;
    listening_ = listening;
    if (!listening) {
        if (pollingTimer_) pollingTimer_->cancel();
        pollingTimer_ = nullptr;
        return;
    }
    pollingTimer_ = makeTimer(static_cast<double>(pollInterval_), &OVSharingSession::pollingTimerDidTick);
    // The timer first fires after a whole interval, so the first poll is made by hand. listening_
    // is already true by then, as the tick requires.
    pollingTimerDidTick();
}

void OVSharingSession::pollingTimerDidTick() {
    // A tick may already be queued when the timer is cancelled; it ends here.
    if (!listening_) return;
    // Only the background state skips the poll; an inactive application still polls. The timer
    // keeps running, so polling picks up at the first tick after the return.
    if (const auto application = foundation::Application::shared();
        application && application->applicationState() == foundation::ApplicationState::Background)
        return;
    OVFriend::getAllFriendsWithSession(
        *this, [weak = weakSelf<OVSharingSession>()](const std::vector<std::shared_ptr<OVFriend>>& friends,
                                                     const ErrorPtr& error) {
            if (const auto self = weak.lock()) self->didLoadFriends(friends, error);
        });
}

void OVSharingSession::didLoadFriends(const std::vector<std::shared_ptr<OVFriend>>& friends, const ErrorPtr& error) {
    // Updated before the checks below, so a reply that arrives after listening has stopped, or one
    // with an error, still decides whether posting goes on.
    hasFriends_ = !friends.empty();
    if (!listening_) return;
    if (error) return handleError(error);
    if (const auto delegate = delegate_.lock()) delegate->sharingSession(*this, friends);
}

// MARK: - Posting

std::shared_ptr<OVFriend> OVSharingSession::selfAsFriend() const {
    auto self = std::make_shared<OVFriend>();
    self->setKey(key_);
    return self;
}

// Starting and stopping mirror each other, and a call that changes nothing returns at once, so
// observers and timers are not doubled and no extra event is tracked.
void OVSharingSession::setPosting(bool posting) {
    if (posting == posting_) return;
    posting_ = posting;
    if (!posting) {
        selfAsFriend()->disableSharingWithSession(*this, nullptr);
        if (monitoringManager_) monitoringManager_->removeObserver(this);
        monitoringManager_ = nullptr;
        if (postLocationTimer_) postLocationTimer_->cancel();
        postLocationTimer_ = nullptr;
        // Forgotten so that the first position after a restart has nothing to be compared with and
        // is not left out as a repeat.
        lastPostedLocation_ = nullptr;
        ++postNumber_; // a reply still on its way records nothing
        if (simulatedLocationManager_) simulatedLocationManager_->stopUpdatingLocation();
        track(OVDAnalyticsLocationSharingEvent::paused());
        return;
    }
    // Taken before the first tick below, which needs its recorder to find a position. If the data
    // is not there yet, locationDataManagerDidFetchData does this when it arrives.
    if (const auto data = locationDataManager_->clientLocationData()) takeMonitoringManager(data);
    postLocationTimer_ = makeTimer(PostInterval, &OVSharingSession::postLocationTimerDidTick);
    postLocationTimerDidTick();
    if (simulatedLocationManager_) simulatedLocationManager_->startUpdatingLocation();
    track(OVDAnalyticsLocationSharingEvent::resumed());
}

void OVSharingSession::takeMonitoringManager(const OVClientLocationDataPtr& data) {
    monitoringManager_ = OVMonitoringManager::sharedManagerWithClientLocationData(data, BeaconKind);
    // Adding an observer takes a shared pointer, which is why the weak reference is locked here,
    // while removal in setPosting goes by address.
    if (monitoringManager_) monitoringManager_->addObserver(weakSelf<OVSharingSession>().lock());
}

// With simulation on, the beacons are not a fallback: no simulated position means none at all.
// Otherwise a position needs a monitoring manager that has a recorder.
OVLocationPtr OVSharingSession::currentPosition() const {
    if (usesSimulatedLocation()) return simulatedLocationManager_ ? simulatedLocationManager_->location() : nullptr;
    if (!monitoringManager_ || !monitoringManager_->beaconRecorder()) return nullptr;
    return OVFastLocation(locationDataManager_->clientLocationData(), monitoringManager_->beaconRecorder(), BeaconKind);
}

// True only for a repeat: the same map, a short move and little time since the last successful
// post. Whenever a part needed for the comparison is absent, the answer is false and the post goes
// ahead. The caller must already have checked that the map data exists.
bool OVSharingSession::shouldLeaveOutPost(const OVLocationPtr& position) const {
    if (!position || !lastPostedLocation_ || !position->mapKey() || !lastPostedLocation_->mapKey() ||
        !position->mapKey()->isEqual(*lastPostedLocation_->mapKey()))
        return false;
    if (!position->timestamp() || !lastPostedLocation_->timestamp()) return false;
    const double gap = position->timestamp()->timeIntervalSince(*lastPostedLocation_->timestamp());
    const auto& table = locationDataManager_->clientLocationData()->unitsPerMeter();
    const auto entry = table.find(position->mapKey());
    if (entry == table.end()) return false;
    // Points are in map units, so the distance is divided by the map's units per meter: 30 units
    // at 10 per meter are a move of 3 meters.
    const double moved =
        OVDistanceBetweenTwoPoints(position->point(), lastPostedLocation_->point()) / static_cast<float>(entry->second);
    const double threshold = applicationIsActive() ? ActiveMinimumMove : InactiveMinimumMove;
    // Both limits are strict. A user who stands still is posted again once the gap reaches
    // RepeatWindow. Since the comparison is with the last successful post, not the last tick, slow
    // steps add up until they cross the threshold.
    return threshold > moved && gap < RepeatWindow;
}

void OVSharingSession::postLocationTimerDidTick() {
    if (!posting_ || !locationDataManager_->clientLocationData() || !hasFriends_) return;
    const auto position = currentPosition();
    // No position is news only after one was posted. In that case a null position goes out once;
    // its success sets lastPostedLocation_ to null, and later ticks stop here until a position is
    // found.
    if (!position && !lastPostedLocation_) return;
    if (shouldLeaveOutPost(position)) return;
    post(position);
}

void OVSharingSession::post(const OVLocationPtr& position) {
    // Numbers tell overlapping posts apart. With posts 4 and 5 under way, the reply to 4 no longer
    // matches postNumber_ and is not recorded, even if it comes in last; the reply to 5 is.
    const std::uint64_t number = ++postNumber_;
    selfAsFriend()->updateLocationAndFriends(
        position, sharedSelf<OVSharingSession>(),
        [weak = weakSelf<OVSharingSession>(), position, number](const ErrorPtr& error) {
            const auto self = weak.lock();
            if (!self) return;
            // lastPostedLocation_ keeps its old value, so the next tick is still measured against
            // the position that last got through.
            if (error) return self->handleError(error);
            // Only a position the service has is the one to compare with.
            if (number == self->postNumber_) self->lastPostedLocation_ = position;
        });
}

// The common way out for failures of polling, posting and monitoring. Without a living delegate
// the error is dropped.
void OVSharingSession::handleError(const ErrorPtr& error) {
    if (const auto delegate = delegate_.lock()) delegate->sharingSession(*this, error);
}

void OVSharingSession::monitoringManager(OVMonitoringManager&, const ErrorPtr& error) { handleError(error); }

bool OVSharingSession::locationDataManagerDidFetchData(OVLocationDataManager& manager) {
    // Nothing is lost by leaving here: setPosting reads the stored data itself when posting
    // starts.
    if (!posting_) return true;
    postLocationTimerDidTick();
    // Taken once per posting run; a later fetch keeps the manager already observed and does not
    // register the session again.
    if (!monitoringManager_) takeMonitoringManager(manager.clientLocationData());
    return true;
}
