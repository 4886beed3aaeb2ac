#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"

class OVMapControlsView;

// What the floating map controls ask of the map view, on the main thread.
class OVMapControlsViewDelegate {
public:
    virtual ~OVMapControlsViewDelegate() = default;

    // A floor or building was chosen.
    virtual void mapControlsViewDidSelectMapKey(OVMapControlsView& view, const OVEditorKeyPtr& mapKey) = 0;
    // The location button delivered the user's location.
    virtual void mapControlsViewShowLocation(OVMapControlsView& view, const OVLocationPtr& location) = 0;
    // The location button could not get a location.
    virtual void mapControlsViewShowLocationError(OVMapControlsView& view, const foundation::ErrorPtr& error) = 0;
    // The map-levels button asks for the map picker.
    virtual void mapControlsViewWantsMapPickerForMapKey(OVMapControlsView& view, const OVEditorKeyPtr& mapKey) = 0;
};
