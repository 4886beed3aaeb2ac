/*
 * Runs one directions calculation from a checked request to a single answer. When either end is
 * the current location, a background operation fetches it first; if that fails and there is a
 * controller to present on, the user picks a place in a search screen instead. The request then
 * goes out, and its reply, its error or a tap on the progress display ends in finish, which calls
 * the handler and tears everything down through cancel. State is touched on the main thread, and
 * late callbacks are dropped by comparing their operation or search controller with the stored
 * one.
 */
#include "Classes/Directions/OVDirections.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/OperationQueueOrvane.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Directions/OVDirectionsSearchScreen.h"
#include "Classes/Directions/OVPresentedNavigationController.h"
#include "Classes/Directions/OVProgressHUD.h"
#include "Classes/Location/OVGetLocation.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Views/Window.h"

#include <nlohmann/json.hpp>

namespace {

foundation::ErrorPtr orvaneError(long code, const std::string& text) {
    return foundation::Error::withDescription(OrvaneErrorDomain, code, ErrorHelpers::localizedString(text));
}

foundation::ErrorPtr alreadyCalculating() { return orvaneError(1001, "Directions calculation already in progress."); }
foundation::ErrorPtr noSource() { return orvaneError(1002, "No source provided for route."); }

// With nothing presented the cast is applied to a null pointer and gives null, so the answer is
// false.
bool isShowingAlert(const ui::ViewController& controller) {
    return dynamic_cast<ui::AlertController*>(controller.presentedViewController().get()) != nullptr;
}

} // namespace

// Rejects an incomplete request by throwing, so the later steps can use app, source and
// destination without checking. A null request is reported as a missing app.
std::shared_ptr<OVDirections>
OVDirections::create(OVDirectionsRequestPtr request,
                     const std::shared_ptr<ui::ViewController>& presentingViewController) {
    if (!request || !request->app())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "You must specify a non-nil value for OVDirectionsRequest.app");
    if (!request->source())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "You must specify a non-nil value for OVDirectionsRequest.source");
    if (!request->destination())
        throw foundation::Exception(
            foundation::InvalidArgumentException,
            "No destination was provided. You must specify a non-nil value for OVDirectionsRequest.destination, "
            "OVDirectionsRequest.destinationKeys, or OVDirectionsRequest.placemarkType.");
    return std::shared_ptr<OVDirections>(new OVDirections(std::move(request), presentingViewController));
}

OVDirections::OVDirections(OVDirectionsRequestPtr request,
                           const std::shared_ptr<ui::ViewController>& presentingViewController)
    : request_(std::move(request)), presentingViewController_(presentingViewController) {}

// The timer is scheduled outside this object, so it is stopped here rather than left to fire for
// nothing.
OVDirections::~OVDirections() {
    if (searchRetryTimer_) searchRetryTimer_->invalidate();
}

void OVDirections::calculateDirectionsWithCompletionHandler(CompletionHandler handler) {
    // Neither finish nor cancel clears calculating_, so an object serves one calculation: a second
    // call, even after the first has ended, gets error 1001 at once and leaves the first handler
    // in place.
    if (calculating_) {
        if (handler) handler(nullptr, alreadyCalculating());
        return;
    }
    calculating_ = true;
    completionHandler_ = std::move(handler);
    const bool needsLocation = request_->source()->isCurrentLocation() || request_->destination()->isCurrentLocation();
    // Two fixed ends need no position, so the request goes out directly with a null location.
    if (!needsLocation) {
        performRequestWithLocation(nullptr);
        return;
    }
    const std::weak_ptr<OVDirections> weak = weakSelf<OVDirections>();
    // Copied here so that the background block does not reach into the request, which the main
    // thread may change.
    const OVEditorKeyPtr app = request_->app()->copy();
    // The block has to name its own operation, which does not exist yet when the block is written.
    // This shared box is filled in afterwards; it holds a weak pointer, since a strong one would
    // make the operation own itself through its block.
    auto self = std::make_shared<std::weak_ptr<foundation::Operation>>();
    auto operation = std::make_shared<foundation::BlockOperation>([weak, app, self] {
        foundation::ErrorPtr error;
        const OVLocationPtr location = OVGetLocation(app, &error, LocationTimeout);
        const foundation::OperationPtr operation = self->lock();
        // The wait for a location happens on the background queue, but the result is handled on
        // the main queue, where cancel and the other steps run.
        foundation::DispatchQueue::main()->async([weak, operation, location, error] {
            if (const auto directions = weak.lock()) directions->locationOperationDidFinish(operation, location, error);
        });
    });
    *self = operation;
    // Both the box and this member are set before the operation is queued. Queued earlier, the
    // block could finish with an empty box, and its result would be dropped as coming from no
    // operation.
    locationOperation_ = operation;
    OVBackgroundQueue()->addOperation(operation);
}

