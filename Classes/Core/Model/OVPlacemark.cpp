/*
 * Turns a placemark record of the editor service into a map annotation and presents it to the
 * app's own search and to the system's search index. readJSON fills the fields in one pass, and
 * its order matters: visibility, title, zoom limit and z position are derived from the type, names
 * and area read before them. Equality, hash and the search item's identifier rest on key_ alone,
 * whose parents are the map key and then the application key. userActivity and searchItem both
 * take their text and thumbnail from attributeSet, so the two describe a placemark alike.
 */
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"

#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Helpers/OVVersion.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Core/Model/OVPlacemarkImageProvider.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/UserActivity.h"
#include "Platform/SearchIndex/SearchableItem.h"
#include "Platform/SearchIndex/SearchableItemAttributeSet.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

using foundation::JSON;

// Serves as the activity type, the attribute set's type and the search domain, and begins each
// search item's identifier. Changing it therefore changes the identifiers of all items.
const char* const kOVPlacemarkUserActivityDomainIdentifier = "com.orvane.kit.placemark";

namespace {

constexpr double kSearchIconSide = 30;
constexpr double kThumbnailSide = 64;

// A string as it is ("" for anything else): the fields taken unchanged.
std::string stringForKey(const JSON& json, const char* key) {
    const JSON* value = ovd_valueForKey(json, key);
    return value ? ov_asString(*value).value_or("") : "";
}

// A name as it is, within OVMaximumNameLength ("" for anything else).
std::string nameForKey(const JSON& json, const char* key) {
    const JSON* value = ovd_valueForKey(json, key);
    return value ? ov_asName(*value).value_or("") : "";
}

// The campaign identifiers of a list (numbers as decimal text); none when
// the value is not a list.
std::optional<std::vector<std::string>> campaignIds(const JSON* campaigns, const char* key) {
    const JSON* list = campaigns ? ovd_valueForKey(*campaigns, key) : nullptr;
    // No list and an empty list stay distinct: the first gives nullopt, the second an empty
    // vector.
    if (!list || !list->is_array()) return std::nullopt;
    std::vector<std::string> ids;
    // Elements that yield no identifier text are skipped, so the result can be shorter than the
    // list.
    for (const auto& element : *list)
        if (auto text = ov_identifierText(&element)) ids.push_back(std::move(*text));
    return ids;
}

std::optional<net::URL> urlFromText(const std::optional<std::string>& text) {
    return text ? net::URL::fromString(*text) : std::nullopt;
}

// Matches by prefix, so a longer type that starts with one of these texts gets the same level. Any
// other type, further labels included, gets the atom level.
double maximumZoomLevelForType(const std::string& type) {
    if (type.starts_with("label_campus")) return OVZoomLevelLargeBuilding;
    if (type.starts_with("label_building")) return OVZoomLevelLargeStore;
    if (type.starts_with("label_department")) return OVZoomLevelDepartment;
    return OVZoomLevelAtom;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A negative answer is what ends the digit scan in OV_UIColorWithHexString.
    return -1;
}

} // namespace

std::optional<graphics::Color> OV_UIColorWithHexString(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::size_t i = 0;
    while (i < text->size() && std::isspace(static_cast<unsigned char>((*text)[i]))) ++i;
    // Only a 0x prefix is skipped. Other leading characters, # among them, are no hex digits and
    // end the scan at once, which gives no colour.
    if (i + 1 < text->size() && (*text)[i] == '0' && ((*text)[i + 1] == 'x' || (*text)[i + 1] == 'X')) i += 2;
    // The scanner saturates at the largest 32-bit value.
    std::uint64_t value = 0;
    bool anyDigit = false;
    for (; i < text->size(); ++i) {
        const int digit = hexDigitValue((*text)[i]);
        if (digit < 0) break;
        anyDigit = true;
        // Clamping at each step keeps the product well inside 64 bits however long the text is.
        // Nine or more F digits stay at 0xFFFFFFFF and read as white.
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(digit), 0xFFFFFFFFu);
    }
    if (!anyDigit) return std::nullopt;
    // Only the low 24 bits count. "FF8000" gives 1, 0.502 and 0; in "80FF0000" the leading 80 is
    // ignored and the colour is opaque red. Short forms are not expanded: "F00" is 0x000F00, a
    // dark green.
    return graphics::Color::rgba(static_cast<double>((value >> 16) & 0xFF) / 255,
                                 static_cast<double>((value >> 8) & 0xFF) / 255,
                                 static_cast<double>(value & 0xFF) / 255, 1);
}

