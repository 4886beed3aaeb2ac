#pragma once

#include "Classes/Core/Model/OVMap.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// The row of the map picker's lists: a floor (its name and, on the right, a
// detail text or the number of friends on it) or a building (its name).
// The row of the map on screen carries a check mark, the row where the
// user is a location icon and says so to accessibility; selected, both
// marks and the name turn white. Always in the value-1 style. A reused
// cell carries no marks. Main thread only.
class OVDMapPickerTableViewCell : public ui::TableViewCell {
public:
    static std::string reuseIdentifier();

    // The style asked for is ignored: the cell is always value-1.
    explicit OVDMapPickerTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Value1,
                                       std::optional<std::string> reuseIdentifier = std::nullopt);

    void prepareForReuse() override;

    // The floor's name, and the detail text when it has text; else "1 Friend"
    // or "%lu Friends" for friends on the floor; else the detail as it was.
    void configureWithMap(const OVMap& map, const std::optional<std::string>& detailText, std::size_t friendCount);
    void configureWithGroupName(const std::string& groupName);
    // The check mark of the map on screen (in place of any accessory type).
    void setCurrentlyLoadedMap();
    void resetCurrentlyLoadedMap();
    // The location icon, and "<name>, You are here" for accessibility.
    void setCurrentlyLocatedHere(const std::string& name);
    void resetCurrentlyLocatedHere();

    // A new check mark in the theme's primary colour, white when highlighted.
    static std::shared_ptr<ui::ImageView> checkmarkView();
    // The location icon in the theme's primary colour, and in white.
    static graphics::ImagePtr locationImage();
    static graphics::ImagePtr locationImageSelected();
};
