/*
 * Builds the record kept for an annotation and answers questions about its equality, movement and
 * collision mode. The factory copies the annotation's zoom range, z position and abilities into
 * the entry once, while equality and hashing read its point and title afresh. Changes of collision
 * mode pass through one setter, which is what makes None permanent, and ending a highlight relies
 * on that setter too. An entry that stands for others overrides clusterMembers(), and isEqual()
 * uses this to refuse such an entry.
 */
#include "Classes/Annotations/OVAnnotationEntry.h"

#include "Classes/Core/Model/OVLiveMarker.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

std::optional<std::string> titleOf(const OVAnnotation* annotation) {
    // The title is an optional within an optional: the outer one is empty when the annotation
    // gives no title at all, the inner one when the title is absent. Both come out as nullopt.
    if (!annotation) return std::nullopt;
    return annotation->title().value_or(std::nullopt);
}

} // namespace

OVAnnotationEntry::OVAnnotationEntry() = default;
OVAnnotationEntry::OVAnnotationEntry(const OVAnnotationEntry& other) = default;
OVAnnotationEntry::~OVAnnotationEntry() = default;

OVAnnotationEntryPtr OVAnnotationEntry::entryWithAnnotation(const OVAnnotationPtr& annotation) {
    auto entry = std::make_shared<OVAnnotationEntry>();
    entry->annotation_ = annotation;
    entry->minimumZoomLevel_ = annotation->minimumZoomLevel();
    entry->maximumZoomLevel_ = annotation->maximumZoomLevel();
    // Comparing the annotation with itself only probes whether it supports display priorities: a
    // result, whatever its value, means that it does.
    entry->respondsToDisplayPriority_ = annotation->compareDisplayPriority(*annotation).has_value();
    entry->zPosition_ = annotation->zPosition();
    entry->point_ = annotation->point();
    // Differs from the point of an annotation that is not itself at (-1, -1), so centerChanged()
    // holds until the first positioning.
    entry->previousCenter_ = {-1, -1};
    // A new entry is already in Collide, so this call has an effect only when it picks None, which
    // then lasts.
    entry->setCollisionMode(annotation->collides() || entry->respondsToDisplayPriority_
                                ? OVAnnotationCollisionModeCollide
                                : OVAnnotationCollisionModeNone);
    const auto* live = dynamic_cast<const OVLiveMarker*>(annotation.get());
    entry->userLocation_ = live && live->isUserLocation();
    entry->liveMarker_ = live && !entry->userLocation_;
    entry->respondsToSetIsInflated_ = annotation->isInflated().has_value();
    return entry;
}

OVAnnotationEntryPtr OVAnnotationEntry::copy() const {
    // The copy constructor is protected and out of reach of std::make_shared, hence the plain new.
    // The copy shares the annotation and the views with this entry.
    return std::shared_ptr<OVAnnotationEntry>(new OVAnnotationEntry(*this));
}

const std::vector<OVAnnotationEntryPtr>& OVAnnotationEntry::clusterMembers() const {
    // Static, so that the returned reference stays valid after the call.
    static const std::vector<OVAnnotationEntryPtr> none;
    return none;
}

bool OVAnnotationEntry::annotationsEqual(const OVAnnotation* a, const OVAnnotation* b) {
    if (a == b) return true;
    return a && b && a->isSameAnnotation(*b);
}

void OVAnnotationEntry::setCollisionMode(OVAnnotationCollisionMode mode) {
    if (collisionMode_ != OVAnnotationCollisionModeNone && collisionMode_ != mode) collisionMode_ = mode;
}

void OVAnnotationEntry::revertCollisionMode() {
    if (collisionMode_ == OVAnnotationCollisionModeNone) return;
    setCollisionMode(OVAnnotationCollisionModeCollide);
    if (inflatedView_) {
        inflatedView_->setHighlighted(false);
        inflatedView_->setHighlightCollision(false);
    }
}

std::optional<std::string> OVAnnotationEntry::stringForCollisionMode(unsigned mode) {
    switch (mode) {
    case OVAnnotationCollisionModeNone: return "none";
    case OVAnnotationCollisionModeCollide: return "collide";
    case OVAnnotationCollisionModeHighlight: return "highlight";
    case OVAnnotationCollisionModeCluster: return "cluster";
    default: return std::nullopt;
    }
}

graphics::Point OVAnnotationEntry::currentPoint() const {
    if (keepsPoint_ || !annotation_) return point_;
    return annotation_->point();
}

bool OVAnnotationEntry::centerChanged() const {
    if (!annotation_) return false;
    const graphics::Point point = annotation_->point();
    return point.x != previousCenter_.x || point.y != previousCenter_.y;
}

bool OVAnnotationEntry::isEqual(const foundation::Object& other) const {
    const auto* entry = dynamic_cast<const OVAnnotationEntry*>(&other);
    if (!entry || !entry->clusterMembers().empty()) return false;
    // With an annotation missing on either side, the entries are equal only when it is missing on
    // both.
    if (!annotation_ || !entry->annotation_) return annotation_ == entry->annotation_;
    const graphics::Point a = annotation_->point();
    const graphics::Point b = entry->annotation_->point();
    return a.x == b.x && a.y == b.y && titleOf(annotation_.get()) == titleOf(entry->annotation_.get());
}

std::size_t OVAnnotationEntry::hash() const {
    if (!annotation_) return 0;
    const graphics::Point point = annotation_->point();
    // Equal entries must hash alike, and flooring keeps that. The points (10.2, 5.9) and (10.7,
    // 5.1) also share a hash, and isEqual() then tells them apart.
    const std::size_t x = std::hash<double>()(std::floor(point.x));
    const std::size_t y = std::hash<double>()(std::floor(point.y));
    return (x << 32) ^ y ^ std::hash<std::string>()(titleOf(annotation_.get()).value_or(""));
}

std::string OVAnnotationEntry::description() const { return describedAs("OVAnnotationEntry"); }

std::string OVAnnotationEntry::describedAs(const char* className) const {
    std::optional<std::string> name = titleOf(annotation_.get());
    if (!name && annotation_) name = annotation_->subtitle();
    const double inflatedZ = inflatedView_ ? inflatedView_->layer()->zPosition() : 0;
    char buffer[128];
    // The name is joined outside the fixed buffers, so a long title is not cut off.
    std::snprintf(buffer, sizeof buffer, "<%s: %p> name: ", className, static_cast<const void*>(this));
    char tail[96];
    std::snprintf(tail, sizeof tail, " Inflated Layer Position: %g collision: ", inflatedZ);
    return buffer + name.value_or("(null)") + tail + stringForCollisionMode(collisionMode_).value_or("(null)");
}
