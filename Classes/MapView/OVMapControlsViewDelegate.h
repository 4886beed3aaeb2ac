#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"

class OVMapControlsView;

// What the floating map controls ask of the map view, on the main thread.
// The last member is optional.
class OVMapControlsViewDelegate {
public:
    virtual ~OVMapControlsViewDelegate() = default;

    // The overview button was tapped: show the overview map.
    virtual void mapControlsViewDidSelectMapKey(OVMapControlsView& view, const OVEditorKeyPtr& mapKey) = 0;
    // The location segment delivered the user's location.
    virtual void mapControlsViewShowLocation(OVMapControlsView& view, const OVLocationPtr& location) = 0;
    // The location segment waited in vain for a location.
    virtual void mapControlsViewShowLocationError(OVMapControlsView& view, const foundation::ErrorPtr& error) = 0;
    // The map-levels segment asks for a map picker for the shown map (none
    // before the first map); false when not implemented (the map label then
    // stays).
    virtual bool mapControlsViewWantsMapPickerForMapKey(OVMapControlsView& /*view*/, const OVEditorKeyPtr& /*mapKey*/) {
        return false;
    }
};
