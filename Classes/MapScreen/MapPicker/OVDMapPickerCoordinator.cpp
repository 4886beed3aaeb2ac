/*
 * Loads a paged list as a chain: each page's completion merges its maps and requests the next
 * page, until no next URL comes, a page fails or a bound is passed. started_ keeps a second chain
 * from beginning, and finished_ is set just after a complete load. The callbacks capture a
 * generation number, which a change of application raises, so late answers of an abandoned load
 * are ignored and its end is not reported to the delegate.
 */
#include "Classes/MapScreen/MapPicker/OVDMapPickerCoordinator.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMap.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

void requireKey(const OVEditorKeyPtr& key, const char* reason) {
    if (!key) throw foundation::Exception(foundation::InternalInconsistencyException, reason);
}

} // namespace

OVDMapPickerCoordinator::OVDMapPickerCoordinator(OVEditorKeyPtr mapKey) : mapKey_(std::move(mapKey)) {
    requireKey(mapKey_, "map key should never be nil");
}

void OVDMapPickerCoordinator::setMapKey(OVEditorKeyPtr mapKey) {
    foundation::assertMainThread();
    requireKey(mapKey, "map key should never be nil");
    if (mapKey->isEqualToKey(mapKey_)) return;
    // Decided before mapKey_ is replaced, because isOfAnotherApplication() compares against it. A
    // first key has nothing to drop.
    const bool anotherApplication = mapKey_ && isOfAnotherApplication(*mapKey);
    mapKey_ = std::move(mapKey);
    if (anotherApplication && started_) {
        // What was loaded (or is loading) belongs to the other application.
        ++loadGeneration_;
        allMaps_.reset();
        groupKeyByName_.clear();
        // loadMaps() returns at once while this is true, so the new application's maps would not
        // load without the reset.
        started_ = false;
        finished_ = false;
    }
    // A coordinator that has not started begins here even for a key of the same application. One
    // that has started, but holds no maps yet, is held back by loadMaps().
    if (!holdsMaps()) loadMaps();
}

bool OVDMapPickerCoordinator::isOfAnotherApplication(const OVEditorKey& key) const {
    const auto& now = mapKey_->parent();
    const auto& then = key.parent();
    // Two null parents count as one application; a null current parent and a set new one count as
    // two.
    return !(now == then || (now && now->isEqualToKey(then)));
}

void OVDMapPickerCoordinator::loadMaps() {
    foundation::assertMainThread();
    if (started_) return;
    // Set before the delegate is told, so that a delegate calling loadMaps() from its callback
    // does not start a second chain.
    started_ = true;
    if (const auto delegate = delegate_.lock()) delegate->mapPickerCoordinatorDidStartLoading(*this);
    loadMapsWithNextURL(std::nullopt);
}

void OVDMapPickerCoordinator::loadMapsWithNextURL(const std::optional<net::URL>& pageURL) {
    foundation::assertMainThread();
    requireKey(mapKey_, "the mapKey must be non nil!");
    // The completions keep the coordinator until the last page is in.
    const auto self = sharedSelf<OVDMapPickerCoordinator>();
    const auto generation = loadGeneration_;
    const bool firstPage = !pageURL;
    // One trail spans the pages of a load, so that its bounds apply to their sum; a first page
    // starts a fresh one.
    if (firstPage || !trail_) trail_.emplace("maps", OVMap::mapListBounds());
    if (auto refused = trail_->admit(OVMap::mapListPageName(pageURL))) {
        // The refusal is reported in a later turn of the main queue, not from inside this call.
        // The generation is checked again there, as the application may have changed in between.
        foundation::DispatchQueue::main()->async([self, generation, refused] {
            if (generation == self->loadGeneration_) self->finish(refused);
        });
        return;
    }
    OVMap::getMapsForApp(
        mapKey_->parent(), pageURL,
        [self, generation, firstPage](const std::vector<OVMapPtr>& maps, const std::optional<net::URL>& next) {
            if (generation != self->loadGeneration_) return;
            // The room is read before keep() takes in the page's count. With room for 3 and a page
            // of 5, the first 3 maps are merged and the load then ends with the bound's error.
            const std::size_t room = self->trail_->room();
            const auto tooMany = self->trail_->keep(maps.size());
            self->mergePage(std::vector<OVMapPtr>(
                                maps.begin(), maps.begin() + static_cast<std::ptrdiff_t>(std::min(room, maps.size()))),
                            firstPage);
            if (tooMany) return self->finish(tooMany);
            if (next) return self->loadMapsWithNextURL(next);
            // Set before the delegate is told, so hasFinished() is already true in its callback.
            self->finished_ = true;
            self->finish(nullptr);
        },
        [self, generation](const foundation::ErrorPtr& error) {
            if (generation != self->loadGeneration_) return;
            OVLogError("Error loading maps: %@", error ? error->localizedDescription() : std::string());
            self->finish(error);
        });
}

void OVDMapPickerCoordinator::mergePage(const std::vector<OVMapPtr>& maps, bool firstPage) {
    // A first page starts from empty groups and so replaces earlier maps; a later page adds to a
    // copy of what is held.
    OVDMapsByGroupName grouped = firstPage || !allMaps_ ? OVDMapsByGroupName{} : *allMaps_;
    OVDGroupKeysByName keys = firstPage ? OVDGroupKeysByName{} : groupKeyByName_;
    for (const auto& map : maps) {
        if (!map) continue;
        const std::string name = map->formattedGroupName();
        // The first map of a building that has a group key supplies the building's key; later maps
        // do not replace it.
        if (!keys.contains(name) && map->groupKey()) keys[name] = map->groupKey();
        grouped[name].push_back(map);
    }
    allMaps_ = std::move(grouped);
    groupKeyByName_ = std::move(keys);
}

void OVDMapPickerCoordinator::finish(const foundation::ErrorPtr& error) {
    if (const auto delegate = delegate_.lock()) delegate->mapPickerCoordinatorDidFinishLoadingWithError(*this, error);
}
