/*
 * Turns the sharing service's user records into OVFriend objects and sends the requests that read
 * or change those records. Single-user replies go through friendReply(), lists through
 * friendsFromResults(), and both read the body by way of replyObject(), so a body that is not an
 * object counts as an empty one. The instance calls are const: what the service answers arrives as
 * a new friend in the completion, and the receiver keeps its old values. The character helpers in
 * the unnamed namespace serve monogram() alone, and the age of the location's timestamp decides
 * both availability and status text.
 */
#include "Classes/Live/OVFriend.h"

#include "Classes/Analytics/Base/OVDAnalyticsLocationSharingEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Live/OVSharingPaths.h"
#include "Classes/Live/OVSharingSession.h"
#include "Classes/Live/OVSharingSessionDelegate.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Network/URLError.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "controls/Categories/ImageTinting.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

using foundation::ErrorPtr;
using foundation::JSON;

namespace {

constexpr double kLocationMoveDuration = 0.5;
constexpr double kLocationMaximumAge = 1800;
constexpr double kPictureSize = 500;
// A friends list comes every few seconds, by poll and with each post: its
// reply is cut off past 1 MiB (room for about 2000 full user records) and
// a list of more friends than that is refused, so that a hostile or broken
// service cannot make the kit hold hundreds of megabytes.
constexpr std::int64_t kFriendsListMaximumBytes = 1 << 20;
// Works beside the byte limit: that one bounds the body, this one the entries, since 1 MiB of tiny
// records could hold far more than 2000.
constexpr std::size_t kMaximumFriends = 2000;

// A missing key, a value of another type and an empty string all give none. On a value that is not
// an object, find() returns end(). The type test must come before get_ref(), which throws on a
// mismatch.
std::optional<std::string> nonEmptyString(const JSON& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    return it->get<std::string>();
}

// Pictures are fetched through the REST client: only web addresses, never
// local files or other schemes a hostile record could name.
std::optional<net::URL> pictureURL(const JSON& json) {
    const auto text = nonEmptyString(json, "image_url");
    if (!text) return std::nullopt;
    auto url = net::URL::fromString(*text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
    return url;
}

// The dictionary of a reply, or an empty one.
const JSON& replyObject(const OVResponseObject& object) {
    // Static because a reference to it is returned. The other result points into the reply's own
    // JSON, so use it only while the response object lives.
    static const JSON empty = JSON::object();
    const JSON* json = object.json();
    return json && json->is_object() ? *json : empty;
}

// The friends of a list reply, or the error of a list longer than the kit
// takes: never a part of the list as if it were all of it.
std::pair<std::vector<OVFriendPtr>, ErrorPtr> friendsFromResults(const JSON& reply,
                                                                 const net::URLResponsePtr& response) {
    std::vector<OVFriendPtr> friends;
    const auto results = reply.find("results");
    // A missing "results", or one that is not an array, is an empty list without an error. A
    // caller to whom absence means something else must look for the key first, as
    // updateLocationAndFriends() does.
    if (results == reply.end() || !results->is_array()) return {friends, nullptr};
    // Tested before a single friend is built. 2000 entries pass and 2001 are refused; entries that
    // are not objects count too.
    if (results->size() > kMaximumFriends) {
        OVLogError("A friends list of %lu entries is longer than the %lu the kit takes",
                   static_cast<unsigned long>(results->size()), static_cast<unsigned long>(kMaximumFriends));
        return {{},
                net::makeURLError(net::URLErrorDataLengthExceedsMaximum,
                                  response ? response->url().absoluteString() : std::string())};
    }
    // Entries that are not objects are skipped, so the list can be shorter than "results".
    for (const auto& item : *results)
        if (item.is_object()) friends.push_back(OVFriend::friendWithJSON(item));
    return {friends, nullptr};
}

// Calling an empty std::function throws, so an absent completion becomes one that does nothing and
// friendReply() can call it untested.
OVFriend::FriendCompletion orNothing(OVFriend::FriendCompletion completion) {
    return completion ? completion : [](const OVFriendPtr&, const ErrorPtr&) {};
}

// Completes with the friend of the reply's user record.
OVRequestCompletion friendReply(OVFriend::FriendCompletion completion) {
    return [completion = orNothing(std::move(completion))](const OVResponseObject& object, const net::URLResponsePtr&,
                                                           const ErrorPtr& error) {
        // The completion gets either an error and no friend, or a friend and no error. A
        // successful reply with an empty body still gives a friend, with its fields at their
        // defaults.
        if (error) return completion(nullptr, error);
        completion(OVFriend::friendWithJSON(replyObject(object)), nullptr);
    };
}

std::string userPathOf(const OVEditorKeyPtr& key) { return key ? key->identifier() : std::string(); }

// The length of the UTF-8 sequence a lead byte starts; 1 for a stray byte.
std::size_t sequenceLength(unsigned char lead) {
    // Each test relies on the ones above having failed, so the order matters. Lead byte 0xE2 is
    // below 0xF0 but not below 0xE0, which gives 3; continuation bytes, 0x80 to 0xBF, fall through
    // to 1.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Needs at least `length` bytes in `text`; firstCharacter() sees to that.
char32_t decode(std::string_view text, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (length == 1) return lead;
    // The shift strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F
    // for three and 0x07 for four. For C3 A9, 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 gives 0xE9.
    char32_t value = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return value;
}

std::string encode(char32_t c) {
    std::string out;
    foundation::appendUTF8(out, c);
    return out;
}

// Code points that belong to the character before them: accents, variation selectors and skin
// tones. firstCharacter() goes on past these, so a letter followed by U+0301 keeps its accent.
bool isCombining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0100 && c <= 0xE01EF);
}

// Upper case of the letters of Latin, Greek and Cyrillic names; other
// characters stay as they are.
char32_t upperCase(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    // In these three runs the capital stands 0x20 lower, as 0xE9 gives 0xC9. 0xF7 is the division
    // sign, and 0x3C2, the final sigma, has no capital at that distance.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    // This Cyrillic run has its capitals 0x50 lower: 0x451 gives 0x401.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        const bool oddIsLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if ((c % 2 == 1) == oddIsLower) return c - 1;
    }
    return c;
}

