#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Core/Model/OVAnnotation.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Rect.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How an entry takes part in collision detection.
enum OVAnnotationCollisionMode : unsigned {
    OVAnnotationCollisionModeNone = 0,      // never; permanent once set
    OVAnnotationCollisionModeCollide = 1,   // hidden when it meets a higher-ranked shown Collide entry
    OVAnnotationCollisionModeHighlight = 2, // highlighted
    OVAnnotationCollisionModeCluster = 3,   // the entry of a cluster
};

class OVAnnotationEntry;
using OVAnnotationEntryPtr = std::shared_ptr<OVAnnotationEntry>;

// What the annotation manager keeps for one annotation: its regular and
// enlarged views (installed, or cached while off screen), what it read of
// the annotation when it was added (zoom range, z position, display
// priority, whether it can inflate), its collision mode and the state of
// its last positioning. Two entries are equal when their annotations stand
// at the same point with the same title. Main thread only.
class OVAnnotationEntry : public foundation::Object {
public:
    // Collision mode Collide, last drawn at -1, everything else empty.
    OVAnnotationEntry();
    ~OVAnnotationEntry() override;

    // An entry filled from what the annotation implements.
    static OVAnnotationEntryPtr entryWithAnnotation(const OVAnnotationPtr& annotation);
    // A new entry with this one's fields (the collision mode as it is).
    virtual OVAnnotationEntryPtr copy() const;
    // The entries a cluster's entry stands for; none for any other entry.
    virtual const std::vector<OVAnnotationEntryPtr>& clusterMembers() const;

    // Equality of possibly absent annotations: both absent, or the same
    // annotation (OVAnnotation::isSameAnnotation).
    static bool annotationsEqual(const OVAnnotation* a, const OVAnnotation* b);

    bool isUserLocation() const { return userLocation_; }
    void setUserLocation(bool userLocation) { userLocation_ = userLocation; }
    // A live marker: an asset tag or a friend of the kit's own (OVLiveMarker),
    // whose object moves on its own (the user's dot aside). A host's own
    // annotations are not, whether they move or not.
    bool isLiveMarker() const { return liveMarker_; }
    void setLiveMarker(bool liveMarker) { liveMarker_ = liveMarker; }
    bool respondsToDisplayPriority() const { return respondsToDisplayPriority_; }
    void setRespondsToDisplayPriority(bool responds) { respondsToDisplayPriority_ = responds; }
    bool respondsToSetIsInflated() const { return respondsToSetIsInflated_; }
    void setRespondsToSetIsInflated(bool responds) { respondsToSetIsInflated_ = responds; }

    const OVAnnotationPtr& annotation() const { return annotation_; }
    void setAnnotation(OVAnnotationPtr annotation) { annotation_ = std::move(annotation); }
    const OVAnnotationViewPtr& view() const { return view_; }
    void setView(OVAnnotationViewPtr view) { view_ = std::move(view); }
    const OVAnnotationViewPtr& cachedView() const { return cachedView_; }
    void setCachedView(OVAnnotationViewPtr view) { cachedView_ = std::move(view); }
    const OVAnnotationViewPtr& inflatedView() const { return inflatedView_; }
    void setInflatedView(OVAnnotationViewPtr view) { inflatedView_ = std::move(view); }
    const OVAnnotationViewPtr& cachedInflatedView() const { return cachedInflatedView_; }
    void setCachedInflatedView(OVAnnotationViewPtr view) { cachedInflatedView_ = std::move(view); }

    double minimumZoomLevel() const { return minimumZoomLevel_; }
    void setMinimumZoomLevel(double level) { minimumZoomLevel_ = level; }
    double maximumZoomLevel() const { return maximumZoomLevel_; }
    void setMaximumZoomLevel(double level) { maximumZoomLevel_ = level; }
    // Both ends included.
    bool visibleAtZoomLevel(double level) const { return minimumZoomLevel_ <= level && level <= maximumZoomLevel_; }

    // The shown view's frame at its last positioning, in the manager's coordinates.
    const graphics::Rect& frame() const { return frame_; }
    void setFrame(const graphics::Rect& frame) { frame_ = frame; }

