/*
 * Keeps a registry of annotation entries and, on each layout pass, decides which markers show,
 * where they stand and how they stack. Changes of annotations, selection or highlight update state
 * and ask for layout. The pass reads the geometry, sorts entries into candidates, gives them
 * views, forms clusters, resolves collisions, fades views and tells the delegate. Positioning must
 * precede collision detection, which compares the frames that positioning stored. The display
 * order has parallel arrays that must change with it. The pass's lookup sets hold only while it
 * runs; outside it, entries are compared by equality.
 */
#include "Classes/Annotations/OVAnnotationManager.h"

#include "Classes/Annotations/OVNamedMarker.h"
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/BasicAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Higher than the calculated places in the stacking, where markers get 0, -1, -2 and so on and
// names at most 0.5. Selected, highlighted and cluster markers are put here.
const double OVAnnotationManager::FrontZPosition = std::numeric_limits<float>::max();

namespace {

// Added on each side of the viewport before culling, so a viewport of 400 by 800 keeps markers in
// an area of 600 by 1000. Culling looks at a marker's point alone, and a marker whose point lies
// just outside can still reach into view.
constexpr double kViewportMargin = 100;
// The zoom travel, summed over passes without regard to direction, beyond which clusters are made
// anew.
constexpr double kZoomJump = 1.0;
// A zoom difference up to this leaves a marker where it is, provided that the content transform,
// its point and its selected state have not changed either.
constexpr double kRepositionZoomTolerance = 0.02;
constexpr double kFadeDuration = 0.2;
const char* const kFadeKey = "opacity";

// Fades the layer to `opacity` unless it is there or on its way. (A pass
// fades every marker on screen, most of them with nothing animating.)
void fadeLayer(ui::Layer& layer, double opacity, bool animated) {
    bool needed;
    const auto running = layer.hasAnimations()
                             ? std::dynamic_pointer_cast<ui::BasicAnimation>(layer.animationForKey(kFadeKey))
                             : nullptr;
    // A running fade is judged by where it is heading. A request for 1 replaces a fade towards 0,
    // while a second request for 0 lets that fade run on instead of starting it over.
    if (running) {
        const auto* target = running->toValue() ? std::get_if<double>(&*running->toValue()) : nullptr;
        needed = !target || *target != opacity;
    } else {
        needed = static_cast<double>(static_cast<float>(layer.opacity())) != opacity;
    }
    if (!needed) return;
    if (animated) {
        auto fade = ui::BasicAnimation::animationWithKeyPath(kFadeKey);
        fade->setDuration(kFadeDuration);
        // Starts from the opacity now on screen: a fade-in turned back at 0.4 goes from 0.4 to 0,
        // without jumping to 1 first.
        fade->setFromValue(layer.presentationLayer()->opacity());
        fade->setToValue(opacity);
        layer.addAnimation(fade, kFadeKey);
    }
    // The animation only covers the change; this value holds after it. The layer therefore reads 0
    // as soon as a fade-out starts, which is why positionViewForAnnotation also asks whether
    // animations are running before it treats a marker as invisible.
    layer.setOpacity(static_cast<float>(opacity));
}

bool movesOnItsOwn(const OVAnnotationEntry& entry) { return entry.isLiveMarker() || entry.isUserLocation(); }

ui::ViewPtr namePartOf(const OVAnnotationViewPtr& view) { return OVNamedMarker::namePartOf(view.get()); }

bool contains(const std::vector<OVAnnotationPtr>& list, const OVAnnotationPtr& annotation) {
    return std::any_of(list.begin(), list.end(), [&](const OVAnnotationPtr& member) {
        return OVAnnotationEntry::annotationsEqual(member.get(), annotation.get());
    });
}

// Matches by entry equality, which for plain entries means the same point and title, so a
// different entry object can match. The list's member is the one asked, as isEqual() is virtual.
template <class Entries>
bool containsEqualEntry(const Entries& list, const OVAnnotationEntryPtr& entry) {
    return std::any_of(list.begin(), list.end(), [&](const auto& member) { return member->isEqual(*entry); });
}

template <class Entries>
OVAnnotationEntryPtr entryWithAnnotation(const Entries& list, const OVAnnotationPtr& annotation) {
    for (const auto& entry : list) {
        if (OVAnnotationEntry::annotationsEqual(entry->annotation().get(), annotation.get())) return entry;
    }
    return nullptr;
}

// The hidden flag, set only when it changes (the pass runs on every scroll
// step), the marker's name part following the marker.
void showOrHide(const OVAnnotationViewPtr& view, bool hidden) {
    if (!view) return;
    for (const ui::ViewPtr& part : {ui::ViewPtr(view), namePartOf(view)}) {
        if (part && part->isHidden() != hidden) part->setHidden(hidden);
    }
}

// The marker's layer, and its name part's, at the entry's place in the
// stacking; set only when it changes (the pass runs on every scroll step).
void stack(const OVAnnotationView& view, const ui::ViewPtr& name, double z, double nameZ) {
    if (view.layer()->zPosition() != z) view.layer()->setZPosition(z);
    if (name && name->layer()->zPosition() != nameZ) name->layer()->setZPosition(nameZ);
}

// The marker's name part where the marker is, as the marker is drawn.
void placeNamePart(const OVAnnotationView& view, const ui::ViewPtr& part) {
    // Only a change of bounds calls for drawing the name again; moving or turning it does not.
    // Anchor point, transform and center together fix where a view lands, so the three are copied
    // together.
    if (!(part->bounds() == view.bounds())) {
        part->setBounds(view.bounds());
        part->setNeedsDisplay();
    }
    part->layer()->setAnchorPoint(view.layer()->anchorPoint());
    part->setTransform(view.transform());
    part->setCenter(view.center());
}

// The marker, and its name part, turned and moved as placed; returns the name part.
ui::ViewPtr place(OVAnnotationView& view, const OVAnnotationEntry::Placement& placement) {
    view.setTransform(placement.transform);
    view.setCenter(placement.center);
    const ui::ViewPtr name = OVNamedMarker::namePartOf(&view);
    if (name) placeNamePart(view, name);
    return name;
}

OVEditorKeyPtr keyOf(const OVAnnotationPtr& annotation) {
    const auto* displayable = dynamic_cast<const OVDSearchResultDisplayable*>(annotation.get());
    return displayable ? displayable->key() : nullptr;
}

// Kept competing entries bucketed by the cells of a grid that their frames
// cover, so that finding the first kept entry a frame meets looks only at
// its neighbours. Entries are numbered in the order they were kept.
class PlacedGrid {
public:
    // span() divides by the cell size, so a size of zero or less is replaced by 1.
    explicit PlacedGrid(double cellSize) : cell_(cellSize > 0 ? cellSize : 1) {}

    // The kept entry of lowest number whose frame intersects `frame`; -1 when none.
    long firstIntersecting(const graphics::Rect& frame) const {
        // The lowest number is the entry kept first, which is the one that ranks highest when
        // entries are added in display order. A frame that meets kept entries 2 and 5 gets 2,
        // whichever cell is looked at first.
        long best = -1;
        const Edges edges(frame);
        auto consider = [&](std::size_t index) {
            // The number is tested first, so an entry met again through a second shared cell, or
            // one kept later than the best so far, costs no comparison of edges.
            if ((best < 0 || static_cast<long>(index) < best) && frames_[index].intersects(edges)) {
                best = static_cast<long>(index);
            }
        };
        for (std::size_t index : large_) consider(index);
        if (frame.size.width <= 0 || frame.size.height <= 0) return best;
        forEachCell(frame, [&](std::uint64_t key) {
            auto found = cells_.find(key);
            if (found == cells_.end()) return;
            for (std::size_t index : found->second) consider(index);
        });
        return best;
    }

    void add(const graphics::Rect& frame) {
        const std::size_t index = frames_.size();
        frames_.emplace_back(frame);
        // A frame without area still takes a number, because the caller's own list of kept entries
        // must stay in step with the grid's numbers. It just goes into no cell.
        if (frame.size.width <= 0 || frame.size.height <= 0) return;
        // With cells of 100, a frame of 850 by 850 at the origin covers cells 0 to 8 both ways, 81
        // in all. It goes to the list that each lookup goes through, instead of into 81 buckets.
        if (cellCount(frame) > 64) {
            large_.push_back(index);
            return;
        }
        forEachCell(frame, [&](std::uint64_t key) { cells_[key].push_back(index); });
    }

private:
    // A frame's edges, worked out once: a pass compares each frame with a
    // dozen neighbours. Rect::intersects on them.
    struct Edges {
        explicit Edges(const graphics::Rect& rect)
            : null(rect.isNull()), minX(rect.minX()), minY(rect.minY()), maxX(rect.maxX()), maxY(rect.maxY()) {}
        bool intersects(const Edges& other) const {
            if (null || other.null) return false;
            const double x0 = std::max(minX, other.minX), y0 = std::max(minY, other.minY);
            const double x1 = std::min(maxX, other.maxX), y1 = std::min(maxY, other.maxY);
            if (x1 < x0 || y1 < y0) return false;
            const bool nullAt = std::isinf(x0) && x0 > 0 && std::isinf(y0) && y0 > 0;
            // Frames that only touch do not intersect: spans 0 to 10 and 10 to 20 have a common
            // width of 0.
            return !nullAt && x1 - x0 != 0 && y1 - y0 != 0;
        }
        bool null;
        double minX, minY, maxX, maxY;
    };

