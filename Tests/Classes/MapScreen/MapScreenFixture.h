#pragma once

// The map screen as a window's root on the sample location (floor-1 shown),
// on the manual clock, with a test subclass that notes what its sheets tell
// it and when.

#include "Classes/Annotations/OVAnnotationEntry.h"
#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/MapScreen/Details/OVDAnnotationDetailsController.h"
#include "Classes/MapScreen/Screen/OVMapViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Controllers/SearchBar.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mapscreentests {

inline std::string titleOf(const OVAnnotationPtr& annotation) {
    const auto title = annotation ? annotation->title() : std::nullopt;
    return title && *title ? **title : "(untitled)";
}

inline std::string titleOf(const std::shared_ptr<OVDBottomSheetAbstractController>& content) {
    const auto* details = dynamic_cast<const OVDAnnotationDetailsController*>(content.get());
    return details ? titleOf(details->detailedAnnotation()) : "(no details)";
}

// The screen, noting what its sheets told it and when, and each selection
// the map view announced; the map view's loading reaches the fixture's
// recording delegate too.
class RecordingScreen : public OVMapViewController {
public:
    void sheetWillDismiss() override {
        note("will dismiss");
        OVMapViewController::sheetWillDismiss();
    }
    void bottomSheetDidRemoveChild(const std::shared_ptr<OVDBottomSheetViewController>& sheet,
                                   const std::shared_ptr<OVDBottomSheetAbstractController>& child) override {
        note("removed " + titleOf(child) + (sheet == bottomSheetViewController() ? " on screen" : ""));
        OVMapViewController::bottomSheetDidRemoveChild(sheet, child);
    }
    void mapViewDidSelectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) override {
        selections.push_back(titleOf(view ? view->annotation() : nullptr));
        OVMapViewController::mapViewDidSelectAnnotationView(mapView, view);
    }
    void mapViewDidFinishLoadingMap(OVMapView& mapView) override {
        OVMapViewController::mapViewDidFinishLoadingMap(mapView);
        host->mapViewDidFinishLoadingMap(mapView);
    }
    void mapViewDidLoadPlacemarks(OVMapView& mapView,
                                  const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) override {
        OVMapViewController::mapViewDidLoadPlacemarks(mapView, placemarks);
        host->mapViewDidLoadPlacemarks(mapView, placemarks);
    }
    void note(const std::string& event) {
        char at[16];
        std::snprintf(at, sizeof at, "%.3f ", foundation::Clock::current()->uptime() - start);
        events.push_back(at + event);
    }

    std::shared_ptr<mapviewtests::RecordingMapViewDelegate> host;
    double start = 0;
    std::vector<std::string> events;
    std::vector<std::string> selections;
};

class MapScreenFixture : public mapviewtests::MapViewFixture {
protected:
    MapScreenFixture() { window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 640}); }

    void SetUp() override {
        MapViewFixture::SetUp();
        // The fixture's own bare map view stays out of the way.
        mapView->removeFromSuperview();
        touches = std::make_unique<ui::TouchSynthesis>(window);
        screen = makeScreen();
        screen->host = host;
        window->setRootViewController(screen);
        mapView = screen->mapView();
        show("floor-1");
        screen->start = foundation::Clock::current()->uptime();
    }
    // The screen under test; a test of a subclass answers its own.
    virtual std::shared_ptr<RecordingScreen> makeScreen() { return std::make_shared<RecordingScreen>(); }
    void TearDown() override {
        window->setRootViewController(nullptr);
        screen.reset();
        MapViewFixture::TearDown();
    }

    // The shown placemark titled `title`, and where its marker is.
    OVAnnotationPtr placemark(const std::string& title) const {
        for (const auto& annotation : mapView->visibleAnnotations())
            if (std::dynamic_pointer_cast<OVPlacemark>(annotation) && titleOf(annotation) == title) return annotation;
        ADD_FAILURE() << "no placemark " << title << " on screen";
        return nullptr;
    }
    graphics::Point markerOf(const OVAnnotationPtr& annotation) const {
        const auto view = mapView->viewForAnnotation(annotation);
        const graphics::Rect bounds = view->bounds();
        return view->convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
    }
    // The box the marker is drawn in, in window points: a chosen placemark's
    // enlarged view while it shows.
    graphics::Rect markerFrame(const OVAnnotationPtr& annotation) const {
        const auto entry = mapView->annotationManager()->entryForAnnotation(annotation);
        const auto& inflated = entry ? entry->inflatedView() : nullptr;
        const auto view = inflated && !inflated->isHidden() ? inflated : mapView->viewForAnnotation(annotation);
        if (!view) {
            ADD_FAILURE() << "no marker drawn for " << titleOf(annotation);
            return {};
        }
        return view->convertRectToView(view->bounds(), nullptr);
    }
    // The top of the sheet on screen, in window points (the window's bottom without one).
    double sheetTop() const {
        const auto sheet = screen->bottomSheetViewController();
        if (!sheet || !sheet->isViewLoaded()) return window->bounds().maxY();
        return sheet->view()->convertPointToView({0, 0}, nullptr).y;
    }
    void tap(graphics::Point point) {
        touches->tap(point);
        settle();
    }
    // Moves time on a frame at a time for `seconds`, noting each new sheet
    // as it comes up.
    void watchSheets(double seconds) {
        auto shown = screen->bottomSheetViewController();
        for (double waited = 0; waited < seconds; waited += ui::TouchSynthesis::StepInterval) {
            advance(ui::TouchSynthesis::StepInterval);
            foundation::RunLoop::main().runPendingTasks();
            window->layoutIfNeeded();
            if (const auto now = screen->bottomSheetViewController(); now && now != shown)
                screen->note("sheet up " + titleOf(now->subViewController()));
            shown = screen->bottomSheetViewController();
        }
    }
    std::string shownDetails() const {
        const auto sheet = screen->bottomSheetViewController();
        return sheet && sheet->parentViewController() ? titleOf(sheet->subViewController()) : "(none)";
    }

    // A search sheet themes the cancel button of every search bar: each test
    // starts from the platform's own and leaves it so.
    ui::SearchBar::Appearance::Scope searchBarAppearance;
    std::shared_ptr<RecordingScreen> screen;
    std::unique_ptr<ui::TouchSynthesis> touches;
};

} // namespace mapscreentests