// The whole character at the start of `text` (a code point with the marks
// that combine with it, or a joined sequence), upper-cased.
std::string firstCharacter(std::string_view text) {
    std::string result;
    std::size_t pos = 0;
    // Starts true so that the first code point is taken whatever it is, even a combining mark.
    bool joinNext = true;
    while (pos < text.size()) {
        // The length is cut to the bytes left, so a sequence broken off at the end of the text is
        // not read past it.
        const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[pos])), text.size() - pos);
        const char32_t c = decode(text.substr(pos), length);
        // Stops at the first code point that neither combines nor is tied on by U+200D, the
        // zero-width joiner. In "e", U+0301, "a" the mark is kept and "a" ends the loop.
        if (!joinNext && !isCombining(c) && c != 0x200D) break;
        result += encode(joinNext && result.empty() ? upperCase(c) : c);
        // A joiner ties the next code point to this character whatever it is, which keeps a joined
        // emoji in one piece.
        joinNext = c == 0x200D;
        pos += length;
    }
    return result;
}

} // namespace

// Each field is taken only if it has the expected type; otherwise its default stays. A partial or
// odd record thus gives a partly filled friend rather than an exception.
OVFriendPtr OVFriend::friendWithJSON(const JSON& json) {
    auto person = std::make_shared<OVFriend>();
    if (!json.is_object()) return person;
    person->key_ = OVEditorKey::keyWithIdentifier(nonEmptyString(json, "id"));
    if (const auto name = json.find("full_name"); name != json.end() && name->is_string())
        person->name_ = name->get<std::string>();
    person->imageURL_ = pictureURL(json);
    // The position fields lie in the user record itself, so the whole record is handed on. Without
    // a "map_id" the friend has no location and locationAvailable() is false.
    if (nonEmptyString(json, "map_id")) person->setLocation(OVLocation::locationWithJSON(json));
    // Time and distance are checked separately: either may be present without the other.
    if (const auto travel = json.find("travel"); travel != json.end() && travel->is_object()) {
        if (const auto time = travel->find("time"); time != travel->end() && time->is_number())
            person->travelTime_ = time->get<double>();
        if (const auto distance = travel->find("distance"); distance != travel->end() && distance->is_number())
            person->travelDistance_ = distance->get<double>();
    }
    if (const auto sharing = json.find("sharing"); sharing != json.end() && sharing->is_boolean())
        person->sharing_ = sharing->get<bool>();
    return person;
}

void OVFriend::setLocation(OVLocationPtr location) {
    location_ = std::move(location);
    // Reads location_, not the parameter, which has been moved from by now.
    const graphics::Point point = location_ ? location_->point() : graphics::Point{0, 0};
    // Set before the point moves, so an observer of the point that asks for mapKey() finds the map
    // the new point belongs to.
    mapKey_ = location_ ? location_->mapKey() : nullptr;
    ui::ViewAnimation::animateWithDuration(kLocationMoveDuration, [this, point] { point_.set(point); });
}

foundation::Observation OVFriend::observePoint(PointObserver observer) { return point_.observe(std::move(observer)); }

