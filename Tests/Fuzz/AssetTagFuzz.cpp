// libFuzzer target for the asset JSON of the tag stream and of search
// results (OVTag). Checks what the reader promises: text fields only as
// text, a location only with its map key and a finite point, the title
// rule, identity by MAC, and the search answers built without fault.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/AssetTagFuzz -max_total_time=60 build/fuzz/corpus/AssetTag
//       Tests/Fuzz/corpus/AssetTag

#include "Classes/Live/OVTag.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>

using fuzzing::check;

ORVANE_FUZZ_TARGET(AssetTag) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) return 0;
    const auto tag = OVTag::tagWithJSON(*json);
    const graphics::Point point = tag->point();
    check(std::isfinite(point.x) && std::isfinite(point.y), "the point is finite");
    if (tag->location()) {
        check(tag->mapKey() && tag->mapKey()->parent(), "a location lies on a map of a location");
        check(tag->location()->point() == point, "the point is the location's");
    } else {
        check(point == (graphics::Point{0, 0}) && !tag->mapKeyIdentifier(), "no location: at the origin, on no map");
    }
    const auto title = tag->title().value();
    if (tag->name() && !tag->name()->empty()) check(title == tag->name(), "a name is the title");
    check(tag->isEqual(*tag), "a tag equals itself");
    check((tag->key() != nullptr) == tag->mac().has_value(), "a key exactly when there is a MAC");
    check(OVTag::tagWithJSON(*json)->isEqual(*tag) == tag->mac().has_value(), "the same MAC, the same tag");
    tag->hash();
    tag->description();
    tag->searchTitleText();
    tag->labels();
    return 0;
}
