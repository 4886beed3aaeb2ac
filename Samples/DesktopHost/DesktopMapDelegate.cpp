/*
 * Turns callbacks from the map view and the floor control into log lines and calls back to the
 * two. A floor chosen in the control sets the map view's key, and a map that finished loading sets
 * the control's group and level in turn. Both are held weakly and locked at each use, so a
 * callback that finds one unset or gone skips that step.
 */
#include "Samples/DesktopHost/DesktopMapDelegate.h"

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"

#include <utility>

namespace desktop {

// `log` must hold a callable, since the callbacks invoke it unchecked.
DesktopMapDelegate::DesktopMapDelegate(Log log, std::weak_ptr<ui::ViewController> sheetHost)
    : log_(std::move(log)), sheetHost_(std::move(sheetHost)) {}

// Reading clears the flag, so several changes between two calls answer true once.
bool DesktopMapDelegate::takeVisibleRectChange() { return std::exchange(visibleRectChanged_, false); }

std::string DesktopMapDelegate::titleOf(const OVAnnotationPtr& annotation) {
    // Two layers can be empty, the outer optional and the value in it; either one, or a null
    // annotation, gives "(untitled)".
    const auto title = annotation ? annotation->title() : std::nullopt;
    return title && *title ? **title : "(untitled)";
}

void DesktopMapDelegate::mapPickerDidPickMap(const OVMapPtr& map) {
    if (const auto mapView = mapView_.lock(); mapView && map) mapView->setMapKey(map->key());
}

std::optional<std::shared_ptr<ui::ViewController>>
DesktopMapDelegate::viewControllerToAddSheetToForMapView(OVMapView&) {
    // Once the host is gone this is an engaged optional holding a null pointer, not nullopt.
    return sheetHost_.lock();
}

void DesktopMapDelegate::mapViewDidFinishLoadingMap(OVMapView& mapView) {
    const OVMapPtr map = mapView.map();
    if (!map) return;
    log_("map " + map->key()->identifier());
    // A map without a group key leaves the control as it was.
    if (const auto control = levelsControl_.lock(); control && map->groupKey()) {
        control->setMapGroupKey(map->groupKey());
        control->selectLevelForMap(map->key());
    }
}

void DesktopMapDelegate::mapViewDidFailLoadingMap(OVMapView&, const foundation::ErrorPtr& error) {
    log_("map failed: " + (error ? error->localizedDescription() : std::string("no reason given")));
}

void DesktopMapDelegate::mapViewDidLoadPlacemarks(OVMapView&,
                                                  const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) {
    // An empty list logs "placemarks 0"; only nullopt counts as failure.
    log_(placemarks ? "placemarks " + std::to_string(placemarks->size()) : std::string("placemarks failed"));
}

void DesktopMapDelegate::mapViewDidSelectAnnotationView(OVMapView&, const OVAnnotationViewPtr& view) {
    log_("selected " + titleOf(view ? view->annotation() : nullptr));
}

void DesktopMapDelegate::mapViewDidDeselectAnnotationView(OVMapView&, const OVAnnotationViewPtr& view) {
    log_("deselected " + titleOf(view ? view->annotation() : nullptr));
}

void DesktopMapDelegate::mapViewVisibleMapRectDidChange(OVMapView&, bool) { visibleRectChanged_ = true; }

void DesktopMapDelegate::levelsControlDidLoadLevels(OVLevelsControl&, const std::vector<OVMapPtr>& levels) {
    log_("levels " + std::to_string(levels.size()));
}

void DesktopMapDelegate::levelsControlDidSelectLevel(OVLevelsControl&, const OVMapPtr& level) {
    if (!level) return;
    log_("level chosen " + level->key()->identifier());
    if (const auto mapView = mapView_.lock()) mapView->setMapKey(level->key());
}

} // namespace desktop
