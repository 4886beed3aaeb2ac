/*
 * Wraps a group of entries into one entry whose annotation is a cluster of the group's
 * annotations. The constructor sets only the mode and zoom range; entryWithEntries then fills in
 * the annotation and the member list. Comparison and hash look at the member entries and not at
 * the cluster annotation.
 */
#include "Classes/Annotations/OVDClusteredAnnotationEntry.h"

#include "Classes/Annotations/OVDClusteredAnnotation.h"

#include <algorithm>
#include <functional>

OVDClusteredAnnotationEntry::OVDClusteredAnnotationEntry() {
    setCollisionMode(OVAnnotationCollisionModeCluster);
    setMinimumZoomLevel(OVZoomLevelWorld);
    setMaximumZoomLevel(OVZoomLevelAtom);
}

OVDClusteredAnnotationEntryPtr
OVDClusteredAnnotationEntry::entryWithEntries(const std::vector<OVAnnotationEntryPtr>& entries) {
    if (entries.empty()) return nullptr;
    std::vector<OVAnnotationPtr> annotations;
    for (const auto& entry : entries) {
        // Entries that are null or have no annotation add nothing here, yet entries_ below keeps
        // the whole list, so the cluster's title can be lower than entries().size().
        if (entry && entry->annotation()) annotations.push_back(entry->annotation());
    }
    auto cluster = std::make_shared<OVDClusteredAnnotationEntry>();
    cluster->setAnnotation(std::make_shared<OVDClusteredAnnotation>(std::move(annotations)));
    cluster->entries_ = entries;
    return cluster;
}

// The copy points to the same member entries; they are not copied themselves.
OVAnnotationEntryPtr OVDClusteredAnnotationEntry::copy() const {
    return std::shared_ptr<OVDClusteredAnnotationEntry>(new OVDClusteredAnnotationEntry(*this));
}

namespace {

bool containsEntry(const std::vector<OVAnnotationEntryPtr>& list, const OVAnnotationEntryPtr& entry) {
    return std::any_of(list.begin(), list.end(),
                       [&](const OVAnnotationEntryPtr& member) { return member->isEqual(*entry); });
}

} // namespace

bool OVDClusteredAnnotationEntry::isEqual(const foundation::Object& other) const {
    const auto* cluster = dynamic_cast<const OVDClusteredAnnotationEntry*>(&other);
    if (!cluster) return false;
    // Members are matched by isEqual in both directions, so a member that only one side has makes
    // the two unequal.
    return std::all_of(entries_.begin(), entries_.end(),
                       [&](const OVAnnotationEntryPtr& e) { return containsEntry(cluster->entries_, e); }) &&
           std::all_of(cluster->entries_.begin(), cluster->entries_.end(),
                       [&](const OVAnnotationEntryPtr& e) { return containsEntry(entries_, e); });
}

std::size_t OVDClusteredAnnotationEntry::hash() const {
    // Order-free, so that equal member sets hash alike.
    std::size_t hash = 0;
    for (const auto& entry : entries_) hash += entry->hash();
    return hash + entries_.size();
}
