/*
 * Shows one map full-screen and prints its current zoom level in a label over it. The controller
 * is its own map view's delegate: each change of the visible rectangle reads the scroll view's
 * scale, has the map convert it to a level, rewrites the label and asks for a layout pass that
 * fits the label to the text. A finished load sets the scroll view's upper scale limit, and a
 * picked floor only swaps the map key.
 */
#include "Classes/Diagnostics/OVZoomLevelViewController.h"

#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapSurface/OVMapScrollView.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Views/RectEdge.h"

namespace {

// The platform's system red.
constexpr graphics::Color kLabelColour = graphics::Color::rgba(1, 59 / 255.0, 48 / 255.0, 1);

} // namespace

// Building is kept out of the constructor because weakSelf needs the shared_ptr that owns the
// controller, and that exists only once make_shared has returned.
std::shared_ptr<OVZoomLevelViewController> OVZoomLevelViewController::create(const OVEditorKeyPtr& mapKey) {
    auto controller = std::make_shared<OVZoomLevelViewController>();
    controller->build(mapKey);
    return controller;
}

OVZoomLevelViewController::OVZoomLevelViewController() { setEdgesForExtendedLayout(ui::RectEdgeNone); }

void OVZoomLevelViewController::build(const OVEditorKeyPtr& mapKey) {
    mapView_ = OVMapView::create();
    mapView_->setMapKey(mapKey);
    mapView_->setDelegate(weakSelf<OVZoomLevelViewController>());
    // The map goes in before the label, so the label is drawn above it.
    view()->addSubview(mapView_);
    debugLabel_ = std::make_shared<ui::Label>();
    debugLabel_->setBackgroundColor(kLabelColour);
    view()->addSubview(debugLabel_);
}

void OVZoomLevelViewController::viewDidLayoutSubviews() {
    const graphics::Rect bounds = view()->bounds();
    mapView_->setFrame(bounds);
    // Fitting comes first, since the next line reuses the fitted size and only moves the origin.
    debugLabel_->sizeToFit();
    debugLabel_->setFrame({{bounds.minX() + LabelInset, bounds.minY() + LabelInset}, debugLabel_->frame().size});
}

// Answers 0 while the map view has no content view or scroll view.
double OVZoomLevelViewController::zoomScale() const {
    const auto& content = mapView_->contentView();
    return content && content->scrollView() ? content->scrollView()->zoomScale() : 0;
}

void OVZoomLevelViewController::mapPickerDidPickMap(const OVMapPtr& map) {
    if (map && map->key()) mapView_->setMapKey(map->key());
}

void OVZoomLevelViewController::mapViewVisibleMapRectDidChange(OVMapView& mapView, bool /*animated*/) {
    foundation::assertMainThread();
    const auto map = mapView.map();
    if (!map) return;
    debugLabel_->setText(foundation::stringWithFormat("Zoom Level: %.2f", map->zoomLevelWithScale(zoomScale())));
    // The new text can be wider, as when 9.99 becomes 10.00, and only the layout pass refits the
    // label.
    view()->setNeedsLayout();
}

// The scale that matches a level is asked of the map, so the limit is worked out again for each
// map loaded.
void OVZoomLevelViewController::mapViewDidFinishLoadingMap(OVMapView& mapView) {
    const auto map = mapView.map();
    const auto& content = mapView.contentView();
    if (map && content && content->scrollView())
        content->scrollView()->setMaximumZoomScale(map->zoomScaleWithLevel(MaximumZoomLevel));
}

std::optional<std::shared_ptr<ui::ViewController>>
OVZoomLevelViewController::viewControllerToAddSheetToForMapView(OVMapView& /*mapView*/) {
    return sharedSelf<OVZoomLevelViewController>();
}
