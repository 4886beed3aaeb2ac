#pragma once

#include "Classes/Annotations/OVAnnotationEntry.h"

#include <memory>
#include <string>
#include <vector>

class OVDClusteredAnnotationEntry;
using OVDClusteredAnnotationEntryPtr = std::shared_ptr<OVDClusteredAnnotationEntry>;

// The manager's entry of one cluster: its member entries (the entries the
// winner hid, in that order, then the winner) and an OVDClusteredAnnotation
// of their annotations. Collision mode Cluster for life; shown at every zoom
// level. Equal to another cluster entry with the same member set.
class OVDClusteredAnnotationEntry : public OVAnnotationEntry {
public:
    OVDClusteredAnnotationEntry();
    // Nullptr for no entries.
    static OVDClusteredAnnotationEntryPtr entryWithEntries(const std::vector<OVAnnotationEntryPtr>& entries);

    const std::vector<OVAnnotationEntryPtr>& entries() const { return entries_; }
    const std::vector<OVAnnotationEntryPtr>& allEntries() const { return entries_; }

    OVAnnotationEntryPtr copy() const override;
    const std::vector<OVAnnotationEntryPtr>& clusterMembers() const override { return entries_; }
    // A cluster stays a cluster.
    void revertCollisionMode() override {}
    bool isEqual(const foundation::Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override { return describedAs("OVDClusteredAnnotationEntry"); }

private:
    std::vector<OVAnnotationEntryPtr> entries_;
};