    // Flooring, unlike truncation, keeps the cells even across zero. With cells of 100, -10 falls
    // in cell -1 and 10 in cell 0, and a frame from 90 to 130 covers cells 0 and 1.
    std::pair<long long, long long> span(double low, double high) const {
        return {static_cast<long long>(std::floor(low / cell_)), static_cast<long long>(std::floor(high / cell_))};
    }
    double cellCount(const graphics::Rect& frame) const {
        auto [x0, x1] = span(frame.minX(), frame.maxX());
        auto [y0, y1] = span(frame.minY(), frame.maxY());
        // Multiplied as doubles, because the product of two very long spans could overflow an
        // integer.
        return double(x1 - x0 + 1) * double(y1 - y0 + 1);
    }
    template <class Visit>
    void forEachCell(const graphics::Rect& frame, Visit visit) const {
        if (cellCount(frame) > 64) return;
        auto [x0, x1] = span(frame.minX(), frame.maxX());
        auto [y0, y1] = span(frame.minY(), frame.maxY());
        for (long long x = x0; x <= x1; ++x) {
            for (long long y = y0; y <= y1; ++y) {
                // Packs both cell numbers into one key, x in the upper half. Going through 32 bits
                // unsigned keeps the sign of a negative y out of the half that belongs to x: cell
                // (0, -1) becomes 0x00000000FFFFFFFF.
                visit((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                      static_cast<std::uint32_t>(y));
            }
        }
    }

    double cell_;
    std::vector<Edges> frames_;
    std::vector<std::size_t> large_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

// A cell about twice the mean marker size keeps buckets small.
double gridCellSize(const std::vector<OVAnnotationEntryPtr>& entries) {
    double sum = 0;
    std::size_t count = 0;
    for (const auto& entry : entries) {
        const graphics::Rect& frame = entry->frame();
        if (frame.size.width <= 0 || frame.size.height <= 0) continue;
        sum += std::max(frame.size.width, frame.size.height);
        ++count;
    }
    // Frames of 40 by 20 and 60 by 60 give 2 * (40 + 60) / 2 = 100. With no frame of any area the
    // grid gets cells of 1.
    return count ? 2 * sum / static_cast<double>(count) : 1;
}

using Entries = std::vector<OVAnnotationEntryPtr>;

template <class List>
void append(Entries& to, const List& from) {
    to.insert(to.end(), from.begin(), from.end());
}

template <class... Lists>
Entries joined(const Lists&... lists) {
    Entries all;
    (append(all, lists), ...);
    return all;
}

// Sets a flag for its lifetime, also when what runs meanwhile throws.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    // Sets the flag to false rather than to its earlier value, so two scopes on the same flag must
    // not be nested.
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

std::size_t OVAnnotationManager::AnnotationHash::operator()(const OVAnnotationPtr& annotation) const {
    // Has to agree with AnnotationEqual: equal annotations must hash alike, or the registry would
    // not find them. The annotation is dereferenced, so null has to be turned away before a
    // lookup, as entryForAnnotation and addAnnotations do.
    return annotation->annotationHash();
}

bool OVAnnotationManager::AnnotationEqual::operator()(const OVAnnotationPtr& a, const OVAnnotationPtr& b) const {
    return OVAnnotationEntry::annotationsEqual(a.get(), b.get());
}

OVAnnotationManager::OVAnnotationManager(OVEditorKeyPtr mapKey)
    : ui::View(graphics::Rect{0, 0, 0, 0}), mapKey_(std::move(mapKey)) {
    // The manager's view takes no touches itself; annotationAtPoint works out which marker a point
    // hits.
    setUserInteractionEnabled(false);
}

// The observations end with the map that holds them.
OVAnnotationManager::~OVAnnotationManager() = default;

// ---- Registry

std::vector<OVAnnotationPtr> OVAnnotationManager::visibleAnnotations() const {
    std::vector<OVAnnotationPtr> result;
    for (const auto& entry : visibleEntries_) {
        if (entry->annotation()) result.push_back(entry->annotation());
    }
    return result;
}

OVAnnotationPtr OVAnnotationManager::selectedAnnotation() const {
    return selectedEntry_ ? selectedEntry_->annotation() : nullptr;
}

std::vector<OVAnnotationPtr> OVAnnotationManager::highlightedAnnotations() const {
    std::vector<OVAnnotationPtr> result;
    for (const auto& entry : highlightedEntries_) result.push_back(entry->annotation());
    return result;
}

std::vector<OVAnnotationPtr> OVAnnotationManager::clusteredAnnotations() const {
    std::vector<OVAnnotationPtr> result;
    for (const auto& entry : clusteredEntries_) result.push_back(entry->annotation());
    return result;
}

OVAnnotationEntryPtr OVAnnotationManager::entryForAnnotation(const OVAnnotationPtr& annotation) const {
    if (!annotation) return nullptr;
    auto found = entriesByAnnotation_.find(annotation);
    // The map does not own its entries. allEntries_ keeps them alive, and an entry that is gone
    // comes back as null.
    return found == entriesByAnnotation_.end() ? nullptr : found->second.lock();
}

void OVAnnotationManager::addAnnotation(const OVAnnotationPtr& annotation) {
    if (annotation) addAnnotations({annotation});
}

void OVAnnotationManager::removeAnnotation(const OVAnnotationPtr& annotation) {
    if (annotation) removeAnnotations({annotation});
}

void OVAnnotationManager::checkInvariant() const {
    // Compares sizes only. That the same index means the same annotation in both lists rests on
    // their being extended and shortened together, at the same index.
    if (allAnnotations_.size() != allEntries_.size()) {
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "we rely on these two collections to have the same ordered objects");
    }
}

bool OVAnnotationManager::observePoint(const OVAnnotationPtr& annotation) {
    // Held weakly, so that the observation does not keep the manager alive and a notice that comes
    // after its end does nothing. The raw pointer serves as an identity and is read only once an
    // entry holding that annotation has been found.
    std::weak_ptr<OVAnnotationManager> weak = weakSelf<OVAnnotationManager>();
    const OVAnnotation* key = annotation.get();
    // The point is read again when heard: the value a notice carries can be
    // older than the point when another observer has moved it meanwhile.
    auto observation = annotation->observePoint([weak, key](const graphics::Point&, const graphics::Point&) {
        if (auto self = weak.lock()) self->annotationPointDidChange(key);
    });
    // An annotation that does not report its moves gives an inactive observation, and its point is
    // then asked for on each pass instead.
    const bool reports = observation.isActive();
    pointObservations_[key] = std::move(observation);
    return reports;
}

void OVAnnotationManager::addAnnotations(const std::vector<OVAnnotationPtr>& annotations) {
    foundation::assertMainThread();
    bool added = false;
    for (const auto& annotation : annotations) {
        // The map is filled inside the loop, so an annotation that occurs twice in the list is
        // added once.
        if (!annotation || entriesByAnnotation_.count(annotation)) continue;
        // Observed before the entry reads the point, so that no move falls between the two. A
        // notice that arrives this early finds no entry and is dropped, which does no harm because
        // the read follows.
        const bool reportsMoves = observePoint(annotation);
        OVAnnotationEntryPtr entry = OVAnnotationEntry::entryWithAnnotation(annotation);
        entry->setKeepsPoint(reportsMoves);
        allAnnotations_.push_back(annotation);
        entriesByAnnotation_[annotation] = entry;
        allEntries_.push_back(entry);
        checkInvariant();
        // The arrays beside the display order change with it, always in step.
        entry->setSortedIndex(sortedEntries_.size());
        sortedEntries_.push_back(entry);
        sortedPoints_.push_back(entry->point());
        sortedHoldsView_.push_back(0);
        sortedKeepsPoint_.push_back(reportsMoves);
        added = true;
    }
    if (!added) return;
    // One sort serves the whole batch, whose entries were appended at the end. It also renumbers
    // the z positions and refills the arrays beside the display order.
    sortSortedEntries();
    setNeedsLayout();
}

OVAnnotationPtr OVAnnotationManager::shownAnnotationOf(const OVAnnotationEntryPtr& entry) {
    // Prefers the annotation that the view carries, because setHighlightedAnnotations compares
    // that one when it decides which entries stay highlighted.
    return entry->view() ? entry->view()->annotation() : entry->annotation();
}

void OVAnnotationManager::removeAnnotations(const std::vector<OVAnnotationPtr>& annotations) {
    foundation::assertMainThread();
    // The highlight is reduced first, while the leaving entries are still registered and hold
    // their views. Those views are then unhighlighted and the delegate is told just as when a
    // highlight ends in another way.
    if (!highlightedEntries_.empty()) {
        std::vector<OVAnnotationPtr> kept;
        for (const auto& entry : highlightedEntries_) {
            OVAnnotationPtr annotation = shownAnnotationOf(entry);
            if (!contains(annotations, annotation)) kept.push_back(annotation);
        }
        setHighlightedAnnotations(kept, true);
    }
    for (const auto& annotation : annotations) {
        OVAnnotationEntryPtr entry = entryForAnnotation(annotation);
        if (!entry) continue;
        const auto index =
            static_cast<std::size_t>(std::find(allEntries_.begin(), allEntries_.end(), entry) - allEntries_.begin());
        if (index >= allEntries_.size()) continue;
        // Uses the address of the annotation held, not of the argument, which may be an equal
        // annotation at another address. It has to be read before the next line erases it.
        pointObservations_.erase(allAnnotations_[index].get());
        allAnnotations_.erase(allAnnotations_.begin() + static_cast<long>(index));
        entriesByAnnotation_.erase(annotation);
        allEntries_.erase(allEntries_.begin() + static_cast<long>(index));
        checkInvariant();
        // By identity: another entry at the same point with the same title
        // is equal to this one and must stay in the display order.
        if (const auto index = sortedIndexOf(entry)) {
            const auto at = static_cast<std::ptrdiff_t>(*index);
            sortedEntries_.erase(sortedEntries_.begin() + at);
            sortedPoints_.erase(sortedPoints_.begin() + at);
            sortedHoldsView_.erase(sortedHoldsView_.begin() + at);
            sortedKeepsPoint_.erase(sortedKeepsPoint_.begin() + at);
        }
        // A removed annotation cannot stay selected.
        if (selectedEntry_ == entry) {
            // Cleared before deselectEntry tells the delegate, which therefore no longer finds
            // this annotation selected.
            selectedEntry_ = nullptr;
            deselectEntry(entry, true);
        }
        destroyViewForAnnotation(entry);
    }
    // Renews the index hints that the removals shifted. The z positions keep their gaps, for
    // instance 0 and -2 after the middle one of three has gone, and gaps leave the stacking order
    // as it was.
    indexSortedEntries();
    setNeedsLayout();
}

OVAnnotationViewPtr OVAnnotationManager::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    if (identifier.empty()) {
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Must call -dequeueReusableAnnotationViewWithIdentifier with a non-empty "
                                    "identifier.");
    }
    auto queue = reuseQueues_.find(identifier);
    if (queue == reuseQueues_.end() || queue->second.empty()) return nullptr;
    // The view that has waited longest goes first. It is prepared for reuse here, on leaving the
    // queue, not when it enters it.
    OVAnnotationViewPtr view = queue->second.front();
    queue->second.erase(queue->second.begin());
    view->prepareForReuse();
    return view;
}

