#pragma once

#include "Classes/Core/Helpers/PointerArrayOVHelpers.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVLocationControllerObserver.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVLocationManagerDelegate.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Location/Heading.h"

#include <memory>

// Adapts one location manager to the map side. It follows an application
// key (a new key brings a new manager), runs the manager while its owner
// wants updates and the application is not in the background, and passes
// locations, headings and errors on to any number of weakly held observers.
// As a moving annotation it stands for the user: mapKey() and point() are
// those of the last location delivered, and point changes are observable.
// Main thread only.
class OVLocationController : public foundation::Object, public OVLocationManagerDelegate, public OVMovingAnnotation {
public:
    // No application key, not updating; listens for the application going to
    // the background and coming back.
    static std::shared_ptr<OVLocationController> create();
    // Stops the manager and stops listening. Observers are not told: the
    // controller is already going away.
    ~OVLocationController() override;
    OVLocationController(const OVLocationController&) = delete;
    OVLocationController& operator=(const OVLocationController&) = delete;

    // Whether the owner wants updates; kept while the application is in the
    // background. A change tells every observer.
    bool updating() const { return updating_; }
    void setUpdating(bool updating);

    const OVEditorKeyPtr& appKey() const { return appKey_; }
    // A different key (by value) stops the current manager and, when
    // present, creates the manager of the new application and starts it if
    // updates are wanted. Without a key the stopped manager stays.
    void setAppKey(const std::shared_ptr<const OVEditorKey>& appKey);
    // nullptr until the first application key.
    const OVLocationManagerPtr& locationManager() const { return locationManager_; }

    // The observers, held weakly, in the order added (an observer added twice
    // appears twice). The list is replaced, never changed in place, so a
    // notification walks the list as it was when it began.
    const OVWeakPointerArray<OVLocationControllerObserver>& observers() const { return observers_; }
    void addObserver(const std::shared_ptr<OVLocationControllerObserver>& observer);
    // Removes the first occurrence; released observers are dropped too.
    void removeObserver(const OVLocationControllerObserver* observer);

    // The manager's location and heading; nullptr without them.
    OVLocationPtr location() const;
    location::HeadingPtr heading() const;
    // The heading the map shows, in radians, not reduced to one turn: the
    // north of the location's map plus the location's heading bias plus the
    // status bar's turn plus the compass's true heading. Missing parts count
    // 0.
    double adjustedHeading() const;

    // OVMovingAnnotation: the map and point of the last location delivered.
    OVEditorKeyPtr mapKey() const override { return mapKey_; }
    graphics::Point point() const override { return point_.get(); }
    [[nodiscard]] foundation::Observation observePoint(PointObserver observer) override;

    // Application notifications: the background stops the manager and keeps
    // updating() set; the foreground starts it again when updates are wanted.
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // OVLocationManagerDelegate
    bool locationManager(OVLocationManager& manager, const OVLocationPtr& location) override;
    bool locationManager(OVLocationManager& manager, const foundation::ErrorPtr& error) override;
    bool locationManager(OVLocationManager& manager, const location::HeadingPtr& heading) override;

private:
    OVLocationController() = default;

    void startUpdatingLocationIfNeeded();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    template <class Notify>
    void notifyObservers(Notify&& notify);

    bool updating_ = false;
    OVEditorKeyPtr appKey_;
    OVLocationManagerPtr locationManager_;
    OVWeakPointerArray<OVLocationControllerObserver> observers_;
    OVEditorKeyPtr mapKey_;
    foundation::Observable<graphics::Point> point_;
};

using OVLocationControllerPtr = std::shared_ptr<OVLocationController>;
