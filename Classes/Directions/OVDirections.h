#pragma once

#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsResponse.h"
#include "Classes/Directions/OVSearchViewControllerDelegate.h"
#include "Classes/Location/OVLocation.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/Timer.h"

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// One directions calculation. When an end is the user's current location it
// first fetches that location (up to 5 s, on the shared background queue);
// when that fails and a presenting view controller is on screen, the user
// picks the start on a search screen (OVDirectionsSearchScreen) presented in
// an OVPresentedNavigationController, which waits, 0.5 s at a time, while an
// alert is up; otherwise (also when the presenting controller shows another
// screen) the location error ends the calculation. While the request runs
// the progress HUD shows "Loading Directions" with "Tap to Cancel". The
// handler gets the parsed routes or an error, on the main queue, at most
// once; after cancel() it is never called and nothing of the calculation
// runs on.
//
// One calculation per object: a second calculate fails at once with 1001.
// Main thread.
class OVDirections : public foundation::Object, public OVSearchViewControllerDelegate {
public:
    using CompletionHandler =
        std::function<void(const OVDirectionsResponsePtr& response, const foundation::ErrorPtr& error)>;
    static constexpr double LocationTimeout = 5.0;
    static constexpr double SearchRetryInterval = 0.5;

    // Throws InvalidArgumentException for a request without app, source
    // or destination.
    static std::shared_ptr<OVDirections> create(OVDirectionsRequestPtr request,
                                                const std::shared_ptr<ui::ViewController>& presentingViewController);
    ~OVDirections() override;

    // From the first calculate on, for good.
    bool isCalculating() const { return calculating_; }
    // Not a copy: a start picked on the search screen replaces its
    // current-location ends.
    const OVDirectionsRequestPtr& request() const { return request_; }
    std::shared_ptr<ui::ViewController> presentingViewController() const { return presentingViewController_.lock(); }
    const foundation::OperationPtr& locationOperation() const { return locationOperation_; }
    const OVSessionOperationPtr& requestOperation() const { return requestOperation_; }
    // The search screen (not the navigation controller around it) while it is up.
    const std::shared_ptr<ui::ViewController>& searchViewController() const { return searchViewController_; }
    const foundation::TimerPtr& searchRetryTimer() const { return searchRetryTimer_; }

    void calculateDirectionsWithCompletionHandler(CompletionHandler handler);
    void cancel();

    // The search screen's answers (OVSearchViewControllerDelegate): each
    // takes the screen down, with its navigation controller, and goes on
    // once it has gone.
    void searchViewControllerDidSelectResult(const std::shared_ptr<ui::ViewController>& search,
                                             const OVPlacemarkResultPtr& result) override;
    bool searchViewControllerDidCancel(const std::shared_ptr<ui::ViewController>& search) override;

    // Steps of the flow, public for the callbacks that drive them.
    void presentSearch();
    void locationOperationDidFinish(const foundation::OperationPtr& operation, const OVLocationPtr& location,
                                    const foundation::ErrorPtr& error);
    void searchViewControllerDidFinish(const std::shared_ptr<ui::ViewController>& search,
                                       const OVPlacemarkResultPtr& result, const foundation::ErrorPtr& error);
    void performRequestWithLocation(const OVLocationPtr& location);
    void requestOperationDidFinish(const OVSessionOperationPtr& operation, const OVDirectionsResponsePtr& response,
                                   const foundation::ErrorPtr& error);

private:
    OVDirections(OVDirectionsRequestPtr request, const std::shared_ptr<ui::ViewController>& presentingViewController);
    // Presents a new search screen from `presenting`; false when none can
    // be shown.
    bool showSearch(const std::shared_ptr<ui::ViewController>& presenting);
    // Calls the handler (if any) once, then cancels.
    void finish(const OVDirectionsResponsePtr& response, const foundation::ErrorPtr& error);
    // Dismisses, animated, what presents `search` (the navigation controller
    // around it, and the search bar's presentation with it), then runs
    // `completion`; at once when `search` is no longer presented.
    static void dismissSearch(const std::shared_ptr<ui::ViewController>& search, std::function<void()> completion);

    bool calculating_ = false;
    bool cancelled_ = false;
    OVDirectionsRequestPtr request_;
    std::weak_ptr<ui::ViewController> presentingViewController_;
    foundation::OperationPtr locationOperation_;
    OVSessionOperationPtr requestOperation_;
    std::shared_ptr<ui::ViewController> searchViewController_;
    foundation::TimerPtr searchRetryTimer_;
    foundation::ErrorPtr locationError_;
    CompletionHandler completionHandler_;
};

using OVDirectionsPtr = std::shared_ptr<OVDirections>;
