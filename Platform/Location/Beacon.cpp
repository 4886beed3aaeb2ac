/*
 * Stores what was heard of one beacon at construction and formats it as a single line of text.
 */
#include "Platform/Location/Beacon.h"

#include "Platform/Foundation/Format.h"

namespace location {

Beacon::Beacon(foundation::UUID proximityUUID, std::uint16_t major, std::uint16_t minor, long rssi, Proximity proximity,
               double accuracy)
    : proximityUUID_(proximityUUID), major_(major), minor_(minor), rssi_(rssi), proximity_(proximity),
      accuracy_(accuracy) {}

std::string Beacon::description() const {
    // The proximity prints as its number, and an unknown accuracy keeps its sign, so -1 reads as
    // -1.00m.
    return foundation::stringWithFormat("CLBeacon (uuid:%s, major:%u, minor:%u, proximity:%d +/- %.2fm, rssi:%ld)",
                                        proximityUUID_.uuidString(), unsigned{major_}, unsigned{minor_},
                                        static_cast<int>(proximity_), accuracy_, rssi_);
}

} // namespace location
