/*
 * Adds the host's behaviour around the kit's map screen: callbacks are logged, flagged or looked
 * up here and otherwise left to the base class. A chosen floor goes from the levels control to the
 * map view as a new map key; once that map has loaded, the host's annotations are put back and the
 * control is pointed at it. The list of host annotations decides both what goes on a map and which
 * annotations get the host's pin. The control is held weakly, so code that uses it first checks
 * that it still exists.
 */
#include "Samples/DesktopHost/DesktopMapScreen.h"
#include "Classes/Directions/OVRoute.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapView.h"

#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/MapScreen/Details/OVDAnnotationDetailsController.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Samples/DesktopHost/DesktopPinView.h"
#include "Samples/DesktopHost/DesktopPlacemarkRows.h"
#include "controls/Views/OVAdvisoryNotice.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <cstdio>
#include <typeinfo>
#include <utility>

namespace desktop {

// The log function is called without a check in this class, so it must not be empty: an empty
// std::function throws std::bad_function_call when called.
DesktopMapScreen::DesktopMapScreen(Log log, std::string appIdentifier)
    : log_(std::move(log)), appIdentifier_(std::move(appIdentifier)) {}

// Reads and clears the flag in one step, so several changes between two calls are reported as one.
bool DesktopMapScreen::takeVisibleRectChange() { return std::exchange(visibleRectChanged_, false); }

// The title is optional twice over, so both levels are tested before the text is read. A null
// annotation is accepted too; an empty title is returned as it is.
std::string DesktopMapScreen::titleOf(const OVAnnotationPtr& annotation) {
    const auto title = annotation ? annotation->title() : std::nullopt;
    return title && *title ? **title : "(untitled)";
}

std::string DesktopMapScreen::sheetDescription() const {
    const auto sheet = bottomSheetViewController();
    // A sheet without a parent view controller counts as closed, even if it still holds its
    // content.
    const auto& content = sheet && sheet->parentViewController() ? sheet->subViewController() : nullptr;
    if (!content) return "";
    if (const auto* details = dynamic_cast<const OVDAnnotationDetailsController*>(content.get()))
        return titleOf(details->detailedAnnotation());
    // Applied to a reference to a polymorphic object, typeid gives the object's real class, so the
    // result names the concrete content and not the abstract controller.
    const OVDBottomSheetAbstractController& shown = *content;
    return foundation::bareClassName(typeid(shown));
}

void DesktopMapScreen::mapViewDidFinishLoadingMap(OVMapView& mapView) {
    OVMapViewController::mapViewDidFinishLoadingMap(mapView);
    const OVMapPtr map = mapView.map();
    if (!map) return;
    log_("map " + map->key()->identifier());
    showHostAnnotationsOf(mapView, map->key()->identifier());
    // A map without a group key leaves the control as it was. Otherwise the group is set first, so
    // that the level is selected with the map's own group already in place.
    if (const auto control = levelsControl_.lock(); control && map->groupKey()) {
        control->setMapGroupKey(map->groupKey());
        control->selectLevelForMap(map->key());
    }
}

void DesktopMapScreen::addHostAnnotation(const std::string& mapIdentifier, const OVAnnotationPtr& annotation,
                                         Marker marker) {
    // Recorded before it is added, so that a request for its view already finds the entry and its
    // marker. For a map that is not shown this is all that happens; the annotation goes on when
    // that map finishes loading.
    hostAnnotations_.push_back({mapIdentifier, annotation, marker});
    const OVMapPtr map = mapView()->map();
    if (map && map->key()->identifier() == mapIdentifier) mapView()->addAnnotation(annotation);
}

void DesktopMapScreen::showHostAnnotationsOf(OVMapView& mapView, const std::string& mapIdentifier) {
    for (const auto& entry : hostAnnotations_) {
        // Each entry is taken off first, so that one still on the map is not added twice and those
        // of other maps go away. With A on map 1 and B on map 2, loading map 2 removes both and
        // adds only B.
        mapView.removeAnnotation(entry.annotation);
        if (entry.mapIdentifier == mapIdentifier) mapView.addAnnotation(entry.annotation);
    }
}

OVAnnotationViewPtr DesktopMapScreen::mapViewViewForAnnotation(OVMapView& mapView, const OVAnnotationPtr& annotation) {
    // Entries are matched by pointer, so a different annotation with the same title does not get
    // the pin. Entries marked Kit fall through to the kit's own choice of view.
    for (const auto& entry : hostAnnotations_)
        if (entry.annotation == annotation && entry.marker == Marker::HostPin)
            return std::make_shared<DesktopPinView>(annotation, "DesktopPin");
    return OVMapViewDelegate::mapViewViewForAnnotation(mapView, annotation);
}

void DesktopMapScreen::mapViewDidFailLoadingMap(OVMapView& mapView, const foundation::ErrorPtr& error) {
    log_("map failed: " + (error ? error->localizedDescription() : std::string("no reason given")));
    OVMapViewController::mapViewDidFailLoadingMap(mapView, error);
}

void DesktopMapScreen::mapViewDidLoadPlacemarks(OVMapView& mapView,
                                                const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) {
    OVMapViewController::mapViewDidLoadPlacemarks(mapView, placemarks);
    // No value means the load failed; an empty list is a success and logs "placemarks 0".
    log_(placemarks ? "placemarks " + std::to_string(placemarks->size()) : std::string("placemarks failed"));
}

void DesktopMapScreen::mapViewDidSelectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) {
    // Logged before the base class reacts, so this line comes ahead of any that the reaction
    // causes.
    log_("selected " + titleOf(view ? view->annotation() : nullptr));
    OVMapViewController::mapViewDidSelectAnnotationView(mapView, view);
}

