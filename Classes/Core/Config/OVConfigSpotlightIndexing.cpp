// The system-search indexing pass of OVConfig.

#include "Classes/Core/Config/OVConfig.h"

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVPageTrail.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/SearchIndex/SearchableIndex.h"

#include <nlohmann/json.hpp>

using foundation::JSON;

namespace {

using PlacemarkList = std::vector<std::shared_ptr<OVPlacemark>>;
using PlacemarksCompletion = std::function<void(PlacemarkList)>;

// Appends the placemarks of at most the first `most` objects of `results`.
void appendPlacemarks(const JSON* results, std::size_t most, const std::string& locationID, PlacemarkList& list) {
    // A page without a results array adds nothing and counts as no error here; the caller passes
    // the pointer on unchecked.
    if (!results || !results->is_array()) return;
    // `most` counts positions in the page, so an object skipped below still uses one up. With
    // `most` at 10 and 25 results, indexes 0 to 9 are looked at.
    for (std::size_t index = 0; index < results->size() && index < most; ++index) {
        const JSON& object = (*results)[index];
        if (!object.is_object()) continue;
        // The map identifier is half of the placemark's key, so an object without one is dropped
        // with a warning while the rest of the page still goes through.
        auto map = ov_identifierText(ovd_valueForKey(object, "map"));
        if (!map) {
            OVLogWarn("No `map` key found on placemark '%@'", ov_identifierText(ovd_valueForKey(object, "id")));
            continue;
        }
        list.push_back(OVPlacemark::placemarkWithJSON(object, OVEditorKey::keyForMap(*map, locationID)));
    }
}

// Loads one page and the pages after it, within the bounds of the REST
// client's paged loads, then hands over everything read.
void loadPage(const OVEditorRequestManagerPtr& manager, const std::string& path, const std::string& locationID,
              std::shared_ptr<PlacemarkList> list, std::shared_ptr<OVPageTrail> trail,
              PlacemarksCompletion completion) {
    auto request = manager->GET(path, nullptr);
    OVEditorRequestManager::boundListPage(request);
    // A truthy answer from admit ends the load before this page is sent, handing over what earlier
    // pages gathered. The completion goes through the main queue because no request callback will
    // run to deliver it.
    if (request && trail->admit(request->url().absoluteString())) {
        foundation::DispatchQueue::main()->async([completion, list] { completion(*list); });
        return;
    }
    // The callback captures by value, so the manager, the list and the trail live until the answer
    // comes. Each path through it either calls the completion once or loads the next page. The
    // indexing pass counts on that: a lost call would leave its group waiting, a second one would
    // unbalance it.
    manager->sendRequest(
        request, [=](const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
            if (error) {
                // A cancelled page ends this location's fetch too, so that the
                // pass still finishes.
                if (error->code() == 8005) OVLogWarn("Request cancelled: %@", error);
                else OVLogError("Request Failed: %@", error);
                completion(*list);
                return;
            }
            const auto [results, next] = OVReadResultsPage(object.json());
            // Room is read before keep is told of this page, because it limits this page's own
            // items. If 10 places are left and the page brings 25, the first 10 are appended.
            const std::size_t room = trail->room();
            const auto tooMany = trail->keep(results && results->is_array() ? results->size() : 0);
            appendPlacemarks(results, room, locationID, *list);
            // The bound is tested after the append, so a page that goes over it still contributes
            // the part that fits.
            if (!next || tooMany) {
                completion(*list);
                return;
            }
            auto nextPath = manager->nextPagePath(*next);
            if (!nextPath) {
                OVLogError("Request Failed: %@", std::string("a next link that does not lead to the editor"));
                completion(*list);
                return;
            }
            // Passing on the same list and trail makes the bounds hold for the location as a
            // whole, not for each page anew.
            loadPage(manager, *nextPath, locationID, list, trail, completion);
        });
}

} // namespace

void OVConfig::placemarksForLocationID(const std::string& locationID, PlacemarksCompletion completion) {
    auto manager = OVEditorRequestManager::manager();
    if (!manager) {
        OVLogError("Request Failed: %@", std::string("the kit is not configured"));
        // An empty list is still delivered, so a caller that entered a dispatch group before
        // calling gets its chance to leave it.
        foundation::DispatchQueue::main()->async([completion] { completion({}); });
        return;
    }
    // Each call makes its own trail, so one large location does not use up the limits of the
    // others.
    auto trail = std::make_shared<OVPageTrail>("placemarks to index",
                                               OVPageTrail::Bounds{OVEditorRequestManager::kPagedLoadMaximumPages,
                                                                   OVEditorRequestManager::kPagedLoadMaximumItems,
                                                                   OVEditorRequestManager::kPagedLoadMaximumDuration});
    loadPage(manager, "api/locations/" + OVPathSegment(locationID) + "/placemarks", locationID,
             std::make_shared<PlacemarkList>(), std::move(trail), std::move(completion));
}

// Starts the clearing and the loads of the locations side by side and returns without waiting; a
// dispatch group joins them. With clearing on and three locations the group is entered four times,
// and indexing follows the fourth leave. Failures of the index are logged, not passed to the
// caller.
void OVConfig::indexDataForSpotlightConfiguration(const OVDSpotlightConfigurationPtr& configuration) {
    if (!configuration)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "Must call indexDataForSpotlightConfiguration: with a configuration");
    auto group = foundation::DispatchGroup::create();
    auto collected = std::make_shared<PlacemarkList>(); // appended on the main queue only
    auto index = searchindex::SearchableIndex::defaultSearchableIndex();
    if (configuration->deletedIndexedData()) {
        group->enter();
        // The clearing is part of the group so that new items reach the index after it has
        // finished; otherwise it could wipe them. A failed clearing also leaves the group, so
        // indexing goes ahead.
        index->deleteAllSearchableItems([group](const foundation::ErrorPtr& error) {
            if (error) OVLogError("Failed to delete indexed items: %@", error);
            group->leave();
        });
    }
    for (const auto& locationID : configuration->locationIDs()) {
        // The group is entered before the load starts, or it could drain early and index an
        // incomplete list. An identifier listed twice is loaded twice, and its placemarks are
        // collected twice.
        group->enter();
        placemarksForLocationID(locationID, [group, collected](PlacemarkList placemarks) {
            collected->insert(collected->end(), placemarks.begin(), placemarks.end());
            group->leave();
        });
    }
    group->notify(foundation::DispatchQueue::main(), [collected, index] {
        std::vector<searchindex::SearchableItemPtr> items;
        // A placemark that gives no search item is left out without a log entry.
        for (const auto& placemark : *collected)
            if (auto item = placemark->searchItem()) items.push_back(item);
        index->indexSearchableItems(items, [](const foundation::ErrorPtr& error) {
            if (error) OVLogError("Failed to index Placmarks: %@", error);
        });
    });
}
