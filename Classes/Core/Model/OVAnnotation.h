#pragma once

#include "Platform/Foundation/Observable.h"
#include "Platform/Graphics/Point.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace foundation {
class Object;
class UserActivity;
} // namespace foundation
namespace searchindex {
class SearchableItem;
class SearchableItemAttributeSet;
} // namespace searchindex

// The ends of the zoom range of a marker shown at every zoom level.
inline constexpr double OVZoomLevelWorld = 0.0;
inline constexpr double OVZoomLevelAtom = std::numeric_limits<double>::max();

// Anything the annotation layer places on a floor map as a marker. Adopters
// are foundation::Object subclasses (equality, hash and description come
// from there, through annotationObject()). Only point() is required. Each optional member answers what
// the layer assumes for an annotation that does not implement it; members
// whose absence changes the layer's behaviour answer std::nullopt (setters:
// false) when not implemented.
class OVAnnotation {
public:
    using PointObserver = std::function<void(const graphics::Point& oldPoint, const graphics::Point& newPoint)>;

    virtual ~OVAnnotation() = default;

    // The position in map units (the floor plan's coordinate space).
    virtual graphics::Point point() const = 0;
    // Registers an observer of point changes, called synchronously on the
    // thread that moves the point (the main thread). An annotation whose
    // point can change must override this; the default suits annotations
    // that never move and registers nothing.
    [[nodiscard]] virtual foundation::Observation observePoint(PointObserver /*observer*/) { return {}; }

    // Display priority: greater when this annotation ranks above `other`.
    // nullopt: the annotation has no display priority.
    virtual std::optional<std::weak_ordering> compareDisplayPriority(const OVAnnotation& /*other*/) const {
        return std::nullopt;
    }
    // The outer nullopt: title not implemented; the inner one: no title.
    virtual std::optional<std::optional<std::string>> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
    // Zoom range in which the marker is shown, both ends included.
    virtual double minimumZoomLevel() const { return OVZoomLevelWorld; }
    virtual double maximumZoomLevel() const { return OVZoomLevelAtom; }
    // Rank among annotations without display priority; higher is in front.
    virtual double zPosition() const { return 0; }
    // Whether the marker takes part in collision hiding.
    virtual bool collides() const { return false; }
    // The marker's opacity while shown; 0 also means 1.
    virtual double preferredOpacity() const { return 1.0; }
    // The enlarged-marker state that the layer sets; nullopt / false: the
    // annotation has no enlarged marker.
    virtual std::optional<bool> isInflated() const { return std::nullopt; }
    virtual bool setIsInflated(bool /*inflated*/) { return false; }

    // System-search records of the annotation; none when not offered.
    virtual std::shared_ptr<foundation::UserActivity> userActivity() const { return nullptr; }
    virtual std::shared_ptr<searchindex::SearchableItemAttributeSet> attributeSet() const { return nullptr; }
    virtual bool setAttributeSet(std::shared_ptr<searchindex::SearchableItemAttributeSet> /*attributeSet*/) {
        return false;
    }
    virtual std::shared_ptr<searchindex::SearchableItem> searchItem() const { return nullptr; }
    virtual bool setSearchItem(std::shared_ptr<searchindex::SearchableItem> /*searchItem*/) { return false; }

    // The object this annotation is, whose equality, hash and description
    // the layer uses; nullptr for an adopter that is no foundation::Object,
    // which is then only itself.
    virtual const foundation::Object* annotationObject() const;
    // The same annotation: this one, or one whose object is equal.
    bool isSameAnnotation(const OVAnnotation& other) const;
    std::size_t annotationHash() const;
    // The object's description; "<annotation>" without an object.
    std::string annotationDescription() const;

protected:
    OVAnnotation() = default;
    OVAnnotation(const OVAnnotation&) = default;
    OVAnnotation& operator=(const OVAnnotation&) = default;
};

using OVAnnotationPtr = std::shared_ptr<OVAnnotation>;