void DesktopMapScreen::mapViewDidDeselectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) {
    log_("deselected " + titleOf(view ? view->annotation() : nullptr));
    OVMapViewController::mapViewDidDeselectAnnotationView(mapView, view);
}

void DesktopMapScreen::mapViewVisibleMapRectDidChange(OVMapView& mapView, bool animated) {
    OVMapViewController::mapViewVisibleMapRectDidChange(mapView, animated);
    // Only a flag is raised here, as a moving map can report many changes; the scene polls it to
    // find out when the map has come to rest.
    visibleRectChanged_ = true;
}

void DesktopMapScreen::mapViewRouteDidChange(OVMapView& mapView, const OVRoutePtr& route) {
    OVMapViewController::mapViewRouteDidChange(mapView, route);
    if (!route) {
        log_("route ended");
        return;
    }
    // For 12 steps and 84.26 m the line is "route 12 steps, 84.3 m". snprintf cuts a longer text
    // to the buffer instead of writing past it.
    char line[96];
    std::snprintf(line, sizeof line, "route %zu steps, %.1f m", route->stepCount(), route->distance());
    log_(line);
}

// "located <map>" when the user is first located, and on each floor change.
void DesktopMapScreen::locationControllerDidUpdateLocation(OVLocationController& controller,
                                                           const OVLocationPtr& location) {
    OVMapViewController::locationControllerDidUpdateLocation(controller, location);
    const auto& mapKey = location ? location->mapKey() : nullptr;
    // Updates on floors A, A, B log A once and then B. An update without a map leaves the
    // remembered floor alone, so coming back to the same floor afterwards logs nothing.
    if (!mapKey || mapKey->identifier() == locatedOn_) return;
    locatedOn_ = mapKey->identifier();
    log_("located " + locatedOn_);
}