OVPlacemark::OVPlacemark() = default;

OVPlacemark::OVPlacemark(const std::shared_ptr<const OVEditorKey>& mapKey, graphics::Point point)
    : OVPointAnnotation(point) {
    key_ = OVEditorKey::keyForPlacemark(std::string(), mapKey);
}

OVPlacemark::~OVPlacemark() = default;

OVEditorKeyPtr OVPlacemark::mapKeyForJSON(const JSON& json, const std::shared_ptr<const OVEditorKey>& appKey) {
    std::string mapIdentifier;
    const JSON* map = ovd_valueForKey(json, "map");
    const JSON* mapId = ovd_valueForKey(json, "map_id");
    // "map" wins over "map_id", and only text is accepted: a "map" of another type, such as an
    // embedded object, falls through to "map_id".
    if (map && map->is_string()) mapIdentifier = map->get<std::string>();
    else if (mapId && mapId->is_string()) mapIdentifier = mapId->get<std::string>();
    return OVEditorKey::keyForMap(mapIdentifier,
                                  appKey ? std::optional<std::string>(appKey->identifier()) : std::nullopt);
}

// Needs a mapKey that is not null, as the related map's lookup dereferences it. Some fields, such
// as the area, coordinates and related map, are written only when the record has them, so a second
// call on the same object would keep their earlier values.
void OVPlacemark::readJSON(const JSON& json, const std::shared_ptr<const OVEditorKey>& mapKey) {
    key_ = OVEditorKey::keyForPlacemark(ov_identifierText(ovd_valueForKey(json, "id")).value_or(""), mapKey);
    type_ = stringForKey(json, "type");
    name_ = nameForKey(json, "name");
    uid_ = stringForKey(json, "uid");
    color_ = OV_UIColorWithHexString(ovd_fullStringForKey(json, "color"));
    typeName_ = nameForKey(json, "type_name");
    hideOnMap_ = ovd_boolForKey(json, "hide_on_map");
    accessibilityLabel_ = foundation::stringWithFormat("%@ %@", type_, name_);
    placemarkDescription_ = stringForKey(json, "description");
    phone_ = ovd_fullStringForKey(json, "phone");
    email_ = ovd_fullStringForKey(json, "email");
    URL_ = urlFromText(ovd_fullStringForKey(json, "url"));
    typeCategory_ = ovd_fullStringForKey(json, "type_category");
    // Has to come after the record's own hide_on_map is read, because these types are hidden
    // whatever the record says.
    if (type_ == "beacon" || type_ == "outdoor_area" || type_ == "exclusion_area") hideOnMap_ = true;

    // The related map lies in the same application; a map key without an
    // application names none.
    if (auto related = ovd_fullStringForKey(json, "related_map"); related && mapKey->parent())
        relatedMapKey_ = OVEditorKey::keyForMap(*related, mapKey->parent()->identifier());

    auto image = ovd_fullStringForKey(json, "image_url");
    // The fallback depends on image_url being absent, not on its being a usable URL: a text there
    // that makes no URL does not bring "image" into play.
    if (!image) image = ovd_fullStringForKey(json, "image");
    if (image) imageURL_ = urlFromText(image);

    // A record without x and y lands on (0, 0), which mapPoint reports as having no place.
    setPoint({ovd_floatForKey(json, "x").value_or(0), ovd_floatForKey(json, "y").value_or(0)});
    if (const JSON* area = ovd_valueForKey(json, "area"); area && !area->is_null())
        area_ = bezierPathWithPoints(ov_asString(*area));

    auto major = ovd_numberForKey(json, "major");
    auto minor = ovd_numberForKey(json, "minor");
    // Both numbers are required because they are packed into one; half a pair leaves all three
    // fields as they were.
    if (major && minor) {
        major_ = OVMajorMinorPart(*major);
        minor_ = OVMajorMinorPart(*minor);
        majorMinorNumber_ = OVPackMajorMinor(major_, minor_);
    }

    const JSON* campaigns = ovd_valueForKey(json, "campaigns");
    campaignEnterIds_ = campaignIds(campaigns, "on_enter");
    campaignExitIds_ = campaignIds(campaigns, "on_exit");

    // The title falls back from the name to the type name and then to none, so that an empty text
    // is not shown as a title.
    if (!name_.empty()) setTitle(name_);
    else setTitle(typeName_.empty() ? std::nullopt : std::optional<std::string>(typeName_));
    setMaximumZoomLevel(maximumZoomLevelForType(type_));
    // Type and area have to be read by now. The label test comes first, so a label that also has
    // an area is still placed at label height.
    if (type_.starts_with("label_")) zPosition_ = OVZPositionPlacemarkLabel;
    else if (area_) zPosition_ = OVZPositionPlacemarkArea;
    else zPosition_ = OVZPositionPlacemarkDefault;
    collides_ = true;

    auto latitude = ovd_numberForKey(json, "latitude");
    auto longitude = ovd_numberForKey(json, "longitude");
    // A latitude or longitude on its own is no position and is ignored.
    if (latitude && longitude) coordinates_ = OVGPSCoordinate{*latitude, *longitude};

    // Rounds towards positive infinity: 2.1 becomes 3 and -2.5 becomes -2. ceil passes NaN and
    // infinities through, so the check after it catches them.
    rssiOffset_ = std::ceil(ovd_floatForKey(json, "rssi_offset").value_or(0));
    if (!std::isfinite(rssiOffset_)) rssiOffset_ = 0;
    const JSON* facility = ovd_valueForKey(json, "is_facility");
    // Only a non-zero number counts. A JSON true is not a number to nlohmann::json and reads as
    // false here.
    facility_ = facility && facility->is_number() && facility->get<double>() != 0;
}

