/*
 * Lets a guide stand in constraints beside views, by handing out anchors that pair it with one
 * attribute, and describes it as text. The anchor getters share one path: itemSelf turns the guide
 * into a weak LayoutItem handle, and a new anchor is built around it on each call. The owning view
 * is a raw pointer, which owningView upgrades to shared ownership before handing it out.
 */
#include "Platform/UI/Layout/LayoutGuide.h"

#include "Platform/UI/Views/View.h"

#include <sstream>

namespace ui {

std::shared_ptr<View> LayoutGuide::owningView() const {
    if (!owningView_) return nullptr;
    // Going through the weak pointer gives nullptr, not an exception, when no shared_ptr owns the
    // view, for instance while it is being destroyed.
    return std::static_pointer_cast<View>(owningView_->weak_from_this().lock());
}

std::weak_ptr<LayoutItem> LayoutGuide::itemSelf() {
    // The shared pointer lives only for this statement, so the handle returned does not keep the
    // guide alive.
    return std::static_pointer_cast<LayoutItem>(sharedSelf<LayoutGuide>());
}

LayoutXAxisAnchorPtr LayoutGuide::leadingAnchor() {
    return std::make_shared<LayoutXAxisAnchor>(itemSelf(), LayoutAttribute::Leading);
}
LayoutXAxisAnchorPtr LayoutGuide::trailingAnchor() {
    return std::make_shared<LayoutXAxisAnchor>(itemSelf(), LayoutAttribute::Trailing);
}
LayoutXAxisAnchorPtr LayoutGuide::leftAnchor() {
    return std::make_shared<LayoutXAxisAnchor>(itemSelf(), LayoutAttribute::Left);
}
LayoutXAxisAnchorPtr LayoutGuide::rightAnchor() {
    return std::make_shared<LayoutXAxisAnchor>(itemSelf(), LayoutAttribute::Right);
}
LayoutYAxisAnchorPtr LayoutGuide::topAnchor() {
    return std::make_shared<LayoutYAxisAnchor>(itemSelf(), LayoutAttribute::Top);
}
LayoutYAxisAnchorPtr LayoutGuide::bottomAnchor() {
    return std::make_shared<LayoutYAxisAnchor>(itemSelf(), LayoutAttribute::Bottom);
}
LayoutDimensionPtr LayoutGuide::widthAnchor() {
    return std::make_shared<LayoutDimension>(itemSelf(), LayoutAttribute::Width);
}
LayoutDimensionPtr LayoutGuide::heightAnchor() {
    return std::make_shared<LayoutDimension>(itemSelf(), LayoutAttribute::Height);
}
LayoutXAxisAnchorPtr LayoutGuide::centerXAnchor() {
    return std::make_shared<LayoutXAxisAnchor>(itemSelf(), LayoutAttribute::CenterX);
}
LayoutYAxisAnchorPtr LayoutGuide::centerYAnchor() {
    return std::make_shared<LayoutYAxisAnchor>(itemSelf(), LayoutAttribute::CenterY);
}

std::string LayoutGuide::layoutItemDescription() const {
    std::ostringstream text;
    text << "LayoutGuide:" << static_cast<const void*>(this);
    if (!identifier_.empty()) text << "'" << identifier_ << "'";
    return text.str();
}

std::string LayoutGuide::description() const {
    std::ostringstream text;
    text << "<LayoutGuide: " << static_cast<const void*>(this) << " - \"" << identifier_
         << "\", layoutFrame = " << layoutFrame_.description();
    // Reads the raw pointer directly, so the view is named even when owningView() could not lock
    // it.
    if (owningView_) text << ", owningView = " << owningView_->layoutItemDescription();
    text << ">";
    return text.str();
}

} // namespace ui