OVAnnotationViewPtr OVAnnotationManager::viewForAnnotation(const OVAnnotationPtr& annotation) const {
    OVAnnotationEntryPtr entry = entryForAnnotation(annotation);
    if (!entry) return nullptr;
    // A regular view at opacity 0 does not count. The enlarged view then answers, or null when the
    // entry has none.
    if (entry->view() && entry->view()->layer()->opacity() > 0) return entry->view();
    return entry->inflatedView();
}

// ---- Selection and highlight

void OVAnnotationManager::deselectEntry(const OVAnnotationEntryPtr& entry, bool animated) {
    // The enlarged view stands in for the regular one when there is one, so a single view is
    // deselected and reported. With no view at all the delegate is not told.
    OVAnnotationViewPtr view = entry->inflatedView() ? entry->inflatedView() : entry->view();
    if (view) view->setSelected(false, animated);
    if (entry->inflatedView()) entry->inflatedView()->setHidden(true);
    if (!view) return;
    if (auto delegate = delegate_.lock()) delegate->annotationManagerDidDeselectAnnotationView(*this, view);
}

void OVAnnotationManager::setSelectedAnnotation(const OVAnnotationPtr& annotation, bool animated) {
    foundation::assertMainThread();
    // Kept aside so that the new selection is in place before the old one is deselected and the
    // delegate hears of it. The newly selected view is marked and announced later, by
    // announceSelection in the next pass, when it is sure to have been asked for.
    OVAnnotationEntryPtr old = selectedEntry_;
    // A cluster's annotation equals no other annotation: it selects its
    // cluster. An annotation not held leaves the selection as it is.
    if (!annotation) {
        selectedEntry_ = nullptr;
    } else if (auto cluster = entryWithAnnotation(clusteredEntries_, annotation)) {
        selectedEntry_ = cluster;
    } else if (auto entry = entryWithAnnotation(allEntries_, annotation)) {
        selectedEntry_ = entry;
    }
    selectAnnotationAnimated_ = animated;
    if (old && selectedEntry_ != old) deselectEntry(old, animated);
    setNeedsLayout();
}

void OVAnnotationManager::setHighlightedAnnotations(const std::vector<OVAnnotationPtr>& annotations, bool animated) {
    foundation::assertMainThread();
    std::vector<OVAnnotationPtr> unhighlighted;
    // An entry leaves when the new list is empty, when it has no regular view, or when its view's
    // annotation is not in the list. Entries that stay are not reported as unhighlighted, though
    // the list itself is rebuilt below.
    for (const auto& entry : highlightedEntries_) {
        const bool leaves =
            annotations.empty() || !entry->view() || !contains(annotations, entry->view()->annotation());
        if (!leaves) continue;
        // A highlight that ends leaves a selection as it is: the selected
        // annotation's view stays selected, and is not announced again.
        const bool selected = isSelected(entry);
        // Cached views are reset as well; otherwise one brought back from off screen would still
        // be drawn as highlighted or selected.
        OVAnnotationViewPtr regular = entry->view() ? entry->view() : entry->cachedView();
        OVAnnotationViewPtr inflated = entry->inflatedView() ? entry->inflatedView() : entry->cachedInflatedView();
        if (regular && !selected) regular->setSelected(false, animated);
        if (inflated) {
            if (!selected) inflated->setSelected(false, animated);
            inflated->setHighlighted(false);
        }
        unhighlighted.push_back(entry->annotation());
    }
    // Entries about to be highlighted again go back to Collide too, because the matching below
    // rebuilds the list from nothing. The list is emptied before the delegate is told, so it finds
    // the old highlight gone.
    for (const auto& entry : highlightedEntries_) entry->revertCollisionMode();
    highlightedEntries_.clear();
    auto delegate = delegate_.lock();
    if (!unhighlighted.empty() && delegate) delegate->annotationManagerDidUnhighlightAnnotations(*this, unhighlighted);
    if (!annotations.empty()) {
        std::vector<OVEditorKeyPtr> keys;
        for (const auto& annotation : annotations) {
            if (OVEditorKeyPtr key = keyOf(annotation)) keys.push_back(key);
        }
        // An entry matches through the annotation its view carries or through an equal key. One
        // annotation can therefore highlight several entries that share its key, while an entry
        // with neither a view nor a key is left out.
        for (const auto& entry : allEntries_) {
            bool matches = entry->view() && contains(annotations, entry->view()->annotation());
            if (!matches) {
                OVEditorKeyPtr key = keyOf(entry->annotation());
                matches = key && std::any_of(keys.begin(), keys.end(),
                                             [&](const OVEditorKeyPtr& other) { return key->isEqual(*other); });
            }
            if (!matches) continue;
            highlightedEntries_.push_back(entry);
            entry->setCollisionMode(OVAnnotationCollisionModeHighlight);
        }
        // After recording, so that the delegate sees the new highlight.
        if (delegate) delegate->annotationManagerDidHighlightAnnotations(*this, annotations);
    }
    setNeedsLayout();
}

// ---- Hit testing and moving annotations

