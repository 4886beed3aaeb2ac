#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVLiveMarker.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Location/OVLocation.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Network/URL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVSharingSession;
class OVFriend;
using OVFriendPtr = std::shared_ptr<OVFriend>;

// One sharing user as another user sees it: identity, name, picture, last
// shared position, the service's travel estimate and whether the user
// shares a position now. Also a moving map annotation (so also an end of
// directions): the friend marker shows its monogram and picture, subtitle()
// its status.
//
// The class-level calls act on the session's user (friends list, removing
// a friend) or fetch one user; the instance calls act on the user whose key
// the receiver holds. Every call goes through the shared REST client, calls
// its completion (when given) on the main queue and returns the operation
// (nullptr when nothing was sent). An identifier that cannot stand in a
// path (OVSharingPaths.h) sends nothing and completes with 5001.
// Main thread only.
class OVFriend : public foundation::Object, public OVMovingAnnotation, public OVLiveMarker {
public:
    using FriendCompletion = std::function<void(const OVFriendPtr& person, const foundation::ErrorPtr& error)>;
    using FriendsCompletion =
        std::function<void(const std::vector<OVFriendPtr>& friends, const foundation::ErrorPtr& error)>;
    using ErrorCompletion = std::function<void(const foundation::ErrorPtr& error)>;
    using URLCompletion =
        std::function<void(const std::optional<net::URL>& imageURL, const foundation::ErrorPtr& error)>;

    OVFriend() = default;
    // Filled from a user record ("id", "full_name", "image_url", the
    // position fields when "map_id" is a non-empty string, "travel",
    // "sharing"); never nullptr.
    static OVFriendPtr friendWithJSON(const foundation::JSON& json);

    static OVSessionOperationPtr getFriendWithKey(const OVEditorKeyPtr& key, const OVSharingSession& session,
                                                  FriendCompletion completion);
    // A reply without "results" gives an empty list. A reply body past
    // 1 MiB, or a list of more than 2000 friends, completes with an empty
    // list and NSURLErrorDomain -1103: never with a part of the list.
    static OVSessionOperationPtr getAllFriendsWithSession(const OVSharingSession& session,
                                                          FriendsCompletion completion);
    static OVSessionOperationPtr removeFriendWithKey(const OVEditorKeyPtr& key, const OVSharingSession& session,
                                                     ErrorCompletion completion);
    OVSessionOperationPtr updateName(const std::string& name, const OVSharingSession& session,
                                     FriendCompletion completion) const;
    // A null position is sent as a fresh OVLocation: now, no map, point 0.
    OVSessionOperationPtr updateLocation(const OVLocationPtr& location, const OVSharingSession& session,
                                         FriendCompletion completion) const;
    OVSessionOperationPtr updateLocation(const OVEditorKeyPtr& mapKey, graphics::Point mapOffset,
                                         const OVSharingSession& session, FriendCompletion completion) const;
    // Posts the position; a reply with "results" is the friends list, which
    // sets the session's hasFriends and goes to its delegate (bounded as in
    // getAllFriendsWithSession: past the bound the completion hears -1103
    // and the session is not touched). Without a session nothing is sent and
    // the completion hears 5001 on the main queue.
    OVSessionOperationPtr updateLocationAndFriends(const OVLocationPtr& location,
                                                   const std::shared_ptr<OVSharingSession>& session,
                                                   ErrorCompletion completion) const;
    OVSessionOperationPtr disableSharingWithSession(const OVSharingSession& session, FriendCompletion completion) const;
    // Uploads the picture, scaled to fit 500 x 500, as a PNG; completes with
    // the URL the service keeps it under ("image_url").
    OVSessionOperationPtr uploadImage(const graphics::Image& image, const OVSharingSession& session,
                                      URLCompletion completion) const;

    const OVEditorKeyPtr& key() const { return key_; }
    void setKey(OVEditorKeyPtr key) { key_ = std::move(key); }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::optional<net::URL>& imageURL() const { return imageURL_; }
    void setImageURL(std::optional<net::URL> url) { imageURL_ = std::move(url); }
    const OVLocationPtr& location() const { return location_; }
    // Moves point() and mapKey() with it, in a half-second view animation,
    // so that the friend's marker glides; none: point (0, 0), no map.
    void setLocation(OVLocationPtr location);
    // The service's travel estimate, in its units, as sent.
    std::optional<double> travelTime() const { return travelTime_; }
    std::optional<double> travelDistance() const { return travelDistance_; }
    bool sharing() const { return sharing_; }
    void setSharing(bool sharing) { sharing_ = sharing; }

    // A position younger than 30 minutes (1800 s included).
    bool locationAvailable() const;
    // "Now", "1 minute ago", "%ld minutes ago" ("%ldm ago" abbreviated) or
    // "Location not available", from the kit's string table.
    std::string statusAbbreviated(bool abbreviated) const;
    // The first whole character of the trimmed name and the one after its
    // first space, upper-cased; none for a blank name.
    std::optional<std::string> monogram() const;

    // OVMovingAnnotation
    graphics::Point point() const override { return point_.get(); }
    [[nodiscard]] foundation::Observation observePoint(PointObserver observer) override;
    std::optional<std::optional<std::string>> title() const override { return std::optional<std::string>(name_); }
    std::optional<std::string> subtitle() const override { return statusAbbreviated(true); }
    // The map of point(); nullptr when on no map.
    OVEditorKeyPtr mapKey() const override { return mapKey_; }

private:
    OVEditorKeyPtr key_;
    std::string name_;
    std::optional<net::URL> imageURL_;
    OVLocationPtr location_;
    std::optional<double> travelTime_;
    std::optional<double> travelDistance_;
    bool sharing_ = false;
    foundation::Observable<graphics::Point> point_;
    OVEditorKeyPtr mapKey_;
};
