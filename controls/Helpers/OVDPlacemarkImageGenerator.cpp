/*
 * Renders round placemark badges, an icon over a coloured plate, and keeps both the picture and
 * its PNG data in OVResources. A request for data looks for stored data first, then for the stored
 * image, and renders when neither is there. Both entries use the same key text, with a suffix for
 * the data. Rendering goes from icon to plate to square to rounded badge, and gives nullptr when
 * one of the steps yields nothing.
 */
#include "controls/Helpers/OVDPlacemarkImageGenerator.h"

#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Graphics/ImageContext.h"
#include "controls/Helpers/ImageColorBackground.h"
#include "controls/Helpers/OVDTheme.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kMissingColor = "(null)";
constexpr const char* kDataKeySuffix = "-data";

// A missing tint gets its own text although it is drawn as white, so it and an explicit white are
// cached separately.
std::string colorText(const std::optional<graphics::Color>& color) {
    return color ? color->description() : kMissingColor;
}

} // namespace

graphics::ImagePtr OVDPlacemarkImageGenerator::imageForPlacemark(const OVPlacemark& placemark,
                                                                 const std::optional<graphics::Color>& tintColor,
                                                                 double size) {
    return imageForPlacemarkType(placemark.type(), tintColor, placemark.color(), size);
}

std::optional<foundation::Data>
OVDPlacemarkImageGenerator::imageDataForPlacemark(const OVPlacemark& placemark,
                                                  const std::optional<graphics::Color>& tintColor, double size) {
    const std::string key =
        cacheKeyForPlacemarkType(placemark.type(), tintColor, placemark.color(), size) + kDataKeySuffix;
    if (auto data = OVResources::dataForKey(key)) return data;
    auto image = imageForPlacemark(placemark, tintColor, size);
    auto data = image ? image->pngData() : std::nullopt;
    OVResources::registerData(data, key);
    return data;
}

std::string OVDPlacemarkImageGenerator::cacheKeyForPlacemarkType(const std::string& type,
                                                                 const std::optional<graphics::Color>& tintColor,
                                                                 const std::optional<graphics::Color>& backgroundColor,
                                                                 double size) {
    // Sizes beyond any badge (the renderer refuses them) keep a finite text.
    const double whole = std::isfinite(size) ? std::trunc(std::clamp(size, -1e15, 1e15)) : 0;
    return foundation::stringWithFormat("%@-%@-%@-%lld", type, colorText(tintColor), colorText(backgroundColor),
                                        static_cast<long long>(whole));
}

graphics::ImagePtr
OVDPlacemarkImageGenerator::imageForPlacemarkType(const std::string& type,
                                                  const std::optional<graphics::Color>& tintColor,
                                                  const std::optional<graphics::Color>& backgroundColor, double size) {
    const std::string key = cacheKeyForPlacemarkType(type, tintColor, backgroundColor, size);
    if (auto cached = OVResources::imageForKey(key)) return cached;
    // NaN needs the isfinite test, since NaN <= 0 is false.
    if (!std::isfinite(size) || size <= 0) return nullptr;

    auto icon = OVResources::mapIconNamed(type, {size, size}, tintColor.value_or(graphics::Color::white()));
    if (!icon) return nullptr;

    const graphics::Rect frame = graphics::Rect{0, 0, size, size}.integral();
    // The placemark's own colour wins, then the theme's primary colour; with neither the plate is
    // clear.
    const auto background = backgroundColor ? backgroundColor : OVDTheme::sharedTheme()->primaryColor();
    auto plate = setBackgroundImageByColor(*icon, background.value_or(graphics::Color::clear()), frame);
    if (!plate) return nullptr;
    auto square = graphics::ImageContext::render(plate->size(), [&](graphics::Context& context) {
        plate->drawInRect(frame);
        context.setBlendMode(graphics::BlendMode::Normal);
        context.setAlpha(1.0);
        icon->drawInRect(frame);
    });
    if (!square) return nullptr;
    // Half the side as radius gives a disc: 12 for a 24-point badge.
    auto badge = makeRoundCornersWithRadius(*square, size / 2);
    // The early returns skip this, so those failures are not cached and the next call tries again.
    OVResources::registerImage(badge, key);
    return badge;
}
