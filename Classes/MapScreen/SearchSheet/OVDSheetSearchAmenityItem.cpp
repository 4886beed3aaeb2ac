/*
 * Turns a placemark into the title, colour and glyph of one shortcut, and compares shortcuts by
 * type alone. The whitelist only decides whether a placemark is accepted; both placemark routes
 * fill the item through the same step, which folds restroom variants into one type before the icon
 * is looked up. Padding bypasses that step and so keeps the default values.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenityItem.h"

#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Logging/OVLog.h"
#include "controls/Helpers/OVDResources.h"

#include <algorithm>
#include <functional>

namespace {

constexpr const char* kRestroomType = "restroom";

std::optional<std::string> textOrNone(const std::optional<std::string>& text) {
    return text && ov_isStringWithAnyText(*text) ? text : std::nullopt;
}

} // namespace

OVDSheetSearchAmenityItem::OVDSheetSearchAmenityItem() : color_(graphics::Color::clear()) {}

const std::vector<std::string>& OVDSheetSearchAmenityItem::amenityWhitelist() {
    static const std::vector<std::string> whitelist{
        "aed",
        "customer_service",
        "elevator",
        "emergency_dept",
        "exit",
        "first_aid",
        "changing_station",
        "information",
        "nursing_station",
        "pet_relief",
        "restroom",
        "restroom_men_ada",
        "restroom_men",
        "restroom_women_ada",
        "restroom_women",
        "restroom_family",
        "restroom_ada",
        "security",
        "water_fountain",
    };
    return whitelist;
}

OVDSheetSearchAmenityItemPtr OVDSheetSearchAmenityItem::withPlacemark(const OVPlacemark& placemark) {
    const auto& whitelist = amenityWhitelist();
    // The match is on the whole type: a restroom variant that is not listed is turned down here,
    // although the overflow route would fold it into "restroom".
    if (std::find(whitelist.begin(), whitelist.end(), placemark.type()) == whitelist.end()) return nullptr;
    return asOverflowWithPlacemark(placemark);
}

OVDSheetSearchAmenityItemPtr OVDSheetSearchAmenityItem::asOverflowWithPlacemark(const OVPlacemark& placemark) {
    auto item = std::make_shared<OVDSheetSearchAmenityItem>();
    item->takePlacemark(placemark);
    return item;
}

OVDSheetSearchAmenityItemPtr OVDSheetSearchAmenityItem::asPadding() {
    auto item = std::make_shared<OVDSheetSearchAmenityItem>();
    item->padding_ = true;
    return item;
}

void OVDSheetSearchAmenityItem::takePlacemark(const OVPlacemark& placemark) {
    color_ = placemark.color();
    const std::string& type = placemark.type();
    // A prefix test: "restroom_women" is stored as "restroom" and titled by its category, so the
    // variants compare equal.
    if (type.starts_with(kRestroomType)) {
        placemarkType_ = kRestroomType;
        placemarkTypeName_ = placemark.typeCategory();
    } else {
        if (!type.empty()) placemarkType_ = type;
        if (ov_isStringWithAnyText(placemark.typeName())) placemarkTypeName_ = placemark.typeName();
        else placemarkTypeName_ = textOrNone(placemark.typeCategory());
        // Neither name had any visible text. The empty string still counts as a set type name,
        // unlike padding, where it stays none.
        if (!placemarkTypeName_) {
            OVLogWarn("no valid amenity shortcut title for placemark: %@", placemark.description());
            placemarkTypeName_ = "";
        }
    }
    title_ = placemarkTypeName_.value_or("");
    // Looks up the merged type, so restroom variants share one glyph.
    if (placemarkType_ && ov_isStringWithAnyText(*placemarkType_))
        icon_ = OVDResources::mapIconNamed(*placemarkType_, {IconSide, IconSide}, graphics::Color::white());
}

bool OVDSheetSearchAmenityItem::isEqual(const foundation::Object& other) const {
    // Without the check on placemarkType_, two items with no type would compare equal, since two
    // empty optionals do.
    const auto* item = dynamic_cast<const OVDSheetSearchAmenityItem*>(&other);
    return item && placemarkType_ && item->placemarkType_ == placemarkType_;
}

std::size_t OVDSheetSearchAmenityItem::hash() const {
    // Hashes just what isEqual() compares, so equal items share a hash. Items without a type
    // collide at 0 but still compare unequal.
    return placemarkType_ ? std::hash<std::string>{}(*placemarkType_) : 0;
}

std::string OVDSheetSearchAmenityItem::description() const {
    return "<OVDSheetSearchAmenityItem placemarkType=" + placemarkType_.value_or("(null)") + ">";
}
