#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Network/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// Zoom limits and stacking of placemark markers, shared with the annotation layer.
inline constexpr double OVZoomLevelLargeBuilding = 17;
inline constexpr double OVZoomLevelLargeStore = 19;
inline constexpr double OVZoomLevelDepartment = 22;
inline constexpr double OVZPositionPlacemarkLabel = -100;
inline constexpr double OVZPositionPlacemarkArea = -150;
inline constexpr double OVZPositionPlacemarkDefault = -200;

// The reverse-DNS identifier under which placemarks go to the system search:
// the activity type, the attribute set's content type and the searchable
// item's domain.
extern const char* const kOVPlacemarkUserActivityDomainIdentifier; // "com.orvane.kit.placemark"

// The colour of hexadecimal text read as the platform scanner reads a hex
// number (leading whitespace and an optional "0x" or "0X" skipped, no "#"):
// bits 16–23 red, 8–15 green, 0–7 blue, alpha 1. None for no text or no
// digits.
std::optional<graphics::Color> OV_UIColorWithHexString(const std::optional<std::string>& text);

class OVPlacemark;
using OVPlacemarkPtr = std::shared_ptr<OVPlacemark>;

// A named point, label, area or beacon on a map of the editor service, read
// from the service's JSON: type, colour, links, outline, beacon numbers,
// campaign identifiers, marker stacking and zoom limits, and the records it
// offers to the system search. Two placemarks are equal when their keys
// are, whatever their other fields. Built and used on the main thread.
class OVPlacemark : public OVPointAnnotation, public OVDSearchResultDisplayable {
public:
    // Every field at its default, no key.
    OVPlacemark();
    // The key of the empty identifier under `mapKey`, at `point`; a missing
    // map key throws InvalidArgumentException.
    OVPlacemark(const std::shared_ptr<const OVEditorKey>& mapKey, graphics::Point point);
    ~OVPlacemark() override;

    // A placemark of class T (OVPlacemark or a subclass, which may refine
    // readJSON) from the service's JSON under `mapKey`. Missing keys leave
    // fields at their defaults; a missing map key throws
    // InvalidArgumentException.
    template <class T = OVPlacemark>
    static std::shared_ptr<T> placemarkWithJSON(const foundation::JSON& json,
                                                const std::shared_ptr<const OVEditorKey>& mapKey) {
        static_assert(std::is_base_of_v<OVPlacemark, T>);
        auto placemark = std::make_shared<T>();
        static_cast<OVPlacemark&>(*placemark).readJSON(json, mapKey);
        return placemark;
    }
    // The same under the key of the JSON's map ("map" when it is a string,
    // else "map_id" when it is one, else "") in the application `appKey`,
    // through T's own placemarkWithJSON. A missing application key throws.
    template <class T = OVPlacemark>
    static std::shared_ptr<T> placemarkWithJSONApp(const foundation::JSON& json,
                                                   const std::shared_ptr<const OVEditorKey>& appKey) {
        return T::template placemarkWithJSON<T>(json, mapKeyForJSON(json, appKey));
    }

    // A placemark with a key equal to this one's; false for none.
    bool isEqualToPlacemark(const OVPlacemark* other) const;
    bool isEqual(const foundation::Object& other) const override;
    // The key's hash; 0 without a key.
    std::size_t hash() const override;
    // "<Placemark name=… type=… (x, y) mapKey=…>"
    std::string description() const override;

    // The title and the type name, each when it holds non-whitespace text,
    // once each.
    std::vector<std::string> defaultUserActivityKeywords() const;

    // ---- Search display
    OVEditorKeyPtr key() const override { return key_; }
    void setKey(const std::shared_ptr<const OVEditorKey>& key);
    // The name when it holds non-whitespace text, else the type name.
    std::string searchTitleText() const override;
    // "group - map" when both hold text, else the group name, else the map
    // name; "" (with a warning logged) when neither is set.
    std::optional<std::string> searchSubText() const override;
    // The type's icon at 30 × 30 in white; none without a type.
    graphics::ImagePtr searchIcon() const override;
    // The colour, else black.
    graphics::Color searchIconFillColor() const override;
    graphics::Color searchIconTintColor() const override;
    // The identifier of the key's parent.
    std::optional<std::string> mapKeyIdentifier() const override;
    // None at exactly (0, 0).
    std::optional<graphics::Point> mapPoint() const override;

    // ---- Annotation
    double zPosition() const override { return zPosition_; }
    void setZPosition(double position) { zPosition_ = position; }
    bool collides() const override { return collides_; }
    void setCollides(bool collides) { collides_ = collides; }
    std::optional<bool> isInflated() const override { return isInflated_; }
    bool setIsInflated(bool inflated) override;

    // ---- System search records, built anew on every call
    // Activity type, title, keywords, the attribute set and the user info
    // {"id", "type", "uid", "version"} (a missing value is JSON null).
    std::shared_ptr<foundation::UserActivity> userActivity() const override;
    // Content type, title, keywords, content description and the 64-point
    // badge as thumbnail (absent when no image provider is installed).
    std::shared_ptr<searchindex::SearchableItemAttributeSet> attributeSet() const override;
    // None unless the key, its map key and its application key all exist.
    std::shared_ptr<searchindex::SearchableItem> searchItem() const override;

