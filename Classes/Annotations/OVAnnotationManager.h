#pragma once

#include "Classes/Annotations/OVAnnotationEntry.h"
#include "Classes/Annotations/OVAnnotationManagerDelegate.h"
#include "Classes/Annotations/OVAnnotationManagerViewDelegate.h"
#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Annotations/OVDAnnotationCollisions.h"
#include "Classes/Annotations/OVDClusteredAnnotationEntry.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/UI/Layers/Transform3D.h"
#include "Platform/UI/Views/View.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The annotation layer of one floor map: a transparent view over the floor
// plan in map units. It keeps an entry per annotation, the selection, the
// highlighted set and the reuse queues of marker views, and lays the marker
// views out on every layout pass: culled to the viewport, hidden by zoom
// range or by collision with markers of higher rank, highlighted markers
// merged into clusters where they overlap, each view counter-transformed to
// screen size, snapped to pixels and faded in or out. Mutations only record
// state and request a layout. Main thread only.
class OVAnnotationManager : public ui::View {
public:
    // Views wait here for reuse, oldest first; at most this many per identifier.
    static constexpr std::size_t ReuseQueueCapacity = 51;

    explicit OVAnnotationManager(OVEditorKeyPtr mapKey);
    ~OVAnnotationManager() override;

    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    std::weak_ptr<OVAnnotationManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVAnnotationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::weak_ptr<OVAnnotationManagerViewDelegate> annotationViewDelegate() const { return annotationViewDelegate_; }
    void setAnnotationViewDelegate(std::weak_ptr<OVAnnotationManagerViewDelegate> delegate) {
        annotationViewDelegate_ = std::move(delegate);
    }

    // ---- Registry
    // In order of adding.
    std::vector<OVAnnotationPtr> annotations() const { return allAnnotations_; }
    // Of the last layout pass; a shown cluster contributes its members.
    std::vector<OVAnnotationPtr> visibleAnnotations() const;
    OVAnnotationPtr selectedAnnotation() const;
    std::vector<OVAnnotationPtr> highlightedAnnotations() const;
    std::vector<OVAnnotationPtr> clusteredAnnotations() const;

    // An annotation equal to one already held is skipped.
    void addAnnotation(const OVAnnotationPtr& annotation);
    void addAnnotations(const std::vector<OVAnnotationPtr>& annotations);
    // Annotations not held are skipped; a removed annotation's regular view
    // joins the reuse queue of its identifier.
    void removeAnnotation(const OVAnnotationPtr& annotation);
    void removeAnnotations(const std::vector<OVAnnotationPtr>& annotations);

