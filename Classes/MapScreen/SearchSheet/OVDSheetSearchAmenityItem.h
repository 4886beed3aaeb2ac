#pragma once

#include "Classes/Core/Model/OVPlacemark.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVDSheetSearchAmenityItem;
using OVDSheetSearchAmenityItemPtr = std::shared_ptr<OVDSheetSearchAmenityItem>;

// One amenity shortcut of the search sheet, made from a placemark: a title,
// a colour and the white glyph of the placemark's type. Its identity is the
// placemark type, and every type beginning with "restroom" is the one type
// "restroom", so all restrooms make one shortcut. A padding item only fills
// a row of shortcuts and equals nothing. Items never change once made.
class OVDSheetSearchAmenityItem : public foundation::Object {
public:
    // The side of the icon, in points.
    static constexpr double IconSide = 55;

    // Title "", colour clear, everything else none.
    OVDSheetSearchAmenityItem();

    // The item of a placemark whose type is one of amenityWhitelist();
    // nullptr for any other placemark.
    static OVDSheetSearchAmenityItemPtr withPlacemark(const OVPlacemark& placemark);
    // The item of any placemark, for a facility type outside the list.
    static OVDSheetSearchAmenityItemPtr asOverflowWithPlacemark(const OVPlacemark& placemark);
    static OVDSheetSearchAmenityItemPtr asPadding();

    // The 19 placemark types that make shortcuts.
    static const std::vector<std::string>& amenityWhitelist();

    // The text under the icon: placemarkTypeName(), "" when it has none.
    const std::string& title() const { return title_; }
    // The placemark's colour (none when it has none); clear for padding.
    const std::optional<graphics::Color>& color() const { return color_; }
    // The glyph of placemarkType() in white, IconSide square; none without a type.
    const graphics::ImagePtr& icon() const { return icon_; }
    // "restroom" for every restroom type, else the placemark's type; none
    // for padding and for a placemark without a type.
    const std::optional<std::string>& placemarkType() const { return placemarkType_; }
    // Restrooms: the type category; others: the type name, else the type
    // category, else "". None for padding.
    const std::optional<std::string>& placemarkTypeName() const { return placemarkTypeName_; }
    bool isPadding() const { return padding_; }

    // Equal placemark types; an item without a type equals nothing.
    bool isEqual(const foundation::Object& other) const override;
    std::size_t hash() const override;
    // "<OVDSheetSearchAmenityItem placemarkType=…>"
    std::string description() const override;

private:
    void takePlacemark(const OVPlacemark& placemark);

    std::string title_;
    std::optional<graphics::Color> color_;
    graphics::ImagePtr icon_;
    std::optional<std::string> placemarkType_;
    std::optional<std::string> placemarkTypeName_;
    bool padding_ = false;
};
