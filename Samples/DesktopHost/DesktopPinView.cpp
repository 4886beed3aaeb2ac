/*
 * Builds the pin once, in the constructor, as a coloured square layer with an outlined box and two
 * white strips as sublayers.
 */
#include "Samples/DesktopHost/DesktopPinView.h"

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Layers/Layer.h"

#include <memory>
#include <utility>

namespace desktop {

namespace {

constexpr double kEdge = 2;
constexpr double kCorner = 7;
constexpr graphics::Size kParcel{12, 9};
constexpr double kLine = 1.5;

ui::LayerPtr whiteLayer(const graphics::Rect& frame) {
    auto layer = std::make_shared<ui::Layer>();
    layer->setFrame(frame);
    layer->setBackgroundColor(graphics::Color::white());
    return layer;
}

} // namespace

DesktopPinView::DesktopPinView(OVAnnotationPtr annotation, std::string reuseIdentifier)
    : OVAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setBounds({0, 0, Side, Side});
    const auto& pin = layer();
    pin->setBackgroundColor(graphics::Color::rgba(0.84, 0.45, 0.05, 1));
    pin->setCornerRadius(kCorner);
    pin->setBorderWidth(kEdge);
    pin->setBorderColor(graphics::Color::white());
    // A parcel: its outline and the band of tape across its lid.
    const graphics::Rect parcel{(Side - kParcel.width) / 2, (Side - kParcel.height) / 2, kParcel.width, kParcel.height};
    // With a side of 26 and a parcel of 12 by 9, the box starts at 7, 8.5, which centres it in the
    // pin.
    auto box = std::make_shared<ui::Layer>();
    box->setFrame(parcel);
    box->setBorderWidth(kLine);
    box->setBorderColor(graphics::Color::white());
    pin->addSublayer(box);
    pin->addSublayer(whiteLayer({parcel.minX(), parcel.minY() + 3, parcel.width(), kLine}));
    // The frame starts at the strip's left edge, so half its width comes off the middle: 13 - 0.75
    // = 12.25.
    pin->addSublayer(whiteLayer({parcel.midX() - kLine / 2, parcel.minY(), kLine, parcel.height()}));
}

// The offered size is ignored, so layout cannot stretch or shrink the fixed drawing.
graphics::Size DesktopPinView::sizeThatFits(graphics::Size /*size*/) const { return {Side, Side}; }

} // namespace desktop