    OVAnnotationCollisionMode collisionMode() const { return collisionMode_; }
    // Stores the mode unless the current one is None (None is for life).
    void setCollisionMode(OVAnnotationCollisionMode mode);
    // Back from Highlight to Collide, with the enlarged marker's highlight
    // and collision flags off; None stays None.
    virtual void revertCollisionMode();
    static std::optional<std::string> stringForCollisionMode(unsigned mode);

    double zPosition() const { return zPosition_; }
    void setZPosition(double position) { zPosition_ = position; }
    // Minus the entry's index in the display order.
    double calculatedZPosition() const { return calculatedZPosition_; }
    void setCalculatedZPosition(double position) { calculatedZPosition_ = position; }
    // The layer z position of the name part of the entry's marker, when it
    // has one (OVNamedMarker).
    double nameZPosition() const { return nameZPosition_; }
    void setNameZPosition(double position) { nameZPosition_ = position; }
    // Where the annotation stands as its manager last heard: read when the
    // entry is made, then, for an annotation that reports its moves, kept
    // current from them (keepsPoint). A layout pass reads it in place of
    // asking every annotation.
    graphics::Point point() const { return point_; }
    void setPoint(graphics::Point point) { point_ = point; }
    bool keepsPoint() const { return keepsPoint_; }
    void setKeepsPoint(bool keeps) { keepsPoint_ = keeps; }
    // The kept point when it is kept current, else the annotation's own.
    graphics::Point currentPoint() const;
    // Where the entry stood in its manager's display order (the index in
    // sortedEntries()) when the manager last numbered it: a hint, checked
    // before use.
    std::size_t sortedIndex() const { return sortedIndex_; }
    void setSortedIndex(std::size_t index) { sortedIndex_ = index; }
    graphics::Point previousCenter() const { return previousCenter_; }
    void setPreviousCenter(graphics::Point center) { previousCenter_ = center; }
    // Whether the view was last positioned selected or highlighted.
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    double lastDrawnAt() const { return lastDrawnAt_; }
    void setLastDrawnAt(double level) { lastDrawnAt_ = level; }
    // Where the regular view goes when it shows. Positioning a view that
    // shows nothing (at opacity 0, not fading) keeps its place here, the
    // frame worked out, and leaves the view as it is until it fades in.
    struct Placement {
        graphics::AffineTransform transform;
        graphics::Point center;
    };
    const std::optional<Placement>& pendingPlacement() const { return pendingPlacement_; }
    void setPendingPlacement(std::optional<Placement> placement) { pendingPlacement_ = placement; }

    // The annotation's point moved since the last positioning.
    bool centerChanged() const;

    // Equal when both are plain entries whose annotations share point and title.
    bool isEqual(const foundation::Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

protected:
    OVAnnotationEntry(const OVAnnotationEntry& other);
    // The description under the given class name.
    std::string describedAs(const char* className) const;

private:
    bool userLocation_ = false;
    bool liveMarker_ = false;
    bool respondsToDisplayPriority_ = false;
    bool respondsToSetIsInflated_ = false;
    OVAnnotationPtr annotation_;
    OVAnnotationViewPtr view_;
    OVAnnotationViewPtr cachedView_;
    OVAnnotationViewPtr inflatedView_;
    OVAnnotationViewPtr cachedInflatedView_;
    double minimumZoomLevel_ = 0;
    double maximumZoomLevel_ = 0;
    graphics::Rect frame_{};
    OVAnnotationCollisionMode collisionMode_ = OVAnnotationCollisionModeCollide;
    double zPosition_ = 0;
    double calculatedZPosition_ = 0;
    double nameZPosition_ = 0.5;
    graphics::Point point_{0, 0};
    bool keepsPoint_ = false;
    std::size_t sortedIndex_ = 0;
    graphics::Point previousCenter_{0, 0};
    bool selected_ = false;
    double lastDrawnAt_ = -1.0;
    std::optional<Placement> pendingPlacement_;
};
