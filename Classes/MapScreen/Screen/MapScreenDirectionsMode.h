#pragma once

#include "Classes/Directions/OVDDirectionsAssistantDelegate.h"
#include "Platform/Foundation/Error.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class OVDDirectionsAssistantViewController;
class OVDirections;
class OVDirectionsDestination;
class OVDirectionsRequest;
class OVDirectionsResponse;
class OVDirectionsSource;
class OVEditorKey;
class OVFriend;
class OVMapViewController;
class OVPlacemark;
class OVTag;
namespace ui {
class Window;
}

// The map screen's directions mode: builds and loads a route request, turns
// the screen into a turn-by-turn screen while the route shows (dark status
// bar band, step titles, the directions assistant as its sheet) and ends it
// again. The screen owns it and hands it the callbacks that concern routes;
// it works on the screen's navigation item, map view and sheet. Main thread
// only.
class MapScreenDirectionsMode {
public:
    explicit MapScreenDirectionsMode(OVMapViewController& screen);
    ~MapScreenDirectionsMode();
    MapScreenDirectionsMode(const MapScreenDirectionsMode&) = delete;
    MapScreenDirectionsMode& operator=(const MapScreenDirectionsMode&) = delete;

    // ---- State
    // The calculation running or last run; replacing it cancels it.
    const std::shared_ptr<OVDirections>& directions() const { return directions_; }
    void setDirections(std::shared_ptr<OVDirections> directions);
    const std::shared_ptr<OVDirectionsRequest>& directionsRequest() const { return directionsRequest_; }
    void setDirectionsRequest(std::shared_ptr<OVDirectionsRequest> request) { directionsRequest_ = std::move(request); }
    // Routed to once the screen has appeared.
    const std::shared_ptr<OVPlacemark>& pendingDestination() const { return pendingDestination_; }
    void setPendingDestination(std::shared_ptr<OVPlacemark> placemark) { pendingDestination_ = std::move(placemark); }
    // Loaded once the screen has appeared.
    const std::shared_ptr<OVDirectionsRequest>& pendingDirectionsRequest() const { return pendingDirectionsRequest_; }
    void setPendingDirectionsRequest(std::shared_ptr<OVDirectionsRequest> request) {
        pendingDirectionsRequest_ = std::move(request);
    }
    bool isOn() const { return on_; }
    // From a load's start to its answer (or its cancel): the screen holds
    // the keyboard focus meanwhile.
    bool isAwaitingRoute() const { return awaitingRoute_; }
    bool isModal() const { return isModal_; }
    void setIsModal(bool modal) { isModal_ = modal; }
    bool savedLeftItemsSupplementBackButton() const { return savedLeftItemsSupplementBackButton_; }
    const std::optional<std::string>& previousTitle() const { return previousTitle_; }

    // ---- The screen's life cycle
    // A presented screen with a route to show sets itself up for it.
    void screenWillAppear();
    // Routes to the pending destination, or loads the pending request.
    void screenDidAppear();

    // ---- Starting and loading
    void startDirectionsToPlacemark(std::shared_ptr<OVPlacemark> destination, std::shared_ptr<OVPlacemark> start);
    void startDirectionsToFriend(const std::shared_ptr<OVFriend>& person);
    void startDirectionsToTag(const std::shared_ptr<OVTag>& tag);
    void directionsButtonTapped();
    void loadDirectionsRequest(bool reload);
    void directionsRequestFailedWithReload(bool reload);
    static foundation::ErrorPtr errorForNoRouteFound();

    // ---- Mode, titles and how directions end
    void setOn(bool on);
    void updateTitleWithStepIndex(long n);
    void setNavbarDefaults();
    void clearDirections();
    void dismissAndCleanUp();
    // Puts the assistant up in place of the sheet on screen; its left button
    // reads Resume while the map does not follow the route (resumeWanted).
    void addDirectionsSheet();
    // While a route shows, the assistant is the screen's sheet whenever no
    // other is: its End Route is the user's way out of directions. Puts it
    // back when the screen has no sheet; one on screen follows the cards.
    void keepAssistantUp();

    // ---- Buttons and the assistant's actions
    void doneTapped();
    void endTapped();
    void overviewTapped();
    void resumeTapped();
    void cancelTapped();
    void perform(OVDDirectionsAction action);

    // ---- What the map view reports
    // A route on screen is loaded again for the new preference.
    void useAccessiblePathsDidChange();
    // The step title follows the step shown (0-based index).
    void stepDidChange(std::size_t index);
    // The map moved: once the user moves it off the step (or shows another
    // floor), the assistant offers Resume; once the step is framed again,
    // Overview.
    void mapDidMove();

private:
    void startDirections(const std::shared_ptr<const OVEditorKey>& mapKey, const std::string& what,
                         std::shared_ptr<OVDirectionsDestination> destination,
                         std::shared_ptr<OVDirectionsSource> source);
    void directionsDidLoad(const std::shared_ptr<OVDirectionsResponse>& response, const foundation::ErrorPtr& error,
                           bool reload);
    void setUpAsDirectionsScreen();
    void setSheetContentLoading(bool loading);
    void setAwaitingRoute(bool awaiting);
    // Remembers a window the screen took the keys in (once each).
    void noteKeysWindow(const std::shared_ptr<ui::Window>& window);
    // Whether the assistant's left button reads Resume: the step cards
    // hidden (the overview), or the map no longer showing the step as it
    // was framed (the user moved it, another floor shows).
    bool resumeWanted() const;
    // Cancels the directions replaced; answers whether there were others.
    bool replaceDirections(std::shared_ptr<OVDirections> directions);
    void endUnansweredWait();

    OVMapViewController& screen_;
    std::shared_ptr<OVDirections> directions_;
    std::shared_ptr<OVDirectionsRequest> directionsRequest_;
    std::shared_ptr<OVPlacemark> pendingDestination_;
    std::shared_ptr<OVDirectionsRequest> pendingDirectionsRequest_;
    bool on_ = false;
    bool awaitingRoute_ = false;
    bool performingAction_ = false;
    bool isModal_ = false;
    bool savedLeftItemsSupplementBackButton_ = false;
    std::optional<std::string> previousTitle_;
    // The assistant last put up, while it lives.
    std::weak_ptr<OVDDirectionsAssistantViewController> assistant_;
    // The windows whose keys the screen took while it waits for a route,
    // each once: a route asked again after the screen's view moved to
    // another window takes that window's keys too.
    std::vector<std::weak_ptr<ui::Window>> keysWindows_;
};
