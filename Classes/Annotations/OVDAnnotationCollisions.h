#pragma once

#include "Classes/Annotations/OVAnnotationEntry.h"

#include <utility>
#include <vector>

// The outcome of one collision detection: the entries that stay visible,
// those hidden, and for every kept competing entry that hid others the
// entries it hid, in the order they were hidden (winners in the order they
// were kept).
class OVDAnnotationCollisions {
public:
    using CollisionMap = std::vector<std::pair<OVAnnotationEntryPtr, std::vector<OVAnnotationEntryPtr>>>;

    OVDAnnotationCollisions(std::vector<OVAnnotationEntryPtr> visible, std::vector<OVAnnotationEntryPtr> hidden,
                            CollisionMap map)
        : visible_(std::move(visible)), hidden_(std::move(hidden)), collisionMap_(std::move(map)) {}

    const std::vector<OVAnnotationEntryPtr>& visible() const { return visible_; }
    const std::vector<OVAnnotationEntryPtr>& hidden() const { return hidden_; }
    const CollisionMap& collisionMap() const { return collisionMap_; }

private:
    std::vector<OVAnnotationEntryPtr> visible_;
    std::vector<OVAnnotationEntryPtr> hidden_;
    CollisionMap collisionMap_;
};
