#pragma once

#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Annotations/OVAnnotationManagerDelegate.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkRequest.h"
#include "Classes/Core/REST/OVPageTrail.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Live/OVTag.h"
#include "Classes/Live/OVTagManager.h"
#include "Classes/Live/OVTagManagerDelegate.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/Location/OVLocationControllerObserver.h"
#include "Classes/Location/OVUserLocation.h"
#include "Classes/MapView/OVAnnotationControllerDelegate.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class OVUserAnnotationView;

// Decides what the annotation layer of the shown map holds: the map's
// placemarks (loaded page by page, shown once the last page is in or a
// bound stops the reading, those hidden on the map left out), the live asset tags of the location, the
// user's dot while the user is on this map with a fresh position (re-checked
// every 10 s while shown), and the host's annotations. It supplies the
// default marker views and relays the annotation manager's events to its
// delegate, the map view.
//
// The tags belong to the location, not to a map: the tag manager and the
// tags known so far outlive a map switch and go onto the new map's layer.
// A later batch of tags (a new subscription, a reconnection) adds the tags
// not known yet and updates the known ones.
//
// Make it with create(); main thread only.
class OVAnnotationController : public foundation::Object,
                               public OVLocationControllerObserver,
                               public OVAnnotationManagerDelegate,
                               public OVTagManagerDelegate {
public:
    // Whether a newly arriving tag is shown; none lets every tag through.
    using TagPredicate = std::function<bool(const OVTag& tag)>;

    // How long a position stays on the map after its timestamp, and how
    // often a shown one is checked.
    static constexpr double UserLocationLifetime = 300;
    static constexpr double ExpirationCheckInterval = 10;
    static constexpr double ExpirationCheckLeeway = 2;
    static constexpr double MoveDuration = 0.5;
    // How far the placemarks of one map are read. A floor of a large venue
    // (an airport terminal, a hospital) holds hundreds to a couple of
    // thousand placemarks, in pages of the service's choosing. Past 5,000
    // placemarks, 120 s of paging or 10 pages that brought no placemark, at
    // a page read before, or at a page longer than
    // OVEditorRequestManager::kMaximumListPageBytes (refused as it arrives,
    // NSURLErrorDomain -1103), the reading stops: the placemarks read within
    // the bound are shown and reported to the delegate with the error that
    // names the bound, and no new load starts until the placemarks are shown
    // again or the map changes. Rows past the bound are not read. The page
    // bound follows from the others: every page but an empty one brings a
    // placemark, so however small a service's pages, the placemark bound
    // (or the time) ends the reading first.
    static constexpr std::size_t MaximumPlacemarksPerMap = 5000;
    static constexpr std::size_t MaximumEmptyPlacemarkPages = 10;
    static constexpr std::size_t MaximumPlacemarkPages = MaximumPlacemarksPerMap + MaximumEmptyPlacemarkPages;
    static constexpr double MaximumPlacemarkLoadDuration = 120;

    static std::shared_ptr<OVAnnotationController> create();
    ~OVAnnotationController() override;
    OVAnnotationController(const OVAnnotationController&) = delete;
    OVAnnotationController& operator=(const OVAnnotationController&) = delete;

    // A new map and its annotation layer: the old layer is let go (its
    // placemarks and host annotations taken off it), the placemarks of the
    // new map load, the known tags and the user's dot go onto the new layer.
    void setMapKey(const std::shared_ptr<const OVEditorKey>& mapKey,
                   const std::shared_ptr<OVAnnotationManager>& annotationManager);
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    std::shared_ptr<OVAnnotationManager> annotationManager() const { return annotationManager_.lock(); }

    std::weak_ptr<OVAnnotationControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVAnnotationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    bool showsPlacemarks() const { return showsPlacemarks_; }
    void setShowsPlacemarks(bool shows);
    bool showsTags() const { return showsTags_; }
    void setShowsTags(bool shows);
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows);
    bool showsUserHeading() const { return showsUserHeading_; }
    void setShowsUserHeading(bool shows);

    const TagPredicate& tagPredicate() const { return tagPredicate_; }
    // Applies to tags that arrive later.
    void setTagPredicate(TagPredicate predicate) { tagPredicate_ = std::move(predicate); }
    // The tag manager's subscriptions; none (and no effect) without one.
    std::optional<OVTagManager::Subscriptions> tagSubscriptions() const;
    void setTagSubscriptions(std::optional<OVTagManager::Subscriptions> subscriptions);
    const std::shared_ptr<OVTagManager>& tagManager() const { return tagManager_; }

    const OVLocationControllerPtr& locationController() const { return locationController_; }
    // Moves this controller's registration from the old to the new one.
    void setLocationController(const OVLocationControllerPtr& controller);
    const std::shared_ptr<OVRouteController>& routeController() const { return routeController_; }
    void setRouteController(std::shared_ptr<OVRouteController> controller) { routeController_ = std::move(controller); }

    double mapZoomScale() const { return mapZoomScale_; }
    void setMapZoomScale(double scale);
    double rotationAngle() const { return rotationAngle_; }
    void setRotationAngle(double angle);

    // Every placemark loaded for the map, in page order (those hidden on the
    // map too); empty before the first page.
    std::vector<OVPlacemarkPtr> placemarks() const;
    // Whether placemarks of the map have come in (the first page at least);
    // false from every map switch until then.
    bool hasPlacemarks() const { return allPlacemarks_.has_value(); }
    // The known tags; those that passed the tag predicate; and those of
    // them on the layer: a tag shows only on the map it is on.
    std::vector<OVTagPtr> tags() const { return allTags_.value_or(std::vector<OVTagPtr>{}); }
    std::vector<OVTagPtr> filteredTags() const { return filteredTags_.value_or(std::vector<OVTagPtr>{}); }
    std::vector<OVTagPtr> shownTags() const;
    const std::shared_ptr<OVUserLocation>& userLocation() const { return userLocation_; }
    bool isShowingUserLocation() const { return expirationTimer_ != nullptr; }
    // The page request in flight, or the one that failed.
    const OVPlacemarkRequestPtr& placemarkRequest() const { return placemarkRequest_; }

    // The host's annotations, in the order added, each once; they are taken
    // off at a map switch.
    std::vector<OVAnnotationPtr> userAnnotations() const { return userAnnotations_; }
    // Whether `annotation` is one of the host's, at a cost that does not
    // grow with how many the host has (asked at every layout of markers).
    bool isUserAnnotation(const OVAnnotation& annotation) const { return userAnnotationSet_.count(&annotation) > 0; }
    void addUserAnnotations(const std::vector<OVAnnotationPtr>& annotations);
    void removeUserAnnotations(const std::vector<OVAnnotationPtr>& annotations);

    // The kit's marker view for the annotation's kind, dequeued or new;
    // nullptr for a kind the kit has no view for.
    OVAnnotationViewPtr defaultViewForAnnotation(const OVAnnotationPtr& annotation);

    void reloadUserLocation();
    void reloadUserHeading();
    void loadPlacemarksIfNeeded();
    void startTrackingTags();

    // OVLocationControllerObserver
    void locationControllerDidChangeUpdating(OVLocationController& controller, bool updating) override;
    void locationControllerDidUpdateLocation(OVLocationController& controller, const OVLocationPtr& location) override;
    void locationControllerDidUpdateHeading(OVLocationController& controller,
                                            const location::HeadingPtr& heading) override;
    // OVAnnotationManagerDelegate
    OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager& manager,
                                                           const OVAnnotationPtr& annotation) override;
    bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager& manager) override;
    void annotationManagerDidAddAnnotationViews(OVAnnotationManager& manager,
                                                const std::vector<OVAnnotationViewPtr>& views) override;
    void annotationManagerDidSelectAnnotationView(OVAnnotationManager& manager,
                                                  const OVAnnotationViewPtr& view) override;
    void annotationManagerDidDeselectAnnotationView(OVAnnotationManager& manager,
                                                    const OVAnnotationViewPtr& view) override;
    void annotationManagerDidHighlightAnnotations(OVAnnotationManager& manager,
                                                  const std::vector<OVAnnotationPtr>& annotations) override;
    void annotationManagerDidUnhighlightAnnotations(OVAnnotationManager& manager,
                                                    const std::vector<OVAnnotationPtr>& annotations) override;
    void annotationManagerDidSelectAnnotationViews(OVAnnotationManager& manager,
                                                   const std::vector<OVAnnotationViewPtr>& views) override;
    void annotationManagerDidDeselectAnnotationViews(OVAnnotationManager& manager,
                                                     const std::vector<OVAnnotationViewPtr>& views) override;
    void annotationManagerDidLayOutAnnotationViews(OVAnnotationManager& manager) override;
    // OVTagManagerDelegate
    void tagManagerDidLoadTags(OVTagManager& manager, const std::vector<OVTagPtr>& tags) override;
    void tagManagerDidUpdateTag(OVTagManager& manager, const OVTagPtr& tag) override;
    void tagManagerDidRemoveTag(OVTagManager& manager, const OVTagPtr& tag) override;

