#pragma once

// Display names of the beacons' hardware and firmware-image type codes.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The name of a hardware type code: codes 1 to 11, 13 and 14 have one; any
// other code gives "Unknown HW". Never null.
const char* OVNSStringFromBrannoxHwType_t(uint8_t hwType);

// The name of a firmware image type code: codes 1 to 4 have one; any other
// code gives "Unknown". Never null.
const char* OVNSStringFromBrannoxImageType_t(uint8_t imageType);

#ifdef __cplusplus
}
#endif