// MARK: - Identity

bool OVPlacemark::isEqualToPlacemark(const OVPlacemark* other) const {
    if (!other) return false;
    // A placemark without a key equals none, not even itself.
    return key_ && key_->isEqualToKey(other->key_);
}

bool OVPlacemark::isEqual(const foundation::Object& other) const {
    const auto* placemark = dynamic_cast<const OVPlacemark*>(&other);
    return placemark && isEqualToPlacemark(placemark);
}

// Built from the same key as equality, so equal placemarks hash alike; those without a key share
// 0. Calling setKey on a placemark held in a hashed container would make it impossible to find
// there.
std::size_t OVPlacemark::hash() const { return key_ ? key_->hash() : 0; }

std::string OVPlacemark::description() const {
    return foundation::stringWithFormat("<Placemark name=%@ type=%@ (%f, %f) mapKey=%@>", name_, type_, point().x,
                                        point().y, mapKeyIdentifier());
}

void OVPlacemark::setKey(const std::shared_ptr<const OVEditorKey>& key) { key_ = key ? key->copy() : nullptr; }

void OVPlacemark::setRelatedMapKey(const std::shared_ptr<const OVEditorKey>& key) {
    relatedMapKey_ = key ? key->copy() : nullptr;
}

bool OVPlacemark::setIsInflated(bool inflated) {
    isInflated_ = inflated;
    return true;
}

// MARK: - Search display

std::string OVPlacemark::searchTitleText() const { return ov_isStringWithAnyText(name_) ? name_ : typeName_; }

std::optional<std::string> OVPlacemark::searchSubText() const {
    if (mapGroupName_ && mapName_ && ov_isStringWithAnyText(*mapGroupName_) && ov_isStringWithAnyText(*mapName_))
        return foundation::stringWithFormat("%@ - %@", *mapGroupName_, *mapName_);
    // From here on a name is used as soon as it is set, whether or not it has text, and the group
    // name comes before the map name.
    if (mapGroupName_) return mapGroupName_;
    if (mapName_) return mapName_;
    OVLogWarn("missing search subtext!");
    // An empty text is returned, not nullopt, so the caller gets a value in this case too.
    return std::string();
}

graphics::ImagePtr OVPlacemark::searchIcon() const {
    if (type_.empty()) return nullptr;
    return OVResources::mapIconNamed(type_, {kSearchIconSide, kSearchIconSide}, graphics::Color::white());
}

graphics::Color OVPlacemark::searchIconFillColor() const { return color_.value_or(graphics::Color::black()); }

