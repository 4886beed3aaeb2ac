#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/REST/OVBasicAuthMiddleware.h"
#include "Classes/Live/OVSharingSessionDelegate.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVMonitoringManager.h"
#include "Classes/Location/OVMonitoringManagerObserver.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVFriend;
class OVSharingSession;
using OVSharingSessionPtr = std::shared_ptr<OVSharingSession>;

// The host's handle on location sharing for one account of the editor
// service. While listening it polls the user's friends list every
// pollInterval() seconds and hands each list to its delegate; while posting
// it sends the user's own position every 5 s, leaving out posts that would
// only repeat the last one (moved less than 5 m, 10 m when the application is
// not active, within 300 s). Posting needs friends: only a non-empty
// friends list (from a poll or a post's reply) lets posts go out.
//
// Credentials. The session's user name and password travel as HTTP Basic
// credentials only on requests under its own user path
// ("api/sharing/users/<id>"), only to the editor service's host, and only
// over https (plain http to a loopback host excepted): the session installs
// one Basic-auth middleware bound to exactly that (the scheme, host and port
// of the service), and removes it on logout() and on a successful
// deleteAccount(). No sharing call is sent at all where the credentials may
// not go (OVSharingMaySend): it fails with NSURLErrorDomain -1022 instead.
// Login sends the credentials it is given on its own request, never through
// the middlewares of other users. Account creation needs the application
// token of the configuration; there is no built-in one.
//
// Main thread only; timers run on the main queue and hold the session
// weakly.
class OVSharingSession : public foundation::Object,
                         public OVMonitoringManagerObserver,
                         public OVLocationDataManagerDelegate {
public:
    using SessionCompletion =
        std::function<void(const OVSharingSessionPtr& session, const foundation::ErrorPtr& error)>;
    using ErrorCompletion = std::function<void(const foundation::ErrorPtr& error)>;

    static constexpr std::uint64_t DefaultPollInterval = 5;
    static constexpr std::uint64_t MinimumPollInterval = 1;
    static constexpr std::uint64_t MaximumPollInterval = 120;
    static constexpr double PostInterval = 5;
    static constexpr double TimerLeeway = 1;
    static constexpr double ActiveMinimumMove = 5;    // metres
    static constexpr double InactiveMinimumMove = 10; // metres
    static constexpr double RepeatWindow = 300;       // seconds
    static constexpr std::int64_t BeaconKind = 0;     // location beacons

    // Makes an account ({"password", "full_name", "first_name"}) and a session
    // for it. Without a configured application token nothing is sent and the
    // completion hears 8007; as every sharing call, it goes only over https
    // or http to a loopback host (otherwise NSURLErrorDomain -1022, and
    // nothing is sent).
    static void createAccountWithPassword(const std::optional<std::string>& password, const std::string& name,
                                          const OVEditorKeyPtr& appKey, SessionCompletion completion);
    // Checks the credentials against the service (over https, or http to a
    // loopback host; otherwise NSURLErrorDomain -1022 and nothing is sent)
    // and makes a session for them.
    static void loginWithKey(const OVEditorKeyPtr& key, const std::optional<std::string>& password,
                             const OVEditorKeyPtr& appKey, SessionCompletion completion);
    // The one formatter of sharing timestamps, "yyyy-MM-dd'T'HH:mm:ss.SSSS"
    // in UTC (POSIX locale, Gregorian calendar), made on first use and kept
    // for the life of the process; every call returns the same instance.
    // Thread-safe.
    static const foundation::DateFormatter& dateFormatter();

    // Starts fetching the application's client location data and installs
    // the session's credentials. Throws like OVLocationDataManager for a
    // null application key.
    static OVSharingSessionPtr create(const OVEditorKeyPtr& key, const OVEditorKeyPtr& appKey,
                                      std::optional<std::string> password);
    // Stops listening and posting (posting off tells the service).
    ~OVSharingSession() override;
    OVSharingSession(const OVSharingSession&) = delete;
    OVSharingSession& operator=(const OVSharingSession&) = delete;

    // Deletes the account; on success the session's credentials are removed.
    OVSessionOperationPtr deleteAccountWithCompletion(ErrorCompletion completion);
    // Stops listening and posting and removes the session's credentials
    // from the REST client.
    void logout();

    void startListeningForUpdates() { setListening(true); }
    void stopListeningForUpdates() { setListening(false); }
    void startPostingLocationUpdates() { setPosting(true); }
    void stopPostingLocationUpdates() { setPosting(false); }

    std::shared_ptr<OVSharingSessionDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OVSharingSessionDelegate> delegate) { delegate_ = std::move(delegate); }
    const OVEditorKeyPtr& key() const { return key_; }
    const OVEditorKeyPtr& appKey() const { return appKey_; }
    std::uint64_t pollInterval() const { return pollInterval_; }
    // 1 to 120 s; other values are logged as errors and change nothing.
    void setPollInterval(std::uint64_t seconds);
    bool listening() const { return listening_; }
    bool posting() const { return posting_; }
    bool hasFriends() const { return hasFriends_; }
    void setHasFriends(bool hasFriends) { hasFriends_ = hasFriends; }
    const std::shared_ptr<foundation::DispatchTimerSource>& pollingTimer() const { return pollingTimer_; }
    const std::shared_ptr<foundation::DispatchTimerSource>& postLocationTimer() const { return postLocationTimer_; }
    const OVMonitoringManagerPtr& monitoringManager() const { return monitoringManager_; }
    const std::shared_ptr<OVLocationDataManager>& locationDataManager() const { return locationDataManager_; }
    // The position of the last successful post; none before the first, after
    // posting stops and after a post without a position.
    const OVLocationPtr& lastPostedLocation() const { return lastPostedLocation_; }
    // Only when the configuration asks for simulated locations.
    const std::shared_ptr<OVLocationManager>& simulatedLocationManager() const { return simulatedLocationManager_; }
    // The session's credentials on the REST client; none after logout.
    const OVBasicAuthMiddlewarePtr& authMiddleware() const { return authMiddleware_; }

    void setListening(bool listening);
    void setPosting(bool posting);
    void pollingTimerDidTick();
    void postLocationTimerDidTick();
    void didLoadFriends(const std::vector<std::shared_ptr<OVFriend>>& friends, const foundation::ErrorPtr& error);
    void handleError(const foundation::ErrorPtr& error);

    // OVMonitoringManagerObserver: passed to the delegate.
    void monitoringManager(OVMonitoringManager& manager, const foundation::ErrorPtr& error) override;
    // OVLocationDataManagerDelegate: while posting, posts and takes the
    // region monitoring of the fetched data.
    bool locationDataManagerDidFetchData(OVLocationDataManager& manager) override;

