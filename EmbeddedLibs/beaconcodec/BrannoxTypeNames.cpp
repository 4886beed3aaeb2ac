/*
 * Maps one-byte type codes to string literals, so callers get text with static storage that they
 * must not free, and a code without a case falls to the default instead of failing.
 */
#include "EmbeddedLibs/beaconcodec/BrannoxTypeNames.h"

extern "C" const char* OVNSStringFromBrannoxHwType_t(uint8_t hwType) {
    switch (hwType) {
    case 1: return "Standard Beacon";
    case 2: return "Mini Beacon";
    case 3: return "USB Beacon";
    case 4: return "Outdoor Beacon";
    case 5: return "Long Range Beacon";
    case 6: return "Asset Tag";
    case 7: return "Badge";
    case 8: return "Card Beacon";
    case 9: return "Ceiling Beacon";
    case 10: return "Mains Beacon";
    case 11: return "Development Board";
    // Code 12 has no case and so gives "Unknown HW".
    case 13: return "Sensor Beacon";
    case 14: return "Gateway";
    default: return "Unknown HW";
    }
}

extern "C" const char* OVNSStringFromBrannoxImageType_t(uint8_t imageType) {
    switch (imageType) {
    case 1: return "Application";
    case 2: return "Bootloader";
    case 3: return "Radio Stack";
    case 4: return "Upgrade Loader";
    default: return "Unknown";
    }
}
