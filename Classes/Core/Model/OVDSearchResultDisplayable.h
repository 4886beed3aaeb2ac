#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Point.h"

#include <memory>
#include <optional>
#include <string>

namespace foundation {
class Object;
}

// What a row of the search lists shows about a hit. Adopters are
// foundation::Object subclasses (equality and description come from there,
// through resultObject()). The optional members answer std::nullopt
// when the hit does not offer them or has no value.
class OVDSearchResultDisplayable {
public:
    virtual ~OVDSearchResultDisplayable() = default;

    // The hit's identity on the server.
    virtual OVEditorKeyPtr key() const = 0;
    virtual std::string searchTitleText() const = 0;
    // Drawn as a template tinted with searchIconTintColor(); may be none.
    virtual graphics::ImagePtr searchIcon() const = 0;
    // The circle behind the icon.
    virtual graphics::Color searchIconFillColor() const = 0;
    virtual graphics::Color searchIconTintColor() const = 0;
    // The identifier of the map (floor) the hit lies on; none when on none.
    virtual std::optional<std::string> mapKeyIdentifier() const = 0;

    // The row's subtitle, usually building and floor.
    virtual std::optional<std::string> searchSubText() const { return std::nullopt; }
    // A stable identifier of the hit.
    virtual std::optional<std::string> searchUniqueIdentifier() const { return std::nullopt; }
    // The position in map units.
    virtual std::optional<graphics::Point> mapPoint() const { return std::nullopt; }
    // The distance from the user in metres.
    virtual std::optional<double> distanceToUser() const { return std::nullopt; }

    // The object this hit is; nullptr for an adopter that is no
    // foundation::Object, which is then only itself.
    virtual const foundation::Object* resultObject() const;
    // The same hit: this one, or one whose object is equal.
    bool isSameResult(const OVDSearchResultDisplayable& other) const;
    // The object's description; the title without an object.
    std::string resultDescription() const;

protected:
    OVDSearchResultDisplayable() = default;
    OVDSearchResultDisplayable(const OVDSearchResultDisplayable&) = default;
    OVDSearchResultDisplayable& operator=(const OVDSearchResultDisplayable&) = default;
};

using OVDSearchResultDisplayablePtr = std::shared_ptr<OVDSearchResultDisplayable>;
