/*
 * Dresses a table row as a floor or a building, and sets or clears the marks for the map on screen
 * and for the user's place. Configuring fills only the texts that apply, so a row relies on
 * prepareForReuse() having emptied the others, while the marks have their own set and reset calls.
 * The icons are recoloured in two steps: the bundle image to the theme's colour, then that result
 * to white for the highlighted state.
 */
#include "Classes/MapScreen/MapPicker/OVDMapPickerTableViewCell.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Format.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Categories/ImageTinting.h"
#include "controls/Helpers/OVDTheme.h"

namespace {

constexpr graphics::Color kTextColor = graphics::Color::rgba(0.24, 0.24, 0.24, 1);

// The bundle image recoloured with the theme's primary colour.
graphics::ImagePtr primaryColoured(const std::string& name) {
    const auto image = OVResources::imageNamed(name);
    const auto primary = OVDTheme::sharedTheme()->primaryColor();
    // Without a primary colour the image keeps its own colours.
    if (!image || !primary) return image;
    return tintWithColor(*image, *primary);
}

graphics::ImagePtr whiteVersion(const graphics::ImagePtr& image) {
    return image ? tintWithColor(*image, graphics::Color::white()) : nullptr;
}

} // namespace

std::string OVDMapPickerTableViewCell::reuseIdentifier() { return "MapPickerCell"; }

// The value-1 style supplies the detail label that configureWithMap() and prepareForReuse() write
// to without a check.
OVDMapPickerTableViewCell::OVDMapPickerTableViewCell(ui::TableViewCellStyle /*style*/,
                                                     std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Value1, std::move(reuseIdentifier)) {
    setBackgroundColor(graphics::Color::white());
    const auto label = textLabel();
    label->setBackgroundColor(graphics::Color::clear());
    label->setTextColor(kTextColor);
    label->setHighlightedTextColor(graphics::Color::white());
    label->setTextAlignment(graphics::TextAlignment::Natural);
    // A plain view to be coloured while the row is touched; the picker sets its colour in
    // willDisplayCell().
    setSelectedBackgroundView(std::make_shared<ui::View>());
    setSeparatorInset({});
    setLayoutMargins({});
    setAccessibilityTraits(ui::AccessibilityTraitButton);
}

void OVDMapPickerTableViewCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    textLabel()->setText(std::nullopt);
    // configureWithMap() leaves the detail alone when it has nothing to show, so a cell last used
    // for "3 Friends" would otherwise carry that to the next floor.
    detailTextLabel()->setText(std::nullopt);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    setAccessoryView(nullptr);
    resetCurrentlyLoadedMap();
    resetCurrentlyLocatedHere();
}

void OVDMapPickerTableViewCell::configureWithMap(const OVMap& map, const std::optional<std::string>& detailText,
                                                 std::size_t friendCount) {
    textLabel()->setText(map.name());
    // A detail text wins over the friends: with 3 friends and a text the text shows, with 3
    // friends and no text "3 Friends", and with 0 friends nothing is set.
    if (detailText && ov_isStringWithAnyText(*detailText)) detailTextLabel()->setText(*detailText);
    else if (friendCount == 1) detailTextLabel()->setText(ErrorHelpers::localizedString("1 Friend"));
    else if (friendCount > 1)
        detailTextLabel()->setText(
            foundation::stringWithRuntimeFormat(ErrorHelpers::localizedString("%lu Friends"), friendCount));
}

void OVDMapPickerTableViewCell::configureWithGroupName(const std::string& groupName) {
    textLabel()->setText(groupName);
}

void OVDMapPickerTableViewCell::setCurrentlyLoadedMap() {
    setAccessoryView(checkmarkView());
    // This replaces the whole set of traits, so the button trait has to be given again.
    setAccessibilityTraits(ui::AccessibilityTraitSelected | ui::AccessibilityTraitButton);
}

void OVDMapPickerTableViewCell::resetCurrentlyLoadedMap() {
    setAccessoryView(nullptr);
    setAccessibilityTraits(ui::AccessibilityTraitButton);
}

void OVDMapPickerTableViewCell::setCurrentlyLocatedHere(const std::string& name) {
    imageView()->setImage(locationImage());
    imageView()->setHighlightedImage(locationImageSelected());
    // The label stands in for the row's own texts when read aloud, so it repeats the name, as in
    // "Level 2, You are here".
    setAccessibilityLabel(foundation::stringWithFormat("%@, %@", name, ErrorHelpers::localizedString("You are here")));
}

void OVDMapPickerTableViewCell::resetCurrentlyLocatedHere() {
    imageView()->setImage(nullptr);
    imageView()->setHighlightedImage(nullptr);
    setAccessibilityLabel({});
}

std::shared_ptr<ui::ImageView> OVDMapPickerTableViewCell::checkmarkView() {
    const auto checkmark = primaryColoured("IconCheckmark");
    // Built anew on each call, because a view can sit in only one superview.
    return std::make_shared<ui::ImageView>(checkmark, whiteVersion(checkmark));
}

graphics::ImagePtr OVDMapPickerTableViewCell::locationImage() { return primaryColoured("IconLocation"); }

graphics::ImagePtr OVDMapPickerTableViewCell::locationImageSelected() { return whiteVersion(locationImage()); }
