#pragma once

#include <memory>
#include <optional>
#include <string>

class OVDBottomSheetAbstractController;
class OVMap;
using OVMapPtr = std::shared_ptr<OVMap>;

// What a map picker sheet tells whoever opened it, on the main thread; the
// picker (the sender, first argument) is the content of its bottom sheet.
// The picker is built by the map screen library; the map view and the map
// screen adopt this. Every member is optional.
class OVMapPickerDelegate {
public:
    virtual ~OVMapPickerDelegate() = default;

    // A floor was picked; false when not implemented (the picker then stays open).
    virtual bool mapPickerDidPickMap(OVDBottomSheetAbstractController& /*picker*/, const OVMapPtr& /*map*/) {
        return false;
    }
    // The text under a floor's name; std::nullopt when not implemented or none.
    virtual std::optional<std::string> mapPickerDetailStringForMap(OVDBottomSheetAbstractController& /*picker*/,
                                                                   const OVMapPtr& /*map*/) {
        return std::nullopt;
    }
};
