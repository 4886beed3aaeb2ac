/*
 * Builds beacon regions of three widths, and copies, describes and compares them. An absent major
 * or minor stays an empty optional, which stands for no narrowing.
 */
#include "Platform/Location/BeaconRegion.h"

namespace location {

BeaconRegion::BeaconRegion(foundation::UUID proximityUUID, std::string identifier)
    : Region(std::move(identifier)), proximityUUID_(proximityUUID) {}

// The minor stays empty, so the description shows it as "*".
BeaconRegion::BeaconRegion(foundation::UUID proximityUUID, std::uint16_t major, std::string identifier)
    : Region(std::move(identifier)), proximityUUID_(proximityUUID), major_(major) {}

BeaconRegion::BeaconRegion(foundation::UUID proximityUUID, std::uint16_t major, std::uint16_t minor,
                           std::string identifier)
    : Region(std::move(identifier)), proximityUUID_(proximityUUID), major_(major), minor_(minor) {}

// Copies as a BeaconRegion, so the beacon fields survive behind the Region pointer.
std::shared_ptr<Region> BeaconRegion::copy() const { return std::make_shared<BeaconRegion>(*this); }

std::string BeaconRegion::description() const {
    const auto number = [](const std::optional<std::uint16_t>& value) {
        return value ? std::to_string(*value) : std::string("*");
    };
    return "CLBeaconRegion (identifier:'" + identifier() + "', uuid:" + proximityUUID_.uuidString() +
           ", major:" + number(major_) + ", minor:" + number(minor_) + ")";
}

bool BeaconRegion::isEqual(const foundation::Object& other) const {
    // The cast below needs this check to turn away objects of another class.
    if (!Region::isEqual(other)) return false;
    const auto& region = static_cast<const BeaconRegion&>(other);
    // An empty major or minor equals only another empty one, never 0.
    return proximityUUID_ == region.proximityUUID_ && major_ == region.major_ && minor_ == region.minor_ &&
           notifyEntryStateOnDisplay_ == region.notifyEntryStateOnDisplay_;
}

} // namespace location
