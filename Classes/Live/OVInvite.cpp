/*
 * Turns invite operations into REST requests for the user of a session, and the replies into
 * invites and friends. The request paths are built from the session's key and any invite
 * identifier; when one of these is not valid there is no path, so the completion hears an error
 * and nothing is sent. Successful create, accept and revoke replies are tracked before the
 * caller's completion runs. Invite URLs are first parsed locally, and just the invite identifier
 * found in them goes into the accept request.
 */
#include "Classes/Live/OVInvite.h"

#include "Classes/Analytics/Base/OVDAnalyticsLocationSharingEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVSharingPaths.h"
#include "Classes/Live/OVSharingSession.h"
#include "Platform/Foundation/DispatchQueue.h"

#include <nlohmann/json.hpp>

using foundation::ErrorPtr;
using foundation::JSON;

namespace {

// Begins with the "//" after the scheme's colon, so the scheme itself is not compared: any scheme
// followed by this prefix matches.
constexpr std::string_view kInvitePrefix = "//orvane/sharing/locations/";
constexpr std::string_view kInviteSeparator = "/invite/";

struct InviteAddress {
    std::string appIdentifier;
    std::string inviteIdentifier;
};

// The two identifiers of an invite URL, read from everything after the
// scheme's colon; none unless it follows the grammar exactly.
std::optional<InviteAddress> parseInviteURL(const net::URL& url) {
    const std::string& text = url.absoluteString();
    const auto colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(text).substr(colon + 1);
    if (!rest.starts_with(kInvitePrefix)) return std::nullopt;
    rest.remove_prefix(kInvitePrefix.size());
    const auto separator = rest.find(kInviteSeparator);
    if (separator == std::string_view::npos) return std::nullopt;
    const auto app = rest.substr(0, separator);
    const auto invite = rest.substr(separator + kInviteSeparator.size());
    if (invite.find(kInviteSeparator) != std::string_view::npos) return std::nullopt;
    // Catches slashes the separator search lets through: "a/invite/invite/b" splits into "a" and
    // "invite/b", which holds no second separator but is not one segment. A query or fragment
    // after the invite is refused here too.
    if (!OVSharingIdentifierIsValid(app) || !OVSharingIdentifierIsValid(invite)) return std::nullopt;
    return InviteAddress{std::string(app), std::string(invite)};
}

// An absent key, a value of another type and "" all give nullopt, so callers handle one case. The
// type test must come before get_ref, which throws on a mismatch.
std::optional<std::string> nonEmptyString(const JSON& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    return it->get<std::string>();
}

// The fallback is static because a reference to it is returned; a local object would be gone by
// the time the caller reads it.
const JSON& replyObject(const OVResponseObject& object) {
    static const JSON empty = JSON::object();
    const JSON* json = object.json();
    return json && json->is_object() ? *json : empty;
}

void track(const OVDAnalyticsEventPtr& event) {
    if (const auto analytics = OVDAnalyticsManager::sharedManager()) analytics->track(event);
}

// A session without a key gives "", which the path builder refuses, so its calls end in an error
// before any request.
std::string userOf(const OVSharingSession& session) { return session.key() ? session.key()->identifier() : ""; }

// Shared by both delete calls. One confirmed request tracks one event, however many invites it
// removed.
OVRequestCompletion revocationReply(OVInvite::ErrorCompletion completion) {
    return [completion](const OVResponseObject&, const net::URLResponsePtr&, const ErrorPtr& error) {
        if (!error) track(OVDAnalyticsLocationSharingEvent::inviteRevoked());
        if (completion) completion(error);
    };
}

} // namespace

// A value that is not an object gives an invite with its fields unset, not nullptr, so callers can
// use the result without a null check.
OVInvitePtr OVInvite::inviteWithJSON(const JSON& json) {
    auto invite = std::make_shared<OVInvite>();
    if (!json.is_object()) return invite;
    invite->key_ = OVEditorKey::keyWithIdentifier(nonEmptyString(json, "id"));
    invite->friendKey_ = OVEditorKey::keyWithIdentifier(nonEmptyString(json, "user_id"));
    if (const auto url = nonEmptyString(json, "share_url")) invite->shareURL_ = net::URL::fromString(*url);
    return invite;
}

OVSessionOperationPtr OVInvite::createInviteWithSession(const OVSharingSession& session, InviteCompletion completion) {
    return createInviteWithSession(session, false, std::move(completion));
}