OVAnnotationViewPtr OVAnnotationManager::annotationAtPoint(graphics::Point point, bool draggableOnly) {
    foundation::assertMainThread();
    std::vector<OVAnnotationEntryPtr> candidates;
    // Clusters are not in allEntries_ and have to be added by hand. While something is
    // highlighted, a cluster can be hit in place of its members, which are left out.
    if (highlightedEntries_.empty()) {
        candidates = allEntries_;
    } else {
        candidates.assign(clusteredEntries_.begin(), clusteredEntries_.end());
        for (const auto& entry : allEntries_) {
            if (!isClusterMember(entry)) candidates.push_back(entry);
        }
    }
    struct Hit {
        OVAnnotationViewPtr view;
        int rank;
        double distance;
    };
    std::vector<Hit> hits;
    // The lowest of the markers hit that move on their own.
    double lowestMoving = std::numeric_limits<double>::infinity();
    for (const auto& entry : candidates) {
        OVAnnotationViewPtr view;
        // The enlarged view comes first, because the regular view is hidden while the enlarged one
        // shows.
        if (entry->inflatedView() && !entry->inflatedView()->isHidden()) {
            view = entry->inflatedView();
        } else if (entry->view() && !entry->view()->isHidden()) {
            view = entry->view();
        }
        if (!view) {
            // Off screen or never shown, a marker has no view to be hit.
            if (wasShown(entry))
                OVLogError("couldn't determine view to use for annotation entry: %s", entry->description().c_str());
            continue;
        }
        // A marker that fades out has opacity 0 on its layer from the start of the fade, so it
        // stops taking hits at once.
        if (view->layer()->opacity() < 0.001 || view->isHidden()) continue;
        if (draggableOnly && !view->isDraggable()) continue;
        const graphics::Point local = view->convertPointFromView(point, this);
        if (!view->pointInside(local, nullptr) || isClusterMember(entry)) continue;
        const graphics::Rect bounds = view->bounds();
        // Measured in the view's own coordinates from the middle of its bounds, so the map's zoom
        // and the marker's transform do not distort it.
        const double distance = std::hypot(local.x - bounds.midX(), local.y - bounds.midY());
        if (movesOnItsOwn(*entry)) lowestMoving = std::min(lowestMoving, view->layer()->zPosition());
        // Markers without display priorities rank above those with them. The step of 2 leaves room
        // for the extra 1 below, which can never lift one group over the other: the ranks are 0
        // and 1 against 2 and 3.
        hits.push_back({view, entry->respondsToDisplayPriority() ? 0 : 2, distance});
    }
    // A marker that moves on its own is hit where it shows over another
    // (a tag over a room's icon); one that stands over it competes with it.
    OVAnnotationViewPtr best;
    double bestDistance = 0;
    int bestRank = 0;
    for (const Hit& hit : hits) {
        // Say a tag without display priorities is hit at z -2, over an icon with them at z -7. The
        // tag gets 2 + 1 = 3 and the icon 0, so the tag wins even if the icon's middle is nearer.
        // Equal ranks go to the nearer middle. When no moving marker is hit, lowestMoving is
        // infinite and the extra 1 is not given.
        const int rank = hit.rank + (hit.view->layer()->zPosition() >= lowestMoving ? 1 : 0);
        if (!best || rank > bestRank || (rank == bestRank && hit.distance < bestDistance)) {
            best = hit.view;
            bestDistance = hit.distance;
            bestRank = rank;
        }
    }
    return best;
}

bool OVAnnotationManager::wasShown(const OVAnnotationEntryPtr& entry) const {
    // Looks in the record of the last pass, by identity, so the answer is about this very entry
    // and not one equal to it.
    return std::find(visibleEntries_.begin(), visibleEntries_.end(), entry) != visibleEntries_.end();
}

void OVAnnotationManager::annotationPointDidChange(const OVAnnotation* annotation) {
    // Searched by address, which is what the observation captured. Finding nothing is normal for a
    // notice that comes before the entry is registered.
    const auto sorted = std::find_if(sortedEntries_.begin(), sortedEntries_.end(), [&](const auto& candidate) {
        return candidate->annotation().get() == annotation;
    });
    if (sorted == sortedEntries_.end()) return;
    const OVAnnotationEntryPtr entry = *sorted;
    entry->setPoint(annotation->point());
    // sortForPass scans this copy instead of the entry, so both must change together, or the
    // marker would be culled by its old point.
    sortedPoints_[static_cast<std::size_t>(sorted - sortedEntries_.begin())] = entry->point();
    auto viewDelegate = annotationViewDelegate_.lock();
    const double zoomLevel = viewDelegate ? viewDelegate->zoomLevelForAnnotationManager(*this) : previousZoomLevel_;
    // The marker moves at once, with the transforms of the last pass. Collisions are not worked
    // out again here and wait for the next pass.
    positionViewForAnnotation(entry, zoomLevel);
}

// ---- Layout pass

bool OVAnnotationManager::onScreen(const OVAnnotationEntryPtr& entry) const {
    // Judges by the annotation's point alone, not by the marker's frame, in the same coordinates
    // as the culling rectangle.
    return entry->annotation() && cullingRect_.containsPoint(entry->annotation()->point());
}

void OVAnnotationManager::rebuildPassSets() {
    // Has to run again whenever clusteredEntries_ changes during a pass, as updateClusters sees
    // to, or isClusterMember would answer for the clusters from before.
    highlightedSet_.clear();
    highlightedSet_.insert(highlightedEntries_.begin(), highlightedEntries_.end());
    clusterMemberSet_.clear();
    for (const auto& cluster : clusteredEntries_) {
        clusterMemberSet_.insert(cluster->allEntries().begin(), cluster->allEntries().end());
    }
}

void OVAnnotationManager::addAndPosition(const OVAnnotationEntryPtr& entry, double zoomLevel, Entries& added) {
    // The view has to exist before it can be placed, and placing it stores the frame that
    // collision detection compares. Entries that were given a view are collected for the
    // announcement at the end of the pass.
    if (addViewForAnnotation(entry)) added.push_back(entry);
    positionViewForAnnotation(entry, zoomLevel);
}

OVAnnotationManager::Entries OVAnnotationManager::addAndPosition(const Entries& entries, double zoomLevel) {
    Entries added;
    for (const auto& entry : entries) addAndPosition(entry, zoomLevel, added);
    return added;
}

void OVAnnotationManager::layoutSubviews() {
    if (!foundation::RunLoop::isMainThread()) return;
    auto viewDelegate = annotationViewDelegate_.lock();
    // Without a geometry source there is nothing to lay out against.
    if (!viewDelegate) return;
    const PassZoom zoom = readGeometry(*viewDelegate);
    // The lookups hold only while the pass runs, also when a view supplier throws.
    rebuildPassSets();
    const FlagScope lookups(passSetsValid_);
    // Comes after the sets are made valid, because restacking skips highlighted markers and asks
    // isHighlighted for each view.
    if (restack_) restackViews();

    // Sorted before showHighlighted hands out views, so the candidates reflect which entries held
    // a view when the pass began.
    const PassCandidates candidates = sortForPass(zoom.level);
    Entries added = showHighlighted(zoom.level);
    auto delegate = delegate_.lock();
    // Clusters are worked out from the frames of the highlighted markers, which the step before
    // has just positioned. Views are cached before the remaining markers get theirs.
    cacheOffScreenViews(candidates.offScreen, updateClusters(zoom, delegate.get()));
    append(added, addAndPosition(candidates.collision, zoom.level));
    append(added, addAndPosition(candidates.visible, zoom.level));
    const PassAdditions clusters = showClusters(zoom.level);
    const PassAdditions highlighted = placeHighlighted();

    // Clusters, markers exempt from collision and highlighted markers are handed over as visible,
    // so they neither hide a competing marker nor are hidden by one. Only candidates.collision
    // compete, and all frames have to be up to date by now.
    const OVDAnnotationCollisions collisions =
        collisionDetectionWithOnScreenVisible(joined(clusters.visible, candidates.visible, highlighted.visible),
                                              candidates.collision, joined(candidates.hidden, clusters.hidden));
    recordVisible(collisions.visible());
    fadeViews(collisions.visible(), joined(highlighted.hidden, collisions.hidden()));
    announceSelection(delegate.get());
    announceAdded(joined(added, clusters.added), delegate.get());

    // Stored only now, because positionViewForAnnotation compares the new transform with that of
    // the previous pass to tell whether a marker has to be placed again. readGeometry needs the
    // old zoom level in the same way.
    previousContentTransform_ = contentTransform_;
    previousZoomLevel_ = zoom.level;
    if (delegate) delegate->annotationManagerDidLayOutAnnotationViews(*this);
}

// The transforms, culling rectangle and zoom level of this pass, from the geometry source.
OVAnnotationManager::PassZoom OVAnnotationManager::readGeometry(OVAnnotationManagerViewDelegate& source) {
    contentTransform_ = source.contentTransformForAnnotationManager(*this);
    // Undoes the content's scaling and turning for each marker. With content drawn at scale 2, a
    // marker is drawn at 0.5 inside it and so keeps its size.
    annotationTransform_ = contentTransform_.inverted();
    annotationLayerTransform_ = ui::Transform3D::makeAffineTransform(annotationTransform_);
    screenScale_ = graphics::Screen::main()->scale();
    ui::ViewPtr viewport = source.viewportForAnnotationManager(*this);
    // Converted to the manager's own coordinates, in which annotation points are tested. Without a
    // viewport the rectangle is empty and no point counts as on screen.
    cullingRect_ =
        viewport ? viewport->convertRectToView(viewport->bounds().insetBy(-kViewportMargin, -kViewportMargin), this)
                 : graphics::Rect{};
    PassZoom zoom{source.zoomLevelForAnnotationManager(*this), false};
    // Zoom levels 15, 15.4, 15.9 and 16.1 on successive passes add 0.4 + 0.5 + 0.2 = 1.1, more
    // than kZoomJump, and the sum starts again at 0. Zooming in by 0.6 and back out counts as 1.2,
    // so it is a jump as well.
    zoomDeltaAcc_ += std::abs(zoom.level - previousZoomLevel_);
    if (zoomDeltaAcc_ > kZoomJump) {
        zoom.jumped = true;
        zoomDeltaAcc_ = 0;
    }
    return zoom;
}

