#pragma once

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Mutex.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace samples {

// The location-sharing endpoints of the sample editor service, under
// "api/sharing/users": accounts, login, positions, friends and invites.
//
// POST "api/sharing/users" ({"password", "full_name"}) makes an account and
// answers its new "id". Every other call names a user in its path
// ("api/sharing/users/<id>/...") and must carry that user's HTTP Basic
// credentials, the id and the password it was made with: unknown or wrong
// credentials are answered 401, another user's 403; a position on a map the
// location does not have is answered 400. Invites are offered by
// one user and accepted by another through the share URL
// "orvane://orvane/sharing/locations/<app>/invite/<invite>"; accepting makes
// the two friends. PUT "api/sharing/users/<id>/image" (multipart, part
// "image_url") keeps the user's picture, served at "pictures/<id>.png".
//
// The endpoint also audits the whole server's traffic: credentialLeaks()
// lists every request that carried Basic credentials where they do not
// belong (outside the credentials' own user path, or on the account
// collection).
class SharingEndpoint {
public:
    static constexpr const char* UsersPath = "/api/sharing/users";

    // A position on a map outside `mapIdentifiers` is refused (400), unless
    // the list is empty.
    explicit SharingEndpoint(std::string appIdentifier, std::vector<std::string> mapIdentifiers = {});

    // Answers the endpoint's requests on `server`.
    void install(LoopbackHTTPServer& server);

    // One line per request in `requests` whose Basic credentials went where
    // they do not belong ("<method> <path> carried the credentials of <user>").
    static std::vector<std::string> credentialLeaks(const std::vector<RecordedRequest>& requests);
    // The user name of a request's Basic credentials; none without them.
    static std::optional<std::string> basicUser(const RecordedRequest& request);

    // The identifiers of a user's friends, ascending.
    std::set<std::string> friendsOf(const std::string& user) const;
    // The user's last shared position ("map_id", "x", "y", "timestamp"), or null.
    foundation::JSON positionOf(const std::string& user) const;
    // Position updates received for the user so far.
    std::size_t positionUpdateCount(const std::string& user) const;
    // Makes the next `count` position updates fail with 503.
    void failNextPositionUpdates(std::size_t count);

private:
    struct User {
        std::string password;
        std::string name;
        bool sharing = false;
        std::shared_ptr<const foundation::JSON> position; // none until shared
        std::set<std::string> friends;
        std::size_t positionUpdates = 0;
        std::string picture; // PNG bytes; empty without one
    };
    struct Invite {
        std::string owner;
        std::string appIdentifier;
    };

    Reply create(const RecordedRequest& request);
    Reply userCall(const RecordedRequest& request);
    Reply route(const std::string& method, const std::string& user, const std::vector<std::string>& rest,
                const foundation::JSON& body) REQUIRES(mutex_);
    Reply uploadPicture(const std::string& user, const RecordedRequest& request) REQUIRES(mutex_);
    Reply picture(const RecordedRequest& request) const;
    Reply updateUser(const std::string& user, const foundation::JSON& body, bool withFriends) REQUIRES(mutex_);
    Reply invites(const std::string& method, const std::string& user, const std::vector<std::string>& rest,
                  const foundation::JSON& body) REQUIRES(mutex_);
    foundation::JSON userJSON(const std::string& identifier) const REQUIRES(mutex_);
    foundation::JSON inviteJSON(const std::string& identifier) const REQUIRES(mutex_);
    foundation::JSON friendsJSON(const std::string& user) const REQUIRES(mutex_);

    std::string appIdentifier_;
    std::vector<std::string> mapIdentifiers_;
    std::string baseURL_; // of the server installed on
    mutable foundation::Mutex mutex_;
    std::map<std::string, User> users_ GUARDED_BY(mutex_);
    std::map<std::string, Invite> invites_ GUARDED_BY(mutex_);
    int nextNumber_ GUARDED_BY(mutex_) = 1;
    std::size_t failingUpdates_ GUARDED_BY(mutex_) = 0;
};

} // namespace samples