void OVDirections::locationOperationDidFinish(const foundation::OperationPtr& operation, const OVLocationPtr& location,
                                              const foundation::ErrorPtr& error) {
    // A result counts only for the operation still stored. The null check is separate because a
    // null operation would otherwise equal an empty locationOperation_.
    if (cancelled_ || !operation || operation != locationOperation_) return;
    if (error) {
        // Kept because it becomes the final answer if the search screen cannot be shown.
        locationError_ = error;
        if (presentingViewController()) presentSearch();
        else finish(nullptr, error);
        return;
    }
    performRequestWithLocation(location);
}

void OVDirections::presentSearch() {
    // A retry that fires after the calculation ended finds nothing to do.
    if (cancelled_ || !completionHandler_) return;
    searchRetryTimer_.reset();
    const auto presenting = presentingViewController();
    // A controller that is showing an alert cannot present the search as well, so another attempt
    // is scheduled after SearchRetryInterval, and again for as long as the alert stays. The timer
    // holds this object weakly and does not prolong its life.
    if (presenting && isShowingAlert(*presenting)) {
        const std::weak_ptr<OVDirections> weak = weakSelf<OVDirections>();
        searchRetryTimer_ = foundation::Timer::scheduledTimer(SearchRetryInterval, false, [weak](foundation::Timer&) {
            if (const auto directions = weak.lock()) directions->presentSearch();
        });
        return;
    }
    // Nobody can pick a start: the location's failure is the answer.
    if (!showSearch(presenting))
        finish(nullptr, locationError_ ? locationError_ : ErrorHelpers::_locationUnableToDetermineLocation());
}

// True only once the search is really presented. A presenting controller that is missing, not
// loaded or not in a window, no search screen, or a refused presentation each give false, and the
// caller then finishes with an error.
bool OVDirections::showSearch(const std::shared_ptr<ui::ViewController>& presenting) {
    const auto screen = OVDirectionsSearchScreen::shared();
    const bool onScreen = presenting && presenting->isViewLoaded() && presenting->viewIfLoaded()->window();
    auto search =
        onScreen && screen ? screen->makeSearchViewController(request_->app(), sharedSelf<OVDirections>()) : nullptr;
    if (!search) return false;
    auto navigation = std::make_shared<OVPresentedNavigationController>();
    const auto presentingNavigation = presenting->navigationController();
    navigation->setReferenceController(presentingNavigation ? presentingNavigation : presenting);
    navigation->pushViewController(search, false);
    presenting->presentViewController(navigation, true, {});
    // Refused when the presenting controller already presents another screen.
    if (!navigation->presentingViewController()) return false;
    // Stored only after success; callbacks from any other search controller fail the identity
    // check in searchViewControllerDidFinish.
    searchViewController_ = search;
    return true;
}

// The completion runs in both cases: at once when the search is not presented, otherwise handed to
// the dismissal. Callers can therefore put their next step in it without checking which case
// applies.
void OVDirections::dismissSearch(const std::shared_ptr<ui::ViewController>& search, std::function<void()> completion) {
    const auto presenting = search ? search->presentingViewController() : nullptr;
    if (!presenting) {
        if (completion) completion();
        return;
    }
    presenting->dismissViewControllerAnimated(true, std::move(completion));
}

void OVDirections::searchViewControllerDidSelectResult(const std::shared_ptr<ui::ViewController>& search,
                                                       const OVPlacemarkResultPtr& result) {
    const std::weak_ptr<OVDirections> weak = weakSelf<OVDirections>();
    // The choice is processed from the dismissal's completion, so the search is already going away
    // when the request starts. The weak capture lets the calculation be released meanwhile.
    dismissSearch(search, [weak, search, result] {
        if (const auto directions = weak.lock()) directions->searchViewControllerDidFinish(search, result, nullptr);
    });
}

// Closing the search without a choice ends the calculation with error 1002 rather than with the
// location's error.
bool OVDirections::searchViewControllerDidCancel(const std::shared_ptr<ui::ViewController>& search) {
    const std::weak_ptr<OVDirections> weak = weakSelf<OVDirections>();
    dismissSearch(search, [weak, search] {
        if (const auto directions = weak.lock()) directions->searchViewControllerDidFinish(search, nullptr, noSource());
    });
    return true;
}