// Highlighted entries are left to their own phases. The pass scans the
// entries' points in display order and visits only the entries on screen
// (or equal to the selected one, which always counts as shown) and, off
// screen, the entries holding a view, the only ones with something to give
// up. On a large map both are few among many, and visiting every entry, each
// somewhere else in memory, cost most of a pass.
OVAnnotationManager::PassCandidates OVAnnotationManager::sortForPass(double zoomLevel) const {
    PassCandidates candidates;
    const bool anySelected = selectedEntry_ != nullptr;
    // The point of the selected entry is taken once for the scan, through currentPoint(), so that
    // it agrees with the points compared below.
    const graphics::Point selectedPoint = anySelected ? selectedEntry_->currentPoint() : graphics::Point{};
    // Rect::containsPoint, its edges worked out once for the whole scan.
    const bool cullingNull = cullingRect_.isNull();
    const double minX = cullingRect_.minX(), maxX = cullingRect_.maxX();
    const double minY = cullingRect_.minY(), maxY = cullingRect_.maxY();
    for (std::size_t i = 0; i < sortedEntries_.size(); ++i) {
        // An annotation that does not report its moves is asked every time.
        const graphics::Point point = sortedKeepsPoint_[i] || !sortedEntries_[i]->annotation()
                                          ? sortedPoints_[i]
                                          : sortedEntries_[i]->annotation()->point();
        // A cheap filter: an entry can equal the selected one only when it stands at the same
        // point. isSelected, which also compares titles, then runs for few entries.
        const bool maybeSelected = anySelected && point.x == selectedPoint.x && point.y == selectedPoint.y;
        // The lower edges belong to the rectangle and the upper ones do not: a point at minX is on
        // screen, one at maxX is not.
        const bool shown = !cullingNull && point.x >= minX && point.x < maxX && point.y >= minY && point.y < maxY;
        if (!shown && !maybeSelected && !sortedHoldsView_[i]) continue;
        const OVAnnotationEntryPtr& entry = sortedEntries_[i];
        if (entry->annotation() && (shown || isSelected(entry))) classifyOnScreen(entry, zoomLevel, candidates);
        else if (sortedHoldsView_[i]) candidates.offScreen.push_back(entry);
    }
    // A highlighted entry off screen gets its views in this pass, which then
    // gives them up at once.
    for (const auto& entry : highlightedEntries_) {
        if (entry->view() || entry->inflatedView() || !entry->annotation() || isSelected(entry)) continue;
        if (!cullingRect_.containsPoint(entry->currentPoint())) candidates.offScreen.push_back(entry);
    }
    return candidates;
}

void OVAnnotationManager::classifyOnScreen(const OVAnnotationEntryPtr& entry, double zoomLevel,
                                           PassCandidates& candidates) const {
    // The order of the tests matters. The selected entry and the user's location show whatever the
    // zoom level and collisions say, and a highlighted entry is left out before its zoom range
    // could hide it. Past the zoom test, Collide entries compete and the others show.
    if (isSelected(entry) || entry->isUserLocation()) {
        candidates.visible.push_back(entry);
    } else if (isHighlighted(entry)) {
        return;
    } else if (!entry->visibleAtZoomLevel(zoomLevel)) {
        candidates.hidden.push_back(entry);
    } else if (entry->collisionMode() == OVAnnotationCollisionModeCollide) {
        // Entries arrive in display order and are appended in it. Collision detection relies on
        // this, since the earlier of two overlapping candidates is the one kept.
        candidates.collision.push_back(entry);
    } else {
        candidates.visible.push_back(entry);
    }
}

OVAnnotationManager::Entries OVAnnotationManager::showHighlighted(double zoomLevel) {
    // Repeated on each pass. An entry whose mode is None keeps None here and is highlighted
    // without that mode.
    for (const auto& entry : highlightedEntries_) entry->setCollisionMode(OVAnnotationCollisionModeHighlight);
    return addAndPosition(highlightedEntries_, zoomLevel);
}

// Without the delegate's consent there are no clusters; with it they are
// made anew when the highlight changed or the zoom jumped. Returns the
// clusters from before, kept or not.
OVAnnotationManager::Entries OVAnnotationManager::updateClusters(const PassZoom& zoom,
                                                                 OVAnnotationManagerDelegate* delegate) {
    Entries previous;
    const bool shouldCluster = delegate && delegate->annotationManagerShouldClusterHighlightedAnnotations(*this);
    if (!shouldCluster) {
        append(previous, clusteredEntries_);
        clusteredEntries_.clear();
        // Forget the highlight the clusters were made for, so that allowing
        // clusters again recomputes them at once.
        highlightedEntriesHash_ = 0;
    } else if (highlightedEntriesHash_ != currentHighlightedEntriesHash() || zoom.jumped) {
        recalculateClustersForZoomLevel(zoom.level, previous);
    }
    rebuildPassSets();
    return previous;
}

// Off-screen entries keep their views, cached. A previous cluster that was
// not kept never comes back: its views leave the manager.
void OVAnnotationManager::cacheOffScreenViews(const Entries& offScreen, const Entries& previousClusters) {
    for (const auto& entry : offScreen) removeAndCacheViewForAnnotation(entry);
    for (const auto& cluster : previousClusters) {
        // A cluster that was kept has its views cached too. If it is on screen, showClusters takes
        // them back from the cache later in the same pass.
        removeAndCacheViewForAnnotation(cluster);
        if (std::find(clusteredEntries_.begin(), clusteredEntries_.end(), cluster) != clusteredEntries_.end()) continue;
        for (const auto& view : {cluster->cachedView(), cluster->cachedInflatedView()}) {
            if (view) view->removeFromSuperview();
        }
        cluster->setCachedView(nullptr);
        cluster->setCachedInflatedView(nullptr);
    }
}

// A cluster on screen is shown in front of the other markers; its members
// on screen are hidden.
OVAnnotationManager::PassAdditions OVAnnotationManager::showClusters(double zoomLevel) {
    PassAdditions shown;
    for (const auto& cluster : clusteredEntries_) {
        for (const auto& member : cluster->allEntries()) {
            // Comes before the test of the cluster itself, so a member on screen is hidden even
            // when its cluster's own point lies off screen.
            if (onScreen(member)) shown.hidden.push_back(member);
        }
        if (!onScreen(cluster)) continue;
        addAndPosition(cluster, zoomLevel, shown.added);
        shown.visible.insert(shown.visible.begin(), cluster);
    }
    return shown;
}

// A highlighted entry outside the clusters is drawn highlighted and shown
// while on screen, else its views are cached; a cluster member on screen is hidden.
OVAnnotationManager::PassAdditions OVAnnotationManager::placeHighlighted() {
    PassAdditions placed;
    for (const auto& entry : highlightedEntries_) {
        const bool entryOnScreen = onScreen(entry);
        // Highlighted entries already have their views from showHighlighted, so a member on screen
        // must be faded out explicitly. A member off screen goes on to the end of the loop, where
        // its views are cached.
        if (isClusterMember(entry) && entryOnScreen) {
            placed.hidden.push_back(entry);
            continue;
        }
        const OVAnnotationViewPtr& shown = entry->inflatedView() ? entry->inflatedView() : entry->view();
        if (shown) shown->setHighlighted(true);
        if (entryOnScreen) {
            placed.visible.push_back(entry);
        } else {
            removeAndCacheViewForAnnotation(entry);
        }
    }
    return placed;
}

// A shown cluster counts as its members.
void OVAnnotationManager::recordVisible(const Entries& shown) {
    visibleEntries_.clear();
    for (const auto& entry : shown) {
        const Entries& members = entry->clusterMembers();
        if (members.empty()) {
            visibleEntries_.push_back(entry);
        } else {
            append(visibleEntries_, members);
        }
    }
}

// Clusters show at once; other shown markers fade to their preferred
// opacity, hidden ones to nothing.
void OVAnnotationManager::fadeViews(const Entries& shown, const Entries& hidden) {
    for (const auto& entry : shown) {
        if (isCluster(entry)) {
            if (entry->view()) entry->view()->layer()->setOpacity(entry->view()->preferredOpacity());
            continue;
        }
        const double preferred = entry->view() ? entry->view()->preferredOpacity() : 1.0;
        // A preferred opacity of 0 is taken as 1, so that a shown marker does not fade to nothing.
        // One that prefers 0.5 fades to 0.5.
        fadeViewForAnnotation(entry, preferred != 0 ? preferred : 1.0);
    }
    for (const auto& entry : hidden) fadeViewForAnnotation(entry, 0);
}