// The kit lays its step cards and advisory notice across the top of the map
// (the notice under the cards) and keeps its content guide above a sheet:
// the control follows that layout rather than points of its own.
void DesktopMapScreen::setLevelsControl(const std::shared_ptr<OVLevelsControl>& control) {
    levelsControl_ = control;
    const auto& map = mapView();
    const auto& controls = map->controlsView();
    // The control becomes a subview first, because the constraints below tie it to the map and to
    // the map's controls.
    map->insertSubviewAbove(control, controls);
    control->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Hands the constraint back after setting its priority, so that it can be written straight
    // into the list below.
    const auto priority = [](ui::LayoutConstraintPtr constraint, ui::LayoutPriority value) {
        constraint->setPriority(value);
        return constraint;
    };
    const double listHeight = LevelsControlRows * OVLevelsControl::RowHeight;
    // The constraints without a priority must hold; the others give way in order of rank. The top
    // is pulled up to 140 but kept 20 below the notice: a notice ending at 150 puts it at 170, one
    // ending at 100 leaves it at 140. The full height for six rows is the weakest wish, so in a
    // short window the limit at the bottom wins and the list shrinks, though never below
    // ControlSize.
    ui::LayoutConstraint::activateConstraints({
        control->leadingAnchor()->constraintEqualToAnchor(map->leadingAnchor(), LevelsControlMargin),
        control->widthAnchor()->constraintEqualToConstant(OVLevelsControl::ControlSize),
        control->topAnchor()->constraintGreaterThanOrEqualToAnchor(map->topAnchor(), LevelsControlTop),
        control->topAnchor()->constraintGreaterThanOrEqualToAnchor(controls->advisoryNotice()->bottomAnchor(),
                                                                   LevelsControlMargin),
        priority(control->topAnchor()->constraintEqualToAnchor(map->topAnchor(), LevelsControlTop),
                 ui::LayoutPriorityDefaultLow),
        control->heightAnchor()->constraintGreaterThanOrEqualToConstant(OVLevelsControl::ControlSize),
        priority(control->heightAnchor()->constraintEqualToConstant(OVLevelsControl::ControlSize + listHeight),
                 ui::LayoutPriorityDefaultLow - 1),
        priority(control->bottomAnchor()->constraintLessThanOrEqualToAnchor(controls->contentGuide()->bottomAnchor(),
                                                                            -LevelsControlMargin),
                 ui::LayoutPriorityDefaultHigh),
    });
    control->cancelRecognizer()->setDelegate(weakSelf<DesktopMapScreen>());
    // The recognizer sits on the map and not on the control, so that it sees touches anywhere on
    // the map; the delegate set above filters out those on the control.
    map->addGestureRecognizer(control->cancelRecognizer());
    // After the control's own actions, which open or close the list.
    const auto self = sharedSelf<DesktopMapScreen>();
    control->button()->addTarget(self, &DesktopMapScreen::stackLevelsControl, ui::ControlEventTouchUpInside);
    control->cancelRecognizer()->addTarget(self, &DesktopMapScreen::stackLevelsControl);
}

void DesktopMapScreen::closeLevelsList() {
    const auto control = levelsControl_.lock();
    if (!control) return;
    control->setExpanded(false, true);
    // Closing from code goes through neither the button nor the recognizer that normally trigger
    // the restacking, so it is done here.
    stackLevelsControl();
}

// The sheets lie on the map above the control, whichever came first: an open
// list goes in front of them, so that a sheet let go at mid height in a
// short window neither hides its rows nor takes their taps.
void DesktopMapScreen::stackLevelsControl() {
    if (const auto control = levelsControl_.lock())
        control->layer()->setZPosition(control->isExpanded() ? LevelsListZPosition : 0);
}

bool DesktopMapScreen::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& /*recognizer*/, ui::Touch& touch) {
    const auto control = levelsControl_.lock();
    // The touch is converted to the control's own coordinates because bounds are expressed in
    // them. Once the control has gone, every touch is accepted.
    return !control || !control->bounds().containsPoint(touch.locationInView(control.get()));
}

void DesktopMapScreen::levelsControlDidLoadLevels(OVLevelsControl&, const std::vector<OVMapPtr>& levels) {
    log_("levels " + std::to_string(levels.size()));
}

// The list closes with the choice, so that the next click reaches the map.
// The selection, and with it its sheet, ends before the map shows the
// chosen floor.
void DesktopMapScreen::levelsControlDidSelectLevel(OVLevelsControl&, const OVMapPtr& level) {
    // Without a level nothing changes, and the list stays open.
    if (!level) return;
    closeLevelsList();
    log_("level chosen " + level->key()->identifier());
    mapView()->deselectAnnotationAnimated(true);
    mapView()->setMapKey(level->key());
}

void DesktopMapScreen::placemarkControllerDidTapGetDirectionsForPlacemark(OVDMapPlacemarkViewController& controller,
                                                                          const OVPlacemarkPtr& placemark) {
    log_("directions to " + titleOf(placemark));
    OVMapViewController::placemarkControllerDidTapGetDirectionsForPlacemark(controller, placemark);
}

OVDAnnotationTableDataSourcePtr DesktopMapScreen::dataSourceForTableView(const std::shared_ptr<ui::TableView>&,
                                                                         const OVPlacemarkPtr& placemark) {
    // Each call makes a new source whose fetch has already been started. It keeps its own copy of
    // the log function, so whatever that function captures must outlive the rows as well as this
    // screen.
    return DesktopPlacemarkRows::create(placemark, appIdentifier_, log_);
}

} // namespace desktop