OVSessionOperationPtr OVInvite::createInviteWithSession(const OVSharingSession& session, bool isBrannoxOrvane,
                                                        InviteCompletion completion) {
    // A session without an application key still sends the request, with "app_id" as an empty
    // string. A user key that is absent stops it, because that one is part of the path.
    const JSON body = {{"app_id", session.appKey() ? session.appKey()->identifier() : ""},
                       {"is_tourbook", isBrannoxOrvane}};
    return OVSharingSend(
        "createInviteWithSession", "POST", OVSharingUserPath(userOf(session), {"invites"}), &body,
        [completion](const OVResponseObject& object, const net::URLResponsePtr&, const ErrorPtr& error) {
            if (error) {
                if (completion) completion(nullptr, error);
                return;
            }
            track(OVDAnalyticsLocationSharingEvent::inviteCreated());
            // A successful reply without a JSON object still hands over an invite, one whose
            // fields are unset.
            if (completion) completion(inviteWithJSON(replyObject(object)), nullptr);
        });
}

OVSessionOperationPtr OVInvite::getAllInvitesWithSession(const OVSharingSession& session,
                                                         InvitesCompletion completion) {
    return OVSharingSend(
        "getAllInvitesWithSession", "GET", OVSharingUserPath(userOf(session), {"invites"}), nullptr,
        [completion](const OVResponseObject& object, const net::URLResponsePtr&, const ErrorPtr& error) {
            if (!completion) return;
            if (error) return completion({}, error);
            std::vector<OVInvitePtr> invites;
            const JSON& reply = replyObject(object);
            // Each item adds one entry in the order received, even an item that is not an object,
            // so the list is as long as "results".
            if (const auto results = reply.find("results"); results != reply.end() && results->is_array())
                for (const auto& item : *results) invites.push_back(inviteWithJSON(item));
            completion(invites, nullptr);
        });
}

OVSessionOperationPtr OVInvite::deleteAllInvitesWithSession(const OVSharingSession& session,
                                                            ErrorCompletion completion) {
    return OVSharingSend("deleteAllInvitesWithSession", "DELETE", OVSharingUserPath(userOf(session), {"invites"}),
                         nullptr, revocationReply(std::move(completion)));
}

// An invite without a key passes "" as a path piece, which voids the whole path. Without that rule
// the address would shrink to ".../invites/", next to the one that deletes every invite.
OVSessionOperationPtr OVInvite::deleteWithSession(const OVSharingSession& session, ErrorCompletion completion) const {
    return OVSharingSend("deleteWithSession", "DELETE",
                         OVSharingUserPath(userOf(session), {"invites", key_ ? key_->identifier() : ""}), nullptr,
                         revocationReply(std::move(completion)));
}

// User "u1" and invite "b2" give "api/sharing/users/u1/invites/b2/accept". The event is tracked
// even when no completion was given.
OVSessionOperationPtr OVInvite::acceptInviteWithId(const std::string& identifier, const OVSharingSession& session,
                                                   FriendCompletion completion) {
    return OVSharingSend(
        "acceptInviteWithId", "POST", OVSharingUserPath(userOf(session), {"invites", identifier, "accept"}), nullptr,
        [completion](const OVResponseObject& object, const net::URLResponsePtr&, const ErrorPtr& error) {
            if (error) {
                if (completion) completion(nullptr, error);
                return;
            }
            track(OVDAnalyticsLocationSharingEvent::inviteAccepted());
            if (completion) completion(OVFriend::friendWithJSON(replyObject(object)), nullptr);
        });
}

// A null key becomes "", which is refused when the path is built, so the completion hears an
// error.
OVSessionOperationPtr OVInvite::acceptInviteWithKey(const OVEditorKeyPtr& key, const OVSharingSession& session,
                                                    FriendCompletion completion) {
    return acceptInviteWithId(key ? key->identifier() : "", session, std::move(completion));
}

OVSessionOperationPtr OVInvite::acceptInviteWithURL(const net::URL& url, const OVSharingSession& session,
                                                    FriendCompletion completion) {
    if (const auto address = parseInviteURL(url))
        return acceptInviteWithId(address->inviteIdentifier, session, std::move(completion));
    // Reached with `completion` still intact, since it is moved from only in the branch that
    // returns. It runs through the main queue, so the caller has its nullptr back before the error
    // arrives.
    if (completion)
        foundation::DispatchQueue::main()->async(
            [completion] { completion(nullptr, ErrorHelpers::_friendsMissingInvitationPrefix()); });
    return nullptr;
}

// The invite part must be valid as well, although just the application part is returned.
OVEditorKeyPtr OVInviteURLGetAppKey(const net::URL& url) {
    const auto address = parseInviteURL(url);
    return address ? OVEditorKey::keyWithIdentifier(address->appIdentifier) : nullptr;
}
