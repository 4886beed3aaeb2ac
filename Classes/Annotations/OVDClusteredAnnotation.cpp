/*
 * Fixes a cluster's point and title when it is built, either from a plain list or from a winner
 * and the others. setWinner and setPoint later replace only their own field; the title is not
 * worked out again. Equality matches members through OVAnnotationEntry::annotationsEqual, so it
 * does not depend on pointer identity or order.
 */
#include "Classes/Annotations/OVDClusteredAnnotation.h"

#include "Classes/Annotations/OVAnnotationEntry.h"

#include <algorithm>
#include <limits>

// The list is moved into annotations_ first, in member declaration order, so the point and the
// title must read annotations_ and not the emptied parameter.
OVDClusteredAnnotation::OVDClusteredAnnotation(std::vector<OVAnnotationPtr> annotations)
    : annotations_(std::move(annotations)), point_(averagePointWith(annotations_)),
      title_(std::to_string(annotations_.size())) {}

OVDClusteredAnnotation::OVDClusteredAnnotation(OVAnnotationPtr winner, std::vector<OVAnnotationPtr> others)
    : winner_(std::move(winner)), annotations_(std::move(others)) {
    // The winner goes last and counts in the title: two others and a winner give "3".
    annotations_.push_back(winner_);
    title_ = std::to_string(annotations_.size());
    point_ = winner_ ? winner_->point() : graphics::Point{0, 0};
}

double OVDClusteredAnnotation::minimumZoomLevel() const { return std::numeric_limits<double>::max(); }

graphics::Point OVDClusteredAnnotation::averagePointWith(const std::vector<OVAnnotationPtr>& annotations) {
    if (annotations.empty()) return {0, 0};
    double x = 0, y = 0;
    for (const auto& annotation : annotations) {
        const graphics::Point point = annotation->point();
        x += point.x;
        y += point.y;
    }
    // Points (0, 0) and (4, 2) give (2, 1); an empty list has returned before this division.
    const double count = static_cast<double>(annotations.size());
    return {x / count, y / count};
}

namespace {

bool containsAnnotation(const std::vector<OVAnnotationPtr>& list, const OVAnnotationPtr& annotation) {
    return std::any_of(list.begin(), list.end(), [&](const OVAnnotationPtr& member) {
        return OVAnnotationEntry::annotationsEqual(member.get(), annotation.get());
    });
}

} // namespace

bool OVDClusteredAnnotation::isEqual(const foundation::Object& other) const {
    const auto* cluster = dynamic_cast<const OVDClusteredAnnotation*>(&other);
    if (!cluster) return false;
    const auto& theirs = cluster->annotations_;
    // Both directions are needed: {A} lies within {A, B}, but B is not found the other way, so the
    // two differ.
    return std::all_of(annotations_.begin(), annotations_.end(),
                       [&](const OVAnnotationPtr& a) { return containsAnnotation(theirs, a); }) &&
           std::all_of(theirs.begin(), theirs.end(),
                       [&](const OVAnnotationPtr& a) { return containsAnnotation(annotations_, a); });
}

std::size_t OVDClusteredAnnotation::hash() const {
    std::size_t hash = 0;
    for (const auto& annotation : annotations_) hash ^= annotation->annotationHash();
    return hash;
}

std::string OVDClusteredAnnotation::description() const {
    std::string members = "(";
    for (std::size_t i = 0; i < annotations_.size(); ++i) {
        if (i) members += ", ";
        members += annotations_[i] ? annotations_[i]->annotationDescription() : "<annotation>";
    }
    return "<OVDClusteredAnnotation annotations:" + members + ")>";
}