graphics::Color OVPlacemark::searchIconTintColor() const { return graphics::Color::white(); }

std::optional<std::string> OVPlacemark::mapKeyIdentifier() const {
    if (!key_ || !key_->parent()) return std::nullopt;
    return key_->parent()->identifier();
}

std::optional<graphics::Point> OVPlacemark::mapPoint() const {
    const graphics::Point p = point();
    // The exact origin stands for "no place", because readJSON stores it when the coordinates are
    // missing. A placemark really drawn at (0, 0) cannot be told apart from that.
    if (p.x == 0 && p.y == 0) return std::nullopt;
    return p;
}

// MARK: - System search records

std::vector<std::string> OVPlacemark::defaultUserActivityKeywords() const {
    // A set, because the title is the type name when a placemark has no name; the word is then
    // listed once. It also gives the keywords a fixed, sorted order.
    std::set<std::string> keywords;
    if (auto text = title().value_or(std::nullopt); text && ov_isStringWithAnyText(*text)) keywords.insert(*text);
    if (ov_isStringWithAnyText(typeName_)) keywords.insert(typeName_);
    return {keywords.begin(), keywords.end()};
}

std::shared_ptr<searchindex::SearchableItemAttributeSet> OVPlacemark::attributeSet() const {
    auto set = std::make_shared<searchindex::SearchableItemAttributeSet>(kOVPlacemarkUserActivityDomainIdentifier);
    set->setTitle(title().value_or(std::nullopt).value_or(""));
    set->setKeywords(defaultUserActivityKeywords());
    // Here the map name comes first, the reverse of searchSubText. Without a map name the group
    // name is not used, and the subtitle or else the type name takes its place.
    if (mapName_) {
        set->setContentDescription(mapGroupName_ ? foundation::stringWithFormat("%@ - %@", *mapName_, *mapGroupName_)
                                                 : *mapName_);
    } else {
        set->setContentDescription(subtitle().value_or(typeName_));
    }
    // The thumbnail is optional: without an installed provider, or when it has no image data, the
    // rest of the set is still returned.
    if (auto provider = OVPlacemarkImageProvider::installed()) {
        if (auto thumbnail = provider->imageDataForPlacemark(*this, std::nullopt, kThumbnailSide))
            set->setThumbnailData(std::move(*thumbnail));
    }
    return set;
}

std::shared_ptr<foundation::UserActivity> OVPlacemark::userActivity() const {
    auto activity = std::make_shared<foundation::UserActivity>(kOVPlacemarkUserActivityDomainIdentifier);
    auto set = attributeSet();
    activity->setContentAttributeSet(set);
    activity->setTitle(title().value_or(std::nullopt));
    auto keywords = defaultUserActivityKeywords();
    activity->setKeywords({keywords.begin(), keywords.end()});
    // A missing value is an explicit null, never left out.
    auto textOrNull = [](const std::string& text) { return text.empty() ? JSON() : JSON(text); };
    // nlohmann::json makes an object of this list because each element is a pair that starts with
    // a string; an element of another shape would turn the whole into an array.
    activity->setUserInfo(JSON{{"id", key_ ? JSON(key_->identifier()) : JSON()},
                               {"type", textOrNull(type_)},
                               {"uid", textOrNull(uid_)},
                               {"version", kOrvaneVersion}});
    activity->setEligibleForSearch(set != nullptr);
    return activity;
}

std::shared_ptr<searchindex::SearchableItem> OVPlacemark::searchItem() const {
    auto map = key_ ? key_->parent() : nullptr;
    auto app = map ? map->parent() : nullptr;
    // The identifier needs the full chain of placemark, map and application keys, so a placemark
    // that lacks one of them has no search item.
    if (!app) return nullptr;
    // Made of the three identifiers only, such as location/7/map/12/placemark/345 after the
    // domain, so it stays the same when the name or position changes.
    auto identifier =
        foundation::stringWithFormat("%@:location/%@/map/%@/placemark/%@", kOVPlacemarkUserActivityDomainIdentifier,
                                     app->identifier(), map->identifier(), key_->identifier());
    return std::make_shared<searchindex::SearchableItem>(identifier, kOVPlacemarkUserActivityDomainIdentifier,
                                                         attributeSet());
}
