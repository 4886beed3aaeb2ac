/* A map the user may be on, in metres (a map point divided by the map's
   unitsPerMeter), with its beacons, areas and route graph. */
#ifndef DUZADOVEZEV_LKMAP_H
#define DUZADOVEZEV_LKMAP_H

#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "EmbeddedLibs/DuzadoveZev/LKGraph.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LKBeacon {
    uint32_t majorMinor; /* major << 16 | minor, matched against LKSignal majorMinor */
    LKPoint point;       /* metres */
    int map;             /* integerKey of the map the beacon belongs to */
} LKBeacon;

typedef struct LKMap {
    int integerKey;           /* unique within a context; -1 never names a map */
    char* key;                /* owned, malloc'd NUL-terminated UTF-8 identifier, or NULL */
    UT_array* beacons;        /* of LKBeacon, LKBeaconIcd */
    UT_array* exclusionAreas; /* of LKPolygon, LKPolygonIcd */
    UT_array* outdoorAreas;   /* of LKPolygon, LKPolygonIcd */
    double unitsPerMeter;
    double* north;       /* owned, malloc'd north offset in radians; NULL: no compass here */
    double maxX;         /* largest beacon x, never below 0: the least-squares search box */
    double maxY;         /* largest beacon y, never below 0 */
    LKGraph* routeGraph; /* owned, malloc'd and LKGraphInit'ed, or NULL */
} LKMap;

extern const UT_icd LKBeaconIcd;
extern const UT_icd LKMapIcd;

void LKMapInit(LKMap* map);
void LKMapCopy(LKMap* destination, const LKMap* source);
void LKMapDeinit(LKMap* map);

/* The first beacon with that identifier, or NULL. */
const LKBeacon* LKMapGetBeacon(const LKMap* map, uint32_t majorMinor);
/* In an array of LKMap: the first map with that integer key, or NULL. */
LKMap* LKMapsGetMap(const UT_array* maps, int integerKey);
/* In an array of LKMap: the first map whose key equals the text byte for byte, or NULL. */
LKMap* LKMapsGetMapForKeyString(const UT_array* maps, const char* key);

#ifdef __cplusplus
}
#endif

#endif
