/*
 * Styles existing buttons in place. The directions look applies the rounded look first, then adds
 * a title, a white icon and the insets that space them.
 */
#include "controls/Categories/ButtonTheme.h"

#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Categories/ImageTinting.h"
#include "controls/Helpers/OVDTheme.h"

namespace {

constexpr double kTitleFontSize = 20;
constexpr double kCornerRadius = 10;
// Between the directions image and the title.
constexpr double kImageTitleSpacing = 11;

// Gives no value without the bundle, which leaves the button untitled.
std::optional<std::string> localizedDirections() {
    const auto bundle = OVResources::bundle();
    if (!bundle) return std::nullopt;
    return bundle->localizedStringForKey("Directions", "", "");
}

} // namespace

void ov_themeAsRoundedRectButton(ui::Button& button) {
    button.titleLabel()->setFont(graphics::Font::boldSystemFont(kTitleFontSize));
    button.setContentHorizontalAlignment(ui::ControlContentHorizontalAlignment::Center);
    button.setBackgroundColor(OVDTheme::sharedTheme()->secondaryColor());
    button.setTitleColor(graphics::Color::white(), ui::ControlStateNormal);
    button.layer()->setCornerRadius(kCornerRadius);
}

void ov_themeAsBottomSheetDirectionsButton(ui::Button& button) {
    ov_themeAsRoundedRectButton(button);
    button.setTitle(localizedDirections(), ui::ControlStateNormal);

    const graphics::ImagePtr named = graphics::Image::named("IconDirections");
    // Tinting can also give null, for an empty image; the width below then counts as 0, as it does
    // when no image is found.
    const graphics::ImagePtr image = named ? tintWithColor(*named, graphics::Color::white()) : nullptr;
    const double imageWidth = image ? image->size().width : 0;
    button.setImage(image, ui::ControlStateNormal);
    // Both insets follow the image's width. For a 24-point image its right inset is 35 and the
    // title's left inset is -24; without an image the title's inset is zero.
    button.setImageEdgeInsets({0, 0, 0, imageWidth + kImageTitleSpacing});
    button.setTitleEdgeInsets({0, -imageWidth, 0, 0});
}
