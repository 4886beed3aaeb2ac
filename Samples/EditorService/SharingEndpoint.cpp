/*
 * Answers location-sharing calls from maps held in memory, so accounts, friends and invites last
 * only as long as the object. install() hooks the handlers onto a server: account creation goes to
 * create(), while calls below a user pass through userCall(), which checks path, body and login
 * before route() picks the action. One mutex guards that state: create(), userCall() and picture()
 * take it, and the member helpers they call run with it held. The query methods take it too, so
 * another thread can read the state while requests are answered.
 */
#include "Samples/EditorService/SharingEndpoint.h"

#include "Platform/Foundation/Data.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <string_view>

namespace samples {

using foundation::JSON;

namespace {

Reply json(const JSON& body, int status = 200) { return Reply{.status = status, .body = body.dump()}; }
// The double braces make a JSON object with the one key "detail", the form of the error answers
// here.
Reply detail(int status, const char* text) { return json({{"detail", text}}, status); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// None for a broken escape.
std::optional<std::string> percentDecode(std::string_view text) {
    // Other characters pass through unchanged, "+" included. "a%2Fb" gives "a/b": 2 * 16 + 15 is
    // 47, the code of a slash.
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 rejects it, while
        // "%41" passes and gives "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// The decoded segments of a path; none when one cannot be decoded.
std::optional<std::vector<std::string>> segments(std::string_view path) {
    // The path is split before its pieces are decoded, so an encoded slash stays inside its
    // segment. Empty pieces are dropped: "/api//sharing/" gives "api" and "sharing".
    std::vector<std::string> result;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto piece = path.substr(0, slash);
        if (!piece.empty()) {
            auto decoded = percentDecode(piece);
            if (!decoded) return std::nullopt;
            result.push_back(std::move(*decoded));
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return result;
}

// User name and password of a Basic "Authorization" header.
std::optional<std::pair<std::string, std::string>> basicCredentials(const RecordedRequest& request) {
    // The scheme is matched exactly as "Basic " with its space, six characters, which is what
    // substr(6) skips.
    const auto header = request.headers.find("Authorization");
    if (header == request.headers.end() || !header->second.starts_with("Basic ")) return std::nullopt;
    const auto data = foundation::Data::fromBase64(std::string_view(header->second).substr(6));
    if (!data) return std::nullopt;
    const std::string text = data->toString();
    // The first colon separates the two, so a password may itself contain colons: "user-1:a:b"
    // gives "user-1" and "a:b".
    const auto colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return std::make_pair(text.substr(0, colon), text.substr(colon + 1));
}

// The user a path belongs to: the segment after "api/sharing/users".
std::optional<std::string> pathUser(const std::string& path) {
    // The size is tested before any segment is read. The account collection itself has three
    // segments and so belongs to no user.
    const auto parts = segments(path);
    if (!parts || parts->size() < 4 || (*parts)[0] != "api" || (*parts)[1] != "sharing" || (*parts)[2] != "users")
        return std::nullopt;
    return (*parts)[3];
}

} // namespace

SharingEndpoint::SharingEndpoint(std::string appIdentifier, std::vector<std::string> mapIdentifiers)
    : appIdentifier_(std::move(appIdentifier)), mapIdentifiers_(std::move(mapIdentifiers)) {}

// The handlers hold this object's address, so it must stay alive and in place for as long as the
// server can call them. The base URL is stored first because picture addresses are built from it.
void SharingEndpoint::install(LoopbackHTTPServer& server) {
    baseURL_ = server.baseURL();
    server.onPrefix("GET", "/pictures/", [this](const RecordedRequest& request) { return picture(request); });
    server.on("POST", UsersPath, [this](const RecordedRequest& request) { return create(request); });
    for (const char* method : {"GET", "POST", "PATCH", "PUT", "DELETE"}) {
        // The added slash keeps the account collection out of this prefix, so creating an account
        // needs no login.
        server.onPrefix(method, std::string(UsersPath) + "/",
                        [this](const RecordedRequest& request) { return userCall(request); });
    }
}

// Reads the name only; neither the password nor the existence of the user is checked.
std::optional<std::string> SharingEndpoint::basicUser(const RecordedRequest& request) {
    const auto credentials = basicCredentials(request);
    if (!credentials) return std::nullopt;
    return credentials->first;
}

std::vector<std::string> SharingEndpoint::credentialLeaks(const std::vector<RecordedRequest>& requests) {
    std::vector<std::string> leaks;
    for (const auto& request : requests) {
        const auto user = basicUser(request);
        if (!user) continue;
        // A path without a user yields none, which differs from any name, so credentials sent to
        // the collection or outside the sharing paths are listed as well.
        if (pathUser(request.path) != user)
            leaks.push_back(request.method + " " + request.path + " carried the credentials of " + *user);
    }
    return leaks;
}

// Returns a copy made under the lock, which later changes do not touch; an unknown user gives an
// empty set.
std::set<std::string> SharingEndpoint::friendsOf(const std::string& user) const {
    foundation::MutexLock lock(mutex_);
    const auto it = users_.find(user);
    return it == users_.end() ? std::set<std::string>{} : it->second.friends;
}

JSON SharingEndpoint::positionOf(const std::string& user) const {
    foundation::MutexLock lock(mutex_);
    const auto it = users_.find(user);
    return it == users_.end() || !it->second.position ? JSON() : *it->second.position;
}

std::size_t SharingEndpoint::positionUpdateCount(const std::string& user) const {
    foundation::MutexLock lock(mutex_);
    const auto it = users_.find(user);
    return it == users_.end() ? 0 : it->second.positionUpdates;
}

// Replaces what is left of an earlier count rather than adding to it.
void SharingEndpoint::failNextPositionUpdates(std::size_t count) {
    foundation::MutexLock lock(mutex_);
    failingUpdates_ = count;
}

Reply SharingEndpoint::create(const RecordedRequest& request) {
    const auto body = foundation::parseJSON(request.body);
    // The key is looked for before it is read, because reading a missing key of a constant JSON
    // object is not allowed. An empty password is accepted, and a full name that is not a string
    // is ignored further down.
    if (!body || !body->is_object() || !body->contains("password") || !(*body)["password"].is_string())
        return detail(400, "A password is required.");
    foundation::MutexLock lock(mutex_);
    // Users and invites draw on the same counter, so numbers are not repeated between them:
    // user-1, invite-2, user-3.
    const std::string identifier = "user-" + std::to_string(nextNumber_++);
    User& user = users_[identifier];
    user.password = (*body)["password"].get<std::string>();
    if (body->contains("full_name") && (*body)["full_name"].is_string())
        user.name = (*body)["full_name"].get<std::string>();
    return json(userJSON(identifier), 201);
}

// The checks run in a fixed order: a bad path gives 404, a bad body 400, a failed login 401 and
// another user's path 403. A malformed body is therefore answered 400 even without credentials.
Reply SharingEndpoint::userCall(const RecordedRequest& request) {
    const auto parts = segments(request.path);
    if (!parts || parts->size() < 4) return detail(404, "Not found.");
    const std::string& user = (*parts)[3];
    const auto credentials = basicCredentials(request);
    // The picture upload is exempt from JSON parsing because its body is multipart;
    // uploadPicture() reads it raw.
    const bool isPicture = request.method == "PUT" && parts->size() == 5 && (*parts)[4] == "image";
    // A call without a body goes on with an empty object, so the handlers can look up keys without
    // testing for a missing body.
    JSON body = JSON::object();
    if (!request.body.empty() && !isPicture) {
        auto parsed = foundation::parseJSON(request.body);
        if (!parsed || !parsed->is_object()) return detail(400, "The body is not a JSON object.");
        body = std::move(*parsed);
    }
    // Held until the answer is built, so the login check and the action it permits see the same
    // state.
    foundation::MutexLock lock(mutex_);
    if (!credentials) return detail(401, "Authentication credentials were not provided.");
    const auto owner = users_.find(credentials->first);
    // An unknown user and a wrong password get the same answer.
    if (owner == users_.end() || owner->second.password != credentials->second)
        return detail(401, "Invalid username/password.");
    if (credentials->first != user) return detail(403, "You do not have permission to perform this action.");
    if (isPicture) return uploadPicture(user, request);
    // Passes on what follows the user: ".../user-1/friends/user-2" leaves "friends" and "user-2".
    // From here on the user is known to exist, which the lookups with users_[user] rely on.
    return route(request.method, user, {parts->begin() + 4, parts->end()}, body);
}

// The bytes of the multipart body's one part.
Reply SharingEndpoint::uploadPicture(const std::string& user, const RecordedRequest& request) {
    const auto type = request.headers.find("Content-Type");
    const auto boundaryAt = type == request.headers.end() ? std::string::npos : type->second.find("boundary=");
    if (boundaryAt == std::string::npos) return detail(400, "A multipart body is required.");
    // The boundary is everything after "boundary=", nine characters, to the end of the header, so
    // it must be the last parameter and unquoted. The line break in front belongs to the delimiter
    // and stays out of the picture.
    const std::string boundary = "\r\n--" + type->second.substr(boundaryAt + 9);
    const auto start = request.body.find("\r\n\r\n");
    const auto end = request.body.find(boundary, start == std::string::npos ? 0 : start);
    // The field name must stand before the blank line that ends the part's headers. A name that is
    // not found gives npos, which is greater than any start and is refused by the same comparison.
    if (start == std::string::npos || end == std::string::npos || request.body.find("name=\"image_url\"") > start)
        return detail(400, "The picture is missing.");
    // Skips the four characters of the blank line: with start at 100 and end at 600, 496 bytes are
    // kept from 104.
    users_[user].picture = request.body.substr(start + 4, end - start - 4);
    return json({{"image_url", baseURL_ + "pictures/" + user + ".png"}});
}

Reply SharingEndpoint::picture(const RecordedRequest& request) const {
    foundation::MutexLock lock(mutex_);
    // Compares the path as received with the one userJSON() hands out, and asks for no
    // credentials. A user without a picture is answered 404 like an unknown one.
    for (const auto& [identifier, user] : users_)
        if (request.path == "/pictures/" + identifier + ".png" && !user.picture.empty())
            return Reply{.body = user.picture, .contentType = "image/png"};
    return detail(404, "Not found.");
}

Reply SharingEndpoint::route(const std::string& method, const std::string& user, const std::vector<std::string>& rest,
                             const JSON& body) {
    if (rest.empty()) {
        if (method == "GET") return json(userJSON(user));
        if (method == "PATCH") return updateUser(user, body, false);
        if (method == "DELETE") {
            // Other users' friend sets and the user's open invites go along with the account, so
            // no invite is left whose owner does not exist; accepting one depends on that.
            for (auto& [identifier, other] : users_) other.friends.erase(user);
            std::erase_if(invites_, [&](const auto& entry) { return entry.second.owner == user; });
            users_.erase(user);
            return Reply{.status = 204, .body = ""};
        }
    } else if (rest[0] == "friends") {
        if (rest.size() == 1 && method == "GET") return json(friendsJSON(user));
        if (rest.size() == 1 && method == "PATCH") return updateUser(user, body, true);
        if (rest.size() == 2 && method == "DELETE") {
            if (!users_[user].friends.erase(rest[1])) return detail(404, "Not found.");
            // Friendship is kept on both sides, so ending it removes both entries.
            if (const auto other = users_.find(rest[1]); other != users_.end()) other->second.friends.erase(user);
            return Reply{.status = 204, .body = ""};
        }
    } else if (rest[0] == "invites") {
        return invites(method, user, rest, body);
    }
    // Known paths called with a method not handled above also end here.
    return detail(404, "Not found.");
}

// The name and the sharing flag are stored before the position is looked at, so they stay changed
// when the position is answered with 503 or 400.
Reply SharingEndpoint::updateUser(const std::string& identifier, const JSON& body, bool withFriends) {
    User& user = users_[identifier];
    if (body.contains("full_name") && body["full_name"].is_string()) user.name = body["full_name"].get<std::string>();
    if (body.contains("sharing") && body["sharing"].is_boolean()) user.sharing = body["sharing"].get<bool>();
    if (body.contains("map_id")) {
        // Only a body with "map_id" uses up one of the requested failures; a change of name alone
        // does not.
        if (failingUpdates_ > 0) {
            --failingUpdates_;
            return detail(503, "Try again later.");
        }
        // A null or empty "map_id" takes the position away and skips the check against the known
        // maps.
        const bool hasMap = body["map_id"].is_string() && !body["map_id"].get<std::string>().empty();
        if (hasMap && !mapIdentifiers_.empty() &&
            std::find(mapIdentifiers_.begin(), mapIdentifiers_.end(), body["map_id"].get<std::string>()) ==
                mapIdentifiers_.end())
            return detail(400, "Unknown map.");
        // Counts accepted updates, including those that clear the position, but not the ones
        // refused above. Sharing is switched on even if the same body turned it off.
        ++user.positionUpdates;
        user.sharing = true;
        // Each update builds a whole new position: a coordinate left out becomes 0 and does not
        // keep its former value.
        user.position = hasMap ? std::make_shared<const JSON>(JSON{{"map_id", body["map_id"]},
                                                                   {"app_id", body.value("app_id", JSON(""))},
                                                                   {"x", body.value("x", JSON(0))},
                                                                   {"y", body.value("y", JSON(0))},
                                                                   {"timestamp", body.value("timestamp", JSON(""))}})
                               : nullptr;
    }
    return json(withFriends ? friendsJSON(identifier) : userJSON(identifier));
}

Reply SharingEndpoint::invites(const std::string& method, const std::string& user, const std::vector<std::string>& rest,
                               const JSON& body) {
    if (rest.size() == 1 && method == "POST") {
        if (!body.contains("app_id") || body["app_id"] != appIdentifier_) return detail(400, "Unknown application.");
        const std::string identifier = "invite-" + std::to_string(nextNumber_++);
        invites_[identifier] = Invite{user, appIdentifier_};
        return json(inviteJSON(identifier), 201);
    }
    if (rest.size() == 1 && method == "GET") {
        JSON results = JSON::array();
        // The map is ordered by text, so "invite-10" comes before "invite-2".
        for (const auto& [identifier, invite] : invites_)
            if (invite.owner == user) results.push_back(inviteJSON(identifier));
        return json({{"results", results}});
    }
    if (rest.size() == 1 && method == "DELETE") {
        std::erase_if(invites_, [&](const auto& entry) { return entry.second.owner == user; });
        return Reply{.status = 204, .body = ""};
    }
    // With no identifier in the path, the end iterator leads straight to the 404 below.
    const auto invite = rest.size() >= 2 ? invites_.find(rest[1]) : invites_.end();
    if (invite == invites_.end()) return detail(404, "Not found.");
    // Only the owner may withdraw an invite; for others the call falls through to 404.
    if (rest.size() == 2 && method == "DELETE" && invite->second.owner == user) {
        invites_.erase(invite);
        return Reply{.status = 204, .body = ""};
    }
    if (rest.size() == 3 && rest[2] == "accept" && method == "POST") {
        const std::string owner = invite->second.owner;
        if (owner == user) return detail(400, "You cannot accept your own invite.");
        // The invite is kept, so further users can accept it. Accepting twice changes nothing,
        // since the friends are sets.
        users_[user].friends.insert(owner);
        users_[owner].friends.insert(user);
        return json(userJSON(owner));
    }
    return detail(404, "Not found.");
}

// The user must exist, or at() throws.
JSON SharingEndpoint::userJSON(const std::string& identifier) const {
    const User& user = users_.at(identifier);
    const std::string picture = user.picture.empty() ? "" : baseURL_ + "pictures/" + identifier + ".png";
    JSON result = {{"id", identifier}, {"full_name", user.name}, {"sharing", user.sharing}, {"image_url", picture}};
    // Position fields appear only while the user is sharing; a stored position survives switching
    // sharing off and shows again afterwards.
    if (user.sharing && user.position) result.update(*user.position);
    return result;
}

JSON SharingEndpoint::inviteJSON(const std::string& identifier) const {
    const Invite& invite = invites_.at(identifier);
    return {{"id", identifier},
            {"user_id", invite.owner},
            {"share_url", "orvane://orvane/sharing/locations/" + invite.appIdentifier + "/invite/" + identifier}};
}

// Each friend is written by userJSON(), so the friend's own sharing flag decides whether a
// position is included.
JSON SharingEndpoint::friendsJSON(const std::string& user) const {
    JSON results = JSON::array();
    for (const auto& identifier : users_.at(user).friends)
        if (users_.count(identifier)) results.push_back(userJSON(identifier));
    return {{"results", results}};
}

} // namespace samples