bool OVFriend::locationAvailable() const {
    if (!location_ || !location_->timestamp()) return false;
    // The interval is negative for a past time, so its negation is the age in seconds. A timestamp
    // ahead of this clock gives a negative age and counts as available.
    return -location_->timestamp()->timeIntervalSinceNow() <= kLocationMaximumAge;
}

std::string OVFriend::statusAbbreviated(bool abbreviated) const {
    if (!locationAvailable()) return ErrorHelpers::localizedString("Location not available");
    // The dereferences depend on the test above: locationAvailable() is false without a location
    // or a timestamp.
    const double age = -location_->timestamp()->timeIntervalSinceNow();
    if (age < 60) return ErrorHelpers::localizedString("Now");
    // Rounds to the nearest minute, halves upward: 89 s gives 1, 90 s gives 2 and 150 s gives 3.
    const long minutes = std::max(1L, std::lround(age / 60));
    // The format comes from the string table at run time, so each translation must keep exactly
    // one %ld to match the long passed here.
    if (abbreviated) return foundation::stringWithRuntimeFormat(ErrorHelpers::localizedString("%ldm ago"), minutes);
    // The singular covers all of 60 to 120 s, whatever the rounding gave; at 100 s the abbreviated
    // form above reads 2.
    if (age < 120) return ErrorHelpers::localizedString("1 minute ago");
    return foundation::stringWithRuntimeFormat(ErrorHelpers::localizedString("%ld minutes ago"), minutes);
}

// Takes initials from the first two words only. "  blue  whale " is trimmed to "blue  whale"; the
// first space is at 3, the next non-blank at 5, and the result is "BW".
std::optional<std::string> OVFriend::monogram() const {
    constexpr const char* kBlanks = " \t\n\r\v\f";
    const auto first = name_.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::nullopt;
    const std::string_view trimmed = std::string_view(name_).substr(first, name_.find_last_not_of(kBlanks) - first + 1);
    std::string result = firstCharacter(trimmed);
    // The second word's initial, however many blanks stand between them.
    const auto second = trimmed.find_first_not_of(kBlanks, trimmed.find(' '));
    if (trimmed.find(' ') != std::string_view::npos && second != std::string_view::npos)
        result += firstCharacter(trimmed.substr(second));
    return result;
}

// MARK: - REST calls

OVSessionOperationPtr OVFriend::getFriendWithKey(const OVEditorKeyPtr& key, const OVSharingSession&,
                                                 FriendCompletion completion) {
    return OVSharingSend("getFriendWithKey", "GET", OVSharingUserPath(userPathOf(key)), nullptr,
                         friendReply(std::move(completion)));
}

OVSessionOperationPtr OVFriend::getAllFriendsWithSession(const OVSharingSession& session,
                                                         FriendsCompletion completion) {
    return OVSharingSend(
        "getAllFriendsWithSession", "GET", OVSharingUserPath(userPathOf(session.key()), {"friends"}), nullptr,
        [completion](const OVResponseObject& object, const net::URLResponsePtr& response, const ErrorPtr& error) {
            if (!completion) return;
            if (error) return completion({}, error);
            // The pair goes on as it is: the friends with a null error, or an empty list with the
            // error.
            const auto [friends, tooMany] = friendsFromResults(replyObject(object), response);
            completion(friends, tooMany);
        },
        kFriendsListMaximumBytes);
}

OVSessionOperationPtr OVFriend::removeFriendWithKey(const OVEditorKeyPtr& key, const OVSharingSession& session,
                                                    ErrorCompletion completion) {
    // The session's user comes first in the path, the friend to be removed second.
    return OVSharingSend("removeFriendWithKey", "DELETE",
                         OVSharingUserPath(userPathOf(session.key()), {"friends", userPathOf(key)}), nullptr,
                         [completion](const OVResponseObject&, const net::URLResponsePtr&, const ErrorPtr& error) {
                             // Success is tracked whether or not the caller gave a completion, and
                             // before that completion runs.
                             if (!error) {
                                 if (const auto analytics = OVDAnalyticsManager::sharedManager())
                                     analytics->track(OVDAnalyticsLocationSharingEvent::friendRemoved());
                             }
                             if (completion) completion(error);
                         });
}

OVSessionOperationPtr OVFriend::updateName(const std::string& name, const OVSharingSession&,
                                           FriendCompletion completion) const {
    // The body is a local passed by address, so OVSharingSend() must be done with it when it
    // returns. The same holds for the other PATCH calls here.
    const JSON body = {{"full_name", name}};
    return OVSharingSend("updateName", "PATCH", OVSharingUserPath(userPathOf(key_)), &body,
                         friendReply(std::move(completion)));
}