    // ---- Fields
    const OVEditorKeyPtr& relatedMapKey() const { return relatedMapKey_; }
    void setRelatedMapKey(const std::shared_ptr<const OVEditorKey>& key);
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    const std::string& typeName() const { return typeName_; }
    void setTypeName(std::string typeName) { typeName_ = std::move(typeName); }
    const std::optional<std::string>& typeCategory() const { return typeCategory_; }
    void setTypeCategory(std::optional<std::string> category) { typeCategory_ = std::move(category); }
    const std::string& placemarkDescription() const { return placemarkDescription_; }
    void setPlacemarkDescription(std::string text) { placemarkDescription_ = std::move(text); }
    const std::string& uid() const { return uid_; }
    void setUid(std::string uid) { uid_ = std::move(uid); }
    const std::optional<graphics::Color>& color() const { return color_; }
    void setColor(std::optional<graphics::Color> color) { color_ = color; }
    const std::optional<net::URL>& imageURL() const { return imageURL_; }
    void setImageURL(std::optional<net::URL> url) { imageURL_ = std::move(url); }
    // The outline in map units.
    const std::optional<graphics::Path>& area() const { return area_; }
    void setArea(std::optional<graphics::Path> area) { area_ = std::move(area); }
    bool hideOnMap() const { return hideOnMap_; }
    void setHideOnMap(bool hide) { hideOnMap_ = hide; }
    const std::optional<OVGPSCoordinate>& coordinates() const { return coordinates_; }
    void setCoordinates(std::optional<OVGPSCoordinate> coordinates) { coordinates_ = coordinates; }
    bool isFacility() const { return facility_; }
    void setFacility(bool facility) { facility_ = facility; }
    const std::optional<std::string>& phone() const { return phone_; }
    void setPhone(std::optional<std::string> phone) { phone_ = std::move(phone); }
    const std::optional<std::string>& email() const { return email_; }
    void setEmail(std::optional<std::string> email) { email_ = std::move(email); }
    const std::optional<net::URL>& URL() const { return URL_; }
    void setURL(std::optional<net::URL> url) { URL_ = std::move(url); }
    std::uint16_t major() const { return major_; }
    void setMajor(std::uint16_t major) { major_ = major; }
    std::uint16_t minor() const { return minor_; }
    void setMinor(std::uint16_t minor) { minor_ = minor; }
    // major × 65536 + minor; none unless the JSON gave both.
    std::optional<std::uint32_t> majorMinorNumber() const { return majorMinorNumber_; }
    void setMajorMinorNumber(std::optional<std::uint32_t> number) { majorMinorNumber_ = number; }
    // Added to each RSSI reading of this beacon.
    double rssiOffset() const { return rssiOffset_; }
    void setRssiOffset(double offset) { rssiOffset_ = offset; }
    const std::optional<std::vector<std::string>>& campaignEnterIds() const { return campaignEnterIds_; }
    void setCampaignEnterIds(std::optional<std::vector<std::string>> ids) { campaignEnterIds_ = std::move(ids); }
    const std::optional<std::vector<std::string>>& campaignExitIds() const { return campaignExitIds_; }
    void setCampaignExitIds(std::optional<std::vector<std::string>> ids) { campaignExitIds_ = std::move(ids); }
    // Filled in by the search lists and the indexer, never by the reader.
    const std::optional<std::string>& mapName() const { return mapName_; }
    void setMapName(std::optional<std::string> name) { mapName_ = std::move(name); }
    const std::optional<std::string>& mapGroupName() const { return mapGroupName_; }
    void setMapGroupName(std::optional<std::string> name) { mapGroupName_ = std::move(name); }
    // "<type> <name>"
    const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }

protected:
    // Fills the fields from the service's JSON (see placemarkWithJSON); a
    // subclass that reads more calls this first.
    virtual void readJSON(const foundation::JSON& json, const std::shared_ptr<const OVEditorKey>& mapKey);

private:
    static OVEditorKeyPtr mapKeyForJSON(const foundation::JSON& json, const std::shared_ptr<const OVEditorKey>& appKey);

    OVEditorKeyPtr key_;
    OVEditorKeyPtr relatedMapKey_;
    std::string name_;
    std::string type_;
    std::string typeName_;
    std::optional<std::string> typeCategory_;
    std::string placemarkDescription_;
    std::string uid_;
    std::optional<graphics::Color> color_;
    std::optional<net::URL> imageURL_;
    std::optional<graphics::Path> area_;
    bool hideOnMap_ = false;
    double zPosition_ = 0;
    bool collides_ = false;
    bool isInflated_ = false;
    std::optional<OVGPSCoordinate> coordinates_;
    bool facility_ = false;
    std::optional<std::string> phone_;
    std::optional<std::string> email_;
    std::optional<net::URL> URL_;
    std::uint16_t major_ = 0;
    std::uint16_t minor_ = 0;
    std::optional<std::uint32_t> majorMinorNumber_;
    double rssiOffset_ = 0;
    std::optional<std::vector<std::string>> campaignEnterIds_;
    std::optional<std::vector<std::string>> campaignExitIds_;
    std::optional<std::string> mapName_;
    std::optional<std::string> mapGroupName_;
    std::optional<std::string> accessibilityLabel_;
};
