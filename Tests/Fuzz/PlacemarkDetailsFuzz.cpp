// libFuzzer target for the placemark details reader: OVDPlacemarkDetails
// from arbitrary JSON, with its clones, links and both forms of its
// description. Checks what the reader promises: clones no deeper than the
// limit, no more links or clones than sent, one of the two picture layouts,
// styled and plain description of the same text, and re-fonting that keeps
// each run's bold and italic.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/PlacemarkDetailsFuzz -max_total_time=60 build/fuzz/corpus/PlacemarkDetails
//       Tests/Fuzz/corpus/PlacemarkDetails

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/MapScreen/Base/MutableAttributedStringFontChange.h"
#include "Classes/MapScreen/Details/OVDPlacemarkDetails.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>

using foundation::JSON;
using fuzzing::check;

namespace {

std::size_t objectsIn(const JSON& json, const char* key) {
    const JSON* list = ovd_arrayForKey(json, key);
    std::size_t count = 0;
    if (list)
        for (const auto& element : *list) count += element.is_object();
    return count;
}

// The re-fonting runs here whether or not the kit's fonts are found.
void checkRefonting(const graphics::AttributedText& text) {
    graphics::AttributedText refonted = text;
    ov_setFontFace(refonted, graphics::Font::systemFont(9));
    check(refonted.string() == text.string(), "re-fonting keeps the characters");
    for (const auto& run : text.runs()) {
        const auto& was = run.attributes.font;
        const auto& now = refonted.attributesAt(run.start).font;
        check(now.pointSize() == 9, "re-fonted runs take the new size");
        check(now.fontDescriptor().isBold() == was.fontDescriptor().isBold() && now.isItalic() == was.isItalic(),
              "re-fonted runs keep bold and italic");
    }
}

void checkDetails(OVDPlacemarkDetails& details, const JSON& json, int depth) {
    check(depth <= OVDPlacemarkDetails::MaximumCloneDepth, "clones nest no deeper than the limit");
    check(details.clones().size() <= objectsIn(json, "clones"), "no more clones than objects sent");
    check(details.linkStubs().size() == objectsIn(json, "links"), "one link for each object sent");
    check(details.imageLayout() == OVDPlacemarkImageLayout::Widescreen ||
              details.imageLayout() == OVDPlacemarkImageLayout::FullPage,
          "one of the two layouts");
    check(std::isfinite(details.imageSize().width) && std::isfinite(details.imageSize().height),
          "the picture size is a number");
    const auto styled = details.attributedDescriptionString();
    check(styled != nullptr && details.attributedDescriptionString() == styled, "the styled text is kept");
    check(details.descriptionString() == styled->string(), "plain and styled text of the same description");
    checkRefonting(*styled);

    const JSON* clones = ovd_arrayForKey(json, "clones");
    std::size_t next = 0;
    for (const auto& clone : details.clones()) {
        while (!(*clones)[next].is_object()) ++next;
        checkDetails(*clone, (*clones)[next++], depth + 1);
    }
}

} // namespace

ORVANE_FUZZ_TARGET(PlacemarkDetails) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) return 0;
    const auto details = OVDPlacemarkDetails::placemarkWithJSONApp(*json, fuzzing::appKey());
    checkDetails(*details, *json, 0);
    return 0;
}