private:
    OVSharingSession(OVEditorKeyPtr key, OVEditorKeyPtr appKey, std::optional<std::string> password);
    void start();
    void removeCredentials();
    void takeMonitoringManager(const OVClientLocationDataPtr& data);
    OVLocationPtr currentPosition() const;
    bool shouldLeaveOutPost(const OVLocationPtr& position) const;
    void post(const OVLocationPtr& position);
    std::shared_ptr<OVFriend> selfAsFriend() const;
    std::shared_ptr<foundation::DispatchTimerSource> makeTimer(double interval, void (OVSharingSession::*tick)());

    std::weak_ptr<OVSharingSessionDelegate> delegate_;
    OVEditorKeyPtr key_;
    OVEditorKeyPtr appKey_;
    std::uint64_t pollInterval_ = 0;
    std::optional<std::string> password_;
    bool listening_ = false;
    bool posting_ = false;
    bool hasFriends_ = false;
    std::shared_ptr<foundation::DispatchTimerSource> pollingTimer_;
    std::shared_ptr<foundation::DispatchTimerSource> postLocationTimer_;
    OVMonitoringManagerPtr monitoringManager_;
    std::shared_ptr<OVLocationDataManager> locationDataManager_;
    OVLocationPtr lastPostedLocation_;
    std::shared_ptr<OVLocationManager> simulatedLocationManager_;
    OVBasicAuthMiddlewarePtr authMiddleware_;
    // Counts posts, so that only the reply to the latest one records its
    // position.
    std::uint64_t postNumber_ = 0;
};
