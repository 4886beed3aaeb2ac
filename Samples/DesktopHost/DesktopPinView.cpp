#include "Samples/DesktopHost/DesktopPinView.h"

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Layers/Layer.h"

#include <memory>
#include <utility>

namespace desktop {

namespace {

constexpr double kRing = 3;
constexpr double kCentre = 8;

} // namespace

DesktopPinView::DesktopPinView(OVAnnotationPtr annotation, std::string reuseIdentifier)
    : OVAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setBounds({0, 0, Diameter, Diameter});
    const auto& pin = layer();
    pin->setBackgroundColor(graphics::Color::rgba(0.18, 0.47, 0.85, 1));
    pin->setCornerRadius(Diameter / 2);
    pin->setBorderWidth(kRing);
    pin->setBorderColor(graphics::Color::white());
    auto centre = std::make_shared<ui::Layer>();
    centre->setBounds({0, 0, kCentre, kCentre});
    centre->setPosition({Diameter / 2, Diameter / 2});
    centre->setCornerRadius(kCentre / 2);
    centre->setBackgroundColor(graphics::Color::white());
    pin->addSublayer(centre);
}

graphics::Size DesktopPinView::sizeThatFits(graphics::Size /*size*/) const { return {Diameter, Diameter}; }

} // namespace desktop