void OVAnnotationManager::announceSelection(OVAnnotationManagerDelegate* delegate) {
    if (!selectedEntry_) return;
    OVAnnotationViewPtr view = selectedEntry_->inflatedView() ? selectedEntry_->inflatedView() : selectedEntry_->view();
    // The view's own flag keeps a selection from being announced on every pass. While the selected
    // entry has no view, off the map for instance, the announcement waits for a later pass.
    if (!view || view->isSelected()) return;
    view->setSelected(true, selectAnnotationAnimated_);
    if (delegate) delegate->annotationManagerDidSelectAnnotationView(*this, view);
}

void OVAnnotationManager::announceAdded(const Entries& added, OVAnnotationManagerDelegate* delegate) {
    if (added.empty()) return;
    std::vector<OVAnnotationViewPtr> views;
    for (const auto& entry : added) {
        // Reports one view for each entry, the enlarged one when there is one, since that is the
        // view that shows.
        if (entry->inflatedView()) {
            views.push_back(entry->inflatedView());
        } else if (entry->view()) {
            views.push_back(entry->view());
        }
    }
    if (delegate) delegate->annotationManagerDidAddAnnotationViews(*this, views);
}

void OVAnnotationManager::sortSortedEntries() {
    // Titles are fetched once for each entry, instead of in each of the sort's many comparisons.
    struct Keyed {
        OVAnnotationEntryPtr entry;
        std::string title;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(sortedEntries_.size());
    for (const auto& entry : sortedEntries_) {
        const auto title = entry->annotation() ? entry->annotation()->title().value_or(std::nullopt) : std::nullopt;
        keyed.push_back({entry, title.value_or("")});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const bool aPriority = a.entry->respondsToDisplayPriority();
        const bool bPriority = b.entry->respondsToDisplayPriority();
        if (aPriority && bPriority) {
            // Higher-ranked first: a goes first when b ranks below a.
            auto order = b.entry->annotation()->compareDisplayPriority(*a.entry->annotation());
            // No answer counts as a tie, and the stable sort then leaves the two in the order they
            // had.
            return order && *order == std::weak_ordering::less;
        }
        // Entries without display priorities come before those with them. Among the former the
        // higher z position goes first, then the title: "B" at z 5 precedes "A" at z 2, while at
        // equal z "A" precedes "B".
        if (aPriority != bPriority) return bPriority;
        if (a.entry->zPosition() != b.entry->zPosition()) return a.entry->zPosition() > b.entry->zPosition();
        return a.title < b.title;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        sortedEntries_[i] = keyed[i].entry;
        // The first entry in the order stands highest: 0, then -1, -2 and so on. These negative
        // numbers keep the whole order below FrontZPosition.
        sortedEntries_[i]->setCalculatedZPosition(-static_cast<double>(i));
    }
    // Both calls need the finished order: names are placed by index, and the arrays beside the
    // order are refilled from it. The flag then has the next pass move the views that still stand
    // at their old heights.
    stackNames();
    indexSortedEntries();
    restack_ = true;
}

void OVAnnotationManager::restackViews() {
    restack_ = false;
    for (std::size_t i = 0; i < sortedEntries_.size(); ++i) {
        const OVAnnotationEntryPtr& entry = sortedEntries_[i];
        // Cached views are restacked too. One taken back from the cache is not placed again when
        // nothing about it has changed, and would otherwise return at its old height.
        const OVAnnotationViewPtr& view = entry->view() ? entry->view() : entry->cachedView();
        // Selected and highlighted markers stay in front and get their height from
        // positionViewForAnnotation.
        if (!view || isSelectedOrHighlighted(entry)) continue;
        stack(*view, namePartOf(view), entry->calculatedZPosition(), entry->nameZPosition());
    }
}

// A marker's name stands just above its marker, unless the marker ranks
// below a marker that moves on its own (the user's dot, a tag, a friend):
// then just above the highest-ranked of those, so that names are read over
// every one of them while each marker keeps its place in the display order.
// The lifted names keep their display order among themselves, between that
// marker and the one ranked above it.
void OVAnnotationManager::stackNames() {
    const auto live = std::find_if(sortedEntries_.begin(), sortedEntries_.end(),
                                   [](const OVAnnotationEntryPtr& entry) { return movesOnItsOwn(*entry); });
    // The index of the highest-ranked marker that moves on its own. Without one it equals the
    // number of entries, so min(i, top) below is i and each name stands half a step above its own
    // marker.
    const auto top = static_cast<std::size_t>(live - sortedEntries_.begin());
    const double count = static_cast<double>(sortedEntries_.size()) + 1;
    for (std::size_t i = 0; i < sortedEntries_.size(); ++i) {
        const double below = static_cast<double>(i > top ? i - top : 0) / count;
        // With four entries and a moving one at index 1, count is 5 and the names get 0.5, -0.5,
        // -0.6 and -0.7. The last two belong to markers at -2 and -3 and are lifted above the
        // moving marker at -1. Since i - top stays less than count, below stays under 1 and no
        // lifted name sinks to that marker's height.
        sortedEntries_[i]->setNameZPosition(-static_cast<double>(std::min(i, top)) + 0.5 * (1 - below));
    }
}

void OVAnnotationManager::indexSortedEntries() {
    sortedPoints_.resize(sortedEntries_.size());
    sortedHoldsView_.resize(sortedEntries_.size());
    sortedKeepsPoint_.resize(sortedEntries_.size());
    for (std::size_t i = 0; i < sortedEntries_.size(); ++i) {
        const OVAnnotationEntryPtr& entry = sortedEntries_[i];
        entry->setSortedIndex(i);
        sortedPoints_[i] = entry->point();
        // Lets sortForPass pass over an entry off screen without touching it. Cached views do not
        // count, as they have nothing left to give up. updateViewHolder keeps the mark current
        // between renumberings.
        sortedHoldsView_[i] = entry->view() || entry->inflatedView();
        sortedKeepsPoint_[i] = entry->keepsPoint();
    }
}

// ---- Collisions and clusters

OVDAnnotationCollisions
OVAnnotationManager::collisionDetectionWithOnScreenVisible(const std::vector<OVAnnotationEntryPtr>& visible,
                                                           const std::vector<OVAnnotationEntryPtr>& collision,
                                                           const std::vector<OVAnnotationEntryPtr>& hidden) {
    std::vector<OVAnnotationEntryPtr> outVisible = visible;
    std::vector<OVAnnotationEntryPtr> outHidden = hidden;
    OVDAnnotationCollisions::CollisionMap map;
    std::vector<OVAnnotationEntryPtr> placed;
    std::vector<long> mapSlotOfPlaced; // index into `map` of each kept entry, -1 before it hid anything

    PlacedGrid grid(gridCellSize(collision));
    for (const auto& entry : collision) {
        // Each entry is tested only against those already kept. If B meets A and C meets only B, A
        // hides B, and C stays because a hidden B no longer takes up room.
        const long winner = grid.firstIntersecting(entry->frame());
        if (winner >= 0) {
            outHidden.push_back(entry);
            // placed, mapSlotOfPlaced and the grid grow together, so the winner's number is an
            // index into the first two. A slot in the map is opened the first time a kept entry
            // hides another, so an entry that hid nothing does not appear there.
            long& slot = mapSlotOfPlaced[static_cast<std::size_t>(winner)];
            if (slot < 0) {
                slot = static_cast<long>(map.size());
                map.push_back({placed[static_cast<std::size_t>(winner)], {}});
            }
            map[static_cast<std::size_t>(slot)].second.push_back(entry);
        } else {
            outVisible.push_back(entry);
            placed.push_back(entry);
            mapSlotOfPlaced.push_back(-1);
            grid.add(entry->frame());
        }
    }

    std::vector<OVAnnotationEntryPtr> candidates;
    for (const auto& entry : highlightedEntries_) {
        if (!isClusterMember(entry)) candidates.push_back(entry);
    }
    if (!candidates.empty()) {
        const EntrySet candidateSet(candidates.begin(), candidates.end());
        // Flags the enlarged view of a highlighted marker outside the clusters when its frame
        // meets that of another such marker. The pair is met both ways round, so each of the two
        // can be flagged. This loop only raises the flag; revertCollisionMode lowers it.
        for (const auto& a : visible) {
            if (a->collisionMode() != OVAnnotationCollisionModeHighlight || !candidateSet.count(a)) continue;
            const OVAnnotationViewPtr& inflated = a->inflatedView();
            if (!inflated) continue;
            for (const auto& b : visible) {
                if (a == b || !candidateSet.count(b) || !a->frame().intersects(b->frame())) continue;
                inflated->setHighlightCollision(true);
            }
        }
    }
    return OVDAnnotationCollisions(std::move(outVisible), std::move(outHidden), std::move(map));
}

std::vector<OVDClusteredAnnotationEntryPtr>
OVAnnotationManager::addAndPositionClustersForHighlightingCollisions(const OVDAnnotationCollisions& collisions) const {
    std::vector<OVDClusteredAnnotationEntryPtr> clusters;
    for (const auto& [winner, losers] : collisions.collisionMap()) {
        if (losers.empty()) continue;
        // A kept A that hid B and C gives the members B, C, A, with the winner last.
        // entryWithEntries may give no cluster, and the group is then left out.
        std::vector<OVAnnotationEntryPtr> members = losers;
        members.push_back(winner);
        if (auto cluster = OVDClusteredAnnotationEntry::entryWithEntries(members)) clusters.push_back(cluster);
    }
    return clusters;
}

void OVAnnotationManager::recalculateClustersForZoomLevel(double /*zoomLevel*/,
                                                          std::vector<OVAnnotationEntryPtr>& offScreenEntries) {
    // The old clusters are handed back so that the caller can cache their views, and this includes
    // any that are taken over below.
    offScreenEntries.insert(offScreenEntries.end(), clusteredEntries_.begin(), clusteredEntries_.end());
    if (highlightedEntries_.empty()) {
        clusteredEntries_.clear();
    } else {
        // Members are judged against the new clusters only.
        const auto previous = std::move(clusteredEntries_);
        clusteredEntries_.clear();
        clusterMemberSet_.clear();
        // Only highlighted entries compete here, in the order of the highlight. Each one that
        // hides others becomes the winner of a future cluster, while one that meets nothing stays
        // a marker of its own.
        OVDAnnotationCollisions collisions = collisionDetectionWithOnScreenVisible({}, highlightedEntries_, {});
        std::vector<OVDClusteredAnnotationEntryPtr> next;
        for (const auto& cluster : addAndPositionClustersForHighlightingCollisions(collisions)) {
            // When an equal cluster existed before, the old object is used again, so its views
            // live on and need not be requested anew. The test that follows keeps an old cluster
            // from being taken twice.
            auto kept = std::find_if(previous.begin(), previous.end(),
                                     [&](const OVDClusteredAnnotationEntryPtr& old) { return old->isEqual(*cluster); });
            const OVDClusteredAnnotationEntryPtr& chosen = kept != previous.end() ? *kept : cluster;
            if (std::find(next.begin(), next.end(), chosen) == next.end()) next.push_back(chosen);
        }
        clusteredEntries_ = std::move(next);
    }
    // Recorded whichever branch ran, so that the next pass does not work out the same clusters
    // again. An empty highlight has the hash 0.
    highlightedEntriesHash_ = currentHighlightedEntriesHash();
}

std::uint64_t OVAnnotationManager::currentHighlightedEntriesHash() const {
    std::uint64_t hash = 0;
    for (const auto& entry : highlightedEntries_) {
        const auto entryHash = static_cast<std::uint64_t>(entry->hash());
        // The first hash is taken whole, and the low half of each later one is mixed into the
        // upper half. Hashes 5 and 3 give 5 ^ (3 << 32) = 12884901893. As entry hashes follow
        // points, a highlighted marker that moves far enough also leads to new clusters.
        hash = hash == 0 ? entryHash : hash ^ (entryHash << 32);
    }
    return hash;
}

bool OVAnnotationManager::isCluster(const OVAnnotationEntryPtr& entry) const {
    // The two cheap tests settle the answer for plain entries, which have no members, before any
    // comparison by equality.
    if (!entry || clusteredEntries_.empty() || entry->clusterMembers().empty()) return false;
    return containsEqualEntry(clusteredEntries_, entry);
}

bool OVAnnotationManager::isClusterMember(const OVAnnotationEntryPtr& entry) const {
    if (!entry || clusteredEntries_.empty()) return false;
    // During a pass the set answers, which matters because the question is asked for many entries.
    // Outside it the set may be out of date, so the members of each cluster are compared one by
    // one.
    if (passSetsValid_) return clusterMemberSet_.count(entry) > 0;
    return std::any_of(clusteredEntries_.begin(), clusteredEntries_.end(),
                       [&](const auto& cluster) { return containsEqualEntry(cluster->allEntries(), entry); });
}

// ---- View operations

bool OVAnnotationManager::isSelected(const OVAnnotationEntryPtr& entry) const {
    // Goes by equality, so another entry at the same point with the same title counts as selected
    // too.
    return entry && selectedEntry_ && selectedEntry_->isEqual(*entry);
}

bool OVAnnotationManager::isHighlighted(const OVAnnotationEntryPtr& entry) const {
    if (!entry || highlightedEntries_.empty()) return false;
    if (passSetsValid_) return highlightedSet_.count(entry) > 0;
    return containsEqualEntry(highlightedEntries_, entry);
}

bool OVAnnotationManager::isSelectedOrHighlighted(const OVAnnotationEntryPtr& entry) const {
    return entry && (isSelected(entry) || isHighlighted(entry));
}

OVAnnotationViewPtr OVAnnotationManager::requestView(const OVAnnotationEntryPtr& entry) {
    auto delegate = delegate_.lock();
    // Null when there is no delegate or when it supplies no view. The caller decides what that
    // means: addViewForAnnotation throws for a regular view but does without an enlarged one.
    OVAnnotationViewPtr view =
        delegate ? delegate->annotationManagerViewForAnnotation(*this, entry->annotation()) : nullptr;
    if (!view) return nullptr;
    view->setAnnotationDelegate(annotationViewDelegate_);
    view->setAnnotation(entry->annotation());
    return view;
}

bool OVAnnotationManager::addViewForAnnotation(const OVAnnotationEntryPtr& entry) {
    // Also when a view supplier throws half-way.
    struct NoteHolder {
        OVAnnotationManager& manager;
        const OVAnnotationEntryPtr& entry;
        ~NoteHolder() { manager.updateViewHolder(entry); }
    } noteHolder{*this, entry};
    bool answer = false;
    const bool cluster = isCluster(entry);
    const bool selectedOrHighlighted = isSelectedOrHighlighted(entry);
    if (!entry->view()) {
        if (entry->cachedView()) {
            // A cached view is still a subview, merely at opacity 0, so it is not added again. The
            // fade at the end of the pass brings it back.
            entry->setView(entry->cachedView());
            entry->setCachedView(nullptr);
        } else {
            OVAnnotationViewPtr view = requestView(entry);
            if (!view) {
                throw foundation::Exception(foundation::InvalidArgumentException,
                                            "Result of -viewForAnnotation must be non-nil.");
            }
            // A new view starts invisible. Positioning can then put off its placement, and the
            // fade at the end of the pass makes it appear.
            view->layer()->setOpacity(0);
            view->sizeToFit();
            entry->setView(view);
            addSubview(view);
            if (const ui::ViewPtr name = namePartOf(view)) {
                name->layer()->setOpacity(0);
                // The name is added beside the marker and not inside it, so that it can have a
                // height of its own in the stacking.
                addSubview(name);
            }
        }
        answer = true;
    } else if (cluster) {
        showOrHide(entry->view(), false);
        showOrHide(entry->inflatedView(), true);
    } else if (selectedOrHighlighted) {
        if (entry->inflatedView()) {
            showOrHide(entry->view(), true);
            showOrHide(entry->inflatedView(), false);
        } else {
            showOrHide(entry->view(), false);
        }
    } else {
        showOrHide(entry->inflatedView(), true);
        showOrHide(entry->view(), false);
    }

    // An enlarged view is sought only for a selected or highlighted entry that is not a cluster,
    // first in the cache and then from the delegate. One from the cache is drawn and sized again,
    // as it may have changed while off screen.
    if (selectedOrHighlighted && !entry->inflatedView() && !cluster) {
        if (entry->cachedInflatedView()) {
            entry->setInflatedView(entry->cachedInflatedView());
            entry->setCachedInflatedView(nullptr);
            entry->inflatedView()->setNeedsDisplay();
            entry->inflatedView()->sizeToFit();
        } else if (entry->respondsToSetIsInflated()) {
            // Set before the request, so that the delegate can read it from the annotation and
            // supply the enlarged view. If it supplies none, positionViewForAnnotation draws the
            // regular one at double size.
            entry->annotation()->setIsInflated(true);
            if (OVAnnotationViewPtr inflated = requestView(entry)) {
                inflated->sizeToFit();
                entry->setInflatedView(inflated);
                addSubview(inflated);
            }
        }
        answer = true;
    }

    if (cluster) {
        if (entry->cachedView()) {
            entry->setView(entry->cachedView());
            entry->setCachedView(nullptr);
        }
        showOrHide(entry->view(), false);
        showOrHide(entry->inflatedView(), true);
        entry->view()->sizeToFit();
        answer = true;
    } else if (selectedOrHighlighted && entry->inflatedView()) {
        // Needed although a branch above does the same, because that branch ran before the
        // enlarged view was fetched. Without this both views would show in the pass that brings it
        // in.
        showOrHide(entry->view(), true);
    }
    return answer;
}

void OVAnnotationManager::updateViewHolder(const OVAnnotationEntryPtr& entry) {
    // A cluster has no place in the display order, so nothing is noted for it.
    if (const auto index = sortedIndexOf(entry)) sortedHoldsView_[*index] = entry->view() || entry->inflatedView();
}

std::optional<std::size_t> OVAnnotationManager::sortedIndexOf(const OVAnnotationEntryPtr& entry) const {
    const std::size_t hint = entry->sortedIndex();
    // The hint is trusted only when it is in range and that place holds this very entry. During a
    // run of removals hints fall behind, and the search below then finds the entry and renews its
    // hint.
    if (hint < sortedEntries_.size() && sortedEntries_[hint] == entry) return hint;
    // A stale hint: entries before it were removed since it was numbered.
    const auto found = std::find(sortedEntries_.begin(), sortedEntries_.end(), entry);
    if (found == sortedEntries_.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(found - sortedEntries_.begin());
    entry->setSortedIndex(index);
    return index;
}

void OVAnnotationManager::removeAndCacheViewForAnnotation(const OVAnnotationEntryPtr& entry) {
    if (entry->view()) {
        // The cache takes hold of the view before the entry lets go of it. The view stays among
        // the subviews at opacity 0, with its placement, so coming back costs neither a request
        // nor an insertion.
        entry->setCachedView(entry->view());
        entry->cachedView()->layer()->setOpacity(0);
        if (const ui::ViewPtr name = namePartOf(entry->cachedView())) name->layer()->setOpacity(0);
        entry->setView(nullptr);
    }
    if (entry->inflatedView()) {
        entry->setCachedInflatedView(entry->inflatedView());
        entry->cachedInflatedView()->layer()->setOpacity(0);
        entry->setInflatedView(nullptr);
    }
    updateViewHolder(entry);
}

void OVAnnotationManager::destroyViewForAnnotation(const OVAnnotationEntryPtr& entry) {
    // A pointer of its own keeps the view alive while the entry's pointers are cleared below.
    OVAnnotationViewPtr view = entry->view() ? entry->view() : entry->cachedView();
    if (!view) return;
    if (view->reuseIdentifier().empty()) {
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Annotation view " + view->description() +
                                        " must have a non-empty reuse identifier.");
    }
    auto& queue = reuseQueues_[view->reuseIdentifier()];
    // A view that finds its queue full is simply let go. Only the regular view is queued; enlarged
    // ones are taken off the map and dropped.
    if (queue.size() < ReuseQueueCapacity) queue.push_back(view);
    view->removeFromSuperview();
    if (const ui::ViewPtr name = namePartOf(view)) name->removeFromSuperview();
    entry->setView(nullptr);
    entry->setCachedView(nullptr);
    for (const auto& inflated : {entry->inflatedView(), entry->cachedInflatedView()}) {
        if (inflated) inflated->removeFromSuperview();
    }
    entry->setInflatedView(nullptr);
    entry->setCachedInflatedView(nullptr);
    // The waiting placement was meant for the view that has just left.
    entry->setPendingPlacement(std::nullopt);
    updateViewHolder(entry);
}

void OVAnnotationManager::positionViewForAnnotation(const OVAnnotationEntryPtr& entry, double zoomLevel) {
    if (!entry) {
        OVLogWarn("don't have our expected entry param");
        return;
    }
    const bool cluster = isCluster(entry);
    const bool drawnSelected = isSelectedOrHighlighted(entry);
    // fadeViewForAnnotation makes the same choice between the two views, so the view placed is
    // also the one that fades. An entry without a view is left alone, and its record of the last
    // positioning stays as it was.
    const OVAnnotationViewPtr& view = drawnSelected && entry->inflatedView() ? entry->inflatedView() : entry->view();
    if (!view) return;
    // An entry of the registry keeps its annotation's point current where it
    // can; a cluster's point is asked for, and a cluster is placed on every pass.
    const graphics::Point point = cluster ? entry->annotation()->point() : entry->currentPoint();
    const graphics::Point drawnAt = entry->previousCenter();
    // Clusters and selected or highlighted markers are placed each time. Any other marker is
    // placed only after a change of content transform, zoom, selected state or point, so a pass
    // that changes none of these leaves it untouched.
    const bool needed = cluster || drawnSelected || !(contentTransform_ == previousContentTransform_) ||
                        std::abs(zoomLevel - entry->lastDrawnAt()) > kRepositionZoomTolerance ||
                        drawnSelected != entry->isSelected() || point.x != drawnAt.x || point.y != drawnAt.y;
    if (!needed) return;

    // Recorded before the early return below, so a marker whose placement is put off also counts
    // as positioned. It is not worked out again until something changes, and the placement waits
    // in the entry.
    entry->setPreviousCenter(point);
    entry->setLastDrawnAt(zoomLevel);
    entry->setSelected(drawnSelected);
    const ui::Layer& layer = *view->layer();
    const graphics::Rect bounds = layer.bounds();
    const graphics::Point anchor = layer.anchorPoint();
    // The offset and the rounding to pixels apply after the content transform, and the result is
    // taken back through the inverse. At scale 2 with an offset of (0, -10), the point (100, 50)
    // becomes (200, 100), then (200, 90), and comes back as (100, 45) if rounding changes nothing.
    graphics::Point center = contentTransform_.apply(point);
    const graphics::Point offset = view->centerOffset();
    center = {center.x + offset.x, center.y + offset.y};
    // A moved annotation is also placed outside a pass, when the stored scale may not have been
    // read yet or may be out of date, so the screen is asked directly.
    const double scale = passSetsValid_ ? screenScale_ : graphics::Screen::main()->scale();
    center = annotationTransform_.apply(OV_CGCenterPointAdjustedToScreenPixels(center, anchor, bounds, scale));

    // A marker that shows nothing is placed when it fades in. Collisions
    // hide most markers of a crowded floor, and placing every one of them
    // at each step of a turn or a zoom was most of the layout's cost. Its
    // frame, which collisions compare, is the one it will have (drawn
    // neither selected nor as a cluster, its transform is the annotation
    // transform).
    if (!drawnSelected && !cluster && layer.opacity() == 0 && !layer.hasAnimations()) {
        entry->setPendingPlacement(OVAnnotationEntry::Placement{annotationTransform_, center});
        entry->setFrame(ui::Layer::frameFor(bounds, anchor, center, annotationLayerTransform_));
        return;
    }
    graphics::AffineTransform transform = annotationTransform_;
    // Drawn at double size: a selected or highlighted marker without an
    // enlarged view, unless it is the user's or a cluster's.
    if (!entry->inflatedView() && !entry->isUserLocation() && drawnSelected && entry->clusterMembers().empty()) {
        transform = graphics::AffineTransform::concat(annotationTransform_, graphics::AffineTransform::makeScale(2, 2));
    }
    const OVAnnotationEntry::Placement placement{transform, center};
    // This placement overtakes one put off earlier, which would otherwise move the regular view
    // back at its next fade. When the enlarged view is the one placed, the regular view's waiting
    // placement is kept.
    if (view == entry->view()) entry->setPendingPlacement(std::nullopt);
    const ui::ViewPtr name = place(*view, placement);
    if (drawnSelected || cluster) {
        // The order matters: these views share the same z position, so the one brought forward
        // last, the enlarged view if there is one, ends up in front.
        if (entry->view()) bringSubviewToFront(entry->view());
        if (name) bringSubviewToFront(name);
        if (entry->inflatedView()) bringSubviewToFront(entry->inflatedView());
        stack(*view, name, FrontZPosition, FrontZPosition);
    } else {
        stack(*view, name, entry->calculatedZPosition(), entry->nameZPosition());
    }
    // Read back from the placed view, so a marker drawn at double size also takes part in
    // collisions at that size.
    entry->setFrame(view->frame());
}

// The regular view where its last positioning put it, before it fades in.
void OVAnnotationManager::placePending(const OVAnnotationEntryPtr& entry) {
    const auto& placement = entry->pendingPlacement();
    if (!placement || !entry->view()) return;
    OVAnnotationView& view = *entry->view();
    stack(view, place(view, *placement), entry->calculatedZPosition(), entry->nameZPosition());
    // Cleared last, because placement refers to the entry's own field and is still being read
    // above.
    entry->setPendingPlacement(std::nullopt);
}

void OVAnnotationManager::fadeViewForAnnotation(const OVAnnotationEntryPtr& entry, double opacity) {
    const OVAnnotationViewPtr& view =
        isSelectedOrHighlighted(entry) && entry->inflatedView() ? entry->inflatedView() : entry->view();
    if (!view) {
        OVLogWarn("no view for annotation %s when fading to opacity %f", entry->description().c_str(), opacity);
        return;
    }
    // Applied before the opacity rises; otherwise the marker would fade in where it last stood.
    // Fading to 0 leaves the placement waiting, and an enlarged view is placed directly and has
    // none.
    if (opacity > 0 && view == entry->view()) placePending(entry);
    fadeLayer(*view->layer(), opacity, view->animates());
    if (const ui::ViewPtr name = namePartOf(view)) fadeLayer(*name->layer(), opacity, view->animates());
}
