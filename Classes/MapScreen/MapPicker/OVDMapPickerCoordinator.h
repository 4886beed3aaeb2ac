#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/REST/OVPageTrail.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerCoordinatorDelegate.h"
#include "Classes/MapScreen/MapPicker/OVDMapsByGroupName.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Network/URL.h"

#include <cstdint>
#include <memory>
#include <optional>

// Fetches every map of the application that owns a map key, page after
// page, and groups them by building (OVMap::formattedGroupName) for the map
// picker, each building's maps in the order the server sent them. It loads
// once in its life and tells its delegate when loading starts and ends; to
// try again after a failure, its owner makes a new one. A key of another
// application drops what was loaded and loads that application's maps.
// It reads at most OVMap's bounds of the map list (pages, maps, time) and no
// page twice; passing one ends the load with the bound's error, the maps
// read within it kept (OVPageTrail::isBound tells it from a failed page).
//
// Create with std::make_shared. Main thread only.
class OVDMapPickerCoordinator : public foundation::Object {
public:
    OVDMapPickerCoordinator() = default;
    // Throws an internal-consistency exception for a null key.
    explicit OVDMapPickerCoordinator(OVEditorKeyPtr mapKey);

    std::weak_ptr<OVDMapPickerCoordinatorDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDMapPickerCoordinatorDelegate> delegate) { delegate_ = std::move(delegate); }
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    // Throws an internal-consistency exception for a null key. A key of the
    // same application changes the key only; the first key, or one of
    // another application, loads.
    void setMapKey(OVEditorKeyPtr mapKey);
    const std::optional<OVDMapsByGroupName>& allMaps() const { return allMaps_; }
    void setAllMaps(std::optional<OVDMapsByGroupName> maps) { allMaps_ = std::move(maps); }
    const OVDGroupKeysByName& groupKeyByName() const { return groupKeyByName_; }
    void setGroupKeyByName(OVDGroupKeysByName keys) { groupKeyByName_ = std::move(keys); }
    bool hasStarted() const { return started_; }
    bool hasFinished() const { return finished_; }

    // Starts the load, once.
    void loadMaps();
    // Requests one page (the first without a URL). Throws an
    // internal-consistency exception without a map key.
    void loadMapsWithNextURL(const std::optional<net::URL>& pageURL);

private:
    bool holdsMaps() const { return allMaps_ && !allMaps_->empty(); }
    bool isOfAnotherApplication(const OVEditorKey& key) const;
    void mergePage(const std::vector<OVMapPtr>& maps, bool firstPage);
    void finish(const foundation::ErrorPtr& error);

    std::weak_ptr<OVDMapPickerCoordinatorDelegate> delegate_;
    OVEditorKeyPtr mapKey_;
    std::optional<OVDMapsByGroupName> allMaps_;
    OVDGroupKeysByName groupKeyByName_;
    bool started_ = false;
    bool finished_ = false;
    // Pages of a load given up for another application's are dropped.
    std::uint64_t loadGeneration_ = 0;
    // The map list read so far by the current load.
    std::optional<OVPageTrail> trail_;
};