void OVDirections::searchViewControllerDidFinish(const std::shared_ptr<ui::ViewController>& search,
                                                 const OVPlacemarkResultPtr& result,
                                                 const foundation::ErrorPtr& error) {
    if (cancelled_ || !search || search != searchViewController_) return;
    const OVPlacemarkPtr placemark = result ? result->placemark() : nullptr;
    if (error || !placemark || !placemark->key()) {
        finish(nullptr, error ? error : noSource());
        return;
    }
    // The parent of the placemark's key serves as the map key, and the point is used together with
    // it. A placemark whose key has no parent cannot be placed and counts as no source.
    const OVEditorKeyPtr mapKey = placemark->key()->parent() ? placemark->key()->parent()->copy() : nullptr;
    if (!mapKey) {
        finish(nullptr, noSource());
        return;
    }
    // The chosen place stands in for every end that was the current location, so if both were,
    // both get the same point. This changes the request object handed to create, and afterwards no
    // location is needed, hence the null below.
    if (request_->source()->isCurrentLocation())
        request_->setSource(OVDirectionsSource::sourceWithMapKey(mapKey, placemark->point()));
    if (request_->destination()->isCurrentLocation())
        request_->setDestination(OVDirectionsDestination::destinationWithMapKey(mapKey, placemark->point()));
    performRequestWithLocation(nullptr);
}

void OVDirections::performRequestWithLocation(const OVLocationPtr& location) {
    const std::weak_ptr<OVDirections> weak = weakSelf<OVDirections>();
    OVProgressHUD::reportStatus(ErrorHelpers::localizedString("Loading Directions"));
    // The tap passes the operation stored at that moment, so it gets through the identity check
    // like a real reply and ends with the cancelled error; finish then cancels the operation
    // itself.
    OVProgressHUD::addActionWithTitle(ErrorHelpers::localizedString("Tap to Cancel"), [weak] {
        if (const auto directions = weak.lock())
            directions->requestOperationDidFinish(directions->requestOperation_, nullptr,
                                                  ErrorHelpers::_directionsRequestCancelled());
    });
    // The REST client always answers on a later main-queue turn, when the
    // operation has been stored; a request that was never sent answers with
    // none, which matches the none stored. Weak, as the operation holds
    // these completions.
    auto sent = std::make_shared<std::weak_ptr<OVSessionOperation>>();
    // Captured on its own so that the reply is parsed against the request object that was sent.
    const OVDirectionsRequestPtr request = request_;
    requestOperation_ = request_->buildRequest(
        location,
        [weak, sent, request](const foundation::JSON& reply) {
            if (const auto directions = weak.lock())
                directions->requestOperationDidFinish(
                    sent->lock(), OVDirectionsResponse::directionsResponseWithJSON(reply, request), nullptr);
        },
        [weak, sent](const foundation::ErrorPtr& error) {
            if (const auto directions = weak.lock())
                directions->requestOperationDidFinish(sent->lock(), nullptr, error);
        });
    *sent = requestOperation_;
}

void OVDirections::requestOperationDidFinish(const OVSessionOperationPtr& operation,
                                             const OVDirectionsResponsePtr& response,
                                             const foundation::ErrorPtr& error) {
    if (cancelled_ || operation != requestOperation_) return;
    // If the search is still up, it is dismissed first and the handler is called from the
    // completion, so the caller is not answered while the search still covers its screen.
    if (searchViewController_ && searchViewController_->presentingViewController()) {
        OVProgressHUD::dismiss();
        const std::weak_ptr<OVDirections> weak = weakSelf<OVDirections>();
        dismissSearch(searchViewController_, [weak, response, error] {
            if (const auto directions = weak.lock()) directions->finish(response, error);
        });
        return;
    }
    finish(response, error);
}

void OVDirections::finish(const OVDirectionsResponsePtr& response, const foundation::ErrorPtr& error) {
    // The handler may release the last outside reference to this object; without this one, the
    // call to cancel below would run on a destroyed object.
    const auto keepAlive = sharedSelf<OVDirections>();
    if (cancelled_) return;
    // Taken out before it is called, so a handler that re-enters finish or cancel cannot be called
    // a second time.
    const CompletionHandler handler = std::move(completionHandler_);
    completionHandler_ = nullptr;
    if (handler) handler(response, error);
    cancel();
}

// Ends the calculation silently: the handler is dropped, not called. Calling it again is harmless,
// as each member is tested and then reset.
void OVDirections::cancel() {
    foundation::assertMainThread();
    OVProgressHUD::dismiss();
    // Set before the operations are cancelled, so anything they report in response returns at the
    // first check.
    cancelled_ = true;
    if (searchRetryTimer_) searchRetryTimer_->invalidate();
    searchRetryTimer_.reset();
    if (locationOperation_) locationOperation_->cancel();
    locationOperation_.reset();
    if (requestOperation_) requestOperation_->cancel();
    requestOperation_.reset();
    if (searchViewController_) dismissSearch(searchViewController_, {});
    searchViewController_.reset();
    completionHandler_ = nullptr;
}