private:
    // The marker view of the user's location when it is the kit's own.
    std::shared_ptr<OVUserAnnotationView> userAnnotationView() const;
    OVAnnotationController();

    void placemarksLoaded(const std::shared_ptr<OVPlacemarkResponse>& response, const foundation::ErrorPtr& error);
    void startPlacemarkRequest();
    // Whether a placemark of a page is not one the current load kept already
    // (and from now on it is).
    bool isNewPlacemark(const OVPlacemark& placemark);
    // Ends a load that read its last page (no error) or stopped at a bound
    // (the bound's error): what was read is reported and shown.
    void showLoadedPlacemarks(const foundation::ErrorPtr& leftOut);
    void hidePlacemarks();
    void hideTags();
    // Whether the tag is on the map shown.
    bool isOnShownMap(const OVTag& tag) const;
    // The known tag with the same MAC; nullptr when none.
    OVTagPtr knownTag(const OVTag& tag) const;
    // Takes in a tag not known yet: known from now on, and on the layer (and
    // answered true) when it passes the predicate.
    bool addNewTag(const OVTagPtr& tag);
    void moveKnownTag(const OVTagPtr& known, const OVTag& update);
    bool showsUserLocationNow() const;
    void startExpirationTimer();
    void stopExpirationTimer();
    std::shared_ptr<OVAnnotationControllerDelegate> liveDelegate() const { return delegate_.lock(); }

    bool showsPlacemarks_ = true;
    bool showsTags_ = false;
    bool showsUserLocation_ = false;
    bool showsUserHeading_ = true;
    std::weak_ptr<OVAnnotationControllerDelegate> delegate_;
    OVEditorKeyPtr mapKey_;
    std::weak_ptr<OVAnnotationManager> annotationManager_;
    TagPredicate tagPredicate_;
    OVLocationControllerPtr locationController_;
    std::shared_ptr<OVRouteController> routeController_;
    double mapZoomScale_ = 0;
    double rotationAngle_ = 0;
    std::shared_ptr<OVUserLocation> userLocation_;
    std::vector<OVAnnotationPtr> userAnnotations_;
    // The same, to be found at once.
    std::unordered_set<const OVAnnotation*> userAnnotationSet_;
    std::optional<std::vector<OVPlacemarkPtr>> allPlacemarks_;
    std::optional<std::vector<OVPlacemarkPtr>> filteredPlacemarks_;
    OVPlacemarkRequestPtr placemarkRequest_;
    // The pages of the map's placemarks read by the current load.
    std::optional<OVPageTrail> placemarkTrail_;
    // The keys of the placemarks the current load kept.
    std::unordered_set<OVEditorKeyPtr, OVEditorKeyHash, OVEditorKeyEqual> loadedPlacemarkKeys_;
    std::shared_ptr<OVTagManager> tagManager_;
    std::optional<std::vector<OVTagPtr>> allTags_;
    std::optional<std::vector<OVTagPtr>> filteredTags_;
    std::shared_ptr<foundation::DispatchTimerSource> expirationTimer_;
};

using OVAnnotationControllerPtr = std::shared_ptr<OVAnnotationController>;
