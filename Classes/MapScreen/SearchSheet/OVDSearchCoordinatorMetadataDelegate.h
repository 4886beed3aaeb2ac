#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Platform/Foundation/Error.h"

#include <unordered_map>

class OVDSheetSearchCoordinator;

// An application's maps (floors) by map key, as the search sheet keeps them.
using OVMapsByKey = std::unordered_map<OVEditorKeyPtr, OVMapPtr, OVEditorKeyHash, OVEditorKeyEqual>;

// Hears once that the search coordinator has fetched the application's maps
// (floors), so that result rows can name their building and floor. Called on
// the main thread.
class OVDSearchCoordinatorMetadataDelegate {
public:
    virtual ~OVDSearchCoordinatorMetadataDelegate() = default;

    // `maps` is none after a failure, which `error` then describes.
    virtual void coordinatorDidFinishPopulatingMaps(OVDSheetSearchCoordinator& coordinator, const OVMapsByKey* maps,
                                                    const foundation::ErrorPtr& error) = 0;
};
