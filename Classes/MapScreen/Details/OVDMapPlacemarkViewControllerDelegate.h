#pragma once

#include <memory>

class OVPlacemark;
using OVPlacemarkPtr = std::shared_ptr<OVPlacemark>;

class OVDMapPlacemarkViewController;

// What a placemark sheet tells its delegate, on the main thread. A sheet
// with a delegate shows its Directions button; one whose delegate was set
// to none hides it.
class OVDMapPlacemarkViewControllerDelegate {
public:
    virtual ~OVDMapPlacemarkViewControllerDelegate() = default;

    // The Directions button was tapped.
    virtual void placemarkControllerDidTapGetDirectionsForPlacemark(OVDMapPlacemarkViewController& controller,
                                                                    const OVPlacemarkPtr& placemark) = 0;
    // For hosts that show their own sheets; the kit's sheet never sends it.
    virtual void placemarkControllerWillDisplaySheetForPlacemark(OVDMapPlacemarkViewController& /*controller*/,
                                                                 const OVPlacemarkPtr& /*placemark*/) {}
};