OVSessionOperationPtr OVFriend::updateLocation(const OVLocationPtr& location, const OVSharingSession&,
                                               FriendCompletion completion) const {
    const JSON body = location ? location->JSON() : OVLocation().JSON();
    return OVSharingSend("updateLocation", "PATCH", OVSharingUserPath(userPathOf(key_)), &body,
                         friendReply(std::move(completion)));
}

OVSessionOperationPtr OVFriend::updateLocation(const OVEditorKeyPtr& mapKey, graphics::Point mapOffset,
                                               const OVSharingSession& session, FriendCompletion completion) const {
    auto location = std::make_shared<OVLocation>();
    location->setMapKey(mapKey);
    location->setPoint(mapOffset);
    // The time of this call becomes the position's timestamp, the value from which
    // locationAvailable() and statusAbbreviated() reckon age.
    location->setTimestamp(foundation::Date::now());
    return updateLocation(location, session, std::move(completion));
}

OVSessionOperationPtr OVFriend::updateLocationAndFriends(const OVLocationPtr& location,
                                                         const std::shared_ptr<OVSharingSession>& session,
                                                         ErrorCompletion completion) const {
    if (!session) {
        OVLogError("updateLocationAndFriends called without a session");
        // Queued rather than called at once, so the caller has its nullptr back before the
        // completion runs.
        if (completion)
            foundation::DispatchQueue::main()->async(
                [completion] { completion(ErrorHelpers::_networkIncompleteDataFound()); });
        return nullptr;
    }
    const JSON body = location ? location->JSON() : OVLocation().JSON();
    // A pending request does not keep the session alive. If the session is gone when the reply
    // comes, the list is dropped and the completion still hears success.
    std::weak_ptr<OVSharingSession> weakSession = session;
    return OVSharingSend(
        "updateLocationAndFriends", "PATCH", OVSharingUserPath(userPathOf(key_), {"friends"}), &body,
        [weakSession, completion](const OVResponseObject& object, const net::URLResponsePtr& response,
                                  const ErrorPtr& error) {
            if (error) {
                if (completion) completion(error);
                return;
            }
            const JSON& reply = replyObject(object);
            // A reply without "results" is a success that says nothing about friends, so
            // hasFriends and the delegate are left alone.
            if (reply.contains("results")) {
                const auto [friends, tooMany] = friendsFromResults(reply, response);
                // Returns before the session is touched; otherwise the empty list that comes with
                // the error would clear hasFriends.
                if (tooMany) {
                    if (completion) completion(tooMany);
                    return;
                }
                if (const auto strongSession = weakSession.lock()) {
                    // Set before the delegate is told, so a delegate that reads hasFriends sees
                    // the value for this list. strongSession holds the session through the call.
                    strongSession->setHasFriends(!friends.empty());
                    if (const auto delegate = strongSession->delegate())
                        delegate->sharingSession(*strongSession, friends);
                }
            }
            if (completion) completion(nullptr);
        },
        kFriendsListMaximumBytes);
}

OVSessionOperationPtr OVFriend::disableSharingWithSession(const OVSharingSession&, FriendCompletion completion) const {
    const JSON body = {{"sharing", false}};
    return OVSharingSend("disableSharingWithSession", "PATCH", OVSharingUserPath(userPathOf(key_)), &body,
                         friendReply(std::move(completion)));
}

OVSessionOperationPtr OVFriend::uploadImage(const graphics::Image& image, const OVSharingSession&,
                                            URLCompletion completion) const {
    const auto path = OVSharingUserPath(userPathOf(key_), {"image"});
    const auto scaled = scaleToSize(image, {kPictureSize, kPictureSize});
    // A picture that cannot be scaled or encoded leaves no PNG, and joins a bad path in the one
    // failure test below.
    const auto png = scaled ? scaled->pngData() : std::nullopt;
    const auto manager =
        OVEditorRequestManager::managerForFetch("uploadImage", path && png, [completion](const ErrorPtr& error) {
            if (completion) completion(std::nullopt, error);
        });
    // The dereferences of path and png below count on managerForFetch() giving no manager when its
    // flag is false.
    if (!manager) return nullptr;
    const auto request = manager->multipartPUT(*path, *png, foundation::UUID::create().uuidString());
    // This call builds its own multipart request instead of using OVSharingSend(), so it asks for
    // leave to send here.
    if (request && !OVSharingMaySend("uploadImage", *request, [completion](const ErrorPtr& error) {
            if (completion) completion(std::nullopt, error);
        }))
        return nullptr;
    return manager->sendRequest(
        request, [completion](const OVResponseObject& object, const net::URLResponsePtr&, const ErrorPtr& error) {
            if (!completion) return;
            if (error) return completion(std::nullopt, error);
            // A reply without a usable http or https "image_url" completes with neither URL nor
            // error, so callers must test both.
            completion(pictureURL(replyObject(object)), nullptr);
        });
}