    // The oldest queued view of the identifier, readied for reuse; nullptr
    // when none. An empty identifier throws InvalidArgumentException.
    OVAnnotationViewPtr dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);

    // The marker view under `point` (manager coordinates); with
    // `draggableOnly`, only draggable views count. Markers without display
    // priority come first, then those that move on their own (the user's
    // dot, tags, friends) and the markers stacked over them, before the
    // markers they show over; then the nearest centre. A marker off screen
    // or not shown has no view and is passed over; a shown one without a
    // view is logged.
    OVAnnotationViewPtr annotationAtPoint(graphics::Point point, bool draggableOnly);
    // The installed regular view while it shows, else the enlarged view.
    OVAnnotationViewPtr viewForAnnotation(const OVAnnotationPtr& annotation) const;

    void setSelectedAnnotation(const OVAnnotationPtr& annotation, bool animated = true);
    // Empty clears the highlight.
    void setHighlightedAnnotations(const std::vector<OVAnnotationPtr>& annotations, bool animated);

    // ---- Layout pass
    void layoutSubviews() override;
    // Sorts the entries into display order and renumbers their z positions
    // and their names'.
    void sortSortedEntries();

    // ---- Collisions and clusters
    OVDAnnotationCollisions collisionDetectionWithOnScreenVisible(const std::vector<OVAnnotationEntryPtr>& visible,
                                                                  const std::vector<OVAnnotationEntryPtr>& collision,
                                                                  const std::vector<OVAnnotationEntryPtr>& hidden);
    std::vector<OVDClusteredAnnotationEntryPtr>
    addAndPositionClustersForHighlightingCollisions(const OVDAnnotationCollisions& collisions) const;
    void recalculateClustersForZoomLevel(double zoomLevel, std::vector<OVAnnotationEntryPtr>& offScreenEntries);
    std::uint64_t currentHighlightedEntriesHash() const;
    bool isCluster(const OVAnnotationEntryPtr& entry) const;
    bool isClusterMember(const OVAnnotationEntryPtr& entry) const;

    // ---- View operations of one entry
    bool addViewForAnnotation(const OVAnnotationEntryPtr& entry);
    void removeAndCacheViewForAnnotation(const OVAnnotationEntryPtr& entry);
    void destroyViewForAnnotation(const OVAnnotationEntryPtr& entry);
    void positionViewForAnnotation(const OVAnnotationEntryPtr& entry, double zoomLevel);
    void fadeViewForAnnotation(const OVAnnotationEntryPtr& entry, double opacity);
    bool isSelected(const OVAnnotationEntryPtr& entry) const;
    bool isHighlighted(const OVAnnotationEntryPtr& entry) const;
    bool isSelectedOrHighlighted(const OVAnnotationEntryPtr& entry) const;

    // ---- State, as the last operations left it
    const std::vector<OVAnnotationEntryPtr>& allEntries() const { return allEntries_; }
    const std::vector<OVAnnotationEntryPtr>& sortedEntries() const { return sortedEntries_; }
    const OVAnnotationEntryPtr& selectedEntry() const { return selectedEntry_; }
    const std::vector<OVAnnotationEntryPtr>& highlightedEntries() const { return highlightedEntries_; }
    const std::vector<OVDClusteredAnnotationEntryPtr>& clusteredEntries() const { return clusteredEntries_; }
    const std::vector<OVAnnotationEntryPtr>& visibleEntries() const { return visibleEntries_; }
    const std::map<std::string, std::vector<OVAnnotationViewPtr>>& reuseQueues() const { return reuseQueues_; }
    OVAnnotationEntryPtr entryForAnnotation(const OVAnnotationPtr& annotation) const;
    std::uint64_t highlightedEntriesHash() const { return highlightedEntriesHash_; }
    bool selectAnnotationAnimated() const { return selectAnnotationAnimated_; }
    const graphics::AffineTransform& contentTransform() const { return contentTransform_; }
    const graphics::AffineTransform& annotationTransform() const { return annotationTransform_; }
    const graphics::AffineTransform& previousContentTransform() const { return previousContentTransform_; }
    double previousZoomLevel() const { return previousZoomLevel_; }
    double zoomDeltaAcc() const { return zoomDeltaAcc_; }

    // The front z position of selected, highlighted and cluster views.
    static const double FrontZPosition;

