#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVLiveMarker.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Network/URL.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVTag;
using OVTagPtr = std::shared_ptr<OVTag>;

// One asset tag: a tracked asset named by the MAC address of its tag, with a
// display name, an outside identifier, a picture, label names, whether it is
// free to use and the last location the tag service computed for it. The
// same object is a moving map annotation (at its location's point and map,
// so it can also be an end of directions) and a search hit. Two tags are the same tag when their MAC addresses are equal; a tag
// without a MAC is only itself. A plain mutable value; main thread only.
//
// Asset JSON: each field is read at the top level and, when the key is
// missing there, under "editor_data" (the search results' form); the
// location only at the top level, under "calculations" → "default". Null
// values count as missing. "mac", "name" and "external_id" are taken only as
// text; "image_url" only as non-empty text (a top-level value that is not
// falls back to "editor_data"); "in_use" gives `available` = not its truth;
// "tags" gives the "name" of each element. The location needs numbers "x"
// and "y" (single precision) and non-empty text "map_id" and "location_id";
// its timestamp is "timestamp" seconds since 1970 beside it, 0 when missing.
class OVTag : public foundation::Object,
              public OVMovingAnnotation,
              public OVLiveMarker,
              public OVDSearchResultDisplayable {
public:
    // No fields, available, at (0, 0).
    OVTag();
    // The fields of asset JSON; anything but an object gives an empty tag.
    explicit OVTag(const foundation::JSON& json);
    ~OVTag() override;
    static OVTagPtr tagWithJSON(const foundation::JSON& json);
    // Whether the asset JSON names a tag: an object whose "mac" (read as
    // above) is non-empty text, so that the tag it builds can be told apart
    // from others, updated and removed. Reads nothing else; tagWithJSON
    // builds a tag of any object.
    static bool isTagJSON(const foundation::JSON& json);

    const std::optional<std::string>& mac() const { return mac_; }
    void setMac(std::optional<std::string> mac) { mac_ = std::move(mac); }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    const std::optional<std::string>& externalID() const { return externalID_; }
    void setExternalID(std::optional<std::string> externalID) { externalID_ = std::move(externalID); }
    const std::optional<net::URL>& imageURL() const { return imageURL_; }
    void setImageURL(std::optional<net::URL> url) { imageURL_ = std::move(url); }
    const OVLocationPtr& location() const { return location_; }
    void setLocation(OVLocationPtr location) { location_ = std::move(location); }
    // OVMovingAnnotation: the map key of the location; none without a
    // location.
    OVEditorKeyPtr mapKey() const override;
    // Label names in JSON order; an element without a textual "name" stands
    // as none at its place. None when the JSON had no "tags".
    const std::optional<std::vector<std::optional<std::string>>>& labels() const { return labels_; }
    void setLabels(std::optional<std::vector<std::optional<std::string>>> labels) { labels_ = std::move(labels); }
    bool isAvailable() const { return available_; }
    void setAvailable(bool available) { available_ = available; }

    // OVAnnotation. Setting the point notifies its observers.
    graphics::Point point() const override { return point_.get(); }
    void setPoint(graphics::Point point) { point_.set(point); }
    [[nodiscard]] foundation::Observation observePoint(PointObserver observer) override;
    // The name when it has a character; else the MAC's last 4 characters when
    // it has 4; else the name as it is (none or empty).
    std::optional<std::optional<std::string>> title() const override;

    // Equal MACs; a tag without a MAC equals only itself.
    bool isEqual(const foundation::Object& other) const override;
    // The MAC's hash; 0 without a MAC.
    std::size_t hash() const override;
    std::string description() const override;

    // OVDSearchResultDisplayable. The key is a root key named by the MAC;
    // without a MAC there is none, and an ERROR line says so.
    OVEditorKeyPtr key() const override;
    std::string searchTitleText() const override;
    std::optional<std::string> searchSubText() const override { return mac_; }
    graphics::ImagePtr searchIcon() const override;
    graphics::Color searchIconFillColor() const override;
    graphics::Color searchIconTintColor() const override;
    std::optional<std::string> mapKeyIdentifier() const override;
    std::optional<std::string> searchUniqueIdentifier() const override { return mac_; }

private:
    void readJSON(const foundation::JSON& json);
    void readLocation(const foundation::JSON& json);

    std::optional<std::string> mac_;
    std::optional<std::string> name_;
    std::optional<std::string> externalID_;
    std::optional<net::URL> imageURL_;
    OVLocationPtr location_;
    std::optional<std::vector<std::optional<std::string>>> labels_;
    foundation::Observable<graphics::Point> point_;
    bool available_ = true;
};
