#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Network/URL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVFriend;
class OVInvite;
class OVSharingSession;
using OVInvitePtr = std::shared_ptr<OVInvite>;

// An invitation to share locations: the user of a session creates one and
// passes its share URL on by other means; the other person's application
// accepts it through its own session and gets the inviting user as a friend.
//
// Invite URLs come from other people and are attacked, not trusted: only
// "<scheme>://orvane/sharing/locations/<app>/invite/<invite>" with two
// plain identifiers (no "/", "?", "#", "..") is accepted; anything else is
// refused with 2001 before any request is made.
//
// Every call goes through the shared REST client, returns the operation
// (nullptr when nothing was sent) and completes on the main queue.
// Main thread only.
class OVInvite : public foundation::Object {
public:
    using InviteCompletion = std::function<void(const OVInvitePtr& invite, const foundation::ErrorPtr& error)>;
    using InvitesCompletion =
        std::function<void(const std::vector<OVInvitePtr>& invites, const foundation::ErrorPtr& error)>;
    using ErrorCompletion = std::function<void(const foundation::ErrorPtr& error)>;
    using FriendCompletion =
        std::function<void(const std::shared_ptr<OVFriend>& person, const foundation::ErrorPtr& error)>;

    // "id", "user_id" and "share_url" (a non-empty string); never nullptr.
    static OVInvitePtr inviteWithJSON(const foundation::JSON& json);

    static OVSessionOperationPtr createInviteWithSession(const OVSharingSession& session, InviteCompletion completion);
    // `isBrannoxOrvane` tells the service the caller is the maker's own
    // showcase application ("is_tourbook").
    static OVSessionOperationPtr createInviteWithSession(const OVSharingSession& session, bool isBrannoxOrvane,
                                                         InviteCompletion completion);
    // A reply without "results" gives an empty list.
    static OVSessionOperationPtr getAllInvitesWithSession(const OVSharingSession& session,
                                                          InvitesCompletion completion);
    // The revocation is tracked only when the service confirms it.
    static OVSessionOperationPtr deleteAllInvitesWithSession(const OVSharingSession& session,
                                                             ErrorCompletion completion);
    OVSessionOperationPtr deleteWithSession(const OVSharingSession& session, ErrorCompletion completion) const;

    static OVSessionOperationPtr acceptInviteWithId(const std::string& identifier, const OVSharingSession& session,
                                                    FriendCompletion completion);
    static OVSessionOperationPtr acceptInviteWithKey(const OVEditorKeyPtr& key, const OVSharingSession& session,
                                                     FriendCompletion completion);
    // A URL outside the grammar returns nullptr at once and completes later
    // with 2001.
    static OVSessionOperationPtr acceptInviteWithURL(const net::URL& url, const OVSharingSession& session,
                                                     FriendCompletion completion);

    const OVEditorKeyPtr& key() const { return key_; }
    const OVEditorKeyPtr& friendKey() const { return friendKey_; }
    const std::optional<net::URL>& shareURL() const { return shareURL_; }

private:
    OVEditorKeyPtr key_;
    OVEditorKeyPtr friendKey_;
    std::optional<net::URL> shareURL_;
};

// The application key of an invite URL; nullptr outside the grammar.
OVEditorKeyPtr OVInviteURLGetAppKey(const net::URL& url);