private:
    struct AnnotationHash {
        std::size_t operator()(const OVAnnotationPtr& annotation) const;
    };
    struct AnnotationEqual {
        bool operator()(const OVAnnotationPtr& a, const OVAnnotationPtr& b) const;
    };
    struct EntryHash {
        std::size_t operator()(const OVAnnotationEntryPtr& entry) const { return entry->hash(); }
    };
    struct EntryEqual {
        bool operator()(const OVAnnotationEntryPtr& a, const OVAnnotationEntryPtr& b) const { return a->isEqual(*b); }
    };
    using EntrySet = std::unordered_set<OVAnnotationEntryPtr, EntryHash, EntryEqual>;
    using Entries = std::vector<OVAnnotationEntryPtr>;

    // ---- Phases of the layout pass, in their order
    struct PassZoom {
        double level;
        bool jumped; // the zoom moved by more than a level in all since the last jump
    };
    // The entries in display order, by what the pass does with them.
    struct PassCandidates {
        Entries collision; // compete for their place
        Entries visible;   // shown whatever they meet
        Entries hidden;    // outside their zoom range
        Entries offScreen; // give up the views they hold
    };
    // What the clusters or the highlighted entries add to the pass.
    struct PassAdditions {
        Entries visible;
        Entries hidden;
        Entries added; // entries whose views were installed
    };
    PassZoom readGeometry(OVAnnotationManagerViewDelegate& source);
    PassCandidates sortForPass(double zoomLevel) const;
    Entries showHighlighted(double zoomLevel);
    Entries updateClusters(const PassZoom& zoom, OVAnnotationManagerDelegate* delegate);
    void cacheOffScreenViews(const Entries& offScreen, const Entries& previousClusters);
    Entries addAndPosition(const Entries& entries, double zoomLevel);
    PassAdditions showClusters(double zoomLevel);
    PassAdditions placeHighlighted();
    void recordVisible(const Entries& shown);
    void fadeViews(const Entries& shown, const Entries& hidden);
    void announceSelection(OVAnnotationManagerDelegate* delegate);
    void announceAdded(const Entries& added, OVAnnotationManagerDelegate* delegate);

    void addAndPosition(const OVAnnotationEntryPtr& entry, double zoomLevel, Entries& added);
    void placePending(const OVAnnotationEntryPtr& entry);
    OVAnnotationViewPtr requestView(const OVAnnotationEntryPtr& entry);
    // Whether the annotation reports its moves.
    bool observePoint(const OVAnnotationPtr& annotation);
    void annotationPointDidChange(const OVAnnotation* annotation);
    void deselectEntry(const OVAnnotationEntryPtr& entry, bool animated);
    void rebuildPassSets();
    void stackNames();
    // Every view held, installed or cached, stacked by the display order as
    // it is now (a selection and a cluster are stacked when positioned).
    void restackViews();
    void checkInvariant() const;
    bool onScreen(const OVAnnotationEntryPtr& entry) const;
    // Shown by the last layout pass.
    bool wasShown(const OVAnnotationEntryPtr& entry) const;
    void classifyOnScreen(const OVAnnotationEntryPtr& entry, double zoomLevel, PassCandidates& candidates) const;
    // Notes whether an entry of the display order holds a view now.
    void updateViewHolder(const OVAnnotationEntryPtr& entry);
    // The entry's index in the display order, or none.
    std::optional<std::size_t> sortedIndexOf(const OVAnnotationEntryPtr& entry) const;
    // Numbers the display order and gathers its points and view holders.
    void indexSortedEntries();
    static OVAnnotationPtr shownAnnotationOf(const OVAnnotationEntryPtr& entry);

    OVEditorKeyPtr mapKey_;
    std::vector<OVAnnotationPtr> allAnnotations_;
    // Keys compared by the annotations' equality; the arrays own the entries.
    std::unordered_map<OVAnnotationPtr, std::weak_ptr<OVAnnotationEntry>, AnnotationHash, AnnotationEqual>
        entriesByAnnotation_;
    std::unordered_map<const OVAnnotation*, foundation::Observation> pointObservations_;
    std::vector<OVAnnotationEntryPtr> allEntries_;
    std::vector<OVAnnotationEntryPtr> sortedEntries_;
    // The point of each entry of sortedEntries_, at the same index: a pass
    // culls by scanning these rather than visiting every entry.
    std::vector<graphics::Point> sortedPoints_;
    // Whether the entry at the same index holds a view or an enlarged view:
    // off screen, only those have something to give up.
    std::vector<std::uint8_t> sortedHoldsView_;
    // Whether the entry at the same index keeps its point current; the
    // point of one that does not is asked for on every pass.
    std::vector<std::uint8_t> sortedKeepsPoint_;
    OVAnnotationEntryPtr selectedEntry_;
    std::vector<OVAnnotationEntryPtr> highlightedEntries_;
    std::uint64_t highlightedEntriesHash_ = 0;
    std::vector<OVDClusteredAnnotationEntryPtr> clusteredEntries_;
    std::vector<OVAnnotationEntryPtr> visibleEntries_;
    std::map<std::string, std::vector<OVAnnotationViewPtr>> reuseQueues_;
    bool selectAnnotationAnimated_ = false;
    // The display order changed since the views were last stacked.
    bool restack_ = false;
    graphics::AffineTransform contentTransform_;
    graphics::AffineTransform annotationTransform_;
    // The same as a layer's transform, for working out frames.
    ui::Transform3D annotationLayerTransform_;
    graphics::AffineTransform previousContentTransform_;
    double previousZoomLevel_ = -1.0;
    double zoomDeltaAcc_ = 0;
    std::weak_ptr<OVAnnotationManagerDelegate> delegate_;
    std::weak_ptr<OVAnnotationManagerViewDelegate> annotationViewDelegate_;

    // Lookups of one layout pass (the points do not move within it).
    graphics::Rect cullingRect_{};
    double screenScale_ = 1;
    bool passSetsValid_ = false;
    EntrySet highlightedSet_;
    EntrySet clusterMemberSet_;
};

using OVAnnotationManagerPtr = std::shared_ptr<OVAnnotationManager>;
