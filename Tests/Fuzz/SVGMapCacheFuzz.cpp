// libFuzzer target for the floor-plan cache blob: any bytes either give no
// map or a map that draws any tile without throwing, archives again and
// reads back with the same groups, names and paths.

#include "Classes/MapSurface/OVSVGMap.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Context.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <cmath>

namespace {

using fuzzing::check;

void drawTiles(OVSVGMap& map) {
    map.setViewport({390, 844});
    for (double scale : {0.25, 1.0, 4.0}) {
        graphics::Context context({64, 64}, 1.0);
        context.scaleCTM(scale, scale);
        map.drawToContext(context, {0, 0, 64 / scale, 64 / scale});
    }
}

} // namespace

ORVANE_FUZZ_TARGET(SVGMapCache) {
    const auto map = OVSVGMap::mapWithCacheData(foundation::Data(data, size));
    if (!map) return 0;
    drawTiles(*map);
    const auto again = OVSVGMap::mapWithCacheData(map->cacheData());
    check(again != nullptr, "a decoded map archives and reads back");
    const auto groups = map->groups(), reread = again->groups();
    check(groups.size() == reread.size(), "the same groups come back");
    for (std::size_t i = 0; i < groups.size(); ++i) {
        check(groups[i]->name() == reread[i]->name(), "group names come back");
        check(groups[i]->paths().size() == reread[i]->paths().size(), "group paths come back");
    }
    return 0;
}
